// The shipped database: it loads without a fatal message, every control it names is of a
// registered type and has its section, and every file it names is in the staged folder and
// readable by the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <unistd.h>

#include "engine/class_list.h"
#include "engine/control_engine.h"
#include "engine/fatal_exit.h"
#include "platform/cursor_file.h"
#include "platform/fakes/scripted_message_box.h"
#include "ui/bitmap_cache.h"
#include "ui/interface_sound.h"
#include "ui/window_surface.h"

namespace {

namespace fs = std::filesystem;

class ShippedDatabase : public ::testing::Test {
 protected:
  ShippedDatabase() {
    engine::RegisterAllControlTypes(registry);
    char pattern[] = "/tmp/tg-data-XXXXXX";
    folder = ::mkdtemp(pattern);
    for (const char* file : {"zrtdb.txt", "texte.txt"})
      fs::copy_file(fs::path(TG_DATA_DIR) / file, folder / file);
    previous = fs::current_path();
    fs::current_path(folder);
    previousExit = engine::SetExitFunction([](int code) { throw engine::ProgramEndRequested{code}; });
    engines.Load();
  }
  ~ShippedDatabase() override {
    engine::SetExitFunction(previousExit);
    fs::current_path(previous);
    fs::remove_all(folder);
  }

  std::string Get(const std::string& address) {
    engines.MainDatabase().SetPrefix("");
    return engines.MainDatabase().Get(address);
  }
  // Every Type.Name section of the main database.
  std::vector<std::pair<std::string, std::string>> Sections() {
    std::vector<std::pair<std::string, std::string>> sections;
    for (const auto& type : engines.MainDatabase().Root()->Children())
      for (const auto& name : type->Children()) sections.emplace_back(type->key, name->key);
    return sections;
  }
  bool HasSection(const std::string& type, const std::string& name) {
    return engines.MainDatabase().Find(type + "." + name) != nullptr;
  }
  static std::string Staged(const std::string& file) { return std::string(TG_STAGE_DIR) + "/" + file; }

  platform::ScriptedMessageBox boxes;  // installed before the load, so every box is seen
  engine::ClassRegistry registry;
  engine::ControlEngine engines{registry};
  fs::path folder, previous;
  engine::ExitFunction previousExit;
};

TEST_F(ShippedDatabase, LoadsWithoutAnyMessage) {
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].caption << ": " << boxes.Shown()[0].text;
  EXPECT_EQ(Get("Window.W_MainScreen.Title"), "Wubo Tunegarden");
  EXPECT_EQ(Get("Window.W_MainScreen.Startup.Label"), "version");  // a "$" text was replaced
  EXPECT_EQ(Get("Szene.S_Main.Window"), "W_MainScreen");
}

TEST_F(ShippedDatabase, EveryNamedControlIsOfARegisteredTypeAndHasItsSection) {
  std::vector<std::string> types = registry.TypeNames();
  std::set<std::string> registered(types.begin(), types.end());
  // An option entry's Typ ("OnOff") files the entry as a typed section too; it is data.
  std::set<std::string> optionKinds;
  for (const std::string set : {"O_General", "O_Animation"})
    for (const auto& option : engines.MainDatabase().Find("Options." + set + ".Option")->Children())
      if (auto* kind = option->Child("Typ")) optionKinds.insert(kind->value);
  for (const auto& [type, name] : Sections())
    if (!optionKinds.count(type)) {
      EXPECT_TRUE(registered.count(type)) << type << "." << name;
    }
  engine::AttributeNode* shown = engines.MainDatabase().Find("Szene.S_Main.Visible_Execute");
  ASSERT_NE(shown, nullptr);
  for (const auto& entry : shown->Children()) {
    std::string type = entry->value.substr(0, entry->value.find('.'));
    std::string name = entry->value.substr(entry->value.find('.') + 1);
    EXPECT_TRUE(registered.count(type)) << entry->value;
    EXPECT_TRUE(HasSection(type, name)) << entry->value;
  }
  for (const auto& [type, name] : Sections()) {
    if (type != "Button") continue;
    std::string function = Get("Button." + name + ".Function");
    if (!function.empty()) {
      std::string target = function.substr(0, function.find('.'));
      std::string rest = function.substr(function.find('.') + 1);
      EXPECT_TRUE(registered.count(target)) << name << " " << function;
      EXPECT_TRUE(HasSection(target, rest.substr(0, rest.find('.')))) << name << " " << function;
    }
    for (const char* state : {"Passiv", "Aktiv", "RollOver"}) {
      std::string picture = Get("Button." + name + "." + state);
      if (!picture.empty()) {
        EXPECT_TRUE(HasSection("Bitmap", picture)) << name << " " << state;
      }
    }
    EXPECT_FALSE(Get("Button." + name + ".Passiv").empty()) << name << " has no rest picture";
  }
  for (const std::string name : {"W_MainScreen", "W_Progress"}) EXPECT_TRUE(HasSection("Window", name));
  for (const std::string name : {"PC_PlayerCommand", "O_General", "O_Animation", "T_Texte",
                                 "DND_Wavorette", "WM_001", "B_Minimize", "B_Maximize"})
    EXPECT_EQ(engines.MainDatabase().Root()->FindAddress(name), nullptr) << "typed sections only";
}

TEST_F(ShippedDatabase, EveryFileItNamesIsStagedAndReadable) {
  for (const auto& [type, name] : Sections()) {
    if (type != "Bitmap") continue;
    std::string file = Get("Bitmap." + name + ".File");
    ASSERT_FALSE(file.empty()) << name;
    auto data = ui::ReadBmpFile(Staged(file));
    ASSERT_TRUE(data.has_value()) << name << " " << file;
    if (!Get("Bitmap." + name + ".PatternX").empty()) {
      EXPECT_EQ(std::to_string(data->width), Get("Bitmap." + name + ".PatternX")) << name;
      EXPECT_EQ(std::to_string(data->height), Get("Bitmap." + name + ".PatternY")) << name;
    }
  }
  for (const char* key : {"Startup.Bitmap", "Impressum.Bitmap"})
    EXPECT_TRUE(ui::ReadBmpFile(Staged(Get(std::string("Window.W_MainScreen.") + key))).has_value());
  ui::WindowSurface surface;
  ASSERT_TRUE(surface.LoadRegion(Staged(Get("Window.W_MainScreen.BorderMask"))));
  EXPECT_GT(surface.RegionPoints().size(), 8u);
  std::string cursor = Get("Cursor." + Get("WindowMover.WM_001.Cursor") + ".File");
  EXPECT_NE(platform::LoadCursorFile(Staged(cursor)), nullptr) << cursor;
  for (const char* key : {"Startup.Sound", "Impressum.Sound"}) {
    auto sound = ui::ReadInterfaceSound(Staged(Get(std::string("Window.W_MainScreen.") + key)));
    ASSERT_TRUE(sound.has_value()) << key;
    EXPECT_EQ(sound->rate, 44100) << key;
    EXPECT_GT(sound->frames.size(), 44100u) << key;  // longer than a quarter second
  }
}

}  // namespace

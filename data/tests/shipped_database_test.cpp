// The shipped database: it loads without a fatal message, every control it names is of a
// registered type and has its section, and every file it names is in the staged folder and
// readable by the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <set>
#include <unistd.h>

#include "app/class_list.h"
#include "engine/control_engine.h"
#include "engine/database_reader.h"
#include "engine/fatal_exit.h"
#include "platform/windows/cursor_file.h"
#include "platform/fakes/scripted_message_box.h"
#include "ui/bitmap_cache.h"
#include "ui/interface_sound.h"
#include "ui/window_surface.h"

namespace {

namespace fs = std::filesystem;

// Loads the text databases into a real engine from a scratch folder and checks them there. The
// constructor fills the registry, copies the texts, moves the working directory into the copy,
// runs the load and then parses the files of the scenes; the tests query the resulting tree
// through Get, Sections and HasSection. ShippedReferences builds on this with a map from control
// name to type and a family of Expect helpers, and its main test picks a helper for a value by its
// attribute key. Working directory and exit function are process-wide, so the destructor puts both
// back.
class ShippedDatabase : public ::testing::Test {
 protected:
  ShippedDatabase() {
    app::RegisterAllControlTypes(registry);
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tg-data-XXXXXX";
    folder = ::mkdtemp(pattern);
    for (const auto& entry : fs::directory_iterator(TG_DATA_DIR))
      if (entry.path().extension() == ".txt" && entry.path().filename() != "CMakeLists.txt")
        fs::copy_file(entry.path(), folder / entry.path().filename());
    // The old directory is remembered before the change, because the LoadDatabase names below are
    // opened as they stand and are looked up from the current directory.
    previous = fs::current_path();
    fs::current_path(folder);
    // Turns a request to end the program into an exception, so a fatal stop during the load fails
    // one test and does not end the whole test run.
    previousExit = engine::SetExitFunction([](int code) { throw engine::ProgramEndRequested{code}; });
    engines.Load();
    // The scenes' own files, as each scene reads them when it first opens.
    for (const auto& [type, name] : Sections())
      if (type == "Szene" && !Get("Szene." + name + ".LoadDatabase").empty())
        engine::DatabaseReader(Get("Szene." + name + ".LoadDatabase")).Parse(engines.MainDatabase());
  }
  ~ShippedDatabase() override {
    engine::SetExitFunction(previousExit);
    // The directory is left before it is deleted, so the process does not stay in a folder that no
    // longer exists.
    fs::current_path(previous);
    fs::remove_all(folder);
  }

  std::string Get(const std::string& address) {
    // The prefix is state of the shared database. Setting it anew for each read keeps the result
    // independent of a prefix that earlier code set.
    engines.MainDatabase().SetPrefix("");
    return engines.MainDatabase().Get(address);
  }
  // Every Type.Name section of the main database.
  std::vector<std::pair<std::string, std::string>> Sections() {
    // The pairs are copies of the keys, so a caller may change the tree while it walks the list.
    // The constructor relies on this when it parses scene files inside its loop; sections added by
    // those files are not visited by that same loop.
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
  // Built while the registry is still empty. The types are added in the constructor body, which
  // has to happen before Load runs.
  engine::ControlEngine engines{registry};
  fs::path folder, previous;
  engine::ExitFunction previousExit;
};

TEST_F(ShippedDatabase, LoadsWithoutAnyMessage) {
  // The text after the check is evaluated only when the check fails, which means at least one box
  // was shown and index 0 exists.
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
  // Option kinds are left out here because they appear at the top level beside the real control
  // types without being registered.
  for (const auto& [type, name] : Sections())
    if (!optionKinds.count(type)) {
      EXPECT_TRUE(registered.count(type)) << type << "." << name;
    }
  engine::AttributeNode* shown = engines.MainDatabase().Find("Szene.S_Main.Visible_Execute");
  ASSERT_NE(shown, nullptr);
  for (const auto& entry : shown->Children()) {
    // Splits at the first dot: "DragDrop.DND_Wavorette" gives the type DragDrop and the name
    // DND_Wavorette. An entry without a dot yields the whole text for both parts, and is then
    // looked up as a type of that name.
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
      // Cuts off the attribute before the lookup: "Window.W_MainScreen.Title" leaves
      // "W_MainScreen.Title", of which only W_MainScreen is the section name.
      std::string rest = function.substr(function.find('.') + 1);
      EXPECT_TRUE(registered.count(target)) << name << " " << function;
      EXPECT_TRUE(HasSection(target, rest.substr(0, rest.find('.')))) << name << " " << function;
    }
    // A state may be left without a picture, but one that is named has to be a Bitmap section.
    // Only the rest picture is required, by the check after this loop.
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
    // An ASSERT ends the whole test at the first bad bitmap, because the checks below need a file
    // name and decoded data to work on.
    ASSERT_FALSE(file.empty()) << name;
    auto data = ui::ReadBmpFile(Staged(file));
    ASSERT_TRUE(data.has_value()) << name << " " << file;
    // A pattern is the whole picture, or a tile cut at the offset from inside it.
    if (!Get("Bitmap." + name + ".PatternX").empty()) {
      // atoi answers 0 for a missing or non-numeric value, so a pattern without offsets takes the
      // whole-picture branch.
      int offsetX = std::atoi(Get("Bitmap." + name + ".OffsetX").c_str());
      int offsetY = std::atoi(Get("Bitmap." + name + ".OffsetY").c_str());
      int tileX = std::atoi(Get("Bitmap." + name + ".PatternX").c_str());
      int tileY = std::atoi(Get("Bitmap." + name + ".PatternY").c_str());
      if (offsetX == 0 && offsetY == 0) {
        EXPECT_EQ(data->width, tileX) << name;
        EXPECT_EQ(data->height, tileY) << name;
      } else {
        // The far edge of the tile may touch the picture's edge but not pass it: offset 10 with
        // tile width 20 needs a picture at least 30 wide.
        EXPECT_LE(offsetX + tileX, data->width) << name;
        EXPECT_LE(offsetY + tileY, data->height) << name;
      }
    }
  }
  for (const char* key : {"Startup.Bitmap", "Impressum.Bitmap"})
    EXPECT_TRUE(ui::ReadBmpFile(Staged(Get(std::string("Window.W_MainScreen.") + key))).has_value());
  ui::WindowSurface surface;
  ASSERT_TRUE(surface.LoadRegion(Staged(Get("Window.W_MainScreen.BorderMask"))));
  EXPECT_GT(surface.RegionPoints().size(), 8u);
  // Two lookups: the mover gives the name of a Cursor section, and that section gives the file.
  std::string cursor = Get("Cursor." + Get("WindowMover.WM_001.Cursor") + ".File");
  EXPECT_NE(platform::LoadCursorFile(Staged(cursor)), nullptr) << cursor;
  for (const char* key : {"Startup.Sound", "Impressum.Sound"}) {
    auto sound = ui::ReadInterfaceSound(Staged(Get(std::string("Window.W_MainScreen.") + key)));
    ASSERT_TRUE(sound.has_value()) << key;
    EXPECT_EQ(sound->rate, 44100) << key;
    EXPECT_GT(sound->frames.size(), 44100u) << key;  // longer than a quarter second
  }
}

// Every name a section gives for another control, picture or file, by the attribute that
// holds it. Each rule is checked against what the database defines and the stage holds.
class ShippedReferences : public ShippedDatabase {
 protected:
  ShippedReferences() {
    // The base constructor has already loaded everything, scene files included. A name found under
    // two types keeps the type seen last, and ExpectOfType compares with that one.
    for (const auto& [type, name] : Sections()) typeOf[name] = type;
    std::vector<std::string> types = registry.TypeNames();
    registered.insert(types.begin(), types.end());
  }
  // "Type.Name" or "Type.Name.Attribute": a registered type with that section.
  void ExpectTyped(const std::string& where, const std::string& reference) {
    size_t dot = reference.find('.');
    // ASSERT leaves only this helper, so the caller goes on to the next value and one run can
    // report several bad references.
    ASSERT_NE(dot, std::string::npos) << where << " = " << reference;
    std::string type = reference.substr(0, dot), rest = reference.substr(dot + 1);
    EXPECT_TRUE(registered.count(type)) << where << " = " << reference;
    EXPECT_TRUE(HasSection(type, rest.substr(0, rest.find('.')))) << where << " = " << reference;
  }
  // A reference the way a Function calls it: two dots or more name the type, one only a name.
  void ExpectReference(const std::string& where, const std::string& reference) {
    // The dots alone decide: "Button.B_Play.Down" has two and is checked as type and name, while
    // "B_Play.Down" has one and only B_Play is looked up.
    if (std::count(reference.begin(), reference.end(), '.') >= 2) return ExpectTyped(where, reference);
    ExpectNamed(where, reference.substr(0, reference.find('.')));
  }
  // A list item as the engine runs it: "Name.Attribute.Value" of a named control, or
  // "Type.Name.Attribute.Value" when the first part names no control.
  void ExpectAssignment(const std::string& where, const std::string& item) {
    const std::string first = item.substr(0, item.find('.'));
    // A control's name wins over a type of the same spelling. A first part that is neither falls
    // through to ExpectNamed, which reports it as having no section.
    if (!typeOf.count(first) && registered.count(first)) return ExpectTyped(where, item);
    ExpectNamed(where, first);
  }
  void ExpectNamed(const std::string& where, const std::string& name) {
    EXPECT_TRUE(typeOf.count(name)) << where << " names " << name << ", which has no section";
  }
  void ExpectOfType(const std::string& where, const std::string& name, const std::string& type) {
    // Uses find and not the index operator, which would add the unknown name to the map and make
    // later ExpectNamed checks pass.
    auto found = typeOf.find(name);
    EXPECT_TRUE(found != typeOf.end() && found->second == type) << where << ": " << name
                                                                 << " is no " << type;
  }
  void ExpectStaged(const std::string& where, const std::string& file) {
    // Tests presence only. Callers skip empty values beforehand, since an empty name would resolve
    // to the stage folder itself, which exists.
    EXPECT_TRUE(fs::exists(Staged(file))) << where << ": " << file << " is not staged";
  }
  // Every leaf below a node with its dotted path relative to the section.
  static void Leaves(const engine::AttributeNode& node, const std::string& path,
                     std::vector<std::pair<std::string, std::string>>& out) {
    for (const auto& child : node.Children()) {
      std::string key = path.empty() ? child->key : path + "." + child->key;
      // Only nodes without children are listed. A value held by a node that also has children is
      // not reported, just the leaves beneath it.
      if (child->Children().empty()) out.emplace_back(key, child->value);
      else Leaves(*child, key, out);
    }
  }
  static bool IsItem(const std::string& key) {
    // List items have a last part of exactly eight digits, as in "Visible_Execute.00000001".
    // Without a dot, rfind gives npos, adding 1 wraps to 0, and the whole key is tested.
    std::string last = key.substr(key.rfind('.') + 1);
    return last.size() == 8 && std::all_of(last.begin(), last.end(), ::isdigit);
  }
  static std::string ListOf(const std::string& key) { return key.substr(0, key.rfind('.')); }

  std::map<std::string, std::string> typeOf;
  std::set<std::string> registered;
};

TEST_F(ShippedReferences, EveryNameAndFileASectionGivesResolves) {
  // These are compared with the whole key, so they match attributes directly in the section and
  // not a nested one such as "Startup.Alpha".
  const std::set<std::string> pictureKeys = {"Passiv", "Aktiv", "RollOver", "Archiv", "Playlist",
                                             "Background", "Up", "Down", "BarTop", "BarBottom",
                                             "Bar", "Alpha"};
  // Values of Scale that are plain modes; any other value is read as a list of rules that name
  // controls.
  const std::set<std::string> scaleModes = {"", "off", "x", "y", "xy"};
  for (const auto& [type, name] : Sections()) {
    std::vector<std::pair<std::string, std::string>> leaves;
    Leaves(*engines.MainDatabase().Find(type + "." + name), "", leaves);
    for (const auto& [key, value] : leaves) {
      const std::string where = type + "." + name + "." + key;
      const std::string last = key.substr(key.rfind('.') + 1);
      if (value.empty()) continue;
      // Numbered items are judged by the list they belong to, so they are handled before the
      // single attributes. A Selection item has to name a command of its own section. Items of
      // lists without a rule here pass unchecked.
      if (IsItem(key)) {
        const std::string list = ListOf(key);
        if (list == "Visible_Execute" || list.ends_with("Selector") || list.ends_with("Host"))
          ExpectTyped(where, value);
        else if (list == "Post_Execute" || list == "Visible_Close" || list.starts_with("Functions") ||
                 (list.starts_with("Commands.") && list.ends_with(".Function")))
          ExpectAssignment(where, value);
        else if (list.starts_with("Selection."))
          EXPECT_TRUE(engines.MainDatabase().Find(type + "." + name + ".Commands." + value)) << where;
        else if (list.ends_with(".Allow"))
          EXPECT_TRUE(value.starts_with("C_")) << where;
        continue;
      }
      // A command's Function can be one value or a list. The single value is checked here as a
      // reference; its list form was handled above as assignments.
      if (key == "Function" || key == "DropCommand" || key == "Seek" || key == "Update" ||
          (key.starts_with("Commands.") && last == "Function"))
        ExpectReference(where, value);
      else if (key == "View" || key == "Control" || last == "Selector" || key.ends_with("Like"))
        ExpectTyped(where, value);
      else if (pictureKeys.count(key) || key.starts_with("State.") || last == "Icon")
        ExpectOfType(where, value, "Bitmap");
      else if (key == "Window" || key == "Parent")
        ExpectOfType(where, value, "Window");
      else if (key == "Menu")
        ExpectOfType(where, value, "Menu");
      else if (key == "Cursor")
        ExpectOfType(where, value, "Cursor");
      else if (key == "ScaleControl")
        ExpectNamed(where, value);
      else if (key == "Scale" && !scaleModes.count(value)) {
        // Rules are separated by commas, and the control stands after the colon up to the next
        // dot: "x:SPV_LEFT.X,y:BM_MULTI" checks SPV_LEFT and then BM_MULTI.
        std::stringstream rules(value);
        for (std::string rule; std::getline(rules, rule, ',');) {
          std::string target = rule.substr(rule.find(':') + 1);
          ExpectNamed(where, target.substr(0, target.find('.')));
        }
      } else if ((type == "Bitmap" || type == "Cursor") && key == "File")
        ExpectStaged(where, value);
      else if (key == "Bitmap.File" || key == "BorderMask" || key == "LoadDatabase")
        ExpectStaged(where, value);
    }
  }
}

// The names the program finds or creates by itself in the main window, which would otherwise
// stop it with a debug box or print a missing picture.
TEST_F(ShippedReferences, TheMainWindowHoldsTheControlsTheProgramReaches) {
  const std::pair<const char*, const char*> reached[] = {
      {"MultiBitmap", "MBM_VOLUMESLIDER"}, {"MultiBitmap", "MBM_POSITION"},
      {"MultiBitmap", "MBM_PITCHWHEEL"},   {"MultiBitmap", "MBM_JOGWHEEL"},
      {"MultiBitmap", "MBM_VOLUMELEFT"},   {"MultiBitmap", "MBM_VOLUMERIGHT"},
      {"TextOutput", "TO_Title"},          {"TextOutput", "TO_Time"},
      {"Animation", "A_WaveVisual"},       {"Bitmap", "BM_Playlist"},
      {"Bitmap", "BM_TimeList"},           {"Button", "B_MusicFiles"},
      {"Button", "B_Play"},                {"Button", "B_Help"},
      {"Szene", "S_QuickTip"},             {"TextOutput", "TO_QuickTip"},
      {"PopUp", "PU_Menu"},                {"DragDrop", "DND_Wavorette"},
      {"Splitter", "SPV_LEFT"},            {"Splitter", "SPV_RIGHT"},
      {"WindowSizer", "WS_001"},           {"WindowSizer", "WS_002"},
      {"WindowSizer", "WS_003"},           {"Bitmap", "BM_MULTI"}};
  for (const auto& [type, name] : reached) EXPECT_TRUE(HasSection(type, name)) << type << "." << name;
  // The names are built from the type, so ArchivLister needs C_ArchivLister, LV_ArchivLister,
  // SBV_ArchivLister and SBH_ArchivLister.
  for (const char* group : {"ExplorerLister", "ArchivLister", "PlaylistLister"}) {
    EXPECT_TRUE(HasSection(group, std::string("C_") + group)) << group;
    EXPECT_TRUE(HasSection("ListView", std::string("LV_") + group)) << group;
    EXPECT_TRUE(HasSection("Scroller", std::string("SBV_") + group)) << group;
    EXPECT_TRUE(HasSection("Scroller", std::string("SBH_") + group)) << group;
  }
  // Labels drawn by the program need a label at creation.
  for (const char* label : {"BM_Playlist", "BM_TimeList"})
    EXPECT_FALSE(Get(std::string("Bitmap.") + label + ".Text.Label").empty()) << label;
  // The drag control is made after every list that can be a drag source.
  std::vector<std::string> shown;
  for (const auto& entry : engines.MainDatabase().Find("Szene.S_Main.Visible_Execute")->Children())
    shown.push_back(entry->value);
  // Gives the position in the list. An absent item gets the list's size, so a missing drag source
  // fails the comparison below, as no position is larger.
  auto at = [&](const std::string& item) { return std::find(shown.begin(), shown.end(), item) - shown.begin(); };
  for (const char* list : {"ArchivLister.C_ArchivLister", "ExplorerLister.C_ExplorerLister",
                           "PlaylistLister.C_PlaylistLister", "PlaylistFileLister.C_PlaylistFileLister",
                           "ButtonBar.BBAR_Outlook"})
    EXPECT_LT(at(list), at("DragDrop.DND_Wavorette")) << list;
  // The trees' drop bar snaps to 17 (archive) and 15 (computer) pixel steps from the window's
  // top, offset by 2: rows, which start one pixel into a view, fall there when Y is 1 past one.
  EXPECT_EQ(std::atoi(Get("ListView.LV_Archiv.Y").c_str()) % 17, 1);
  // With Y at 46 the remainder is 1 and the first row starts at 47, which is 3 * 15 + 2. For the
  // archive, 52 works likewise: 53 is 3 * 17 + 2.
  EXPECT_EQ(std::atoi(Get("ListView.LV_Explorer.Y").c_str()) % 15, 1);
  // The list's order is part of the contract: the general options stay first and the player
  // command last, so new entries belong between them.
  EXPECT_EQ(shown.front(), "Options.O_General");
  EXPECT_EQ(shown.back(), "PlayerCommand.PC_PlayerCommand");
}

}  // namespace

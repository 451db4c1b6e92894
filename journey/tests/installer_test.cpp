// The installer as a user meets it: the staged medium's runtime/Install shows its window with
// every text of "inst", installs into a chosen folder by its buttons, leaves a program that
// starts and plays and a valid menu entry, and "Install d" removes all that again while the
// user's music stays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "journey/fixtures.h"
#include "journey/session.h"

namespace journey {
namespace {

// Form-relative places of the path box and the two buttons.
constexpr Point kPathBox{200, 177};
constexpr Point kInstallButton{485, 351};

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The texts of "inst", one quoted field a line.
std::vector<std::string> InstTexts(const fs::path& inst) {
  std::vector<std::string> texts;
  std::istringstream lines(FileText(inst));
  for (std::string line; std::getline(lines, line);)
    if (line.size() >= 2) texts.push_back(line.substr(1, line.size() - 2));
  return texts;
}

class Installer : public ::testing::Test {
 protected:
  fs::path Medium() const { return session.ProgramFolder(); }
  fs::path Target() const { return session.Home() / "apps" / "tunegarden"; }
  fs::path MenuFolder() const { return session.DataHome() / "applications"; }
  std::vector<fs::path> MenuEntries() const {
    std::vector<fs::path> entries;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(MenuFolder(), ignored))
      if (entry.path().extension() == ".desktop") entries.push_back(entry.path());
    return entries;
  }
  Session session;
};

TEST_F(Installer, TheWindowInstallsAWorkingProgramAndInstallDRemovesItButNotTheMusic) {
  ASSERT_TRUE(session.Ready()) << session.Problem();
  const std::vector<std::string> texts = InstTexts(Medium() / "runtime" / "inst");
  ASSERT_GE(texts.size(), 28u);
  ASSERT_TRUE(session.StartProgram(Medium() / "runtime" / "Install"));
  auto form = session.screen().WaitForWindow(texts[0]);
  ASSERT_TRUE(form) << session.Output();
  EXPECT_EQ(form->area.width, 600);
  EXPECT_EQ(form->area.height, 434);
  session.screen().WaitForStill(form->area);
  // Every caption of the form is drawn: the frame's title, the labels in orange, the free-space
  // text in white, the buttons' captions in white on their faces.
  const Image shot = session.SaveScreenshot(form->area, (session.Root() / "form.png").string());
  const struct {
    Rect area;
    uint32_t colour;
    const char* what;
  } captions[] = {
      {{18, 0, 200, 16}, 0xFF8C00, "frame title (T1)"},
      {{26, 36, 380, 50}, 0xFFFFFF, "free space (T7, T9-T11)"},
      {{26, 146, 350, 14}, 0xFF8C00, "path label (T4)"},
      {{26, 196, 350, 14}, 0xFF8C00, "folder label (T27)"},
      {{26, 361, 350, 14}, 0xFF8C00, "drive label (T28)"},
      {{401, 295, 164, 31}, 0xFF8C00, "hint (T26)"},
      {{405, 340, 160, 22}, 0xFFFFFF, "install (T2)"},
      {{405, 380, 160, 22}, 0xFFFFFF, "cancel (T3)"},
  };
  for (const auto& caption : captions)
    EXPECT_GT(PixelsOfColour(shot, caption.area, caption.colour, 40), 15) << caption.what;

  // Type the folder into the path box: select what is there and replace it.
  session.input().Move(form->At(kPathBox));
  session.screen().WaitForStill(form->area);
  session.input().Click(form->At(kPathBox));
  for (int i = 0; i < 200; ++i) session.input().Key("BackSpace");
  session.input().Type(Target().string());
  const std::vector<TopWindow> windows = session.screen().Windows();
  session.input().Click(form->At(kInstallButton));
  // The offer to start the program carries the form's own title: it is the new window of that
  // title. No: the program is started below with a song, as a user would.
  std::optional<TopWindow> offer;
  ASSERT_TRUE(WaitFor([&] {
    for (const TopWindow& shown : session.screen().NewWindows(windows))
      if (shown.title == texts[0]) offer = shown;
    return offer.has_value();
  }, Seconds(60))) << session.Output();
  session.input().Move(offer->area.Centre());
  session.input().Focus(*offer);
  session.input().Key("Escape");

  // The installation holds the program, its worker, its pictures, its help and its medium.
  for (const char* file : {"tunegarden", "runtime/zazodur", "zrtdb.txt", "options.txt",
                           "tunegarden.html", "tunegarden.svg", "runtime/Install", "runtime/inst",
                           "runtime/iliste"})
    EXPECT_TRUE(fs::exists(Target() / file)) << file;
  const std::vector<fs::path> entries = MenuEntries();
  EXPECT_EQ(entries.size(), 3u);
  for (const fs::path& entry : entries) {
    const std::string command = "desktop-file-validate '" + entry.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[512];
    std::string said;
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) said.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << entry << ": " << said;
    EXPECT_EQ(said.find("error"), std::string::npos) << entry << ": " << said;
  }
  session.Stop();

  // The installed program starts and plays a song.
  const fs::path song = session.MusicFolder() / "Archive" / "tone.mp3";
  fs::create_directories(song.parent_path());
  ASSERT_TRUE(WriteToneMp3(song.string(), {.hz = 550, .seconds = 10}));
  ASSERT_TRUE(session.StartProgram(Target() / "tunegarden", {song.string()}));
  ASSERT_TRUE(session.WaitForMainWindow()) << session.Output();
  EXPECT_TRUE(WaitFor([&] { return session.WorkerAudio().Playing(550); }, Seconds(15)))
      << session.Output();
  session.Stop();

  // "Install d" from the installation asks, then removes it and its menu entries.
  ASSERT_TRUE(session.StartProgram(Target() / "runtime" / "Install", {"d"}));
  ASSERT_TRUE(session.AnswerMessageBox(texts[14], "Return")) << session.Output();
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(Target() / "tunegarden"); }, Seconds(15)));
  EXPECT_TRUE(session.AnswerMessageBox(texts[14], "Return")) << session.Output();
  EXPECT_TRUE(session.WaitForExit());
  EXPECT_FALSE(fs::exists(Target() / "zrtdb.txt"));
  EXPECT_TRUE(MenuEntries().empty());
  EXPECT_TRUE(fs::exists(song)) << "the music archive was touched";
}

}  // namespace
}  // namespace journey

// The installer as a user meets it: the medium's runtime/Install shows its window with every
// text of "inst", installs into a chosen folder by its buttons, leaves a program that starts and
// plays and a valid menu entry, and "Install d" removes all that again while the user's music
// stays. Its folder list scrolls to every folder, and what it installs carries no debug
// information.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "journey/fixtures.h"
#include "journey/session.h"

namespace journey {
namespace {

// Form-relative places of the buttons and the folder list with its scroller.
constexpr Point kInstallButton{485, 351};
constexpr Point kCancelButton{485, 391};
constexpr Rect kFolderList{26, 216, 351, 141};
constexpr Rect kCancelFace{405, 380, 160, 22};
constexpr int kFolderRows = 8, kRowHeight = 16;
constexpr int kThumbX = 26 + 351 - 8;         // the middle of the scroller
constexpr int kTrackTop = 216 + 1 + 14;       // below its up arrow
constexpr int kTrackBottom = 216 + 141 - 15;  // above its down arrow
// The skin's colours, as 0xRRGGBB.
constexpr uint32_t kAccent = 0x5CC2B5, kLight = 0xDEE4EA;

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

// How many ".debug" sections readelf lists for a file; -1 when it cannot tell.
int DebugSections(const fs::path& file) {
  const std::string command = "readelf -S --wide '" + file.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  std::string said;
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) said.append(buffer, n);
  if (::pclose(pipe) != 0 || said.find("Section Headers") == std::string::npos) return -1;
  int sections = 0;
  for (size_t at = said.find(" .debug_"); at != std::string::npos; at = said.find(" .debug_", at + 1))
    ++sections;
  return sections;
}

class Installer : public ::testing::Test {
 protected:
  fs::path Medium() const { return TG_MEDIUM_DIR; }
  // The folder chosen in the list: the last of many, seen only once the list has scrolled.
  fs::path Chosen() const { return session.Home() / "zz-programs"; }
  fs::path Target() const { return Chosen() / "tunegarden"; }
  Image FolderList(const TopWindow& form) {
    session.screen().WaitForPainted(form, form.area);
    return session.screen().Capture(form.area).Crop(kFolderList);
  }
  fs::path MenuFolder() const { return session.DataHome() / "applications"; }
  // The form of that title where it stands once the window manager (when one runs) has done
  // all it was handed and the installer has acted on every event (two pings), painted.
  std::optional<TopWindow> WaitForForm(const std::string& title) {
    auto form = session.screen().WaitForWindow(title);
    if (!form) return form;
    if (session.screen().WindowManagerRuns()) {
      EXPECT_TRUE(session.screen().ManagerRoundTrip());
    }
    form = session.screen().Find(title);
    if (form) session.screen().WaitForPainted(*form, form->area);
    return session.screen().Find(title);
  }
  // Gives the window the keyboard as a user's click would, and waits until it has it.
  void Focus(const TopWindow& window) {
    session.input().Focus(window);
    EXPECT_TRUE(WaitFor([&] { return session.screen().HasKeyboard(window); }))
        << "\"" << window.title << "\" did not get the keyboard";
  }
  // Clicks Install; the offer to start the program is the new window of the form's own title.
  std::optional<TopWindow> InstallAndWaitForTheOffer(const TopWindow& form, const std::string& title) {
    const std::vector<TopWindow> windows = session.screen().Windows();
    session.input().Click(form.At(kInstallButton));
    std::optional<TopWindow> offer;
    WaitFor([&] {
      for (const TopWindow& shown : session.screen().NewWindows(windows))
        if (shown.title == title) offer = shown;
      return offer.has_value();
    });
    return offer;
  }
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
  for (int n = 1; n <= 24; ++n) fs::create_directories(session.Home() / ("folder " + std::to_string(n)));
  fs::create_directories(Chosen());
  ASSERT_TRUE(session.StartProgram(Medium() / "runtime" / "Install"));
  auto form = WaitForForm(texts[0]);
  ASSERT_TRUE(form) << session.Output();
  EXPECT_EQ(form->area.width, 600);
  EXPECT_EQ(form->area.height, 434);
  session.screen().WaitForPainted(*form, form->area);
  // Every caption of the form is drawn: the frame's title and the labels in the skin's accent,
  // the free-space text and the buttons' captions in its light text colour.
  const Image shot = session.SaveScreenshot(form->area, TG_SCREENSHOT_DIR "/installer.png");
  const struct {
    Rect area;
    uint32_t colour;
    const char* what;
  } captions[] = {
      {{18, 0, 200, 16}, kAccent, "frame title (T1)"},
      {{26, 36, 330, 50}, kLight, "needed and free space (T7, T9-T11)"},
      {{26, 146, 350, 14}, kAccent, "path label (T4)"},
      {{26, 196, 350, 14}, kAccent, "folder label (T27)"},
      {{26, 361, 350, 14}, kAccent, "drive label (T28)"},
      {{405, 340, 160, 22}, kLight, "install (T2)"},
      {{405, 380, 160, 22}, kLight, "cancel (T3)"},
  };
  for (const auto& caption : captions)
    EXPECT_GT(PixelsOfColour(shot, caption.area, caption.colour, 40), 15) << caption.what;
  // The logo stands inside the frame, clear of its lines.
  EXPECT_EQ(DiffersFromPicture(shot, (Medium() / "logo.bmp").string(), {359, 28}), 0);

  // The folder list shows eight rows of many: the wheel and the scroller's thumb both bring
  // its end into view, and the wheel takes it back.
  const Image top = FolderList(*form);
  const Point list = form->At(kFolderList.Centre());
  session.input().Move(list);
  session.input().Wheel(list, 12);
  const Image end = FolderList(*form);
  EXPECT_GT(DifferingPixels(top, end), 200) << "the wheel did not scroll the list";
  session.input().Wheel(list, -12);
  EXPECT_EQ(DifferingPixels(top, FolderList(*form)), 0);
  session.input().Drag(form->At(kThumbX, kTrackTop + 4), form->At(kThumbX, kTrackBottom + 20));
  EXPECT_EQ(DifferingPixels(end, FolderList(*form)), 0) << "the thumb did not reach the end";
  // The last row is the last folder: choosing it proposes the program's folder inside it.
  session.input().Click(form->At(60, kFolderList.y + 2 + (kFolderRows - 1) * kRowHeight + 8));
  session.screen().WaitForPainted(*form, form->area);
  const Image cancel = session.screen().Capture(form->area).Crop(kCancelFace);
  // No to the offer: the program is started below with a song, as a user would.
  const std::optional<TopWindow> offer = InstallAndWaitForTheOffer(*form, texts[0]);
  ASSERT_TRUE(offer) << session.Output();
  session.input().Move(offer->area.Centre());
  Focus(*offer);
  session.input().Key("Escape");
  // Answered No, the form stays with one button, which now closes it.
  ASSERT_TRUE(WaitFor([&] {
    return DifferingPixels(cancel, session.screen().Capture(form->area).Crop(kCancelFace)) > 20;
  })) << "the cancel button still says " << texts[2];
  session.SaveScreenshot(form->area, (session.Root() / "installed.png").string());
  session.input().Click(form->At(kCancelButton));
  EXPECT_TRUE(session.WaitForExit()) << session.Output();

  // The installation holds the program, its worker, its pictures, its help and its medium.
  for (const char* file : {"tunegarden", "runtime/zazodur", "zrtdb.txt", "options.txt",
                           "tunegarden.html", "tunegarden.svg", "runtime/Install", "runtime/inst",
                           "runtime/iliste"})
    EXPECT_TRUE(fs::exists(Target() / file)) << file;
  // The programs and libraries come stripped of their debug information.
  for (const char* program : {"tunegarden", "runtime/zazodur", "runtime/iso_zrt", "runtime/Install",
                              "libzrt_kom.so", "libzrtmp3enc.so"}) {
    EXPECT_EQ(DebugSections(Target() / program), 0) << program;
    EXPECT_GT(DebugSections(fs::path(session.ProgramFolder()) / program), 0)
        << program << ": the stage keeps its debug information";
  }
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
  EXPECT_TRUE(WaitFor([&] { return session.WorkerAudio().Playing(550); }))
      << session.Output();
  session.Stop();

  // "Install d" from the installation asks, then removes it and its menu entries.
  ASSERT_TRUE(session.StartProgram(Target() / "runtime" / "Install", {"d"}));
  ASSERT_TRUE(session.AnswerMessageBox(texts[14], "Return")) << session.Output();
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(Target() / "tunegarden"); }));
  EXPECT_TRUE(session.AnswerMessageBox(texts[14], "Return")) << session.Output();
  EXPECT_TRUE(session.WaitForExit());
  EXPECT_FALSE(fs::exists(Target() / "zrtdb.txt"));
  EXPECT_TRUE(MenuEntries().empty());
  EXPECT_TRUE(fs::exists(song)) << "the music archive was touched";
}

// The path field behaves as text fields do: Ctrl+A selects the whole path and what is typed
// next replaces it, so the installation lands in the typed folder. "Install d" then removes the
// folders that the installation made above itself, and no folder it did not make.
class InstallerPathField : public Installer, public ::testing::WithParamInterface<bool> {};

TEST_P(InstallerPathField, CtrlASelectsThePathAndInstallDRemovesTheFoldersItMade) {
  ASSERT_TRUE(session.Ready()) << session.Problem();
  if (GetParam() && !session.StartWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
  const std::vector<std::string> texts = InstTexts(Medium() / "runtime" / "inst");
  const fs::path made = session.Home() / "apps", target = made / "music" / "tunegarden";
  ASSERT_TRUE(session.StartProgram(Medium() / "runtime" / "Install"));
  auto form = WaitForForm(texts[0]);
  ASSERT_TRUE(form) << session.Output();
  session.screen().WaitForPainted(*form, form->area);
  Focus(*form);
  const Rect field{form->area.x + 26, form->area.y + 166, 353, 22};  // the path field
  const Image proposed = session.screen().Capture(field);
  session.input().Key("a", kControl);
  EXPECT_TRUE(session.screen().WaitForChange(field, proposed, 50))
      << "Ctrl+A did not show the path selected";
  session.input().Type(target.string());
  session.screen().WaitForPainted(*form, form->area);
  const std::optional<TopWindow> offer = InstallAndWaitForTheOffer(*form, texts[0]);
  ASSERT_TRUE(offer) << session.Output();
  Focus(*offer);
  session.input().Key("Escape");
  session.screen().WaitForPainted(*form, form->area);
  session.input().Click(form->At(kCancelButton));
  EXPECT_TRUE(session.WaitForExit()) << session.Output();
  ASSERT_TRUE(fs::exists(target / "tunegarden")) << "not installed where the path was typed";

  ASSERT_TRUE(session.StartProgram(target / "runtime" / "Install", {"d"}));
  ASSERT_TRUE(session.AnswerMessageBox(texts[14], "Return")) << session.Output();
  EXPECT_TRUE(session.AnswerMessageBox(texts[14], "Return")) << session.Output();
  EXPECT_TRUE(session.WaitForExit());
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(made); }))
      << "the folders made for the installation stay";
  EXPECT_TRUE(fs::is_directory(session.Home()));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, InstallerPathField, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Openbox" : "Bare"; });

// A window manager announces itself before it handles windows: a form shown meanwhile must still
// come up framed. A long list of window rules makes the manager's start slow on any machine.
TEST_F(Installer, TheFormComesUpFramedWhenTheWindowManagerIsSlowToStart) {
  ASSERT_TRUE(session.Ready()) << session.Problem();
  const fs::path config = session.Home() / ".config" / "openbox";
  fs::create_directories(config);
  {
    std::ofstream rules(config / "rc.xml");
    rules << "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
          << "<applications>\n";
    for (int n = 0; n < 40000; ++n)
      rules << "<application name=\"other" << n << "\"><decor>yes</decor></application>\n";
    rules << "</applications>\n</openbox_config>\n";
  }
  if (!session.StartWindowManager("openbox")) GTEST_SKIP() << "openbox is not installed";
  const std::vector<std::string> texts = InstTexts(Medium() / "runtime" / "inst");
  ASSERT_TRUE(session.StartProgram(Medium() / "runtime" / "Install"));
  auto form = WaitForForm(texts[0]);
  ASSERT_TRUE(form) << session.Output();
  EXPECT_TRUE(form->framed);
  session.input().Click(form->At(kCancelButton));
  EXPECT_TRUE(session.WaitForExit()) << session.Output();
}

}  // namespace
}  // namespace journey

// The help page: F1 and the help button open the shipped page through the desktop's opener; when
// the desktop has no viewer for it, a box says so and names the page.
#include <fstream>
#include <sstream>

#include "journey/tests/main_window.h"

namespace journey::main_window {
namespace {

// Writes each path it is asked to open as a line of ~/opened.
constexpr const char* kOpener =
    "#!/bin/sh\n"
    "printf '%s\\n' \"$*\" >> \"$HOME/opened\"\n";

class Help : public MainWindow {
 protected:
  std::vector<std::string> Opened() const {
    std::ifstream in(session.Home() / "opened");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(Help, F1AndTheHelpButtonOpenTheShippedPage) {
  session.PutTool("xdg-open", kOpener);
  Open();
  session.input().Move(At({400, 300}));
  Settle();
  session.input().Key("F1");
  ASSERT_TRUE(WaitFor([&] { return Opened().size() == 1; })) << session.Output();
  session.input().Click(At(kHelp));
  ASSERT_TRUE(WaitFor([&] { return Opened().size() == 2; })) << session.Output();

  const fs::path page = session.ProgramFolder() / "tunegarden.html";
  for (const std::string& opened : Opened()) {
    EXPECT_EQ(fs::weakly_canonical(opened), fs::weakly_canonical(page));
    std::ifstream in(opened);
    std::stringstream text;
    text << in.rdbuf();
    // The page describes this program's windows, not a placeholder.
    for (const char* heading : {"The main window", "Recording a CD", "Writing a CD",
                                "The visualiser", "Options", "Where your files are kept"})
      EXPECT_NE(text.str().find(heading), std::string::npos) << heading;
  }
  // Every picture the page shows is staged beside it.
  std::ifstream in(page);
  std::stringstream text;
  text << in.rdbuf();
  const std::string html = text.str();
  for (size_t at = html.find("src=\""); at != std::string::npos; at = html.find("src=\"", at + 1)) {
    const std::string picture = html.substr(at + 5, html.find('"', at + 5) - at - 5);
    EXPECT_TRUE(fs::exists(session.ProgramFolder() / picture)) << picture;
  }
}

// xdg-open's own answer when nothing on the desktop shows web pages.
constexpr const char* kNoViewer =
    "#!/bin/sh\n"
    "echo 'xdg-open: no method available for opening' \"$1\" >&2\n"
    "exit 3\n";

TEST_F(Help, WithoutAViewerABoxNamesThePage) {
  session.PutTool("xdg-open", kNoViewer);
  Open();
  const std::string page = (session.ProgramFolder() / "tunegarden.html").string();
  const std::string said = "[Help] The help page could not be opened. Open it in a web browser: ";
  auto timesSaid = [&] {
    const std::string output = session.Output();
    size_t times = 0;
    for (size_t at = output.find(said + page); at != std::string::npos;
         at = output.find(said + page, at + 1))
      ++times;
    return times;
  };
  size_t expected = 0;
  for (const char* way : {"F1", "button"}) {
    if (std::string(way) == "F1") {
      session.input().Move(At({400, 300}));
      Settle();
      session.input().Key("F1");
    } else {
      session.input().Click(At(kHelp));
    }
    ASSERT_TRUE(session.AnswerMessageBox("Help")) << way << "\n" << session.Output();
    EXPECT_EQ(timesSaid(), ++expected) << way << "\n" << session.Output();
  }
  // The program goes on: the keys and the buttons work after the box.
  EXPECT_TRUE(session.Running());
}

}  // namespace
}  // namespace journey::main_window

// Songs with odd names in the archive, played as a user plays them: a name that cannot be handed
// to the worker is refused with a message that names it, and the other songs still play.
#include "journey/tests/main_window.h"

namespace journey::main_window {
namespace {

TEST_F(MainWindow, ASongWhoseNameHoldsACarriageReturnIsRefusedByName) {
  Song("a\rb.wav", {440, 5});
  Song("c660.wav", {660, 5});
  Open();
  session.input().DoubleClick(At(ListerRow(0)));
  const auto told = [&] {
    return session.Output().find("holds a line break") != std::string::npos;
  };
  EXPECT_TRUE(WaitFor(told, Seconds(10))) << session.Output();
  EXPECT_NE(session.Output().find("/a[line break]b.wav"), std::string::npos) << "named";
  EXPECT_FALSE(Hears(440, Seconds(2))) << "nothing was started";
  EXPECT_TRUE(session.AnswerMessageBox("Job"));
  session.input().DoubleClick(At(ListerRow(1)));
  EXPECT_TRUE(Hears(660)) << Heard();
}

}  // namespace
}  // namespace journey::main_window

// Songs with odd names in the archive, played as a user plays them: a name that cannot be handed
// to the worker is refused with a message that names it, and the other songs still play.
#include "journey/tests/main_window.h"
#include "journey/tests/play_texts.h"

namespace journey::main_window {
namespace {

// What the worker's status says of its work: its word, job and error, without the write's own
// number. Empty when the worker wrote no two statuses within the guard.
std::string WorkersStateAfterTwoWrites(const Session& session) {
  if (!session.WaitForStatusWrites(2)) return "";
  const std::string status = session.StatusText();
  return ValueOf(status, "Status") + " job " + ValueOf(status, "Auftragsnummer") + " error " +
         ValueOf(status, "Fehlercode");
}

TEST_F(MainWindow, ASongWhoseNameHoldsACarriageReturnIsRefusedByName) {
  Song("a\rb.wav", {440, 5});
  Song("c660.wav", {660, 5});
  Open();
  const std::string idle = WorkersStateAfterTwoWrites(session);
  ASSERT_FALSE(idle.empty()) << "the worker writes no status";
  session.input().DoubleClick(At(ListerRow(0)));
  const auto told = [&] {
    return session.Output().find("holds a line break") != std::string::npos;
  };
  EXPECT_TRUE(WaitFor(told)) << session.Output();
  EXPECT_NE(session.Output().find("/a[line break]b.wav"), std::string::npos) << "named";
  // Two status writes after the box came, and again after it went, the worker would have taken
  // a job posted before: it took none.
  EXPECT_EQ(WorkersStateAfterTwoWrites(session), idle) << "something was started";
  EXPECT_TRUE(session.AnswerMessageBox("Job"));
  EXPECT_EQ(WorkersStateAfterTwoWrites(session), idle) << "something was started";
  session.input().DoubleClick(At(ListerRow(1)));
  EXPECT_TRUE(Hears(660)) << Heard();
}

}  // namespace
}  // namespace journey::main_window

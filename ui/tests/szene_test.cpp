/*
 * Checks what setting Visible on a scene does to its window, its controls and its lists of
 * settings. LoadScene loads one scene with two probes, Show sets the scene's Visible through the
 * engine, and the probes note in ProbeLog the settings that reach them. The tests compare that log
 * entry by entry, so order counts, and a test interested in a later step clears it first. The last
 * tests cover the start size, a dialog and a database file that can't be loaded.
 */
#include "ui/szene.h"

#include <gtest/gtest.h>

#include "engine/fatal_exit.h"

#include "ui/tests/window_fixture.h"

namespace ui {
namespace {

using test::ProbeLog;

class SzeneTest : public test::WindowTest {
 protected:
  SzeneTest() {
    engine::ClassRegistry::Global().Register("Szene", &Szene::Create);
    engine::ClassRegistry::Global().Register("Dialog", &CreateDialog);
  }
  // S_Main shows P_A and P_B (whose stored Visible is "pause") in W_MainScreen.
  void LoadScene(const std::string& windowLines) {
    // windowLines lands at the end of the window's own block, so each line in it must end with a
    // line break. In `P_B.Note.a.b` only the first two dots separate, which leaves a.b as the
    // value.
    Load("(Window (W_MainScreen\n.Title = Wubo Tunegarden\n.Width = 300\n.Height = 200\n" +
         windowLines + "))\n"
         "(Szene (S_Main\n.Window = W_MainScreen\n"
         "(Visible_Execute\n: Probe.P_A\n: Probe.P_B\n)\n"
         "(Post_Execute\n: P_A.State.Passiv\n: P_B.Note.a.b\n: Nobody.State.x\n)\n"
         "(Visible_Close\n: P_A.Note.closed\n)\n))\n"
         "(Probe (P_A\n.X = 1\n))\n(Probe (P_B\n.Visible = pause\n))\n");
  }
  void Show(const char* value) { engine::TheEngine().Set("Szene", "S_Main", "Visible", value); }
  platform::WindowId Handle() { return FindWindowControl("W_MainScreen")->native.handle; }
};

TEST_F(SzeneTest, TheFirstOpeningAttachesItsControlsThenRunsItsSettings) {
  LoadScene("");
  Show("true");
  // Each control is created, given its window and shown before the next one starts; szenefinished
  // follows once both are shown, and Post_Execute comes last. P_B gets its stored pause instead of
  // true.
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{
                            "P_A.Engine=new", "P_A.Engine=window", "P_A.Visible=true",
                            "P_B.Engine=new", "P_B.Engine=window", "P_B.Visible=pause",
                            "P_A.Visible=szenefinished", "P_B.Visible=szenefinished",
                            "P_A.State=Passiv", "P_B.Note=a.b"}));
  EXPECT_EQ(Attr("Probe", "P_A", "Window"), "W_MainScreen");
  EXPECT_EQ(Attr("Probe", "P_B", "Szene"), "P_B");  // the control's own name
  EXPECT_EQ(Attr("Szene", "S_Main", "Status"), "open");
  EXPECT_TRUE(system->Visible(Handle()));
  EXPECT_EQ(engine::TheEngine().Find("Nobody"), nullptr);
}

TEST_F(SzeneTest, OpeningAgainCreatesNothingAndShowsTheControlsAgain) {
  LoadScene("");
  Show("true");
  platform::WindowId handle = Handle();
  size_t live = engine::TheEngine().LiveCount();
  Show("false");
  EXPECT_FALSE(system->Visible(handle));
  ProbeLog().clear();
  Show("true");
  // The second opening sends no Engine and no szenefinished setting, and P_B now gets true, not
  // its stored pause. Post_Execute runs again.
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"P_A.Visible=true", "P_B.Visible=true",
                                                  "P_A.State=Passiv", "P_B.Note=a.b"}));
  EXPECT_EQ(Handle(), handle);
  EXPECT_EQ(engine::TheEngine().LiveCount(), live);
  EXPECT_TRUE(system->Visible(handle));
  EXPECT_EQ(Attr("Szene", "S_Main", "Status"), "open");
}

TEST_F(SzeneTest, ClosingHidesAndRunsTheClosingSettingsEachTime) {
  LoadScene("");
  Show("false");  // never opened: nothing
  EXPECT_TRUE(ProbeLog().empty());
  EXPECT_EQ(Attr("Szene", "S_Main", "Status"), "");
  Show("true");
  ProbeLog().clear();
  Show("false");
  Show("false");
  // Closing a closed scene runs Visible_Close once more. The controls themselves get no
  // Visible=false.
  EXPECT_EQ(ProbeLog(), (std::vector<std::string>{"P_A.Note=closed", "P_A.Note=closed"}));
  EXPECT_EQ(Attr("Szene", "S_Main", "Status"), "closed");
  EXPECT_FALSE(system->Visible(Handle()));
}

TEST_F(SzeneTest, TheStartSizeNeedsBothDimensions) {
  const struct {
    const char* lines;
    // StartWidth alone leaves the window at 300 x 200. With both values it becomes 400 x 250, but
    // its corner stays at 362,284.
    platform::Area area;
  } cases[] = {
      {".StartWidth = 400\n", {362, 284, 300, 200}},
      {".StartWidth = 400\n.StartHeight = 250\n", {362, 284, 400, 250}},
  };
  for (const auto& c : cases) {
    // Both cases load the same object names, so the engine is emptied and its main database set up
    // again before each load.
    engine::TheEngine().Teardown();
    engine::TheEngine().MainDatabase().Init("wavorette.db", "");
    LoadScene(c.lines);
    Show("true");
    EXPECT_EQ(system->Geometry(Handle()), c.area) << c.lines;
  }
}

TEST_F(SzeneTest, ADialogIgnoresItsVisible) {
  Load("(Dialog (D_Box\n.X = 1\n))\n");
  engine::TheEngine().Set("Dialog", "D_Box", "Visible", "true");
  // The one live object is the dialog itself.
  EXPECT_EQ(engine::TheEngine().LiveCount(), 1u);
  EXPECT_EQ(Attr("Dialog", "D_Box", "Visible"), "true");  // stored, nothing else happened
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(SzeneTest, AMissingExtraDatabaseEndsTheProgram) {
  int exitCode = -1;
  // Throwing keeps the test process alive and, like a real exit, never returns to the code that
  // asked for the end.
  engine::ExitFunction previous = engine::SetExitFunction([&](int code) {
    exitCode = code;
    throw engine::ProgramEndRequested{code};
  });
  LoadScene("");
  engine::TheEngine().Set("Szene", "S_Main", "LoadDatabase", "/nonexistent/extra.txt");
  EXPECT_THROW(Show("true"), engine::ProgramEndRequested);
  EXPECT_EQ(exitCode, engine::kFatalExitCode);
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_EQ(boxes.Shown().back().caption, "database error");
  EXPECT_EQ(boxes.Shown().back().text, "cannot load file /nonexistent/extra.txt");
  engine::SetExitFunction(previous);
}

}  // namespace
}  // namespace ui

#include "ui/drag_drop.h"

#include <gtest/gtest.h>

#include "ui/tests/window_fixture.h"

namespace ui {
namespace {

using test::Bgr;
using test::PixelAt;

std::vector<std::string>& DropLog() {
  static std::vector<std::string> log;
  return log;
}

// A list-like source: answers a drag on its rectangle with its own name, item "7" and the
// icon named by its DragIcon.
bool AnswerDrag(engine::Control& control, base::event& record) {
  auto& drag = static_cast<base::dragevent&>(record);
  if (!control.HitTest(drag.x, drag.y)) return true;
  drag.sourceType = control.type;
  drag.sourceName = control.name;
  drag.item = "7";
  drag.icon = control.Get("DragIcon");
  return true;
}

// A target: logs the flags moving, moved, first move, 5, dropped, icon shown of each drop
// record over it; with HideIcon set it hides the drag icon while the icon shows over it (as a
// target that draws its own highlight does), and it takes the release when it has a DropCommand.
bool WatchDrop(engine::Control& control, base::event& record) {
  auto& drop = static_cast<base::dropevent&>(record);
  if (!control.HitTest(drop.x, drop.y)) return true;
  std::string flags;
  for (uint8_t flag : {drop.moving, drop.moved, drop.firstMove, drop.flag5, drop.dropped,
                       drop.iconShown})
    flags += std::to_string(flag);
  DropLog().push_back(control.name + " " + flags + " " + drop.targetName);
  if (control.Get("HideIcon") == "true" && drop.moving && drop.iconShown)
    control.engine->Set("DragDrop", drop.sender, "HideIcon", "true");
  if (!drop.moving && drop.dropped && !control.Get("DropCommand").empty()) {
    drop.targetType = control.type;
    drop.targetName = control.name;
    drop.dropCommand = control.Get("DropCommand");
  }
  return true;
}

std::unique_ptr<engine::Control> CreateParty() {
  auto party = test::CreateProbe();
  party->attributeHandlers["DragDropNoTarget"] = &test::LogSetting;
  party->eventHandlers[base::EventClass::Drag] = &AnswerDrag;
  party->eventHandlers[base::EventClass::Drop] = &WatchDrop;
  return party;
}

constexpr Bgr kRed{0, 0, 255};

class DragDropTest : public test::WindowTest {
 protected:
  DragDropTest() {
    DragDrop::Register(engine::ClassRegistry::Global());
    engine::ClassRegistry::Global().Register("Party", &CreateParty);
    DropLog().clear();
    test::WriteBytes(dir.File("drag.bmp"), test::BmpBytes(32, 32, [](int, int) { return kRed; }));
  }
  // W_MainScreen 300 x 200 at the screen's origin; the source C_Src fills its left half and the
  // target C_Dst its right half.
  DragDrop& Start(const std::string& sourceLines = "", const std::string& targetLines = "") {
    Load("(Bitmap (BM_DRAG\n.File = drag.bmp\n))\n"
         "(DragDrop (DND\n.Window = W_MainScreen\n))\n"
         "(Party (C_Src\n.Window = W_MainScreen\n.Width = 150\n.Height = 200\n"
         ".DragIcon = BM_DRAG\n" + sourceLines + "))\n"
         "(Party (C_Dst\n.Window = W_MainScreen\n.X = 150\n.Width = 150\n.Height = 200\n"
         ".DropCommand = Probe.P_Cmd.Command\n" + targetLines + "))\n");
    window = &Open(".X = 0\n.Y = 0\n.Width = 300\n.Height = 200\n");
    auto& drag = static_cast<DragDrop&>(engine::TheEngine().FindOrCreate("DragDrop", "DND"));
    for (const char* party : {"C_Src", "C_Dst"}) {
      engine::Control& control = engine::TheEngine().FindOrCreate("Party", party);
      routing.Subscribe(*window, base::EventClass::Drag, control);
      routing.Subscribe(*window, base::EventClass::Drop, control);
    }
    test::ProbeLog().clear();
    return drag;
  }
  template <class Record>
  bool Send(DragDrop& drag, int x, int y, int button = 1, int doubleClick = 0) {
    Record record;
    record.x = x, record.y = y, record.button = button, record.doubleClick = doubleClick;
    return drag.HandleEvent(record);
  }
  bool Press(DragDrop& drag, int x, int y, int doubleClick = 0) {
    return Send<base::mousedownevent>(drag, x, y, 1, doubleClick);
  }
  bool Move(DragDrop& drag, int x, int y, int button = 1) {
    return Send<base::mousemoveevent>(drag, x, y, button);
  }
  bool Release(DragDrop& drag, int x, int y) { return Send<base::mouseupevent>(drag, x, y, 0); }
  // Puts the pointer at the window point, or over none of our windows.
  void Pointer(bool overWindow, int x = 0, int y = 0) {
    backend->mouseFocus = overWindow ? window->native.handle : 0;
    backend->mouseX = x;
    backend->mouseY = y;
  }
  std::string Own(const char* attribute) { return Attr("DragDrop", "DND", attribute); }
  BitmapImage& BackBuffer() { return window->native.surface.BackBuffer(); }

  WindowControl* window = nullptr;
};

TEST_F(DragDropTest, CoversItsWindow) {
  Start();
  EXPECT_EQ(Own("X"), "0");
  EXPECT_EQ(Own("Y"), "0");
  EXPECT_EQ(Own("Width"), "300");
  EXPECT_EQ(Own("Height"), "200");
}

TEST_F(DragDropTest, APressWithoutSourceOrOnADoubleClickStartsNothing) {
  DragDrop& drag = Start();
  EXPECT_FALSE(Press(drag, 200, 50));  // over the target, which gives nothing
  EXPECT_FALSE(drag.dragging);
  EXPECT_EQ(Own("Session"), "false");
  EXPECT_FALSE(Press(drag, 50, 50, 1));
  EXPECT_FALSE(drag.dragging);
  EXPECT_EQ(window->native.captureControl, nullptr);
}

TEST_F(DragDropTest, APressOnASourceStartsTheDragWithTheIconAtItsHotspot) {
  const struct {
    const char* sourceLines;
    int iconX, iconY;
  } cases[] = {
      {"", 84, 34},  // the pointer at the icon's centre
      {".DragDrop.HotspotX = 0\n.DragDrop.HotspotY = 0\n", 100, 50},
      {".DragDrop.HotspotX = 4\n", 96, 34},
  };
  for (const auto& c : cases) {
    DragDrop& drag = Start(c.sourceLines);
    // The source covers x < 150, so press at (100, 50).
    EXPECT_TRUE(Press(drag, 100, 50)) << c.sourceLines;
    EXPECT_TRUE(drag.dragging);
    EXPECT_EQ(drag.iconX, c.iconX) << c.sourceLines;
    EXPECT_EQ(drag.iconY, c.iconY) << c.sourceLines;
    EXPECT_EQ(drag.iconWidth, 32);
    EXPECT_EQ(window->native.captureControl, &drag);
    EXPECT_EQ(Own("Source"), "Party.C_Src");
    EXPECT_EQ(Own("Source.Typ"), "Party");
    EXPECT_EQ(Own("Source.Name"), "C_Src");
    EXPECT_EQ(Own("Source.What"), "7");
    EXPECT_FALSE(Press(drag, 100, 50)) << "a drag is running";
    Release(drag, 100, 50);
    engine::TheEngine().Teardown();
    engine::TheEngine().MainDatabase().Init("wavorette.db", "");
  }
}

TEST_F(DragDropTest, MovesSendTheDropRecordAndTheReleaseRunsTheTargetsCommand) {
  DragDrop& drag = Start();
  Pointer(true, 220, 60);
  ASSERT_TRUE(Press(drag, 100, 50));
  EXPECT_TRUE(Move(drag, 200, 60));
  EXPECT_TRUE(Move(drag, 220, 60));
  EXPECT_TRUE(Release(drag, 220, 60));
  EXPECT_EQ(DropLog(), (std::vector<std::string>{"C_Dst 111101 C_Src", "C_Dst 110101 C_Src",
                                                 "C_Dst 010011 C_Src"}));
  EXPECT_FALSE(drag.dragging);
  EXPECT_EQ(window->native.captureControl, nullptr);
  EXPECT_EQ(Own("Session"), "true");
  EXPECT_EQ(Own("Target"), "Party.C_Dst");
  EXPECT_EQ(Own("Target.Typ"), "Party");
  EXPECT_EQ(Own("Target.Name"), "C_Dst");
  EXPECT_EQ(Own("Target.What"), "7");
  // The command runs with the drag control's name; the source hears nothing.
  EXPECT_EQ(test::ProbeLog(),
            (std::vector<std::string>{"P_Cmd.Engine=new", "P_Cmd.Command=DND"}));
}

TEST_F(DragDropTest, AReleaseWithoutAnyMoveSendsMovedZero) {
  DragDrop& drag = Start();
  Pointer(true, 20, 20);
  ASSERT_TRUE(Press(drag, 20, 20));
  Release(drag, 20, 20);  // over the source, which takes no drop
  EXPECT_EQ(DropLog(), std::vector<std::string>{"C_Src 000011 C_Src"});
  Release(drag, 20, 20);  // a second release: nothing is sent
  EXPECT_EQ(DropLog().size(), 1u);
  // No target took it: the final record still names the source.
  EXPECT_EQ(Own("Target"), "Party.C_Src");
  EXPECT_TRUE(test::ProbeLog().empty());
}

TEST_F(DragDropTest, ReleasingOutsideTheWindowTellsTheSource) {
  for (bool outside : {false, true}) {
    DragDrop& drag = Start();
    Pointer(!outside, 220, 60);
    ASSERT_TRUE(Press(drag, 100, 50));
    Move(drag, 220, 60);
    Release(drag, 220, 60);
    EXPECT_EQ(Attr("Party", "C_Src", "DragDropNoTarget"), outside ? "true" : "") << outside;
    engine::TheEngine().Teardown();
    engine::TheEngine().MainDatabase().Init("wavorette.db", "");
  }
}

TEST_F(DragDropTest, TheIconFollowsThePointerUnlessATargetHidesIt) {
  DragDrop& drag = Start("", ".HideIcon = true\n");
  ASSERT_TRUE(Press(drag, 100, 50));
  Move(drag, 120, 60);  // over the source: drawn at (104, 44), alpha 50 over black
  EXPECT_EQ(PixelAt(BackBuffer(), 104, 44), (Bgr{0, 0, 49}));
  EXPECT_EQ(PixelAt(BackBuffer(), 103, 44), Bgr{});
  Move(drag, 200, 100);  // the target hides it on this first move over it
  EXPECT_FALSE(drag.iconShown);
  EXPECT_EQ(PixelAt(BackBuffer(), 104, 44), Bgr{});  // the old place is restored
  EXPECT_EQ(PixelAt(BackBuffer(), 184, 84), Bgr{});
  Move(drag, 210, 100);
  EXPECT_EQ(PixelAt(BackBuffer(), 194, 84), Bgr{});
  // Back over the source, which shows the icon again.
  engine::TheEngine().Set("DragDrop", "DND", "ShowIcon", "true");
  Move(drag, 140, 100);
  EXPECT_EQ(PixelAt(BackBuffer(), 124, 84), (Bgr{0, 0, 49}));
  Release(drag, 140, 100);
  EXPECT_EQ(PixelAt(BackBuffer(), 124, 84), Bgr{});  // the drag leaves nothing behind
}

TEST_F(DragDropTest, MovesNearTheEdgesOrWithoutAButton) {
  DragDrop& drag = Start();
  ASSERT_TRUE(Press(drag, 100, 50));
  EXPECT_TRUE(Move(drag, 10, 10));   // the icon's corner would be at (-6, -6): nothing sent
  EXPECT_FALSE(Move(drag, 400, 10));  // outside the control
  EXPECT_TRUE(DropLog().empty());
  EXPECT_TRUE(Move(drag, 200, 50, 0));  // no button held: the drag ends without a drop
  EXPECT_FALSE(drag.dragging);
  EXPECT_EQ(window->native.captureControl, nullptr);
  EXPECT_TRUE(DropLog().empty());
  EXPECT_EQ(Own("Session"), "false");
  EXPECT_TRUE(test::ProbeLog().empty());
}

// The icon's Alpha picture weighs each channel; without Alpha the icon is drawn at alpha 50; an
// Alpha whose file is missing draws nothing, and the drag goes on.
TEST_F(DragDropTest, TheIconIsDrawnThroughItsMask) {
  test::WriteBytes(dir.File("half.bmp"), test::BmpBytes(32, 32, [](int, int) {
                     return Bgr{128, 128, 128};
                   }));
  const struct {
    const char* bitmapLines;
    uint8_t red;
  } cases[] = {
      {"", 49},
      {".Alpha = BM_HALF\n", 127},
      {".Alpha = BM_NONE\n", 0},
  };
  for (const auto& c : cases) {
    Load(std::string("(Bitmap (BM_DRAG\n") + c.bitmapLines + "))\n"
         "(Bitmap (BM_HALF\n.File = half.bmp\n))\n(Bitmap (BM_NONE\n.File = none.bmp\n))\n");
    DragDrop& drag = Start();
    ASSERT_TRUE(Press(drag, 100, 50)) << c.bitmapLines;
    Move(drag, 100, 60);
    EXPECT_EQ(PixelAt(BackBuffer(), 90, 50), (Bgr{0, 0, c.red})) << c.bitmapLines;
    Release(drag, 100, 60);
    EXPECT_EQ(PixelAt(BackBuffer(), 90, 50), Bgr{}) << c.bitmapLines;
    engine::TheEngine().Teardown();
    engine::TheEngine().MainDatabase().Init("wavorette.db", "");
  }
}

BitmapImage& HandedPicture() {
  static BitmapImage picture;
  return picture;
}

// A source that hands its icon over as a picture instead of naming a Bitmap.
bool HandPicture(engine::Control& control, base::event& record) {
  auto& request = static_cast<base::dragevent&>(record);
  request.sourceType = control.type;
  request.sourceName = control.name;
  request.icon = "bitmap";
  request.picture = &HandedPicture();
  return true;
}

TEST_F(DragDropTest, AnIconHandedOverAsAPictureIsCopiedAtThePress) {
  test::Fill(HandedPicture(), 10, 10, kRed);
  DragDrop& drag = Start();
  engine::TheEngine().FindOrCreate("Party", "C_Src").eventHandlers[base::EventClass::Drag] =
      &HandPicture;
  ASSERT_TRUE(Press(drag, 100, 50));
  EXPECT_EQ(drag.iconWidth, 10);
  EXPECT_EQ(drag.iconX, 95);
  test::Fill(HandedPicture(), 10, 10, Bgr{255, 0, 0});  // the source reuses its picture
  EXPECT_EQ(PixelAt(drag.iconPicture, 9, 9), kRed);
  Move(drag, 100, 60);
  EXPECT_EQ(PixelAt(BackBuffer(), 95, 55), (Bgr{0, 0, 49}));  // no mask: alpha 50
  Release(drag, 100, 60);
  HandedPicture().Free();
}

}  // namespace
}  // namespace ui

#include "ui/proportional_layout.h"

#include <gtest/gtest.h>

#include "ui/tests/control_fixture.h"

namespace ui {
namespace {

class Layout : public test::ControlTest {
 protected:
  Layout() { registry.Register("Probe", &test::CreateProbe); }

  // BM_A at 30,40 size 50x20 lives; C is laid out by the given layout lines.
  std::string LayOut(const std::string& lines) {
    Fresh();
    Load("(Probe (BM_A\n.X = 30\n.Y = 40\n.Width = 50\n.Height = 20\n))\n"
         "(Probe (C\n.X = 1\n.Y = 2\n.Width = 3\n.Height = 4\n" + lines + "))\n");
    Live("Probe", "BM_A");
    engine::Control& c = Live("Probe", "C");
    ProportionalLayout(c).Apply();
    std::string fields = std::to_string(c.x) + "," + std::to_string(c.y) + "," +
                         std::to_string(c.width) + "," + std::to_string(c.height);
    std::string stored = Get("Probe", "C", "X") + "," + Get("Probe", "C", "Y") + "," +
                         Get("Probe", "C", "Width") + "," + Get("Probe", "C", "Height");
    EXPECT_EQ(fields, stored) << lines;
    return stored;
  }
};

TEST_F(Layout, ExpressionsTakeNeighboursEdgesOrNumbers) {
  const struct {
    const char* lines;
    const char* geometry;
  } cases[] = {
      {".UseLayout = on\n.Layout.X = BM_A.X\n", "80,2,3,4"},           // right edge
      {".UseLayout = on\n.Layout.Width = BM_A.wh\n", "1,2,20,4"},      // h comes after w
      {".UseLayout = on\n.Layout.X = BM_A.x,10\n", "10,2,3,4"},        // the last item wins
      {".UseLayout = on\n.Layout.X = left:120\n", "120,2,3,4"},        // label ignored
      {".UseLayout = on\n.Layout.X = 120\n.Layout.X1 = 300\n", "120,2,180,4"},
      {".UseLayout = on\n.Layout.Y = Nobody.y\n", "1,0,3,4"},          // no live control: 0
      {".UseLayout = on\n.Layout.Y = BM_A.Y\n.Layout.Y1 = 100\n", "1,60,3,40"},
      {".UseLayout = on\n.Layout.X = BM_A.q\n", "1,2,3,4"},            // no letter assigns
      {".UseLayout = on\n.Layout.X = ,7\n", "1,2,3,4"},                // empty first item
      {".UseLayout = on\n.Layout.Height = -15px\n", "1,2,3,-15"},     // leading integer
      {".Layout.X = 120\n", "1,2,3,4"},                                // UseLayout empty
  };
  for (const auto& c : cases) EXPECT_EQ(LayOut(c.lines), c.geometry) << c.lines;
}

}  // namespace
}  // namespace ui

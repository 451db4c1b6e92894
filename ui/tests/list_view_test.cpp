/*
 * Checks a list view from its model to its pixels: rows are laid out and painted into the view's
 * list buffer, copied to the window's back buffer, and reported through string attributes on the
 * rows and on the control. Make builds a new scene for each view, and no test uses a view after
 * the next Make. Drawing usually comes before clicking, because it sets the rowHeight from which
 * the click positions are computed. Vertical positions inside the control count from its top edge,
 * while row attributes and clicks use window coordinates, offset by (10, 20).
 */
#include "ui/list_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ui/bitmap_control.h"
#include "ui/font_face.h"
#include "ui/scroller.h"
#include "ui/tests/control_fixture.h"
#include "ui/tests/test_images.h"
#include "ui/text_draw.h"

namespace ui {
namespace {

using test::Bgr;
using test::PixelAt;

struct Row {
  std::string name;
  // Name of a Bitmap in the scene, such as BM_ICON; empty for a row without an icon.
  std::string icon;
  std::string expander;  // TreeNodeIcon
  int level = 0;
};

// Rows held in a vector; the cursor and the item attributes as a browser model keeps them.
class VectorModel : public engine::TreeModel {
 public:
  // The attribute maps are sized from rows_, not from the moved-from parameter. That works because
  // rows_ is declared before attributes and so is initialised first.
  explicit VectorModel(std::vector<Row> rows) : rows_(std::move(rows)), attributes(rows_.size()) {}
  std::string ItemName() override { return AtEnd() ? "" : rows_[cursor].name; }
  std::string ItemIcon() override { return AtEnd() ? "" : rows_[cursor].icon; }
  void First() override { cursor = 0; }
  bool AtEnd() override { return cursor >= rows_.size(); }
  // Stops one past the last row, so further calls leave the cursor at the end.
  void Next() override {
    if (!AtEnd()) ++cursor;
  }
  // A negative row or one above the count fails without moving the cursor. A row equal to the
  // count fails too, but leaves the cursor at the end: with 5 rows, Seek(5) moves it to 5 and
  // Seek(6) does not touch it.
  bool Seek(int row) override {
    if (row < 0 || static_cast<size_t>(row) > rows_.size()) return false;
    First();
    for (int i = 0; i < row; ++i) Next();
    return !AtEnd();
  }
  int Count() override { return static_cast<int>(rows_.size()); }
  int Level() override { return AtEnd() ? 0 : rows_[cursor].level; }
  void SetAttribute(const std::string& key, const std::string& value) override {
    if (!AtEnd()) attributes[cursor][key] = value;
  }
  // The expander comes from the row itself, so a value stored under that key with SetAttribute is
  // never returned. Other keys that were not set read as empty.
  std::string GetAttribute(const std::string& key) override {
    if (AtEnd()) return {};
    if (key == "TreeNodeIcon") return rows_[cursor].expander;
    return attributes[cursor][key];
  }
  // Reads by row number without moving the cursor, so a check does not disturb the view's walk.
  // The row must exist; an attribute the view never wrote comes back empty, which is how tests
  // tell that a row was not visited.
  std::string Attribute(size_t row, const std::string& key) { return attributes[row][key]; }

  size_t cursor = 0;

 private:
  std::vector<Row> rows_;
  // Parallel to rows_: one map for each row, at the same index.
  std::vector<std::map<std::string, std::string>> attributes;
};

std::vector<Row> Plain(int count) {
  std::vector<Row> rows;
  for (int i = 0; i < count; ++i) rows.push_back({"Row " + std::to_string(i), "", "", 0});
  return rows;
}

constexpr Bgr kGrey{40, 40, 40};

class ListViewTest : public test::ControlTest {
 protected:
  // Windows and probes are both made by the probe factory. The images are single-coloured, so one
  // pixel tells which of them was painted: grey for background, one colour for the icon and
  // another for the expander.
  ListViewTest() {
    ListView::Register(registry);
    Bitmap::Register(registry);
    registry.Register("Window", &test::CreateProbe);
    registry.Register("Probe", &test::CreateProbe);
    test::WriteBytes(dir.File("grey.bmp"), test::BmpBytes(8, 8, [](int, int) { return kGrey; }));
    test::WriteBytes(dir.File("icon.bmp"), test::BmpBytes(16, 16, [](int, int) { return Bgr{0, 0, 200}; }));
    test::WriteBytes(dir.File("expander.bmp"), test::BmpBytes(16, 16, [](int, int) { return Bgr{0, 200, 0}; }));
    test::WriteBytes(dir.File("mask.bmp"), test::BmpBytes(16, 16, [](int, int) { return Bgr{255, 255, 255}; }));
  }
  // A list view LV in window W (300 x 200) at (X0, Y0) = (10, 20), its background tiled grey.
  ListView& Make(const std::string& lines, VectorModel* rows) {
    // The extra lines go inside LV's own definition, so they are in place when the control is
    // created. The model is set only afterwards, which means creation itself runs without one.
    Fresh();
    WithRouting();
    Load("(Window (W\n.Width = 300\n.Height = 200\n))\n"
         "(Bitmap (BM_BACK\n.File = " + dir.File("grey.bmp") + "\n.PatternX = 8\n.PatternY = 8\n))\n"
         "(Bitmap (BM_ICON\n.File = " + dir.File("icon.bmp") + "\n.Alpha = BM_MASK\n))\n"
         "(Bitmap (BM_EXP\n.File = " + dir.File("expander.bmp") + "\n.Alpha = BM_MASK\n))\n"
         "(Bitmap (BM_MASK\n.File = " + dir.File("mask.bmp") + "\n))\n"
         "(ListView (LV\n.Window = W\n.X = 10\n.Y = 20\n.Width = 150\n.Height = 100\n"
         ".Background = BM_BACK\n" + lines + "))\n");
    auto& view = static_cast<ListView&>(Live("ListView", "LV"));
    view.SetModel(rows);
    return view;
  }
  std::string Attr(const char* attribute) { return Get("ListView", "LV", attribute); }
  BitmapImage& BackBuffer() { return routing.surfaces["W"]->BackBuffer(); }
  // Coordinates are those of the window, not of the control. In the click table, doubleClick 1 is
  // a double click, modifier 1 is shift and 2 is control.
  base::mousedownevent Press(int x, int y, int doubleClick = 0, int modifier = 0) {
    base::mousedownevent press;
    press.x = x, press.y = y, press.doubleClick = doubleClick, press.modifier = modifier;
    return press;
  }
  std::vector<int> Selection(VectorModel& rows) {
    std::vector<int> selected;
    for (int i = 0; i < rows.selection.Count(); ++i) selected.push_back(rows.selection.At(i));
    return selected;
  }
  test::TempDir dir;
};

TEST_F(ListViewTest, CreationWritesTheScrollAttributesAndReadsFontAndBackground) {
  ListView& view = Make("", nullptr);
  // Both totals start at 1, not 0; without a model, drawing leaves Ytotal at that value.
  for (auto [attribute, value] : {std::pair{"Hilite", "-1"}, {"Xstart", "0"}, {"Xend", "0"},
                                  {"Xtotal", "1"}, {"Ystart", "0"}, {"Yend", "0"}, {"Ytotal", "1"}})
    EXPECT_EQ(Attr(attribute), value) << attribute;
  EXPECT_EQ(view.font->height, 16);
  EXPECT_EQ(view.font->face_name, "Arial");
  EXPECT_EQ(view.textColour, 0xFFFFFF);
  EXPECT_EQ(view.rowSpacing, 2);
  // No row height is known until something is drawn or measured.
  EXPECT_EQ(view.rowHeight, -1);
  EXPECT_EQ(view.pattern.Width(), 8);
  EXPECT_EQ(PixelAt(view.pattern, 7, 7), kGrey);
  EXPECT_EQ(view.listBuffer.Width(), 150);
  EXPECT_EQ(engines->Find("BM_BACK"), nullptr);  // read from the database, never made

  ListView& styled = Make(".Font.Size = 12\n.Font.Name = Tahoma\n.Font.Color = 0000FF\n", nullptr);
  EXPECT_EQ(styled.font->height, 12);
  EXPECT_EQ(styled.font->face_name, "Tahoma");
  EXPECT_EQ(styled.textColour, 0x0000FF);
}

// Rows start at s/2 + r(h + s) within the control; the last one that does not fit entirely is
// not counted in Yend.
TEST_F(ListViewTest, RowsStackFromTheTopAndYendCountsOnlyWholeRows) {
  // Starting at row 3 shows that positions are stored under the model's row number, while the
  // pixel position depends on the row's place in the view.
  for (int start : {0, 3}) {
    VectorModel rows(Plain(30));
    ListView& view = Make("", &rows);
    view.Set("Ystart", std::to_string(start));
    view.Draw();
    const int h = view.rowHeight;
    ASSERT_GT(h, 0);
    // Counts the rows whose top edge is above the bottom of the 100-pixel control. With h = 14 the
    // tops are 1, 17, up to 97, so seven are drawn.
    int drawn = 0;
    while (1 + drawn * (h + 2) < 100) ++drawn;
    for (int r = 0; r < drawn; ++r)
      EXPECT_EQ(rows.Attribute(start + r, "Y"), std::to_string(20 + 1 + r * (h + 2)));
    EXPECT_EQ(rows.Attribute(start + drawn, "Y"), "");  // below the bottom edge: not visited
    // True when the last drawn row's cell passes the bottom edge. For h = 14, 1 + 7 * 16 = 113 is
    // beyond 100, so Yend is start + 6.
    bool cut = 1 + drawn * (h + 2) > 100;
    EXPECT_EQ(Attr("Yend"), std::to_string(start + drawn - (cut ? 1 : 0)));
    EXPECT_EQ(Attr("Ytotal"), "30");
    EXPECT_EQ(rows.Attribute(start, "X"), "13");  // no icons: text at X0 + 3
  }
}

TEST_F(ListViewTest, WithALineHeightOf14SevenRowsAreDrawnAndSixCount) {
  // The face's metrics decide the line height; take the size that gives 14 here.
  int size = 0;
  // Takes the smallest matching size and stops there; which size matches depends on the font the
  // machine supplies, hence the skip below.
  for (int candidate = 6; candidate <= 24 && !size; ++candidate) {
    Font font;
    font.height = candidate;
    font.Create();
    if (TextLineHeight(font) == 14) size = candidate;
  }
  if (!size) GTEST_SKIP() << "no font size gives a line height of 14";
  VectorModel rows(Plain(10));
  ListView& view = Make(".Font.Size = " + std::to_string(size) + "\n", &rows);
  view.Draw();
  ASSERT_EQ(view.rowHeight, 14);
  // Steps of 16, the line height plus a spacing of 2, from 20 + 1. The seventh row begins 97
  // pixels into the control and is cut off, so it is drawn but not counted.
  const char* tops[] = {"21", "37", "53", "69", "85", "101", "117"};
  for (size_t r = 0; r < 7; ++r) EXPECT_EQ(rows.Attribute(r, "Y"), tops[r]);
  EXPECT_EQ(Attr("Yend"), "6");
}

TEST_F(ListViewTest, RowAtMapsBandsAndNearestBoundaries) {
  ListView& view = Make("", nullptr);
  view.Set("Ystart", "3");
  // Set by hand because nothing is drawn here; with the spacing of 2 a row takes 16 pixels.
  view.rowHeight = 14;
  // Without nearest, the row is 3 + dy / 16, so 15 gives 3 and 16 gives 4. With it, the boundary
  // closest to the point is chosen, as 3 + (dy + 7) / 16 does: 8 stays at 3, 9 and 24 give 4, and
  // 25 gives 5. The x of 999 lies outside the control and makes no difference.
  const struct {
    int fromY, toY, nearest, row;
  } cases[] = {{0, 15, 0, 3}, {16, 31, 0, 4}, {0, 8, 1, 3}, {9, 24, 1, 4}, {25, 25, 1, 5}};
  for (const auto& c : cases)
    for (int dy = c.fromY; dy <= c.toY; ++dy)
      EXPECT_EQ(view.RowAt(999, 20 + dy, c.nearest), c.row) << dy << " nearest " << c.nearest;
  view.rowHeight = 0;  // one row per pixel
  EXPECT_EQ(view.RowAt(0, 20 + 7, 0), 10);
}

TEST_F(ListViewTest, TreeLayoutPlacesExpanderIconAndTextByLevel) {
  VectorModel rows({{"top", "BM_ICON", "BM_EXP", 0}, {"inner", "BM_ICON", "BM_EXP", 2}});
  ListView& view = Make("", &rows);
  view.Draw();
  // Level 2 with icons 16 wide: expander at 32, item icon at 48, text at 67. The mask of 255
  // lets the grey shine through by 1/256: 200 becomes 199.
  EXPECT_EQ(rows.Attribute(1, "X"), std::to_string(10 + 67));
  // Top edge of row 1 in the list buffer: the first row's offset of 1, one row height and the
  // spacing.
  const int top = 1 + view.rowHeight + 2;
  EXPECT_EQ(PixelAt(view.listBuffer, 31, top), kGrey);
  EXPECT_EQ(PixelAt(view.listBuffer, 32, top), (Bgr{0, 199, 0}));
  EXPECT_EQ(PixelAt(view.listBuffer, 47, top + 15), (Bgr{0, 199, 0}));
  EXPECT_EQ(PixelAt(view.listBuffer, 48, top), (Bgr{0, 0, 199}));
  EXPECT_EQ(PixelAt(view.listBuffer, 63, top), (Bgr{0, 0, 199}));
  // The list buffer lands at (X0, Y0) of the back buffer.
  EXPECT_EQ(PixelAt(BackBuffer(), 10 + 32, 20 + top), (Bgr{0, 199, 0}));

  // A row without an expander reserves no column for it, so the icon follows the indentation of 16
  // directly and covers columns 16 to 31.
  VectorModel list({{"a", "BM_ICON", "", 1}});
  ListView& flat = Make("", &list);
  flat.Draw();
  EXPECT_EQ(list.Attribute(0, "X"), std::to_string(10 + 16 + 16 + 3));  // indent, icon, 3
  EXPECT_EQ(PixelAt(flat.listBuffer, 16, 1), (Bgr{0, 0, 199}));
  EXPECT_EQ(PixelAt(flat.listBuffer, 15, 1), kGrey);
}

TEST_F(ListViewTest, AClickOnTheExpanderLeftOfItOrOnTheRow) {
  // The expander is painted in columns 32 to 47 but answers clicks in 33 to 48. Column 32 already
  // selects the row, and anything further left does nothing, although the click still counts as
  // handled.
  const struct {
    int dx;
    const char* nodeAction;
    const char* selected;
  } cases[] = {{31, "", ""}, {32, "", "1"}, {33, "1", ""}, {48, "1", ""}, {49, "", "1"}};
  for (const auto& c : cases) {
    VectorModel rows({{"top", "BM_ICON", "BM_EXP", 0}, {"inner", "BM_ICON", "BM_EXP", 2}});
    ListView& view = Make("", &rows);
    view.Draw();
    EXPECT_TRUE(view.Click(Press(10 + c.dx, 20 + view.rowHeight + 2 + 1)));
    EXPECT_EQ(Attr("TreeNodeAction"), c.nodeAction) << c.dx;
    EXPECT_EQ(Attr("Selected"), c.selected) << c.dx;
  }
}

TEST_F(ListViewTest, ClicksSelectToggleExtendAndDoubleClick) {
  // Shift with rows 1 and 6 selected and a click on 3 leaves 1 through 6, so the whole span is
  // filled, not just 1 to 3. Shift and control clicks in multiple selection leave Selected empty.
  // A double click reports its row in Selected and Action but does not change the selection.
  const struct {
    const char* name;
    const char* selectionMode;
    std::vector<int> before;
    int row, doubleClick, modifier;
    bool result;
    std::vector<int> after;
    const char* selected;
    const char* action;
  } cases[] = {
      {"plain", "", {1}, 3, 0, 0, true, {3}, "3", ""},
      {"shift in single mode", "", {1}, 3, 0, 1, true, {3}, "3", ""},
      {"shift range", "MultiSelection", {1, 6}, 3, 0, 1, true, {1, 2, 3, 4, 5, 6}, "", ""},
      {"control toggle", "MultiSelection", {1}, 3, 0, 2, true, {1, 3}, "", ""},
      {"control toggle off", "MultiSelection", {1, 3}, 3, 0, 2, true, {1}, "", ""},
      {"double", "", {1}, 3, 1, 0, true, {1}, "3", "3"},
      {"odd flag", "", {1}, 3, 2, 0, false, {1}, "", ""},
      {"below the rows", "", {1}, 9, 0, 0, true, {1}, "", ""},
  };
  for (const auto& c : cases) {
    VectorModel rows(Plain(5));
    ListView& view = Make(std::string(".Selection = ") + c.selectionMode + "\n", &rows);
    view.Draw();
    for (int row : c.before) rows.selection.Select(row);
    // A leftover value makes it visible that a click clears Action, even one that is refused or
    // lands below the rows; only the double click puts a row there.
    view.Set("Action", "old");
    EXPECT_EQ(view.Click(Press(50, 20 + c.row * (view.rowHeight + 2) + 1, c.doubleClick,
                               c.modifier)),
              c.result)
        << c.name;
    EXPECT_EQ(Selection(rows), c.after) << c.name;
    EXPECT_EQ(Attr("Selected"), c.selected) << c.name;
    EXPECT_EQ(Attr("Action"), c.action) << c.name;
  }
}

TEST_F(ListViewTest, APlainClickOnASelectedRowChangesNothingAndDoesNotRedraw) {
  VectorModel rows(Plain(5));
  ListView& view = Make("", &rows);
  view.Draw();
  ASSERT_TRUE(view.Click(Press(50, 20 + 2 * (view.rowHeight + 2) + 1)));
  EXPECT_EQ(Attr("Selected"), "2");
  // Kept to compare with the count after the second click: an unchanged number means no further
  // redraw was asked for.
  size_t repaints = routing.invalidated.size();
  EXPECT_GT(repaints, 0u);  // the first click redrew
  // Emptied so that a write by the second click would show.
  view.Set("Selected", "");
  EXPECT_TRUE(view.Click(Press(50, 20 + 2 * (view.rowHeight + 2) + 1)));
  EXPECT_EQ(routing.invalidated.size(), repaints);
  EXPECT_EQ(Attr("Selected"), "");
  EXPECT_EQ(Selection(rows), std::vector<int>{2});

  view.rowHeight = 0;  // no row height: the selection is dropped
  EXPECT_FALSE(view.Click(Press(50, 25)));
  EXPECT_TRUE(Selection(rows).empty());
}

TEST_F(ListViewTest, SelectedRowsAreBrightenedOnlyWhileTheModelHasTheFocus) {
  for (bool focus : {false, true}) {
    VectorModel rows(Plain(5));
    rows.selection.Select(1);
    rows.HasFocus = focus;
    ListView& view = Make("", &rows);
    view.Draw();
    const int top = 1 + view.rowHeight + 2;
    // Brightening takes the grey of 40 to 80. The selection itself stays in the model without
    // focus; only its display depends on it.
    Bgr expected = focus ? Bgr{80, 80, 80} : kGrey;
    EXPECT_EQ(PixelAt(view.listBuffer, 0, top), expected) << focus;
    // The band covers the control's full width and the row's spacing as well, h + 2 pixels in
    // height, ending just before the next row's top.
    EXPECT_EQ(PixelAt(view.listBuffer, 149, top + view.rowHeight + 1), expected) << focus;
    EXPECT_EQ(PixelAt(view.listBuffer, 0, top - 1), kGrey) << focus;  // the band starts at the top
    EXPECT_EQ(PixelAt(view.listBuffer, 0, 1), kGrey) << focus;        // row 0 is not selected
  }
}

TEST_F(ListViewTest, ScrollTotalsOfEmptyNarrowAndScrolledLists) {
  // An empty model brings the totals down to 0, unlike a missing model, which leaves them as
  // creation wrote them.
  VectorModel none({});
  Make("", &none).Draw();
  EXPECT_EQ(Attr("Ytotal"), "0");
  EXPECT_EQ(Attr("Yend"), "0");
  EXPECT_EQ(Attr("Xtotal"), "0");
  EXPECT_EQ(Attr("Xend"), "0");

  VectorModel narrow({{"a", "", "", 0}});
  ListView& view = Make("", &narrow);
  view.Draw();
  int total = std::stoi(Attr("Xtotal"));
  EXPECT_GT(total, 4);
  EXPECT_LT(total, 150);
  EXPECT_EQ(Attr("Xend"), Attr("Xtotal"));  // never beyond the widest row

  VectorModel wide({{std::string(60, 'W'), "", "", 0}});
  ListView& scrolled = Make("", &wide);
  scrolled.Set("Xstart", "40");
  scrolled.Draw();
  // The buffer holds the content from its left edge, so scrolling by 40 widens it to 150 + 40. The
  // same scroll moves the text's window position to 10 - 40 + 3 = -27, and Xend is the scrolled
  // offset plus the visible width.
  EXPECT_EQ(scrolled.listBuffer.Width(), 190);
  EXPECT_EQ(wide.Attribute(0, "X"), std::to_string(10 - 40 + 3));
  EXPECT_EQ(Attr("Xend"), "190");
  scrolled.ScrollHome();
  EXPECT_EQ(Attr("Xstart"), "0");
  EXPECT_EQ(Attr("Ystart"), "0");
}

// A row's drawing is bounded by its cell: a name of millions of characters draws what a name
// just longer than the row draws, decoding about as many characters, and counts as only a
// little wider than the row.
TEST_F(ListViewTest, ARowOfAHugeNameDrawsOnlyWhatItsCellShows) {
  // The two escaped bytes are one UTF-8 character, so both names also take the decoder through a
  // multi-byte sequence.
  const std::string start = "Huge name \xC3\xA9 ";
  VectorModel cut({{start + std::string(100, 'm'), "BM_ICON", "", 0}});
  VectorModel huge({{start + std::string(16 << 20, 'm'), "BM_ICON", "", 0}});
  auto pixels = [](const BitmapImage& image) {
    std::vector<Bgr> all;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) all.push_back(PixelAt(image, x, y));
    return all;
  };
  // CharactersDecoded is a running total, so each name's work is the difference across its own
  // Make and Draw.
  const uint64_t atStart = CharactersDecoded();
  Make("", &cut).Draw();
  const uint64_t cutWork = CharactersDecoded() - atStart;
  // Copied out before the next Make replaces the scene this buffer belongs to.
  const std::vector<Bgr> expected = pixels(static_cast<ListView&>(Live("ListView", "LV")).listBuffer);
  const uint64_t beforeHuge = CharactersDecoded();
  ListView& view = Make("", &huge);
  view.Draw();
  const uint64_t hugeWork = CharactersDecoded() - beforeHuge;
  EXPECT_GT(cutWork, 0u);
  // The allowance of 1024 is tiny beside the 16,777,216 characters of the tail, so decoding the
  // whole name would fail here.
  EXPECT_LE(hugeWork, cutWork + 1024) << "characters decoded for a name of 16 Mi";
  const std::vector<Bgr> drawn = pixels(view.listBuffer);
  EXPECT_TRUE(drawn == expected) << "the huge name draws as its start does";
  // The icon alone gives 16 * 16 = 256 pixels that are not grey, so more than 300 requires some
  // text as well. Without this check two blank rows would compare equal.
  EXPECT_GT(std::count_if(drawn.begin(), drawn.end(), [](Bgr p) { return !(p == kGrey); }), 300)
      << "the row shows its icon and name";
  const int total = std::stoi(Attr("Xtotal"));
  EXPECT_GE(total, 150);
  EXPECT_LT(total, 150 + 40) << "the row counts only what it drew";
  EXPECT_EQ(Attr("Xend"), "150");
}

TEST_F(ListViewTest, MeasuringWalksEveryRowWithItsIndentation) {
  VectorModel rows({{"short", "BM_ICON", "", 0}, {"a much longer name", "BM_ICON", "", 3}});
  ListView& view = Make("", &rows);
  int width = 0, height = 0;
  view.MeasureContent(width, height);
  // Text width is measured with a font four times as high and divided by four, rounding up: 401
  // would become 101. Measuring at the normal size could give a slightly different width.
  Font large = view.font->CopyDescription();
  large.height *= 4;
  large.Create();
  int textWidth = 0, textHeight = 0;
  large.Measure("a much longer name", textWidth, textHeight);
  // Icon, three levels of 16, the text, then 4 and 2 pixels of margin. The second row decides the
  // width, being both longer and more deeply indented.
  EXPECT_EQ(width, 16 + 3 * 16 + (textWidth + 3) / 4 + 4 + 2);
  EXPECT_EQ(height, 2 * (2 + view.rowHeight) + 2);
  EXPECT_GT(view.rowHeight, 0);
  // Measuring leaves the model's cursor past the last row, so whoever reads the model next has to
  // position it again.
  EXPECT_TRUE(rows.AtEnd());

  VectorModel none({});
  Make("", &none).MeasureContent(width, height);
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
}

TEST_F(ListViewTest, VisibilityChangesReachTheAttachedControls) {
  const struct {
    // Screen updates and copies are passed on unchanged, the attached. prefix is removed before
    // its value is forwarded, and a plain true stays with the list.
    const char* value;
    std::vector<std::string> log;
  } cases[] = {{"screenupdate", {"P.Visible=screenupdate"}},
               {"attached.true", {"P.Visible=true"}},
               {"screencopy", {"P.Visible=screencopy"}},
               {"true", {}}};
  for (const auto& c : cases) {
    VectorModel rows(Plain(3));
    Make("", &rows);
    Load("(Probe (P\n.X = 0\n))\n");
    Live("Probe", "P");
    engines->Set("ListView", "LV", "Attach", "P");
    // Drops what creating and attaching the probe may have logged, so that only the visibility
    // change is compared.
    test::ProbeLog().clear();
    engines->Set("ListView", "LV", "Visible", c.value);
    EXPECT_EQ(test::ProbeLog(), c.log) << c.value;
  }
}

// A scroll bar attaches itself when its scene has finished and follows every redraw.
TEST_F(ListViewTest, AnAttachedScrollerFollowsTheScrolledList) {
  Scroller::Register(registry);
  VectorModel rows(Plain(30));
  Make("", &rows);
  Load("(Scroller (SB\n.Window = W\n.X = 160\n.Y = 20\n.Width = 12\n.Height = 100\n"
       ".Control = ListView.LV\n))\n");
  // This must come before the list's redraw: the bar attaches itself here, and only an attached
  // bar hears of the new position.
  engines->Set("Scroller", "SB", "Visible", "szenefinished");
  engines->Set("ListView", "LV", "Ystart", "5");
  // Setting Ystart only stores the value; this update makes the list draw, which computes Yend and
  // passes the notice on to the bar.
  engines->Set("ListView", "LV", "Visible", "screenupdate");
  auto& scroller = static_cast<Scroller&>(Live("Scroller", "SB"));
  EXPECT_EQ(scroller.start, 5);
  EXPECT_EQ(scroller.total, 30);
  EXPECT_EQ(std::to_string(scroller.end), Attr("Yend"));
}

TEST_F(ListViewTest, WithoutAModelNothingIsDrawnOrClicked) {
  ListView& view = Make("", nullptr);
  view.Draw();
  EXPECT_EQ(Attr("Ytotal"), "1");
  EXPECT_FALSE(view.Click(Press(20, 30)));
  // Starting from -1 shows that the width is written even without a model, with the same 2 pixels
  // as for an empty one.
  int width = -1, height = -1;
  view.MeasureContent(width, height);
  EXPECT_EQ(width, 2);
}

}  // namespace
}  // namespace ui

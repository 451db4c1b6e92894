// The file commands' pictures: the trash button in the title bar's second row, the new-playlist
// and save-playlist buttons of the playlist panel, the archive folder's label tile and its
// choose-a-folder button on the archive page.
#include <cmath>

#include "tools/skin_style.h"

namespace skin {
namespace {

Colour PanelRow(int) { return kPanel; }

// A sheet with a folded corner, the shape of a playlist file, in a 24 box.
void Sheet(Canvas& c, Colour ink, double o) {
  c.FillPolygon({{7, 4 + o}, {14, 4 + o}, {18, 8 + o}, {18, 20 + o}, {7, 20 + o}}, ink);
  c.FillPolygon({{14, 4 + o}, {14, 8 + o}, {18, 8 + o}}, kFaceDown);
  for (double y : {11.0, 14.0, 17.0}) c.FillRoundedRect(9, y + o, 7, 1.2, 0.5, kFaceDown);
}

void MakeFileCommands() {
  Buttons("trash", 24, 38, TitleRow, 6, [](Canvas& c, Colour ink, double o) {
    c.FillRoundedRect(6, 6.5 + o, 12, 1.8, 0.8, ink);    // the lid
    c.FillRoundedRect(10, 4.8 + o, 4, 1.8, 0.8, ink);    // its grip
    c.FillPolygon({{7.5, 9.5 + o}, {16.5, 9.5 + o}, {15.5, 19 + o}, {8.5, 19 + o}}, ink);
    for (double x : {10.5, 13.5}) c.FillRoundedRect(x - 0.5, 11.5 + o, 1, 5.5, 0.5, kFaceDown);
  });
  Buttons("newlist", 24, 0, PanelRow, 6, [](Canvas& c, Colour ink, double o) {
    Sheet(c, ink, o);
    c.FillRoundedRect(15, 14 + o, 7, 2, 0.8, kAccent);
    c.FillRoundedRect(17.5, 11.5 + o, 2, 7, 0.8, kAccent);
  });
  Buttons("savelist", 24, 0, PanelRow, 6, [](Canvas& c, Colour ink, double o) {
    Sheet(c, ink, o);
    c.FillPolygon({{15, 13 + o}, {21, 13 + o}, {18, 18 + o}}, kAccent);
    c.FillRoundedRect(17, 9 + o, 2, 5, 0.8, kAccent);
  });
  Buttons("browse", 22, 0, PanelRow, 5, [](Canvas& c, Colour ink, double o) {
    c.FillRoundedRect(4, 6 + o, 6, 3, 1, ink);
    c.FillRoundedRect(4, 8 + o, 14, 9, 1.5, ink);
    for (double x : {8.0, 11.0, 14.0})
      c.FillShape([x, o](double px, double py) { return std::hypot(px - x, py - 12.5 - o) <= 1; },
                  kFaceDown);
  });
  Canvas label(8, 22, Colour{22, 26, 31});
  SaveBmp("label_folder.bmp", label);
}

const Area area("file commands", &MakeFileCommands);

}  // namespace
}  // namespace skin

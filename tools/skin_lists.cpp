// The pictures of the lists: row icons with their masks, expanders, check boxes, the drag icon,
// list backgrounds and the scroll bars' parts.
#include <algorithm>
#include <cmath>

#include "tools/skin_style.h"

namespace skin {
namespace {

// The icon drawings below use fixed coordinates for this box, with (8, 7.5) as its centre.
// Changing these sizes moves the canvas edges but does not scale the shapes, so a smaller height
// would cut off, for example, the network drive's foot, which ends at y = 15.
constexpr int kIconWidth = 16, kIconHeight = 15;  // fits rows of 15 and 17 pixels

// An icon and its mask drawn together: every shape goes into both, the mask in white. At the
// end the icon's edge pixels are divided by their coverage, so that the list's masked blend
// (icon × mask + background × (1 − mask)) does not darken the edges twice.
class MaskedIcon {
 public:
  // Both canvases start black. In the mask that means nothing is covered; in the picture it makes
  // an edge pixel hold its colour already multiplied by its coverage, which Save later undoes.
  MaskedIcon(int width, int height) : picture_(width, height), mask_(width, height) {}
  void Shape(const std::function<bool(double, double)>& inside, Colour colour) {
    picture_.FillShape(inside, colour);
    mask_.FillShape(inside, Colour{255, 255, 255});
  }
  // A point is inside when it lies within r of the rectangle shrunk by r on each side. For (1, 2,
  // 6, 3) with r = 1 the shrunk one spans x 2 to 6 and y 3 to 4, so (1.1, 2.1) is out: 0.81 + 0.81
  // exceeds 1. With r = 0 it is a plain rectangle. Keep r at or below half of w and h, or
  // std::clamp gets a lower bound above its upper one.
  void Rect(double x, double y, double w, double h, double r, Colour colour) {
    Shape([=](double px, double py) {
      if (px < x || py < y || px > x + w || py > y + h) return false;
      double cx = std::clamp(px, x + r, x + w - r), cy = std::clamp(py, y + r, y + h - r);
      return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
    }, colour);
  }
  void Polygon(const Points& points, Colour colour) {
    Shape([&points](double x, double y) { return InsidePolygon(points, x, y); }, colour);
  }
  void Disc(double cx, double cy, double r, Colour colour) {
    Shape([=](double x, double y) { return std::hypot(x - cx, y - cy) <= r; }, colour);
  }
  // Paints over what is drawn, without widening the mask (details inside a shape).
  void Detail(const std::function<bool(double, double)>& inside, Colour colour) {
    picture_.FillShape(inside, colour);
  }
  // Call it once, after the last shape: it rescales the picture in place, so a second call would
  // brighten the edges again.
  void Save(const std::string& name) {
    for (int y = 0; y < picture_.Height(); ++y)
      for (int x = 0; x < picture_.Width(); ++x) {
        int m = mask_.At(x, y).r;
        // Zero would divide by zero, and a fully covered pixel already has its true colour.
        if (m == 0 || m == 255) continue;
        Colour c = picture_.At(x, y);
        // With m = 128, a stored 107 becomes 107 * 255 / 128 = 213. Picture and mask are rounded
        // separately, so v can slightly exceed m: 129 gives 256, which would wrap to 0 in a byte
        // without the limit.
        auto up = [m](uint8_t v) { return static_cast<uint8_t>(std::min(255, v * 255 / m)); };
        picture_.Set(x, y, {up(c.r), up(c.g), up(c.b)});
      }
    SaveBmp(name + ".bmp", picture_);
    SaveBmp(name + "_mask.bmp", mask_);
  }

 private:
  Canvas picture_;
  Canvas mask_;
};

const Colour kFolder{214, 178, 96};
const Colour kFolderDark{160, 128, 64};
const Colour kArchive{92, 194, 181};
const Colour kArchiveDark{58, 140, 130};
const Colour kPlaylist{150, 140, 220};
const Colour kPlaylistDark{104, 96, 168};
const Colour kPaper{222, 228, 234};
const Colour kMp3{92, 194, 181};
const Colour kWav{232, 160, 92};
const Colour kCd{196, 204, 214};

// A closed folder: a tab and a body; open: the front flap tilts.
void Folder(const std::string& name, Colour light, Colour dark, bool open) {
  MaskedIcon icon(kIconWidth, kIconHeight);
  icon.Rect(1, 2, 6, 3, 1, dark);
  icon.Rect(1, 3.5, 14, 10, 1.2, dark);
  if (open)
    icon.Polygon({{3.5, 6.5}, {15.5, 6.5}, {13, 13.5}, {1, 13.5}}, light);
  else
    icon.Rect(1, 5, 14, 8.5, 1.2, light);
  icon.Save(name);
}

// Two beamed notes.
void Notes(MaskedIcon& icon, double x, double y, double scale, Colour ink) {
  icon.Disc(x + 2.2 * scale, y + 9 * scale, 2.1 * scale, ink);
  icon.Disc(x + 8.7 * scale, y + 8 * scale, 2.1 * scale, ink);
  icon.Rect(x + 3.4 * scale, y + 1.5 * scale, 1.2 * scale, 7.5 * scale, 0, ink);
  icon.Rect(x + 9.9 * scale, y + 0.5 * scale, 1.2 * scale, 7.5 * scale, 0, ink);
  // The beam runs from the first stem's left side to the second's right side: 9.9 + 1.2 = 11.1.
  icon.Polygon({{x + 3.4 * scale, y + 1.5 * scale}, {x + 11.1 * scale, y + 0.5 * scale},
                {x + 11.1 * scale, y + 3 * scale}, {x + 3.4 * scale, y + 4 * scale}}, ink);
}

// A page with a folded corner and a coloured band at its foot.
void Page(const std::string& name, Colour band, bool notes) {
  MaskedIcon icon(kIconWidth, kIconHeight);
  icon.Polygon({{3, 0.5}, {10, 0.5}, {13.5, 4}, {13.5, 14.5}, {3, 14.5}}, kPaper);
  // The fold is the triangle under the page's cut corner, whose edge runs from (10, 0.5) to (13.5,
  // 4). The point (11, 3) is in, as 1 <= 2.51; (12, 2) is out. The extra 0.01 keeps points on the
  // edge itself inside.
  icon.Detail([](double x, double y) { return x >= 10 && y <= 4 && x - 10 <= y - 0.5 + 0.01; },
              Colour{150, 160, 172});
  icon.Detail([](double x, double y) { return x >= 3 && x <= 13.5 && y >= 10.5 && y <= 14.5; }, band);
  if (notes) {
    // The heads end at y = 9.1, above the band that starts at 10.5. The beam rises to the right by
    // 0.12 per pixel, and its end passes the cut corner, which as a detail does not widen the
    // icon.
    icon.Detail([](double x, double y) {
      return std::hypot(x - 6.3, y - 7.6) <= 1.5 || std::hypot(x - 10.3, y - 6.8) <= 1.5 ||
             (x >= 7.1 && x <= 7.9 && y >= 2.8 && y <= 7.6) || (x >= 11.1 && x <= 11.9 && y >= 2.2 && y <= 6.8) ||
             (x >= 7.1 && x <= 11.9 && y >= 2.2 + (x - 7.1) * -0.12 && y <= 3.4 + (x - 7.1) * -0.12);
    }, Colour{40, 46, 55});
  }
  icon.Save(name);
}

void Music(const std::string& name, Colour ink) {
  MaskedIcon icon(kIconWidth, kIconHeight);
  Notes(icon, 1.5, 2, 1.1, ink);
  icon.Save(name);
}

void Disc(const std::string& name) {
  MaskedIcon icon(kIconWidth, kIconHeight);
  icon.Disc(8, 7.5, 6.8, kCd);
  icon.Detail([](double x, double y) {
    double r = std::hypot(x - 8, y - 7.5);
    return r <= 5.6 && r >= 4.4 && x < 8 && y < 7.5;
  }, Colour{255, 255, 255});
  // The hub must come before the smaller hole, which is painted over it. The hole is a dark colour
  // and not transparent, because details leave the mask alone.
  icon.Detail([](double x, double y) { return std::hypot(x - 8, y - 7.5) <= 2.3; }, Colour{60, 68, 80});
  icon.Detail([](double x, double y) { return std::hypot(x - 8, y - 7.5) <= 1.1; }, Colour{20, 24, 29});
  icon.Save(name);
}

void Drive(const std::string& name, bool cd, bool network) {
  MaskedIcon icon(kIconWidth, kIconHeight);
  icon.Rect(0.5, 4.5, 15, 8, 1.5, Colour{150, 160, 172});
  icon.Detail([](double x, double y) { return x >= 1.5 && x <= 14.5 && y >= 5.5 && y <= 8; },
              Colour{188, 196, 206});
  icon.Detail([](double x, double y) { return std::hypot(x - 12.5, y - 10.3) <= 0.9; },
              cd ? kWav : kArchive);
  if (cd)
    icon.Detail([](double x, double y) { return x >= 2.5 && x <= 9.5 && y >= 9.7 && y <= 10.9; },
                Colour{40, 46, 55});
  if (network) {
    // The stand lies below the body, which ends at y = 12.5, so it is drawn with Rect to enter the
    // mask; a detail would stay invisible there.
    icon.Rect(7.3, 12.5, 1.4, 2.5, 0, Colour{150, 160, 172});
    icon.Rect(2.5, 13.8, 11, 1.2, 0, Colour{150, 160, 172});
  }
  icon.Save(name);
}

// An expander: a small rounded box with a plus or a minus, tinted for its tree.
void Expander(const std::string& name, Colour tint, bool plus) {
  MaskedIcon icon(kIconWidth, kIconHeight);
  icon.Rect(3.5, 3, 9, 9, 2, Mix(tint, kBackground, 0.55));
  icon.Detail([](double x, double y) { return x >= 5.5 && x <= 10.5 && y >= 6.9 && y <= 8.1; }, kPaper);
  // The horizontal bar is shared by both signs; the plus only adds an upright through the same
  // centre, (8, 7.5).
  if (plus)
    icon.Detail([](double x, double y) { return x >= 7.4 && x <= 8.6 && y >= 5 && y <= 10; }, kPaper);
  icon.Save(name);
}

void CheckBox(const std::string& name, bool checked) {
  MaskedIcon icon(kIconWidth, kIconHeight);
  icon.Rect(2, 1.5, 12, 12, 2.5, checked ? kArchive : Colour{70, 78, 90});
  // Unchecked, this leaves a 1.5 pixel frame around a dark middle; checked, both colours are the
  // same and the box is solid.
  icon.Detail([](double x, double y) { return x >= 3.5 && x <= 12.5 && y >= 3 && y <= 12; },
              checked ? kArchive : Colour{30, 34, 41});
  if (checked)
    icon.Detail([](double x, double y) {
      return InsidePolygon(Stroke(4.6, 7.6, 7, 10, 1.8), x, y) ||
             InsidePolygon(Stroke(7, 10, 11.5, 4.5, 1.8), x, y);
    }, Colour{20, 24, 29});
  icon.Save(name);
}

// The drag icon of several rows: three stacked pages.
void Multi() {
  MaskedIcon icon(32, 32);
  // The back page is drawn first so that the front one, k = 0, ends on top. The last offset is 8,
  // so the pages reach 6 + 8 + 16 = 30 of the 32 pixels.
  for (int k = 2; k >= 0; --k) {
    double o = k * 4;
    icon.Rect(6 + o, 2 + o, 16, 20, 2, k == 0 ? kPaper : Mix(kPaper, kBackground, 0.25 * k));
  }
  icon.Detail([](double x, double y) { return x >= 6 && x <= 22 && y >= 17 && y <= 22; }, kMp3);
  icon.Save("multi");
}

void Icons() {
  Page("file", Colour{150, 160, 172}, false);
  Music("music", kMp3);
  Page("mp3", kMp3, true);
  Page("wav", kWav, true);
  Disc("cdda");
  Folder("folder", kFolder, kFolderDark, false);
  Folder("folder_open", kFolder, kFolderDark, true);
  Folder("folder_archive", kArchive, kArchiveDark, false);
  Folder("folder_open_archive", kArchive, kArchiveDark, true);
  Folder("folder_playlist", kPlaylist, kPlaylistDark, false);
  Folder("folder_open_playlist", kPlaylist, kPlaylistDark, true);
  Page("music_playlist", kPlaylist, true);
  Drive("drive", false, false);
  Drive("cdrom", true, false);
  Drive("network", false, true);
  for (auto [tree, tint] : {std::pair{"archive", kArchive}, std::pair{"explorer", kFolder},
                            std::pair{"playlist", kPlaylist}}) {
    Expander(std::string("plus_") + tree, tint, true);
    Expander(std::string("minus_") + tree, tint, false);
  }
  CheckBox("checked", true);
  CheckBox("unchecked", false);
  Multi();
}

// --- List backgrounds and scroll bars ---

const Colour kList{23, 29, 36};     // doubled by the selection bar: 46, 58, 72
const Colour kTrack{30, 34, 41};
const Colour kThumb{70, 80, 94};

void ListBackground() {
  Canvas tile(8, 8, kList);
  SaveBmp("list.bmp", tile);
}

// Scroll bar parts for one axis; vertical pictures are made and turned for the horizontal bar.
Canvas Turned(const Canvas& c) {
  Canvas t(c.Height(), c.Width());
  for (int y = 0; y < c.Height(); ++y)
    for (int x = 0; x < c.Width(); ++x) t.Set(y, x, c.At(x, y));
  return t;
}

void ScrollParts() {
  const int w = 14;
  Canvas track(w, 8, kTrack);
  // The first column takes the list's colour; in the horizontal track it becomes the first row.
  track.Paint([&](int x, int) { return x == 0 ? kList : kTrack; });
  Canvas up(w, w, kTrack), down(w, w, kTrack);
  up.FillRoundedRect(1.5, 1.5, w - 3, w - 3, 3, kFace);
  down.FillRoundedRect(1.5, 1.5, w - 3, w - 3, 3, kFace);
  up.FillPolygon({{7, 4.5}, {10.5, 9}, {3.5, 9}}, kGlyph);
  down.FillPolygon({{7, 9.5}, {10.5, 5}, {3.5, 5}}, kGlyph);
  Canvas top(w, 4, kTrack), bottom(w, 4, kTrack), bar(w, 2, kTrack);
  // The shape is 8 high on a canvas of 4, so only its rounded upper end shows. The bottom part
  // starts at -4.5 to show only the lower end.
  top.FillRoundedRect(2.5, 0.5, w - 5, 8, 3, kThumb);
  bottom.FillRoundedRect(2.5, -4.5, w - 5, 8, 3, kThumb);
  // Ignoring y makes both rows equal, so the piece repeats without seams; its edges, 2.5 and 11.5,
  // match those of the two ends.
  bar.FillShape([&](double x, double) { return x >= 2.5 && x <= w - 2.5; }, kThumb);
  const std::pair<const char*, const Canvas*> parts[] = {
      {"track", &track}, {"up", &up}, {"down", &down}, {"bartop", &top}, {"barbottom", &bottom},
      {"bar", &bar}};
  for (const auto& [part, canvas] : parts) {
    SaveBmp(std::string("scroll_v_") + part + ".bmp", *canvas);
    SaveBmp(std::string("scroll_h_") + part + ".bmp", Turned(*canvas));
  }
}

void MakeLists() {
  Icons();
  ListBackground();
  ScrollParts();
}

// Nothing here calls MakeLists directly; without this object the maker would not run it. The order
// in which different files' globals are built is not fixed, so do not rely on another area having
// run first.
const Area area("lists and icons", &MakeLists);

}  // namespace
}  // namespace skin

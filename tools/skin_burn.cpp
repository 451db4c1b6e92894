// The pictures of CD writing: the playlist's burn button and its two writer formats (audio CD,
// data CD) under the time bar, and the CD copy button in the title strip's second row.
#include <string>

#include "tools/skin_style.h"

namespace skin {
namespace {

constexpr int kRowWidth = 46, kRowHeight = 24;  // the buttons under the playlist
constexpr int kTitleRowTop = 38;                // the title strip's second row of buttons

Colour PanelRow(int) { return kPanel; }

// A disc: its outer rim and the hole, centred at (cx, cy).
void Disc(Canvas& c, double cx, double cy, double radius, Colour ink) {
  c.FillRing(cx, cy, radius, radius - 1.6, ink);
  c.FillRing(cx, cy, radius * 0.32, radius * 0.32 - 1.4, ink);
}

// One labelled button of the playlist's row, in its three states.
void WordButton(const std::string& name, const std::string& word, bool withDisc) {
  for (const StateName& s : kStates) {
    Canvas c = ButtonFace(kRowWidth, kRowHeight, 0, PanelRow, s.state, 6);
    const Colour ink = s.state == State::Up ? kGlyph : kGlyphLight;
    const int offset = s.state == State::Down ? 1 : 0;
    const int textWidth = TextWidth("Arial", 12, word);
    const int left = withDisc ? 16 : (kRowWidth - textWidth) / 2;
    if (withDisc) Disc(c, 9, 12 + offset, 5.5, s.state == State::Down ? kAccent : ink);
    Text(c, left, 5 + offset, "Arial", 12, ink, word);
    SaveBmp(name + "_" + s.suffix + ".bmp", c);
  }
}

void PlaylistRow() {
  WordButton("burn", "Burn", true);
  WordButton("writer_audio", "Audio", false);
  WordButton("writer_data", "Data", false);
}

void CopyButton() {
  Buttons("cdcopy", 24, kTitleRowTop, TitleRow, 6, [](Canvas& c, Colour ink, double o) {
    Disc(c, 9.5, 9.5 + o, 6.5, ink);
    Disc(c, 14.5, 14.5 + o, 6.5, ink);
  });
}

void MakeBurnPictures() {
  PlaylistRow();
  CopyButton();
}

const Area area("CD writing", &MakeBurnPictures);

}  // namespace
}  // namespace skin

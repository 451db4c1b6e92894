// The pictures of the options scene: its panel, the label strip behind each row's name and the
// archive folder, the choice buttons (dark when not chosen, lit in the accent when chosen), and
// the options button of the main window's title strip.
#include <cmath>

#include "tools/skin_style.h"

namespace skin {
namespace {

constexpr int kPanelWidth = 732, kPanelHeight = 428;
constexpr int kChoiceWidth = 72, kChoiceHeight = 24;

// The rows' band: the face colour faintly over the panel, as the panel picture draws it.
Colour Band() {
  Canvas dot(1, 1);
  dot.Paint([](int, int) { return kPanel; });
  dot.FillRoundedRect(0, 0, 1, 1, 0, kFace, 0.35);
  return dot.At(0, 0);
}
Colour BandRow(int) { return Band(); }

// One choice button per word: <file>_up.bmp dark, <file>_down.bmp lit; the word centred.
void Choice(const std::string& file, const std::string& word, int width = kChoiceWidth) {
  for (auto [state, suffix] : {std::pair{State::Up, "up"}, std::pair{State::Down, "down"}}) {
    Canvas canvas = ButtonFace(width, kChoiceHeight, 0, BandRow, state, 5);
    if (state == State::Down) canvas.FillRoundedRect(1, 1, width - 2, kChoiceHeight - 2, 5, kAccent, 0.35);
    Colour ink = state == State::Down ? kGlyphLight : kGlyph;
    int x = (width - TextWidth("DejaVu Sans", 12, word)) / 2;
    Text(canvas, x, 5, "DejaVu Sans", 12, ink, word);
    SaveBmp(file + "_" + suffix + ".bmp", canvas);
  }
}

void Panel() {
  Canvas panel(kPanelWidth, kPanelHeight);
  panel.Paint([](int, int) { return kPanel; });
  panel.FillRoundedRect(0.5, 0.5, kPanelWidth - 1, kPanelHeight - 1, 6, kLine, 0.8);
  panel.FillRoundedRect(1.5, 1.5, kPanelWidth - 3, kPanelHeight - 3, 5, kPanel);
  // A faint band under every row of choices.
  for (int row = 0; row < 8; ++row)
    panel.FillRoundedRect(8, 44 + row * 40, kPanelWidth - 16, 32, 5, kFace, 0.35);
  SaveBmp("options_panel.bmp", panel);
  Canvas strip(8, 20);
  strip.Paint([](int, int) { return Band(); });
  SaveBmp("options_label.bmp", strip);
  Canvas line(8, 24);
  line.Paint([](int, int y) { return y == 0 || y == 23 ? kLine : Colour{18, 21, 25}; });
  SaveBmp("options_line.bmp", line);
}

void Choices() {
  Choice("opt_analog", "Analog");
  Choice("opt_digital", "Digital");
  Choice("opt_wav", "WAV");
  Choice("opt_mp3", "MP3");
  for (const char* kbit : {"128", "160", "192", "256", "320"}) Choice(std::string("opt_q") + kbit, kbit);
  Choice("opt_normal", "Normal");
  Choice("opt_secure", "Secure");
  for (const char* speed : {"x1", "x2", "x4"}) Choice(std::string("opt_") + speed, speed);
  Choice("opt_maximum", "Maximum");
  Choice("opt_audio", "Audio CD");
  Choice("opt_cdrom", "Data CD");
  Choice("opt_animation_on", "On");
  Choice("opt_animation_off", "Off");
  Choice("opt_browse", "Choose...", 96);
  Choice("opt_defaults", "Defaults", 96);
  Choice("opt_close", "Close", 96);
}

// A cog: a ring with eight teeth and a hole.
void OptionsButton() {
  Buttons("options", 24, 38, TitleRow, 6, [](Canvas& c, Colour ink, double o) {
    const double cx = 12 + o * 0.5, cy = 12 + o * 0.5;
    c.FillShape([=](double x, double y) {
      double dx = x - cx, dy = y - cy, r = std::hypot(dx, dy);
      double tooth = std::cos(8 * std::atan2(dy, dx)) > 0.3 ? 7.5 : 6.0;
      return r <= tooth && r >= 2.6;
    }, ink);
  });
}

void MakeOptions() {
  Panel();
  Choices();
  OptionsButton();
}

const Area area("options", &MakeOptions);

}  // namespace
}  // namespace skin

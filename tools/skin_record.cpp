// The pictures of the record scene and the job progress dialog: the record button of the main
// window's title strip, the record panel with its label strips, format and start buttons, and
// the progress dialog's panel, bar and cancel button.
#include <cmath>

#include "tools/skin_style.h"

namespace skin {
namespace {

const Colour kTrack{14, 16, 20};
const Colour kRecordRed{214, 92, 84};

// A flat row colour for pictures drawn on the panel.
Colour PanelRow(int) { return kPanel; }

// A labelled push button in three states, text centred.
void TextButton(const std::string& name, int width, int height, const std::string& label,
                const Glyph& glyph = nullptr) {
  for (const auto& s : kStates) {
    Canvas canvas = ButtonFace(width, height, 0, PanelRow, s.state, 7);
    Colour ink = s.state == State::Over ? kGlyphLight : s.state == State::Down ? kAccent : kGlyph;
    const int textWidth = TextWidth("DejaVu Sans", 14, label);
    int x = (width - textWidth) / 2;
    if (glyph) {
      glyph(canvas, ink, x - 10);
      x += 8;
    }
    Text(canvas, x, (height - 16) / 2, "DejaVu Sans", 14, ink, label);
    SaveBmp(name + "_" + s.suffix + ".bmp", canvas);
  }
}

void RecordButton() {
  Buttons("record", 24, 38, TitleRow, 6, [](Canvas& c, Colour, double o) {
    c.FillRing(12, 12 + o, 7, 5.6, kGlyph);
    c.FillShape([o](double x, double y) { return std::hypot(x - 12, y - 12 - o) <= 4; }, kRecordRed);
  });
  // While tracks are being grabbed: pressed, the ring and a larger dot glowing red.
  Canvas busy = ButtonFace(24, 24, 38, TitleRow, State::Down, 6);
  busy.FillRoundedRect(1, 1, 22, 22, 6, kRecordRed, 0.18);
  busy.FillRing(12, 13, 7.5, 5.8, kRecordRed);
  busy.FillShape([](double x, double y) { return std::hypot(x - 12, y - 13) <= 5; }, kRecordRed);
  SaveBmp("record_busy.bmp", busy);
}

// The record scene's 732 x 428 panel: a heading, the track list's well, the settings column.
void RecordPanel() {
  Canvas panel(732, 428, kPanel);
  panel.FillRoundedRect(0.5, 0.5, 731, 427, 8, kFace, 0.35);
  Text(panel, 18, 12, "DejaVu Sans", 17, kGlyphLight, "Record a CD");
  panel.FillRoundedRect(14, 42, 404, 370, 6, kTrack);
  Text(panel, 436, 44, "DejaVu Sans", 13, kGlyph, "Format");
  Text(panel, 436, 132, "DejaVu Sans", 13, kGlyph, "Into the archive folder");
  SaveBmp("record_panel.bmp", panel);
  Canvas label(8, 22, kTrack);
  SaveBmp("record_label.bmp", label);
}

void RecordButtons() {
  TextButton("record_mp3", 90, 28, "MP3");
  TextButton("record_wav", 90, 28, "WAV");
  TextButton("record_start", 132, 36, "Start", [](Canvas& c, Colour, double x) {
    c.FillShape([x](double px, double py) { return std::hypot(px - x, py - 18) <= 5; }, kRecordRed);
  });
  TextButton("record_close", 132, 36, "Close");
}

// The progress dialog: a framed panel, a bar of 101 frames (0 to 100 %) and a cancel button.
void ProgressDialog() {
  Canvas panel(340, 130, kPanel);
  panel.FillRoundedRect(0.5, 0.5, 339, 129, 8, kFace, 0.5);
  panel.FillShape([](double x, double y) {
    bool outer = x >= 0.5 && y >= 0.5 && x <= 339.5 && y <= 129.5;
    bool inner = x >= 1.5 && y >= 1.5 && x <= 338.5 && y <= 128.5;
    return outer && !inner;
  }, kAccent, 0.6);
  SaveBmp("progress_panel.bmp", panel);
  const int width = 316, height = 14, frames = 101;
  Canvas bar(width, height * frames);
  for (int k = 0; k < frames; ++k) {
    Canvas frame(width, height, kPanel);
    frame.FillRoundedRect(0.5, 0.5, width - 1, height - 1, 5, kTrack);
    const double filled = (width - 4) * k / 100.0;
    if (filled > 0) frame.FillRoundedRect(2, 2, filled, height - 4, 3, kAccent);
    bar.Blit(frame, 0, k * height);
  }
  SaveBmp("progress_bar.bmp", bar);
  // The labels' tile matches the panel under them, so the texts sit on the panel itself.
  Canvas label(8, 20, Mix(kPanel, kFace, 0.5));
  SaveBmp("progress_label.bmp", label);
  TextButton("progress_cancel", 96, 28, "Cancel");
}

void MakeRecordAndProgress() {
  RecordButton();
  RecordPanel();
  RecordButtons();
  ProgressDialog();
}

const Area area("record scene and progress dialog", &MakeRecordAndProgress);

}  // namespace
}  // namespace skin

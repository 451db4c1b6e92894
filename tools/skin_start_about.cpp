// The start-up and about pictures and their sounds.
#include <cmath>

#include "tools/skin_style.h"

namespace skin {
namespace {

Canvas PicturePanel(int width, int height) {
  Canvas canvas(width, height);
  canvas.Paint([&](int x, int y) {
    double t = (y / double(height)) * 0.8 + (x / double(width)) * 0.2;
    return Mix(Colour{36, 42, 51}, Colour{18, 21, 26}, t);
  });
  // What lies in the outer rectangle but not in the one inset by 1 is a frame one pixel wide.
  canvas.FillShape([&](double x, double y) {
    bool outer = x >= 0 && y >= 0 && x <= width && y <= height;
    bool inner = x >= 1 && y >= 1 && x <= width - 1 && y <= height - 1;
    return outer && !inner;
  }, Mix(kAccent, kBackground, 0.55));
  return canvas;
}

void Wordmark(Canvas& canvas, int y, int size) {
  // The whole word is measured at once to centre it, then drawn in two colours. At size 40 the
  // mark is 44 wide and the text starts 50 along, which leaves a gap of 6.
  int width = TextWidth("DejaVu Sans", size, "tunegarden") + size + 10;
  int x = (canvas.Width() - width) / 2;
  Mark(canvas, x, y + size * 0.05, size * 1.1);
  x += size + 10;
  // Text returns the width it drew, so the second half starts where the first ends.
  x += Text(canvas, x, y, "DejaVu Sans", size, kGlyphLight, "tune");
  Text(canvas, x, y, "DejaVu Sans", size, kAccent, "garden");
}

void Pictures() {
  Canvas startup = PicturePanel(420, 220);
  Wordmark(startup, 58, 40);
  std::string subtitle = "music station";
  Text(startup, (420 - TextWidth("DejaVu Sans", 16, subtitle)) / 2, 116, "DejaVu Sans", 16,
       kGlyph, subtitle);
  SaveBmp("startup.bmp", startup);

  Canvas about = PicturePanel(420, 220);
  Wordmark(about, 28, 32);
  SaveBmp("impressum.bmp", about);
}

// Soft bell tones: a quick rise, then a long decay.
std::vector<double> Tones(const std::vector<std::pair<double, double>>& notes, double seconds) {
  std::vector<double> samples(static_cast<size_t>(seconds * 44100), 0.0);
  // Notes add into one buffer, so a later one sounds over the tail of an earlier one.
  for (auto [frequency, start] : notes)
    for (size_t i = static_cast<size_t>(start * 44100); i < samples.size(); ++i) {
      double t = i / 44100.0 - start;
      // Full level comes after 10 ms, which avoids a click; the decay leaves about 2 % after one
      // second. Each note peaks below 0.22 * 1.25 = 0.275, so two together stay under 0.55.
      double envelope = std::min(1.0, t / 0.01) * std::exp(-t * 4.0);
      samples[i] += 0.22 * envelope *
                    (std::sin(2 * kPi * frequency * t) + 0.25 * std::sin(4 * kPi * frequency * t));
    }
  return samples;
}

void Sounds() {
  Save("startup.wav", WavBytes(Tones({{659.25, 0.0}, {987.77, 0.16}}, 1.1)));
  Save("impressum.wav", WavBytes(Tones({{783.99, 0.0}}, 0.7)));
}

void MakeStartAbout() {
  Pictures();
  Sounds();
}

const Area area("start-up and about", &MakeStartAbout);

}  // namespace
}  // namespace skin

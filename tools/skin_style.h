// The shared look of the shipped skin and the helpers every picture area uses: one calm dark
// palette (slate greys, one muted teal accent), the output folder, text, and button faces.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/skin_canvas.h"

namespace skin {

inline const Colour kBackground{21, 24, 29};
inline const Colour kPanel{26, 30, 36};
inline const Colour kTitleTop{40, 46, 55};
inline const Colour kTitleBottom{29, 33, 40};
inline const Colour kLine{12, 14, 17};
inline const Colour kGlyph{150, 160, 172};
inline const Colour kGlyphLight{222, 228, 234};
inline const Colour kAccent{92, 194, 181};
inline const Colour kFace{44, 50, 60};
inline const Colour kFaceLight{56, 64, 76};
inline const Colour kFaceDown{22, 26, 31};

constexpr int kBarHeight = 68;        // the title bar
constexpr int kTransportHeight = 44;  // the transport bar at the window's foot
constexpr double kPi = 3.14159265358979323846;

// The folder the pictures go to, and whether any write failed.
void SetOutputFolder(const std::string& folder);
bool AnyWriteFailed();
void Save(const std::string& name, const std::string& bytes);
void SaveBmp(const std::string& name, const Canvas& canvas);

// The colours of the title bar's and transport bar's rows, from their top.
Colour TitleRow(int y);
Colour TransportRow(int y);

// Anti-aliased text in a face the font lookup knows, drawn with the program's own text code;
// returns the text's width.
int Text(Canvas& canvas, int x, int y, const std::string& face, int size, Colour colour,
         const std::string& text);
int TextWidth(const std::string& face, int size, const std::string& text);

// Button pictures: one per state, drawn over the colours of the strip they sit on.
enum class State { Up, Over, Down };
struct StateName {
  State state;
  const char* suffix;
};
inline constexpr StateName kStates[] = {{State::Up, "up"}, {State::Over, "over"}, {State::Down, "down"}};

using Glyph = std::function<void(Canvas&, Colour ink, double offset)>;
using RowColour = std::function<Colour(int y)>;

Canvas ButtonFace(int width, int height, int stripTop, const RowColour& row, State state,
                  double radius);
// Saves <name>_up.bmp, <name>_over.bmp and <name>_down.bmp.
void Buttons(const std::string& name, int size, int stripTop, const RowColour& row, double radius,
             const Glyph& glyph);

using Points = std::vector<std::pair<double, double>>;
Points Shifted(Points points, double dx, double dy);
// A bar of the given thickness from (x1, y1) to (x2, y2).
Points Stroke(double x1, double y1, double x2, double y2, double thickness);

// A leaf over a note stem, the program's mark, in a size x size box at (x, y).
void Mark(Canvas& canvas, double x, double y, double size);

// A picture area registers itself once, at static initialisation; tg_skin runs every area.
struct Area {
  Area(const char* name, void (*make)());
};
void MakeEveryArea();

}  // namespace skin

#include "install/window_form.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "install/install_path.h"
#include "install/installation.h"
#include "platform/sdl/backend.h"
#include "platform/windows/window_system.h"
#include "ui/bitmap_image.h"
#include "ui/font.h"
#include "ui/text_draw.h"

namespace install {
namespace {

constexpr int kWidth = 600, kHeight = 434;
constexpr int kKeyEscape = 27, kKeyF4 = 115, kShiftAlt = 4;
constexpr uint8_t kSelectAll = 1, kBackspace = 8;  // the characters of Ctrl+A and Backspace

struct Box {
  int x, y, w, h;
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Where the controls stand, in pixels of the form (the designed twips at 12 per pixel, plus
// the frame's offset).
constexpr Box kFrame{6, 6, kWidth - 12, kHeight - 12};
constexpr int kLogoWidth = 221, kLogoHeight = 66;
// The logo stands inside the frame's top right corner, clear of its lines.
constexpr Box kLogo{kFrame.x + kFrame.w - 14 - kLogoWidth, 28, kLogoWidth, kLogoHeight};
constexpr Box kInfo{26, 36, 330, 100};
constexpr Box kPathLabel{26, 146, 353, 14};
constexpr Box kPath{26, 166, 353, 22};
constexpr Box kFolderLabel{26, 196, 351, 14};
constexpr Box kFolders{26, 216, 351, 141};
constexpr Box kDriveLabel{26, 361, 354, 14};
constexpr Box kDrive{26, 381, 354, 24};
constexpr Box kHint{401, 295, 164, 31};
constexpr Box kInstall{401, 336, 168, 30};
constexpr Box kCancel{401, 376, 168, 30};
constexpr int kRowHeight = 16;
constexpr int kVisibleRows = (kFolders.h - 4) / kRowHeight;
constexpr int kWheelRows = 3;  // rows one notch of the wheel moves
// The folder list's scroller: arrows at both ends of a track along its right edge.
constexpr int kScrollerWidth = 14;
constexpr Box kScroller{kFolders.x + kFolders.w - kScrollerWidth - 1, kFolders.y + 1, kScrollerWidth,
                        kFolders.h - 2};
constexpr Box kScrollUp{kScroller.x, kScroller.y, kScrollerWidth, kScrollerWidth};
constexpr Box kScrollDown{kScroller.x, kScroller.y + kScroller.h - kScrollerWidth, kScrollerWidth,
                          kScrollerWidth};
constexpr Box kTrack{kScroller.x, kScroller.y + kScrollerWidth, kScrollerWidth,
                     kScroller.h - 2 * kScrollerWidth};

// Colours as blue, green, red bytes: the program's skin, slate greys with one teal accent.
struct Bgr {
  uint8_t b, g, r;
};
constexpr Bgr kBackground{29, 24, 21}, kPanel{36, 30, 26}, kLine{17, 14, 12}, kFace{60, 50, 44},
    kFaceLight{76, 64, 56}, kFaceDown{31, 26, 22}, kGlyph{172, 160, 150}, kLight{234, 228, 222},
    kAccent{181, 194, 92};

class WindowForm {
 public:
  WindowForm(InstForm& form, const InstallerContext& context) : form_(form), context_(context) {
    image_.Allocate(kWidth, kHeight);
    curve_ = ui::MakeCoverageCurve();
    // The program's logo lies on the medium beside the runtime folder.
    logo_.Load(ParentFolder(WithoutTrailingSlash(context.installerFolder)) + "/logo.bmp");
  }

  // The form being shown, for the copy's progress (PumpWindowForm).
  static inline WindowForm* current = nullptr;

  void Pump() {
    Paint();
    system_->PumpOnce(0);
  }

  bool Run() {
    platform::SystemClock clock;
    platform::WindowSystem system(platform::MakeSdlBackend(), clock);
    platform::WindowSystem::SetCurrent(&system);
    system_ = &system;
    const platform::Area screen = system.ScreenSize();
    platform::WindowOptions options;
    options.title = form_.Caption("Inst");
    options.width = kWidth;
    options.height = kHeight;
    options.x = std::max(0, (screen.width - kWidth) / 2);
    options.y = std::max(0, (screen.height - kHeight) / 2 - 8);
    window_ = system.Create(options);
    if (!window_) return false;
    system.SetWindowProcedure(window_, [this](const platform::WindowMessage& m) { Handle(m); });
    system.Show(window_, platform::ShowMode::Normal);
    system.Raise(window_);
    current = this;
    Paint();
    system.RunNested([this] { return form_.Ended(); });
    current = nullptr;
    system.Destroy(window_);
    platform::WindowSystem::SetCurrent(nullptr);
    return true;
  }

 private:
  void Handle(const platform::WindowMessage& m) {
    using platform::MessageKind;
    switch (m.kind) {
      case MessageKind::Paint: Paint(); break;
      case MessageKind::Close: form_.EndeFrage(); break;
      case MessageKind::LButtonDown: Click(m.x, m.y); break;
      case MessageKind::LButtonUp: EndDrag(); break;
      case MessageKind::MouseMove: Move(m.x, m.y); break;
      case MessageKind::MouseWheel: Wheel(m.wheelDelta); break;
      case MessageKind::KeyDown:
      case MessageKind::SysKeyDown: Key(m); break;
      case MessageKind::Char: Type(m.character, m.keyFlags); break;
      default: break;
    }
    if (!form_.Ended()) Paint();
  }

  void Key(const platform::WindowMessage& m) {
    if (m.key == platform::Key::Escape) form_.KeyDown(kKeyEscape, 0);
    if (m.key == platform::Key::F4 && (m.keyFlags & platform::kAltHeld)) form_.KeyDown(kKeyF4, kShiftAlt);
  }

  // The path field as text fields behave: Ctrl+A selects the whole path, and what is typed
  // next (or Backspace) replaces it; a letter typed with Ctrl held types nothing.
  void Type(uint8_t c, uint32_t keyFlags) {
    if (!form_.ControlsEnabled()) return;
    if (c == kSelectAll) {
      pathSelected_ = !form_.Text1().empty();
      return;
    }
    const bool printable = c >= 32 && c != 127 && !(keyFlags & platform::kControlHeld);
    if (c != kBackspace && !printable) return;
    std::string text = pathSelected_ ? std::string() : form_.Text1();
    if (printable)
      text.push_back(static_cast<char>(c));
    else if (!pathSelected_ && !text.empty())
      text.pop_back();
    pathSelected_ = false;
    form_.EditPath(text);
  }

  void Click(int x, int y) {
    pathSelected_ = false;
    if (kCancel.Contains(x, y)) {
      form_.ProgrammEnde();
      return;
    }
    if (!form_.ControlsEnabled()) return;
    if (kInstall.Contains(x, y)) {
      Install(form_);
    } else if (kScroller.Contains(x, y)) {
      ClickScroller(y);
    } else if (kFolders.Contains(x, y)) {
      const std::vector<std::string> rows = Rows();
      size_t row = Top() + static_cast<size_t>((y - kFolders.y - 2) / kRowHeight);
      if (row >= rows.size()) return;
      form_.ChangeDirList(row == 0 ? ParentFolder(form_.DirList())
                                   : WithTrailingSlash(form_.DirList()) + rows[row]);
    } else if (kDrive.Contains(x, y)) {
      NextDrive();
    }
  }

  // The rows of the folder list (read again when another folder is shown) and the first row
  // shown, which starts at the top for a newly shown folder.
  const std::vector<std::string>& Rows() {
    if (form_.DirList() != shownFolder_ || rows_.empty()) {
      shownFolder_ = form_.DirList();
      rows_ = FolderRows();
      top_ = 0;
    }
    return rows_;
  }
  size_t Top() {
    Rows();
    return top_;
  }
  size_t LastTop() {
    const size_t rows = Rows().size();
    return rows > size_t(kVisibleRows) ? rows - kVisibleRows : 0;
  }
  void ScrollTo(long top) {
    Rows();
    top_ = static_cast<size_t>(std::clamp(top, 0L, static_cast<long>(LastTop())));
  }

  // The scroller's thumb: its place and length along the track.
  Box Thumb() {
    const size_t rows = std::max(Rows().size(), size_t(kVisibleRows));
    const int length = std::max(12, int(kTrack.h * kVisibleRows / rows));
    const size_t last = LastTop();
    const int at = last ? int((kTrack.h - length) * Top() / last) : 0;
    return {kTrack.x, kTrack.y + at, kTrack.w, length};
  }

  void ClickScroller(int y) {
    const Box thumb = Thumb();
    if (y < kTrack.y) ScrollTo(long(Top()) - 1);
    else if (y >= kTrack.y + kTrack.h) ScrollTo(long(Top()) + 1);
    else if (y < thumb.y) ScrollTo(long(Top()) - (kVisibleRows - 1));
    else if (y >= thumb.y + thumb.h) ScrollTo(long(Top()) + (kVisibleRows - 1));
    else {
      dragFrom_ = y;
      dragTop_ = Top();
      system_->SetCapture(window_);
    }
  }

  void Move(int x, int y) {
    pointer_ = {x, y};
    if (dragFrom_ < 0) return;
    const Box thumb = Thumb();
    const int room = kTrack.h - thumb.h;
    if (room > 0) ScrollTo(long(dragTop_) + long(y - dragFrom_) * long(LastTop()) / room);
  }

  void EndDrag() {
    if (dragFrom_ < 0) return;
    dragFrom_ = -1;
    system_->ReleaseCapture();
  }

  void Wheel(int notches) {
    if (!form_.ControlsEnabled() || !kFolders.Contains(pointer_.first, pointer_.second)) return;
    ScrollTo(long(Top()) - long(notches) * kWheelRows);
  }

  // The folder list: the way up first, then the subfolders.
  std::vector<std::string> FolderRows() const {
    std::vector<std::string> rows{".."};
    for (std::string& name : Subfolders(form_.DirList())) rows.push_back(std::move(name));
    return rows;
  }

  // A click on the drive box takes the next drive that has a folder to install into.
  void NextDrive() {
    const auto& volumes = context_.volumes;
    if (volumes.empty()) return;
    size_t at = 0;
    while (at < volumes.size() && volumes[at].letter != form_.Drive()) ++at;
    for (size_t step = 1; step <= volumes.size(); ++step) {
      const platform::Volume& next = volumes[(at + step) % volumes.size()];
      if (!next.root.empty()) {
        form_.ChangeDrive(next.letter);
        return;
      }
    }
  }

  void Fill(const Box& box, Bgr colour) {
    for (int y = std::max(0, box.y); y < std::min(kHeight, box.y + box.h); ++y)
      for (int x = std::max(0, box.x); x < std::min(kWidth, box.x + box.w); ++x) {
        uint8_t* p = image_.Row(y) + 3 * x;
        p[0] = colour.b, p[1] = colour.g, p[2] = colour.r;
      }
  }
  void Outline(const Box& box, Bgr colour) {
    Fill({box.x, box.y, box.w, 1}, colour);
    Fill({box.x, box.y + box.h - 1, box.w, 1}, colour);
    Fill({box.x, box.y, 1, box.h}, colour);
    Fill({box.x + box.w - 1, box.y, 1, box.h}, colour);
  }
  static ui::Font FormFont(int size, bool bold, bool italic = false) {
    ui::Font font;
    font.face_name = "Arial";
    font.height = size;
    font.weight = bold ? 700 : 400;
    font.italic = italic;
    font.Create();
    return font;
  }
  // Text in Arial of `size` pixels; lines broken at CR; returns the width of the last line.
  int Write(int x, int y, const std::string& text, Bgr colour, int size, bool bold = false,
            bool italic = false, int maxWidth = -1) {
    const ui::Font font = FormFont(size, bold, italic);
    ui::TextPaint paint{ui::TextColour{colour.r, colour.g, colour.b}, &curve_};
    int width = 0;
    size_t start = 0;
    for (int line = 0;; ++line) {
      size_t end = text.find_first_of("\r\n", start);
      std::string part = text.substr(start, end == std::string::npos ? end : end - start);
      width = ui::DrawTextOver(image_, paint, x, y + line * (size + 3), font, part, maxWidth, -1);
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return width;
  }
  void Centred(const Box& box, const std::string& text, Bgr colour, int size, bool bold) {
    int w = 0, h = 0;
    FormFont(size, bold).Measure(text, w, h);
    Write(box.x + (box.w - w) / 2, box.y + (box.h - size) / 2 - 1, text, colour, size, bold);
  }

  void Button(const Box& box, const std::string& caption) {
    const bool enabled = form_.ControlsEnabled() || &box == &kCancel;
    Fill(box, enabled ? kFace : kFaceDown);
    Outline(box, enabled ? kAccent : kFaceLight);
    Centred(box, caption, enabled ? kLight : kGlyph, 12, true);
  }

  void PaintLogo() {
    if (logo_.Width() <= 0) return;
    for (int y = 0; y < std::min(logo_.Height(), kLogo.h); ++y)
      for (int x = 0; x < std::min(logo_.Width(), kLogo.w); ++x) {
        const uint8_t* from = logo_.Row(y) + 3 * x;
        uint8_t* to = image_.Row(kLogo.y + y) + 3 * (kLogo.x + x);
        to[0] = from[0], to[1] = from[1], to[2] = from[2];
      }
  }

  void PaintFolders() {
    Fill(kFolders, kPanel);
    Outline(kFolders, kFaceLight);
    std::vector<std::string> rows = Rows();
    rows[0] = form_.DirList() + "  (..)";
    const size_t top = Top();
    const int textWidth = kFolders.w - 16 - kScrollerWidth;
    for (int i = 0; i < kVisibleRows && top + size_t(i) < rows.size(); ++i)
      Write(kFolders.x + 6, kFolders.y + 2 + i * kRowHeight, rows[top + size_t(i)],
            top + size_t(i) == 0 ? kAccent : kLight, 12, top + size_t(i) == 0, false, textWidth);
    Fill(kScroller, kFaceDown);
    for (const Box& arrow : {kScrollUp, kScrollDown}) Fill(arrow, kFace);
    Arrow(kScrollUp, true);
    Arrow(kScrollDown, false);
    Fill(Thumb(), LastTop() ? kFaceLight : kFace);
  }

  // A small triangle in an arrow box of the scroller.
  void Arrow(const Box& box, bool up) {
    for (int row = 0; row < 4; ++row) {
      const int y = up ? box.y + 5 + row : box.y + box.h - 6 - row;
      Fill({box.x + box.w / 2 - row, y, 2 * row + 1, 1}, kLight);
    }
  }

  void Paint() {
    Fill({0, 0, kWidth, kHeight}, kBackground);
    Outline(kFrame, kFaceLight);
    // The frame's caption interrupts its top line.
    const std::string title = " " + form_.Caption("Frame") + " ";
    const int titleWidth = Write(kFrame.x + 12, kFrame.y - 6, title, kAccent, 16, false, true);
    Fill({kFrame.x + 12, kFrame.y, titleWidth, 1}, kBackground);
    Write(kFrame.x + 12, kFrame.y - 6, title, kAccent, 16, false, true);
    PaintLogo();
    Write(kInfo.x, kInfo.y, form_.Info1(), kLight, 12, false, false, kInfo.w);
    Write(kPathLabel.x, kPathLabel.y, form_.Caption("pfad"), kAccent, 11);
    Fill(kPath, kFaceDown);
    Outline(kPath, kFaceLight);
    if (pathSelected_) {
      // The selected path stands on a band of the accent colour, as far as it reaches.
      // Measured as it is drawn: at four times the size, then scaled back.
      int width = 0, height = 0;
      FormFont(4 * 12, true).Measure(form_.Text1(), width, height);
      width = std::min((width + 3) / 4, kPath.w - 8);
      Fill({kPath.x + 3, kPath.y + 3, width + 2, kPath.h - 6}, kAccent);
    }
    Write(kPath.x + 4, kPath.y + 4, form_.Text1(), pathSelected_ ? kFaceDown : kLight, 12, true,
          false, kPath.w - 8);
    Write(kFolderLabel.x, kFolderLabel.y, form_.Caption("Label2"), kAccent, 11);
    PaintFolders();
    Write(kDriveLabel.x, kDriveLabel.y, form_.Caption("Label3"), kAccent, 11);
    Fill(kDrive, kFaceDown);
    Outline(kDrive, kFaceLight);
    Write(kDrive.x + 6, kDrive.y + 5, DriveText(), kLight, 12, false, false, kDrive.w - 12);
    Write(kHint.x, kHint.y, form_.Caption("Label5"), kGlyph, 11, false, false, kHint.w);
    Button(kInstall, form_.Caption("insta"));
    Button(kCancel, form_.Caption("ende"));
    system_->Present(window_, image_.Pixels(), image_.Stride(), kWidth, kHeight, 0, 0);
  }

  std::string DriveText() const {
    for (const platform::Volume& volume : context_.volumes)
      if (volume.letter == form_.Drive())
        return std::string(1, volume.letter) + ":  " + (volume.root.empty() ? "-" : volume.root);
    return std::string(1, form_.Drive()) + ":";
  }

  InstForm& form_;
  const InstallerContext& context_;
  platform::WindowSystem* system_ = nullptr;
  platform::WindowId window_ = 0;
  ui::BitmapImage image_;
  ui::BitmapImage logo_;
  ui::CoverageCurve curve_;
  std::string shownFolder_;  // the folder whose rows are shown
  std::vector<std::string> rows_;
  size_t top_ = 0;
  std::pair<int, int> pointer_{-1, -1};
  bool pathSelected_ = false;  // Ctrl+A selected the whole path
  int dragFrom_ = -1;  // where a drag of the scroller's thumb began; -1: none
  size_t dragTop_ = 0;
};

}  // namespace

bool DisplayUsable() {
  // SDL's dummy and offscreen drivers show nothing: tests and scripts use the terminal form.
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::string(driver) == "dummy" || std::string(driver) == "offscreen")) return false;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland);
}

bool RunWindowForm(InstForm& form) {
  WindowForm window(form, form.Context());
  return window.Run();
}

void PumpWindowForm() {
  if (WindowForm::current) WindowForm::current->Pump();
}

}  // namespace install

#include "install/window_form.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "install/install_path.h"
#include "install/installation.h"
#include "platform/sdl_backend.h"
#include "platform/window_system.h"
#include "ui/bitmap_image.h"
#include "ui/font.h"
#include "ui/text_draw.h"

namespace install {
namespace {

constexpr int kWidth = 600, kHeight = 434;
constexpr int kKeyEscape = 27, kKeyF4 = 115, kShiftAlt = 4;

struct Box {
  int x, y, w, h;
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Where the controls stand, in pixels of the form (the designed twips at 12 per pixel, plus
// the frame's offset).
constexpr Box kFrame{6, 6, kWidth - 12, kHeight - 12};
constexpr Box kLogo{370, 30, 221, 98};
constexpr Box kInfo{26, 36, 400, 100};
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

// Colours as blue, green, red bytes.
struct Bgr {
  uint8_t b, g, r;
};
constexpr Bgr kBlack{0, 0, 0}, kWhite{255, 255, 255}, kOrange{0, 140, 255}, kGrey{60, 60, 60},
    kFace{70, 64, 56};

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
      case MessageKind::KeyDown:
      case MessageKind::SysKeyDown: Key(m); break;
      case MessageKind::Char: Type(m.character); break;
      default: break;
    }
    if (!form_.Ended()) Paint();
  }

  void Key(const platform::WindowMessage& m) {
    if (m.key == platform::Key::Escape) form_.KeyDown(kKeyEscape, 0);
    if (m.key == platform::Key::F4 && (m.keyFlags & platform::kAltHeld)) form_.KeyDown(kKeyF4, kShiftAlt);
  }

  void Type(uint8_t c) {
    if (!form_.ControlsEnabled()) return;
    std::string text = form_.Text1();
    if (c == 8) {
      if (!text.empty()) text.pop_back();
    } else if (c >= 32 && c != 127) {
      text.push_back(static_cast<char>(c));
    } else {
      return;
    }
    form_.EditPath(text);
  }

  void Click(int x, int y) {
    if (kCancel.Contains(x, y)) {
      form_.ProgrammEnde();
      return;
    }
    if (!form_.ControlsEnabled()) return;
    if (kInstall.Contains(x, y)) {
      Install(form_);
    } else if (kFolders.Contains(x, y)) {
      const std::vector<std::string> rows = FolderRows();
      size_t row = static_cast<size_t>((y - kFolders.y - 2) / kRowHeight);
      if (row >= rows.size()) return;
      form_.ChangeDirList(row == 0 ? ParentFolder(form_.DirList())
                                   : WithTrailingSlash(form_.DirList()) + rows[row]);
    } else if (kDrive.Contains(x, y)) {
      NextDrive();
    }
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
  // Text in Arial of `size` pixels; lines broken at CR; returns the width of the last line.
  int Write(int x, int y, const std::string& text, Bgr colour, int size, bool bold = false,
            bool italic = false, int maxWidth = -1) {
    ui::Font font;
    font.face_name = "Arial";
    font.height = size;
    font.weight = bold ? 700 : 400;
    font.italic = italic;
    font.Create();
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
    ui::Font font;
    font.face_name = "Arial";
    font.height = size;
    font.weight = bold ? 700 : 400;
    font.Create();
    int w = 0, h = 0;
    font.Measure(text, w, h);
    Write(box.x + (box.w - w) / 2, box.y + (box.h - size) / 2 - 1, text, colour, size, bold);
  }

  void Button(const Box& box, const std::string& caption) {
    const bool enabled = form_.ControlsEnabled() || &box == &kCancel;
    Fill(box, kFace);
    Outline(box, enabled ? kOrange : kGrey);
    Centred(box, caption, enabled ? kWhite : Bgr{140, 140, 140}, 12, true);
  }

  void Paint() {
    Fill({0, 0, kWidth, kHeight}, kBlack);
    Outline(kFrame, kOrange);
    // The frame's caption interrupts its top line.
    const std::string title = " " + form_.Caption("Frame") + " ";
    const int titleWidth = Write(kFrame.x + 12, kFrame.y - 6, title, kOrange, 16, false, true);
    Fill({kFrame.x + 12, kFrame.y, titleWidth, 1}, kBlack);
    Write(kFrame.x + 12, kFrame.y - 6, title, kOrange, 16, false, true);
    if (logo_.Width() > 0)
      for (int y = 0; y < std::min(logo_.Height(), kLogo.h); ++y)
        for (int x = 0; x < std::min(logo_.Width(), kLogo.w); ++x) {
          const uint8_t* from = logo_.Row(y) + 3 * x;
          uint8_t* to = image_.Row(kLogo.y + y) + 3 * (kLogo.x + x);
          to[0] = from[0], to[1] = from[1], to[2] = from[2];
        }
    Write(kInfo.x, kInfo.y, form_.Info1(), kWhite, 12, false, false, kInfo.w);
    Write(kPathLabel.x, kPathLabel.y, form_.Caption("pfad"), kOrange, 11);
    Fill(kPath, kWhite);
    Write(kPath.x + 4, kPath.y + 4, form_.Text1(), kBlack, 12, true, false, kPath.w - 8);
    Write(kFolderLabel.x, kFolderLabel.y, form_.Caption("Label2"), kOrange, 11);
    Fill(kFolders, kWhite);
    std::vector<std::string> rows = FolderRows();
    rows[0] = form_.DirList() + "  (..)";
    for (size_t i = 0; i < rows.size() && int(i + 1) * kRowHeight < kFolders.h; ++i)
      Write(kFolders.x + 6, kFolders.y + 2 + int(i) * kRowHeight, rows[i], kBlack, 12, i == 0,
            false, kFolders.w - 12);
    Write(kDriveLabel.x, kDriveLabel.y, form_.Caption("Label3"), kOrange, 11);
    Fill(kDrive, kBlack);
    Outline(kDrive, kWhite);
    Write(kDrive.x + 6, kDrive.y + 5, DriveText(), kWhite, 12, false, false, kDrive.w - 12);
    Write(kHint.x, kHint.y, form_.Caption("Label5"), kOrange, 11, false, false, kHint.w);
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

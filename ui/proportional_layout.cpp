/*
 * Computes a control's geometry from the text expressions in its own section. Apply first lets the
 * parent window grow, then evaluates the layout keys in a fixed order and finally resizes the
 * control's window to the result. The member target_ carries the current key from Apply through
 * Evaluate and EvaluateTerm down to Assign, which writes both the control's field and its
 * attribute. Later keys and terms therefore see what earlier ones set.
 */
#include "ui/proportional_layout.h"

#include "engine/control.h"
#include "engine/control_engine.h"
#include "engine/shared_values.h"
#include "engine/window_proc.h"
#include "ui/native_window.h"

namespace ui {

namespace {

const char* const kLayoutKeys[] = {"Layout.X",     "Layout.Y",  "Layout.Width",
                                   "Layout.Height", "Layout.X1", "Layout.Y1"};

}  // namespace

void ProportionalLayout::Apply() {
  if (control_.Get("UseLayout").empty()) return;
  ScaleParent();
  // The order of the keys matters: the edges X1 and Y1 come last because Assign measures them from
  // X and Y. A key without a value leaves its dimension as it was.
  for (int32_t key = 0; key < 6; ++key) {
    std::string value = control_.GetPath(kLayoutKeys[key]);
    if (value.empty()) continue;
    target_ = key;
    Evaluate(value);
  }
  // The fields are read again from the attributes before ScaleWindow copies width and height into
  // its record.
  control_.ReadGeometry();
  ScaleWindow();
}

void ProportionalLayout::Evaluate(const std::string& expression) {
  expression_ = expression;
  size_t start = 0;
  while (start <= expression_.size()) {
    size_t comma = expression_.find(',', start);
    std::string item = expression_.substr(
        start, comma == std::string::npos ? std::string::npos : comma - start);
    // An empty item ends the list: in "BM_A.X,,5" the 5 is not reached. After a trailing comma,
    // start equals the size, substr gives an empty string and the loop ends here too.
    if (item.empty()) return;
    size_t colon = item.find(':');
    EvaluateTerm(colon == std::string::npos ? item : item.substr(colon + 1));
    if (comma == std::string::npos) return;
    start = comma + 1;
  }
}

void ProportionalLayout::EvaluateTerm(const std::string& term) {
  std::string name, flags;
  size_t dot = term.find('.');
  if (dot != std::string::npos) {
    name = term.substr(0, dot);
    flags = term.substr(dot + 1);
  }
  engine::Control* reference = name.empty() ? nullptr : control_.engine->Find(name);
  // A term without a dot, such as 120, or with a name that is not found is read as a number.
  if (!reference) {
    Assign(engine::ParseLeadingInt(term));
    return;
  }
  auto has = [&flags](char letter) { return flags.find(letter) != std::string::npos; };
  // Small letters copy a value, capitals give the far edge: with BM_A at x 20 and 80 wide, BM_A.X
  // assigns 100. With several flags the last matching line here wins, whatever their order in the
  // text.
  if (has('x')) Assign(reference->x);
  if (has('y')) Assign(reference->y);
  if (has('w')) Assign(reference->width);
  if (has('h')) Assign(reference->height);
  if (has('X')) Assign(reference->x + reference->width);
  if (has('Y')) Assign(reference->y + reference->height);
}

void ProportionalLayout::Assign(int32_t value) {
  // Targets 4 and 5 are edges: they set the size that reaches them from X or Y.
  const struct {
    int32_t engine::Control::*field;
    const char* attribute;
    int32_t engine::Control::*origin;
  } targets[] = {{&engine::Control::x, "X", nullptr},
                 {&engine::Control::y, "Y", nullptr},
                 {&engine::Control::width, "Width", nullptr},
                 {&engine::Control::height, "Height", nullptr},
                 {&engine::Control::width, "Width", &engine::Control::x},
                 {&engine::Control::height, "Height", &engine::Control::y}};
  const auto& target = targets[target_];
  // For the right edge, a value of 300 with x at 120 gives a width of 180.
  control_.*target.field = target.origin ? value - control_.*target.origin : value;
  control_.SetInt(target.attribute, control_.*target.field);
}

NativeWindow* ProportionalLayout::ResolveWindow() {
  // A null result is remembered as well, so the lookup runs once per object although both scaling
  // steps ask for the window.
  if (windowResolved_) return window_;
  windowResolved_ = true;
  if (control_.type == "Window") {
    window_ = NativeWindowOf(control_);
  } else {
    // An empty Window attribute names no window (a nameless control must not be made).
    std::string name = control_.Get("Window");
    if (!name.empty()) window_ = NativeWindowOf(control_.engine->FindOrCreate("Window", name));
  }
  return window_;
}

void ProportionalLayout::ScaleParent() {
  NativeWindow* window = ResolveWindow();
  if (!window || !window->parent) return;
  if (control_.GetPath("Layout.Scale.UseParent") != "true") return;
  if (window->parentName.empty()) return;
  NativeWindow* parent =
      NativeWindowOf(control_.engine->FindOrCreate("Window", window->parentName));
  if (!parent) return;
  int32_t minWidth = engine::ParseLeadingInt(control_.GetPath("Layout.Scale.Parent.Width"));
  int32_t minHeight = engine::ParseLeadingInt(control_.GetPath("Layout.Scale.Parent.Height"));
  if (parent->width >= minWidth && parent->height >= minHeight) return;
  // The dimension that is large enough keeps its size (an absolute 0 would shrink it to its
  // minimum).
  base::resizeevent record;
  record.kind = 1;
  record.relative = false;
  record.window = window->parentName;
  // A parent of 300 x 500 with a minimum of 400 x 200 becomes 400 x 500.
  record.width = parent->width < minWidth ? minWidth : parent->width;
  record.height = parent->height < minHeight ? minHeight : parent->height;
  Resize(*parent, record);
}

void ProportionalLayout::ScaleWindow() {
  if (control_.GetPath("Layout.Scale.Window") != "true") return;
  NativeWindow* window = ResolveWindow();
  if (!window) return;
  base::resizeevent record;
  record.width = control_.width;
  record.height = control_.height;
  record.relative = false;
  record.kind = 0;
  record.window = control_.name;
  Resize(*window, record);
}

void ProportionalLayout::Resize(NativeWindow& window, base::resizeevent& record) {
  // Remembered in a local so that a visualiser that was not running before the resize is not
  // started after it.
  bool paused = engine::Shell().visualiserRunning();
  if (paused) control_.engine->Set("Animation", "A_WaveVisual", "Visible", "pause");
  NativeWindow::OnResize(window, record);
  if (paused) control_.engine->Set("Animation", "A_WaveVisual", "Visible", "start");
}

}  // namespace ui

/*
 * Connects a browser control, its own model and the list view that shows it. HandleEngine creates
 * or frees the model, and the drag and focus handlers then work through the model and view it left
 * in the control, doing little or nothing while these are null. Answers about rows go through the
 * model's cursor, so drag queries and drag records move that cursor as a side effect.
 */
#include "browsers/browser_handlers.h"

#include <climits>

#include "browsers/tree_model_ops.h"
#include "ui/list_view.h"

namespace browsers {
namespace {

ViewedControl& Self(engine::Control& control) { return static_cast<ViewedControl&>(control); }

// The list view this control bound, if it still lives under its name in the
// engine.
ui::ListView* LiveView(ViewedControl& self) {
  if (self.view == nullptr) return nullptr;
  // The stored pointer may outlive its view, so it is only compared with what the engine finds
  // under the name, and not followed until both agree.
  engine::Control* live = EngineOf(self).Find(self.viewName);
  if (live != self.view) return nullptr;
  return dynamic_cast<ui::ListView*>(live);
}

// Unbinds before freeing, since the view would otherwise keep a pointer to a deleted model. A view
// that already shows another model is left alone.
void ReleaseModel(ViewedControl& self) {
  if (ui::ListView* view = LiveView(self); view != nullptr && view->model == self.model.get())
    view->SetModel(nullptr);  // the view outlives us at teardown when its name sorts later
  self.model.reset();
}

void BindNewModel(ViewedControl& self, const ModelFactory& make, bool drawNow) {
  engine::ControlEngine& engine = EngineOf(self);
  self.model = make(engine);
  SplitAtFirstDot(self.Get("View"), self.viewType, self.viewName);
  if (self.viewType.empty()) return;  // no view named: nothing to bind, nothing to end on
  self.view = &engine.FindOrCreate(self.viewType, self.viewName);
  engine.Set(self.viewType, self.viewName, "Window", self.Get("Window"));
  auto* listView = dynamic_cast<ui::ListView*>(self.view);
  if (listView != nullptr) {
    listView->SetModel(self.model.get());
    if (drawNow) listView->Draw();
  }
  // The own rectangle is copied last, once the view exists and has been given its window.
  self.SetInt("X", self.view->x);
  self.SetInt("Y", self.view->y);
  self.SetInt("Width", self.view->width);
  self.SetInt("Height", self.view->height);
}

// The model's cursor to the row a decimal text names.
void SeekRowText(engine::TreeModel& model, const std::string& text) {
  // The text is read as a long, so a number beyond the int range is dropped here and the cursor
  // stays, rather than being cut to some other row.
  long row = LeadingInteger(text);
  if (row >= INT_MIN && row <= INT_MAX) model.Seek(static_cast<int>(row));
}

std::string Answer(ViewedControl& self, const std::string& query) {
  engine::TreeModel* model = self.model.get();
  std::string head, rest;
  SplitAtFirstDot(query, head, rest);
  // Count is answered before the null check, so a control without a model still replies "0"; other
  // queries then get an empty text.
  if (head == "Count") return std::to_string(model ? model->selection.Count() : 0);
  if (model == nullptr) return {};
  long position = LeadingInteger(rest);
  // The number counts within the selection, not the list: with rows 4 and 7 selected in that
  // order, "FullPath.1" asks for the FullPath of row 7.
  int32_t row = (position < 0 || position > INT_MAX)
                    ? -1
                    : model->selection.At(static_cast<int32_t>(position));
  model->Seek(row);  // refused for -1: the answer is then the item under the cursor
  return model->GetAttribute(head);
}

bool OnDrag(engine::Control& control, base::event& record, bool listerIcon) {
  ViewedControl& self = Self(control);
  auto& drag = static_cast<base::dragevent&>(record);
  if (self.view == nullptr || self.model == nullptr) return true;
  if (!self.view->HitTest(drag.x, drag.y)) return true;
  std::string chosen = EngineOf(self).Get(self.viewType, self.viewName, "Selected");
  if (chosen.empty()) return true;
  // The cursor must be on the chosen row before ItemIcon is asked below, as that call takes no
  // row.
  SeekRowText(*self.model, chosen);
  drag.sourceType = self.type;
  drag.sourceName = self.name;
  drag.item = chosen;
  drag.icon =
      (listerIcon && self.model->selection.Count() >= 2) ? "BM_MULTI" : self.model->ItemIcon();
  return true;
}

}  // namespace

engine::ControlEngine& EngineOf(engine::Control& control) {
  return control.engine != nullptr ? *control.engine : engine::TheEngine();
}

// Only the first dot splits: "A.B.C" gives "A" and "B.C". The head must not be the same string as
// the text, because it is assigned before the rest is cut from the text.
void SplitAtFirstDot(const std::string& text, std::string& head, std::string& rest) {
  size_t dot = text.find('.');
  head = text.substr(0, dot);
  rest = dot == std::string::npos ? std::string() : text.substr(dot + 1);
}

// Values other than "new" and "delete" change nothing and still return true.
bool HandleEngine(engine::Control& control, const std::string& value, const ModelFactory& make,
                  bool drawNow) {
  ViewedControl& self = Self(control);
  if (value == "new")
    BindNewModel(self, make, drawNow);
  else if (value == "delete")
    ReleaseModel(self);
  return true;
}

bool OnDragDrop(engine::Control& control, const std::string& attribute, const std::string& value) {
  ViewedControl& self = Self(control);
  self.Set(attribute, Answer(self, value));
  return true;
}

bool OnDragDropPlaylist(engine::Control& control, const std::string& attribute,
                        const std::string& value) {
  // Only the bare word is redirected; "FullPath.0" still asks about a selected row of this
  // control.
  if (value != "FullPath") return OnDragDrop(control, attribute, value);
  control.Set(attribute, control.QueryByName("C_Playlist", "DragDrop", "FullPath"));
  return true;
}

bool OnDragLister(engine::Control& control, base::event& record) {
  return OnDrag(control, record, true);
}

bool OnDragTree(engine::Control& control, base::event& record) {
  return OnDrag(control, record, false);
}

bool OnFokus(engine::Control& control, base::event& record) {
  ViewedControl& self = Self(control);
  auto& fokus = static_cast<base::fokusevent&>(record);
  if (self.model == nullptr) return true;
  // Set ahead of the checks below, so the flag also follows the focus in a disabled control or one
  // without a view.
  self.model->HasFocus = fokus.gained;
  if (!self.enabled) return true;
  // Focus gained with origin 0 or 2 ends here, with no row selected and no redraw. Losing the
  // focus goes on whatever the origin.
  if (fokus.gained && (fokus.origin == 0 || fokus.origin == 2)) return true;
  if (self.view == nullptr) return true;
  std::string total;
  self.view->GetAttribute("Ytotal", total);
  // Row 0 is selected only when the view reports a total above zero, so an empty list keeps an
  // empty selection.
  if (self.model->selection.Count() == 0 && LeadingInteger(total) > 0)
    self.model->selection.Select(0);
  EngineOf(self).Set(self.viewType, self.viewName, "Visible", "screenupdate");
  return true;
}

}  // namespace browsers

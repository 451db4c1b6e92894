// The handlers every browser and playlist control shares: binding the own model
// to the list view (Engine), answering drag-data queries (DragDrop), naming the
// dragged rows (drag records) and following the keyboard focus (focus records).
// All run on the GUI thread and return true; none consumes a record, so the
// window goes on delivering it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "browsers/viewed_control.h"
#include "engine/control.h"
#include "engine/control_engine.h"
#include "engine/tree_model.h"

namespace browsers {

using ModelFactory = std::function<std::unique_ptr<engine::TreeModel>(engine::ControlEngine&)>;

// The engine the control lives in (its own; the program's before Init).
engine::ControlEngine& EngineOf(engine::Control& control);

// Head before the first ".", rest after it; without a dot the whole text is the
// head.
void SplitAtFirstDot(const std::string& text, std::string& head, std::string& rest);

// Engine: "new" makes the model, finds or creates the view named by View,
// places it in the own window, binds the model, optionally draws at once and
// takes the view's rectangle as the own; "delete" frees the model and unbinds
// it from the view if the view still lives.
bool HandleEngine(engine::Control& control, const std::string& value, const ModelFactory& make,
                  bool drawNow = false);

// DragDrop: answers "Count" or "<attribute>.<i>" about the selected rows into
// the own DragDrop.
bool OnDragDrop(engine::Control& control, const std::string& attribute, const std::string& value);
// The playlist listers' form: a bare "FullPath" is the folder chosen in
// C_Playlist.
bool OnDragDropPlaylist(engine::Control& control, const std::string& attribute,
                        const std::string& value);

// Drag records: the view's chosen row becomes the dragged item. The lister form
// shows "BM_MULTI" for two or more selected rows, the tree form always the
// item's icon.
bool OnDragLister(engine::Control& control, base::event& record);
bool OnDragTree(engine::Control& control, base::event& record);

// Focus records: HasFocus follows; leaving, or arriving by TAB, selects row 0
// of a list with rows and no selection; an enabled control redraws its view.
bool OnFokus(engine::Control& control, base::event& record);

}  // namespace browsers

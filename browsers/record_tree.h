// The tracks of the audio CD, ticked for recording: the drive row and its tracks, each with a
// check box drawn as the row's tree-node icon. The user ticks tracks with the mouse and keys,
// listens to one by double-clicking it or stepping onto it, and Start hands the ticked tracks
// to the grab command. A control type: its factory fills the tables at the top of the .cpp.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "browsers/viewed_control.h"
#include "engine/class_registry.h"

namespace browsers {

class RecordTreeModel;

class RecordTree : public ViewedControl {
 public:
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  static bool OnEngine(engine::Control& control, const std::string&, const std::string& value);
  // "true" or "enable": the disc listed again, every track ticked, the view at the top.
  static bool OnVisible(engine::Control& control, const std::string&, const std::string& value);
  // The ticked tracks become the selection and go to the grab; the record scene closes after.
  static bool OnStart(engine::Control& control, const std::string&, const std::string& value);
  static bool OnMouseDown(engine::Control& control, base::event& record);
  static bool OnKeyDown(engine::Control& control, base::event& record);
  // "cdchanged" and "cdremoved" while the record scene is open.
  static bool OnCommand(engine::Control& control, base::event& record);

  // Ticks every track row (row 0, the drive, is left alone).
  void CheckAll();

 private:
  RecordTreeModel* Model();
  // The drive row opened, so that the disc's tracks follow it.
  void OpenDrive();
  // Ticks (or, with false, unticks) every track row.
  void SetAllTracks(bool checked);
  // Flips the tick of the row at the model's cursor; rows without a tick stay.
  void ToggleCurrent();
  // Steps the selection one row for a cursor key; Down and Up play the row they reach.
  void StepSelection(int32_t keyCode);
  // The list read again after a disc change: the drive row opened, the view at the top.
  void Rebuild(bool openDrive);
};

}  // namespace browsers

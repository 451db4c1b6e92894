/*
 * Keeps a copy of each box request and hands out queued answers oldest first, installed as
 * responder from construction to destruction.
 */
#include "platform/fakes/scripted_message_box.h"

namespace platform {

ScriptedMessageBox::ScriptedMessageBox() : previous_(SetMessageBoxResponder(this)) {}

// Nested instances must go in reverse order of creation.
ScriptedMessageBox::~ScriptedMessageBox() { SetMessageBoxResponder(previous_); }

BoxAnswer ScriptedMessageBox::Show(const MessageBoxRequest& request) {
  shown_.push_back(request);
  if (script_.empty()) return BoxAnswer::None;
  BoxAnswer answer = script_.front();
  script_.pop_front();
  return answer;
}

}  // namespace platform

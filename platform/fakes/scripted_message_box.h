// A message-box responder for tests: records every box and answers from a script.
#pragma once

#include <deque>
#include <vector>

#include "platform/windows/message_box.h"

namespace platform {

// Installs itself while it lives and puts the previous responder back when destroyed.
class ScriptedMessageBox : public MessageBoxResponder {
 public:
  ScriptedMessageBox();
  ~ScriptedMessageBox() override;
  ScriptedMessageBox(const ScriptedMessageBox&) = delete;
  ScriptedMessageBox& operator=(const ScriptedMessageBox&) = delete;

  // Queues the answer to the next box; once the queue is empty every box answers None.
  void Answer(BoxAnswer answer) { script_.push_back(answer); }
  BoxAnswer Show(const MessageBoxRequest& request) override;

  const std::vector<MessageBoxRequest>& Shown() const { return shown_; }

 private:
  std::deque<BoxAnswer> script_;
  std::vector<MessageBoxRequest> shown_;
  MessageBoxResponder* previous_;
};

}  // namespace platform

// Modal message boxes. The program shows every box through ShowMessageBox; what actually
// shows it is a responder: the built-in one until the window layer installs its own, a
// scripted one in tests.
#pragma once

#include <string>

namespace platform {

enum class BoxIcon { None, Question, Information, Warning, Error };
enum class BoxButtons { Ok, OkCancel, AbortRetryIgnore, RetryCancel, YesNo, YesNoCancel };
// None: no box was shown, or it was closed without a choice the buttons name.
enum class BoxAnswer { None, Ok, Cancel, Abort, Retry, Ignore, Yes, No };

struct MessageBoxRequest {
  std::string caption;
  std::string text;
  BoxIcon icon = BoxIcon::None;
  BoxButtons buttons = BoxButtons::Ok;
  void* owner = nullptr;  // the platform window that owns the box, or none
};

class MessageBoxResponder {
 public:
  virtual ~MessageBoxResponder() = default;
  // Shows the box and waits for the user's choice.
  virtual BoxAnswer Show(const MessageBoxRequest& request) = 0;
};

// Shows a box through the installed responder and gives the choice. Main thread only.
BoxAnswer ShowMessageBox(const MessageBoxRequest& request);

// Installs a responder (not owned); null puts the built-in one back. Gives the previous one.
// The built-in responder writes caption and text to standard error and answers None.
MessageBoxResponder* SetMessageBoxResponder(MessageBoxResponder* responder);

}  // namespace platform

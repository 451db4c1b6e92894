#include "platform/windows/message_box.h"

#include <cstdio>

namespace platform {
namespace {

// Used while no window layer has installed a real box: the text must not be lost.
class StandardErrorBox : public MessageBoxResponder {
 public:
  BoxAnswer Show(const MessageBoxRequest& request) override {
    std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
    return BoxAnswer::None;
  }
};

StandardErrorBox builtIn;
MessageBoxResponder* installed = nullptr;

}  // namespace

BoxAnswer ShowMessageBox(const MessageBoxRequest& request) {
  return (installed ? installed : &builtIn)->Show(request);
}

MessageBoxResponder* SetMessageBoxResponder(MessageBoxResponder* responder) {
  MessageBoxResponder* previous = installed;
  installed = responder;
  return previous;
}

}  // namespace platform

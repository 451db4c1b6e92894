// Message boxes shown with SDL, owned by one of our windows when the request names one.
#pragma once

#include "platform/message_box.h"

namespace platform {

class SdlMessageBox : public MessageBoxResponder {
 public:
  // Shows the box modally; Escape answers Cancel (or No where there is no Cancel). A box that
  // cannot be shown answers None and writes its text to standard error.
  BoxAnswer Show(const MessageBoxRequest& request) override;
};

// The owner to put into MessageBoxRequest::owner for one of our windows.
void* MessageBoxOwner(uint32_t windowId);

}  // namespace platform

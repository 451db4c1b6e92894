// Message boxes shown with SDL, owned by one of our windows when the request names one.
#pragma once

#include <vector>

#include "platform/x11/keyboard_loan.h"
#include "platform/windows/message_box.h"

namespace platform {

class SdlMessageBox : public MessageBoxResponder {
 public:
  // Shows the box modally; Escape answers Cancel (or No where there is no Cancel). A box that
  // cannot be shown answers None and writes its text to standard error.
  BoxAnswer Show(const MessageBoxRequest& request) override;
};

// Of the keys a box's window received, those typed after the key that closed it (the release of
// Return, or of Escape where a button answers it, pressed in the box): meant for the window that
// has the keyboard back. None when no key closed it.
std::vector<LoanedKey> KeysAfterClosing(const std::vector<LoanedKey>& keys, bool escapeCloses);

// The owner to put into MessageBoxRequest::owner for one of our windows.
void* MessageBoxOwner(uint32_t windowId);

}  // namespace platform

// Message boxes of the installer: SDL's boxes where a desktop can show them, otherwise a text
// prompt on the terminal that gives every choice of the box.
#pragma once

#include <iosfwd>

#include "platform/windows/message_box.h"

namespace install {

class PromptMessageBox : public platform::MessageBoxResponder {
 public:
  PromptMessageBox(std::istream& in, std::ostream& out, bool useSdl);
  // End of input answers None.
  platform::BoxAnswer Show(const platform::MessageBoxRequest& request) override;

  // SDL boxes only without a terminal on standard input and with a real display to show them on.
  static bool SdlBoxesUsable();

 private:
  std::istream& in_;
  std::ostream& out_;
  bool useSdl_;
};

// Text of the forms with its CR line breaks as terminal lines.
std::string TerminalText(const std::string& text);

}  // namespace install

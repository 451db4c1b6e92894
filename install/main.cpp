// Install: the setup program. "Install" shows the form (a window when a display is there, else
// on the terminal); "Install d" uninstalls.
#include <iostream>
#include <string>

#include "install/console_form.h"
#include "install/inst_form.h"
#include "install/installer_context.h"
#include "install/prompt_box.h"
#include "install/uninstallation.h"
#include "install/window_form.h"

int main(int argc, char** argv) {
  // With a display the form is a window, and its questions are boxes beside it.
  const bool windowed = install::DisplayUsable();
  install::PromptMessageBox box(std::cin, std::cout,
                                windowed || install::PromptMessageBox::SdlBoxesUsable());
  platform::SetMessageBoxResponder(&box);

  install::InstallerContext context = install::InstallerContext::ForThisProcess();
  const install::InstForm* shown = nullptr;
  // Progress of the copy shows as it changes, in the window or on the terminal.
  context.doEvents = [&shown, windowed] {
    if (windowed) install::PumpWindowForm();
    else if (shown) std::cout << install::TerminalText(shown->Info1()) << "\n" << std::flush;
  };
  install::InstForm form(context);
  if (form.Load(argc > 1 ? argv[1] : "") == install::InstForm::StartMode::Uninstall) {
    if (install::RunUninstall(context, form.Texts())) return 0;
    std::cerr << "Install: uninstalling works only from the runtime folder of an installation\n";
    return 1;
  }
  shown = &form;
  form.Activate();
  if (!windowed || !install::RunWindowForm(form)) install::RunConsoleForm(form, std::cin, std::cout);
  platform::SetMessageBoxResponder(nullptr);
  return 0;
}

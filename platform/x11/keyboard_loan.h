// A box on top of the program has the keyboard while it is open, and the window that had it gets
// it back afterwards, with or without a window manager. Without one nobody hands a new window the
// keyboard: the loan does, as soon as the box's window shows, and again whenever a press on the
// program's window behind takes it (a modal box keeps it). With one, it asks the manager
// (_NET_ACTIVE_WINDOW) once for each box. Every box the program opens takes one for as long as
// it is open: the message boxes, the file dialogs (another program's windows), a window of the
// program's own. Nothing happens off X11. Made and ended on the main thread; a helper thread
// with a connection of its own watches for the box meanwhile, so a box whose call blocks the
// main thread gets the keyboard too.
#pragma once

#include <memory>
#include <string>
#include <vector>


namespace platform {

// Whose window borrows the keyboard: the newest shown top-level window that fits one of the
// given marks (a box that the box opens in turn fits too when it carries the same mark).
struct KeyboardBorrower {
  int process = 0;              // a window of this process (its _NET_WM_PID): a dialog program
  unsigned long window = 0;     // this top-level X window of the program's own
  unsigned long ownedBy = 0;    // a window that names this native window its owner (a message box)
  std::string title;            // a window of this title that was not there when the loan began
};

// A key press or release that reached the borrowing window while the loan ran, or nobody's
// window (the root, the window manager's own) while the keyboard was on its way back.
struct LoanedKey {
  std::string name;  // the X name of the key: "Return", "F1", "minus", "a"
  std::string text;  // what it types (as X looks it up), empty for none
  bool down = true;
  bool shift = false, control = false, alt = false;
};

class KeyboardLoan {
 public:
  explicit KeyboardLoan(const KeyboardBorrower& borrower);
  // Gives the keyboard back to the window that had it when the loan began, unless the user has
  // put it on another window meanwhile.
  ~KeyboardLoan();
  // Ends the watch once the box has gone and the keyboard is back on a program's window (a
  // second at the most); the keys the borrowing windows received, in order. Main thread.
  std::vector<LoanedKey> End();
  KeyboardLoan(const KeyboardLoan&) = delete;
  KeyboardLoan& operator=(const KeyboardLoan&) = delete;

 private:
  struct Watch;
  std::unique_ptr<Watch> watch_;
};

}  // namespace platform

/*
 * Shows file dialogs by running zenity as a child process and reading the chosen path from its
 * standard output. ShowFileDialog passes the request to the installed responder or else to the
 * built-in ZenityDialog, which finds the program, builds its arguments, spawns it with a pipe and
 * parses what comes back. While it waits, a nested event loop keeps running, so program code can
 * be entered again during a dialog. The responder and the open flag are plain globals without a
 * lock.
 */
#include "platform/files/unique_fd.h"
#include "platform/windows/file_dialogs.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <utility>

#include "platform/x11/keyboard_loan.h"
#include "platform/process/spawn.h"
#include "platform/windows/window_system.h"

namespace platform {
namespace {

// The zenity in PATH, or "" when there is none.
std::string FindZenity() {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= lets an empty last entry count: "/bin:" also tries the empty folder after the colon,
  // which stands for the current directory.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    const std::string candidate = (folder.empty() ? "." : folder) + "/zenity";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// More than any path can be: an answer this long was not read whole and is refused.
constexpr size_t kLongestAnswer = 65536;

// Reads what the child writes until it closes its end, keeping the program's windows alive
// meanwhile (a nested loop). False when the program was asked to quit first.
bool ReadUntilClosed(int fd, pid_t child, std::string& output) {
  // One wait and at most one read. True means the output has ended or failed; a timeout or an
  // interrupted read gives false, so the caller tries again.
  auto step = [&](int waitMs) {
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, waitMs) <= 0) return false;
    char buffer[4096];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    // Past the limit the data is still read but dropped, so the child does not block on a full
    // pipe. The stored text is then already over kLongestAnswer, which ZenityAnswer refuses.
    if (count > 0 && output.size() <= kLongestAnswer)
      output.append(buffer, static_cast<size_t>(count));
    return count == 0 || (count < 0 && errno != EINTR);
  };
  WindowSystem* system = WindowSystem::Current();
  if (!system) {
    // With no window system there is nothing to keep alive, so each step may block.
    while (!step(-1)) {
    }
    return true;
  }
  // The step must not wait here, or the windows would freeze. When the loop ends early the child
  // is told to terminate, so its dialog does not stay behind.
  if (system->RunNested([&] { return step(0); })) return true;
  ::kill(child, SIGTERM);
  return false;
}

class ZenityDialog : public FileDialogResponder {
 public:
  FileDialogAnswer Show(const FileDialogRequest& request) override {
    FileDialogAnswer answer;
    const std::string zenity = FindZenity();
    if (zenity.empty()) {
      answer.problem = "The file dialogs need the program \"zenity\", which is not installed.";
      return answer;
    }
    int pipeEnds[2];
    // Close-on-exec keeps other programs started meanwhile from inheriting the write end, which
    // would hold back the end of the output.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
      answer.problem = "The file dialog could not be started.";
      return answer;
    }
    SpawnRequest spawn;
    spawn.program = zenity;
    spawn.arguments = ZenityArguments(request);
    const UniqueFd readEnd(pipeEnds[0]);
    UniqueFd writeEnd(pipeEnds[1]);
    spawn.standardOutput = writeEnd.Get();
    const pid_t child = SpawnProcess(spawn);
    writeEnd.Reset();  // the child holds its own copy: the read ends when zenity does
    if (child < 0) {
      answer.problem = "The file dialog could not be started.";
      return answer;
    }
    std::string output;
    bool whole = false;
    {
      KeyboardBorrower borrower;
      borrower.process = child;
      KeyboardLoan loan(borrower);  // nobody hands zenity's window the keys without a manager
      whole = ReadUntilClosed(readEnd.Get(), child, output);
    }
    ChildRunning(child);
    // After an early quit the answer stays empty and names no problem, so a partial path is not
    // taken for a choice.
    if (whole) answer = ZenityAnswer(output);
    return answer;
  }
};

ZenityDialog builtIn;
// Not owned: a responder must stay alive until another one, or null, is set.
FileDialogResponder* installed = nullptr;
bool dialogOpen = false;

}  // namespace

std::vector<std::string> ZenityArguments(const FileDialogRequest& request) {
  std::vector<std::string> arguments{"--file-selection"};
  std::string start = request.initialFolder;
  // The slash joins folder and file name, "/music" and "a.txt" becoming "/music/a.txt". With no
  // file name it makes zenity open inside the folder.
  if (!start.empty() && start.back() != '/') start += '/';
  switch (request.kind) {
    case FileDialogKind::SaveFile:
      arguments.push_back("--save");
      arguments.push_back("--confirm-overwrite");
      start += request.fileName;
      break;
    case FileDialogKind::OpenFile:
      break;
    case FileDialogKind::ChooseFolder:
      arguments.push_back("--directory");
      break;
  }
  if (!request.title.empty()) arguments.push_back("--title=" + request.title);
  if (!start.empty()) arguments.push_back("--filename=" + start);
  if (!request.filterPattern.empty()) {
    arguments.push_back("--file-filter=" + request.filterName + " | " + request.filterPattern);
    // A second filter lets the user still reach files that the first one hides.
    arguments.push_back("--file-filter=* | *");
  }
  return arguments;
}

FileDialogAnswer ZenityAnswer(std::string output) {
  FileDialogAnswer answer;
  if (output.size() > kLongestAnswer) {
    answer.problem = "The file dialog's answer was too long to be a name.";
    return answer;
  }
  // Only the newline zenity adds is removed, so one inside the name is still found below: "a\nb\n"
  // becomes "a\nb" and is refused. Empty output, as after a cancel, gives an empty path and no
  // problem.
  if (!output.empty() && output.back() == '\n') output.pop_back();
  if (output.find('\n') != std::string::npos || output.find('\0') != std::string::npos) {
    answer.problem = "The chosen name holds a line break, which the program cannot carry "
                     "whole. Choose or make a name without one.";
    return answer;
  }
  answer.path = std::move(output);
  return answer;
}

FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) {
  // A request made from the nested loop while a dialog is open gets an empty answer at once
  // instead of a second dialog.
  if (dialogOpen) return {};
  dialogOpen = true;
  FileDialogAnswer answer = (installed ? installed : &builtIn)->Show(request);
  dialogOpen = false;
  return answer;
}

// Returns the previous responder so that the caller can put it back; null selects the built-in
// dialog again.
FileDialogResponder* SetFileDialogResponder(FileDialogResponder* responder) {
  FileDialogResponder* previous = installed;
  installed = responder;
  return previous;
}

}  // namespace platform

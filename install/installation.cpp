#include "install/installation.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "install/delimited_fields.h"
#include "install/install_path.h"
#include "platform/files/folders.h"
#include "platform/files/regular_file.h"
#include "platform/files/unique_fd.h"
#include "platform/windows/message_box.h"
#include "platform/files/output_file.h"
#include "platform/files/text_file.h"
#include "platform/files/write_behind.h"
#include "platform/windows/run_beside.h"

namespace install {
namespace {

// Failed files past which the list is no longer read.
constexpr int kMaxFailures = 10;

bool Later(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// The medium's root: the parent of the folder in which the installer runs.
std::string MediumRoot(const std::string& installerFolder) {
  std::string folder = WithoutTrailingSlash(installerFolder);
  return folder.substr(0, folder.find_last_of('/') + 1);
}

// Runs on the copy's thread: the form is the main thread's, so the text is handed to it there.
void ShowProgress(InstForm& form, int percent, const std::string& entry, const std::string& target) {
  const InstallTexts& t = form.Texts();
  std::string text = t.T(16) + std::to_string(percent) + "% " + t.T(17) + "\r\r" + t.T(18) +
                     ": " + entry + "\r" + t.T(19) + ": " + target;
  platform::PostToMain([&form, text = std::move(text)] {
    form.SetInfo1(text);
    if (form.Context().doEvents) form.Context().doEvents();
  });
}

int CopyListedFiles(InstForm& form, const std::string& path) {
  std::optional<std::vector<std::string>> fields =
      ReadDelimitedFields(form.Context().installerFolder + "iliste");
  if (!fields || fields->empty()) return 0;
  long n = std::strtol((*fields)[0].c_str(), nullptr, 10);
  std::string root = MediumRoot(form.Context().installerFolder);
  int failed = 0;
  for (size_t k = 1; k < fields->size() && failed <= kMaxFailures; ++k) {
    const std::string& field = (*fields)[k];
    bool isFolder = !field.empty() && field[0] == '#';
    std::optional<std::string> entry = SafeListEntry(isFolder ? field.substr(1) : field);
    if (isFolder) {
      // A folder that cannot be made counts as a failure, as the files it was to hold would.
      if (entry && platform::MakeFolder(path + *entry, 0755) != 0) ++failed;
      continue;
    }
    if (!entry) {
      ++failed;
      continue;
    }
    ShowProgress(form, ProgressPercent(static_cast<long>(k), n), *entry, path + *entry);
    if (!InstallFile(root + *entry, path + *entry)) ++failed;
  }
  return failed;
}

void Programmstart(const InstallerContext& context, const std::string& path) {
  platform::SpawnRequest request{path + "tunegarden", {}, WithoutTrailingSlash(path), true};
  if (context.spawn) context.spawn(request);
}

}  // namespace

std::string PathTest(const std::string& typed, std::vector<std::string>* made) {
  std::string path = CleanInstallPath(typed);
  std::vector<std::string> levels = CreateFolderLevels(path);
  if (made) made->insert(made->end(), levels.begin(), levels.end());
  return path;
}

std::string InstallRecordText(const std::string& path, const std::vector<std::string>& made) {
  std::string text = QuotedFieldLine(path);
  for (const std::string& folder : made) text += QuotedFieldLine(folder);
  return text;
}

std::vector<std::string> FoldersMadeAbove(const std::string& windowsFolder, const std::string& path) {
  std::vector<std::string> fields =
      ReadDelimitedFields(windowsFolder + "wubomp3.inf").value_or(std::vector<std::string>{});
  std::vector<std::string> made;
  if (fields.empty() || WithoutTrailingSlash(fields[0]) != WithoutTrailingSlash(path)) return made;
  for (size_t k = 1; k < fields.size(); ++k)
    if (IsAbove(fields[k], path) &&
        std::find(made.begin(), made.end(), WithoutTrailingSlash(fields[k])) == made.end())
      made.push_back(WithoutTrailingSlash(fields[k]));
  std::sort(made.begin(), made.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return made;
}

int64_t ListedMegabytes(const std::string& installerFolder) {
  std::optional<std::vector<std::string>> fields = ReadDelimitedFields(installerFolder + "iliste");
  if (!fields) return 0;
  const std::string root = MediumRoot(installerFolder);
  uint64_t bytes = 0;
  for (size_t k = 1; k < fields->size(); ++k) {
    const std::string& field = (*fields)[k];
    std::optional<std::string> entry = field.empty() || field[0] == '#' ? std::nullopt : SafeListEntry(field);
    struct stat st {};
    if (entry && ::stat((root + *entry).c_str(), &st) == 0 && S_ISREG(st.st_mode))
      bytes += static_cast<uint64_t>(st.st_size);
  }
  constexpr uint64_t kMegabyte = 1024 * 1024;
  return static_cast<int64_t>((bytes + kMegabyte - 1) / kMegabyte);
}

int ProgressPercent(long k, long n) {
  // A count of 2 or less gives no scale; such a list is shown as done.
  if (n <= 2) return 100;
  return static_cast<int>(std::clamp(k * 100 / (n - 2), 0L, 100L));
}

bool InstallFile(const std::string& source, const std::string& target) {
  struct stat from {}, to {};
  if (::stat(source.c_str(), &from) != 0 || !S_ISREG(from.st_mode)) return false;
  bool keep = ::stat(target.c_str(), &to) == 0 && Later(to.st_mtim, from.st_mtim);
  if (!keep) {
    const platform::UniqueFd in(platform::OpenRegularFile(source));
    if (!in) return false;
    platform::OutputFile out(target, platform::PublishAs::kReplace);
    const struct timespec times[2] = {from.st_atim, from.st_mtim};
    out.SetMode((from.st_mode & 07777) | S_IWUSR);
    bool ok = out.IsOpen() && platform::CopyInSteps(in.Get(), out.Descriptor(), {}) &&
              ::futimens(out.Descriptor(), times) == 0;
    // A rename replaces even a running program file, which writing in place could not.
    if (!ok || !out.Publish()) return false;
  }
  // Files from a read-only medium stay read-only unless made writable again.
  return ::stat(target.c_str(), &to) == 0 && ::chmod(target.c_str(), (to.st_mode & 07777) | S_IWUSR) == 0;
}

std::vector<std::string> GroupCommands(const InstallTexts& t, const std::string& windowsFolder,
                                       const std::string& p) {
  const std::string& group = t.T(5);
  return {
      "[CreateGroup(" + group + "," + windowsFolder + "MMP3ZRT.GRP)]",
      "[ShowGroup(" + group + ",1)]",
      "[ReplaceItem(" + group + ")]",
      "[AddItem(\"" + p + "tunegarden\", " + group + ",,,)]",
      "[ReplaceItem(" + t.T(15) + ")]",
      "[AddItem(\"" + p + "runtime/Install\" d, " + t.T(15) + ",,,)]",
      "[ReplaceItem(" + t.T(14) + ")]",
      "[AddItem(\"" + p + "tunegarden.html\", " + t.T(14) + ",,,)]",
  };
}

bool PerformDDE(const InstallerContext& context, ProgramGroups& groups, const std::string& command) {
  if (context.doEvents) context.doEvents();
  return groups.Execute(command);
}

InstallOutcome Install(InstForm& form) {
  InstallOutcome outcome;
  const InstallerContext& context = form.Context();
  const InstallTexts& t = form.Texts();
  form.DisableControls();
  std::vector<std::string> made;
  std::string path = PathTest(Trim(form.Text1()), &made);
  form.SetText1(path);
  path = WithTrailingSlash(path);
  // Only the folders above the installation count (a typed trailing '/' makes the folder itself
  // a level); those an earlier installation here made are still the installer's.
  std::erase_if(made, [&path](const std::string& folder) { return !IsAbove(folder, path); });
  for (const std::string& earlier : FoldersMadeAbove(context.windowsFolder, path))
    if (std::find(made.begin(), made.end(), earlier) == made.end()) made.push_back(earlier);
  std::sort(made.begin(), made.end(),
            [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  form.SetInstallPath(path);
  if (const int error = platform::MakeFolder(WithoutTrailingSlash(path), 0755); error != 0) {
    // The user is told which folder and why; its files then fail and are counted as ever.
    platform::MessageBoxRequest box{
        t.T(1), t.T(30) + "\n" + WithoutTrailingSlash(path) + "\n" + platform::ReasonText(error),
        platform::BoxIcon::Warning, platform::BoxButtons::Ok};
    platform::ShowMessageBox(box);
  }

  // The copy runs beside the form, which keeps answering while a large file copies.
  platform::RunBeside([&] { outcome.failedFiles = CopyListedFiles(form, path); });

  ProgramGroups groups(context.menus);
  outcome.groupCreated = true;
  for (const std::string& command : GroupCommands(t, context.windowsFolder, path))
    outcome.groupCreated = PerformDDE(context, groups, command) && outcome.groupCreated;

  outcome.recordWritten =
      platform::WriteFileAtomic(context.windowsFolder + "wubomp3.inf", InstallRecordText(path, made));

  platform::MessageBoxRequest box{t.T(1), "", platform::BoxIcon::Warning,
                                  platform::BoxButtons::YesNo};
  if (outcome.failedFiles >= kMaxFailures) {
    box.text = t.T(23);
    platform::ShowMessageBox(box);
    form.ProgrammEnde();
    return outcome;
  }
  box.text = t.T(22);
  if (platform::ShowMessageBox(box) == platform::BoxAnswer::Yes) {
    Programmstart(context, path);
    form.ProgrammEnde();
    return outcome;
  }
  // Nothing is left to cancel: the button that stays closes the finished installer, and the
  // hint says it is done instead of asking for a folder.
  if (!t.T(24).empty()) form.SetCaption("ende", t.T(24));
  form.SetCaption("Label5", t.T(29));
  return outcome;
}

}  // namespace install

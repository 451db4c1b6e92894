/*
 * Holds the state of the install form and keeps path box, folder list and drive in step. Load
 * comes first, as it fills the texts and paths the other methods read. A drive change moves the
 * box's path to the new volume and walks the folder list down it; a folder change rewrites the
 * box. Typing changes the box alone.
 */
#include "install/inst_form.h"

#include <cctype>

#include "install/delimited_fields.h"
#include "install/install_path.h"
#include "install/installation.h"
#include "platform/windows/message_box.h"
#include "platform/files/text_file.h"

namespace install {
namespace {

constexpr int kKeyEscape = 27;
constexpr int kKeyF4 = 115;
constexpr int kShiftAlt = 4;

// Equal sizes make the tail the whole text, so this is a full comparison.
bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && EndsWithNoCase(a, b);
}

}  // namespace

InstForm::InstForm(InstallerContext context) : context_(std::move(context)) {}

// With home "/home/u", T(12) "apps" and T(5) "x" this gives "/home/u/apps/x".
std::string InstForm::DefaultInstallPath() const {
  std::string parent = texts_.T(12);
  // The shipped parent folder may be named relative to the user's home.
  if (parent.empty() || parent[0] != '/') parent = WithTrailingSlash(context_.home) + parent;
  return WithTrailingSlash(parent) + texts_.T(5);
}

InstForm::StartMode InstForm::Load(const std::string& commandLine) {
  texts_ = InstallTexts::Load(context_.installerFolder);
  neededMegabytes_ = ListedMegabytes(context_.installerFolder);
  std::optional<std::string> record = platform::ReadFile(context_.windowsFolder + "wubomp3.inf");
  std::vector<std::string> fields;
  // Even an empty quoted line has 4 bytes with its CR LF, so a shorter record is ignored. The
  // first field is the path of the earlier installation.
  if (record && record->size() > 3) fields = SplitDelimitedFields(*record);
  installPath_ = !fields.empty() && !fields[0].empty() ? fields[0] : DefaultInstallPath();

  // Captions, path box and folder list are not filled for an uninstall; only the texts, the needed
  // size and the install path are ready.
  if (SameNoCase(Trim(commandLine), "d")) return StartMode::Uninstall;

  const std::pair<const char*, size_t> captionTexts[] = {
      {"insta", 2}, {"ende", 3}, {"Inst", 1}, {"Label4", 25}, {"Label5", 26},
      {"Label2", 27}, {"Label3", 28}, {"pfad", 4}};
  for (const auto& [control, number] : captionTexts) captions_[control] = texts_.T(number);
  captions_["Frame"] = " " + texts_.T(1) + " ";

  // Must come before ChangeDrive, which takes the path to carry over from this box.
  text1_ = WithoutTrailingSlash(installPath_);
  if (const platform::Volume* volume = VolumeOfPath(installPath_)) ChangeDrive(volume->letter);
  const platform::Volume* volume = VolumeOfPath(installPath_);
  // A path on no listed volume keeps the preset drive letter and is walked from "/".
  FollowPath(volume ? volume->root : "/", installPath_);
  return StartMode::ShowForm;
}

std::string InstForm::Caption(const std::string& control) const {
  auto it = captions_.find(control);
  return it == captions_.end() ? "" : it->second;
}

void InstForm::SetText() {
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive_)));
  // Drives are counted from 0 for A, so C is asked for as 2.
  int32_t free = context_.freeMegabytes ? context_.freeMegabytes(letter - 'A') : 0;
  // T7 says what the installation needs where it holds "%d".
  std::string needed = texts_.T(7);
  if (size_t at = needed.find("%d"); at != std::string::npos)
    needed.replace(at, 2, std::to_string(neededMegabytes_));
  info1_ = needed + "\r\r" + texts_.T(9) + " " + letter + texts_.T(10) +
           std::to_string(free) + " " + texts_.T(11);
}

const platform::Volume* InstForm::VolumeOfPath(const std::string& path) const {
  const platform::Volume* best = nullptr;
  for (const platform::Volume& volume : context_.volumes) {
    if (volume.root.empty()) continue;
    std::string root = WithTrailingSlash(volume.root);
    // Both sides end in '/', so the volume "/mnt/a" does not claim "/mnt/ab".
    bool inside = WithTrailingSlash(path).rfind(root, 0) == 0;
    // The longest root wins: "/mnt/a/x" belongs to "/mnt/a" even when "/" is a volume too.
    if (inside && (!best || volume.root.size() > best->root.size())) best = &volume;
  }
  return best;
}

const platform::Volume* InstForm::VolumeOfLetter(char letter) const {
  for (const platform::Volume& volume : context_.volumes)
    if (std::toupper(static_cast<unsigned char>(volume.letter)) ==
        std::toupper(static_cast<unsigned char>(letter)))
      return &volume;
  return nullptr;
}

void InstForm::ChangeDrive(char letter) {
  const platform::Volume* volume = VolumeOfLetter(letter);
  if (!volume) return;
  // Looked up before the box changes, as the old root is what is cut off. From "/mnt/a/x/y", a
  // change from "/mnt/a" to "/mnt/b" leaves "x/y" and gives "/mnt/b/x/y".
  const platform::Volume* old = VolumeOfPath(text1_);
  drive_ = volume->letter;
  SetText();
  if (volume->root.empty()) return;  // a drive without medium has no folders to offer
  // Keep the path below the drive, as a drive letter is exchanged in front of it.
  std::string rest = text1_;
  if (old && !text1_.empty() && text1_[0] == '/') rest = text1_.substr(WithoutTrailingSlash(old->root).size());
  if (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
  text1_ = WithTrailingSlash(volume->root) + rest;
  FollowPath(volume->root, text1_);
}

void InstForm::FollowPath(const std::string& root, std::string path) {
  SetDirList(root);
  // Levels no longer than the root are passed over, and missing ones change nothing, so the list
  // rests on the deepest folder that exists. For "/mnt/a/x/y" below "/mnt/a" only "/mnt/a/x" is
  // set; the last part is no level.
  for (const std::string& level : FolderLevels(path))
    if (level.size() > WithoutTrailingSlash(root).size()) SetDirList(level);
}

void InstForm::ChangeDirList(const std::string& folder) { SetDirList(folder); }

void InstForm::SetDirList(const std::string& folder) {
  if (!IsFolder(folder)) return;
  dirList_ = WithoutTrailingSlash(folder);
  std::string path = WithTrailingSlash(dirList_);
  // A folder that already ends in T(5), in any letter case, is taken as it stands, so the name is
  // not added twice: with T(5) "X", "/a" gives "/a/X" and "/a/x" stays.
  if (EndsWithNoCase(path, texts_.T(5) + "/"))
    text1_ = WithoutTrailingSlash(path);
  else
    text1_ = path + texts_.T(5);
}

void InstForm::EditPath(const std::string& text) {
  // Install disables the controls and then sets the box through SetText1, which this check does
  // not hold back.
  if (controlsEnabled_) text1_ = text;
}

void InstForm::KeyDown(int keyCode, int shift) {
  // F4 needs Alt alone, while Escape counts with any shift state.
  if ((keyCode == kKeyF4 && shift == kShiftAlt) || keyCode == kKeyEscape) EndeFrage();
}

void InstForm::EndeFrage() {
  platform::MessageBoxRequest box{texts_.T(1), texts_.T(21), platform::BoxIcon::Warning,
                                  platform::BoxButtons::YesNo};
  if (platform::ShowMessageBox(box) == platform::BoxAnswer::Yes) ProgrammEnde();
}

}  // namespace install

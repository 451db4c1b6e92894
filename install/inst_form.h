// The installer's form `Inst`: its texts and captions, the install path box `Text1`, the folder
// list `DirListe`, the drive list `Drive`, the free-space text `info1`, and the quit question.
// Main thread only; the console front end shows it and feeds it the user's choices.
#pragma once

#include <map>
#include <string>

#include "install/install_texts.h"
#include "install/installer_context.h"

namespace install {

class InstForm {
 public:
  enum class StartMode { ShowForm, Uninstall };

  explicit InstForm(InstallerContext context);

  // `formload`: texts, install path, captions, drive and folder; "d" (any case) asks to uninstall.
  StartMode Load(const std::string& commandLine);
  // `formaktiv`: refreshes the free-space text.
  void Activate() { SetText(); }
  // `settext`.
  void SetText();

  // Change of `Drive` and of `DirListe` by the user; a missing folder is skipped.
  void ChangeDrive(char letter);
  void ChangeDirList(const std::string& folder);
  // The user types into `Text1`.
  void EditPath(const std::string& text);

  // KeyDown of the form: Escape, or F4 with Alt, asks the quit question.
  void KeyDown(int keyCode, int shift);
  void EndeFrage();
  void ProgrammEnde() { ended_ = true; }

  const InstallTexts& Texts() const { return texts_; }
  const InstallerContext& Context() const { return context_; }
  // The caption of a control by its name; empty when it has none.
  std::string Caption(const std::string& control) const;
  void SetCaption(const std::string& control, std::string caption) { captions_[control] = std::move(caption); }

  const std::string& Text1() const { return text1_; }
  void SetText1(std::string text) { text1_ = std::move(text); }
  const std::string& Info1() const { return info1_; }
  void SetInfo1(std::string text) { info1_ = std::move(text); }
  const std::string& DirList() const { return dirList_; }
  char Drive() const { return drive_; }
  const std::string& InstallPath() const { return installPath_; }
  void SetInstallPath(std::string path) { installPath_ = std::move(path); }

  bool ControlsEnabled() const { return controlsEnabled_; }
  void DisableControls() { controlsEnabled_ = false; }
  bool Ended() const { return ended_; }

 private:
  std::string DefaultInstallPath() const;
  const platform::Volume* VolumeOfPath(const std::string& path) const;
  const platform::Volume* VolumeOfLetter(char letter) const;
  void SetDirList(const std::string& folder);
  // Path by value: every folder set on the way changes Text1, which callers may pass.
  void FollowPath(const std::string& root, std::string path);

  InstallerContext context_;
  InstallTexts texts_;
  std::map<std::string, std::string> captions_;
  int64_t neededMegabytes_ = 0;  // what the list copies, for T7's "%d"
  std::string installPath_;
  std::string text1_;
  std::string info1_;
  std::string dirList_;
  char drive_ = 'C';
  bool controlsEnabled_ = true;
  bool ended_ = false;
};

}  // namespace install

// The visualiser's picture commands: the user's choice of pictures lives in the option
// Option.AnimatorPictures.Value of O_General, "." for none, else each full path followed by "|".
// The visualiser reads the option when it applies its options; these commands only write it and
// show it in BM_PicList.
#include "browsers/path_utils.h"
#include "commands/file_dialogs.h"
#include "commands/player_command.h"
#include "engine/control_engine.h"
#include "engine/shared_values.h"

namespace commands {

namespace {
constexpr const char* kPictures = "Option.AnimatorPictures.Value";
}

bool PlayerCommand::OnAddPicture(engine::Control& control, const std::string&,
                                 const std::string&) {
  std::string path = ShowOpenFileDialog(control, "", "Bitmap", "*.bmp");
  control.engine->Set("Button", "B_PicAdd", "State", "Passiv");
  if (path.empty()) return false;
  // Stored with "/" separators, which is how the visualiser opens them here.
  path = browsers::NormalisePath(path);
  const std::string list = control.engine->Get("Options", "O_General", kPictures);
  const std::string updated = (list == "." ? std::string() : list) + path + "|";
  control.engine->Set("Options", "O_General", kPictures, updated);
  OnShowPictureList(control, "ShowPictureList", updated);
  return true;
}

bool PlayerCommand::OnResetPicture(engine::Control& control, const std::string&,
                                   const std::string&) {
  control.engine->Set("Options", "O_General", kPictures, ".");
  OnShowPictureList(control, "ShowPictureList", "-");
  return true;
}

bool PlayerCommand::OnShowPictureList(engine::Control& control, const std::string&,
                                      const std::string& value) {
  engine::StringSplitter splitter;
  splitter.SetSeparator('|');
  splitter.Split(value);
  std::string text;
  for (const std::string& part : splitter.parts) {
    std::string folder, name;
    browsers::SplitPath(part, folder, name);
    text += (text.empty() ? "" : ", ") + name;
  }
  control.engine->Set("Bitmap", "BM_PicList", "SetText", text.empty() ? "-" : text);
  return true;
}

}  // namespace commands

// CDCopy: after the user's yes, one "cdcopy" job; the worker finds the source CD itself and
// copies it as a data CD or track by track. A failure is shown after the progress dialog.
#include "commands/job_posting.h"
#include "commands/long_jobs.h"
#include "commands/player_command.h"
#include "engine/control_engine.h"
#include "engine/texte.h"

namespace commands {

bool PlayerCommand::OnCDCopy(engine::Control& control, const std::string&, const std::string&) {
  auto& self = static_cast<PlayerCommand&>(control);
  engine::ControlEngine& engine = *self.engine;
  BlankJobSlot();
  engine::Control* options = nullptr;
  if (engine::ShowTextMessage(engine, "CDCopyBox", engine::box::kOkCancel) ==
          engine::box::kAnswerCancel || !(options = engine.Find("O_General"))) {
    engine.Set("Button", "B_CDCopy", "State", "Passiv");
    return false;
  }
  JobPost post;
  post.Text().Add("speed", WriteSpeedValue(options->GetPath("Option.WriteSpeed.Value")));
  post.Text().Add("quality", QualityValue(options->GetPath("Option.GrabSpeed.Value")));
  post.Text().Add("iso", CopyIsoValue(options->GetPath("Option.WriterTyp.Value")));
  post.Text().Add("command", "cdcopy");
  // The button and the failure are shown before the visualiser starts again.
  const auto atJobEnd = [&] {
    engine.Set("Button", "B_CDCopy", "State", "Passiv");
    ShowJobError(engine, "CDCopyError", post.Number());
  };
  if (!FollowWorkerJob(self, post, "CDCopy", "cdcopy", atJobEnd)) atJobEnd();
  return true;
}

}  // namespace commands

// Converting the files a lister or tree offers: WAV to MP3 (Encode) and MP3 to WAV (Decode).
// Each output lies beside its source with the source's base name; the worker runs the job under
// the progress dialog, and the calling control is reloaded to show the new files. Chosen files
// of which none is of the source kind are answered with a message.
#include <algorithm>
#include <chrono>
#include <thread>

#include "browsers/path_utils.h"
#include "commands/long_jobs.h"
#include "engine/control_engine.h"
#include "engine/texte.h"

namespace commands {

namespace {

// How one conversion command differs from the other.
struct Conversion {
  const char* command;        // the item request, the job's command word and its dialog texts
  const char* word;           // the worker's status word
  const char* nothingText;    // the message key when no chosen file has the source kind
  const char* fromExtension;  // lower case
  const char* toExtension;
  bool cleanBaseName;         // the base name made fit for a file name
  bool withOptions;           // bit rate and quality from O_General
  int settleMs;               // pause after the dialog, before the visualiser starts again
};

constexpr Conversion kEncode{"Encode", "encode", "EncodeNothing", "wav", "mp3", true, true, 500};
constexpr Conversion kDecode{"Decode", "decode", "DecodeNothing", "mp3", "wav", false, false, 0};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The output beside the source, or empty when the source has another extension. A source
// without a folder keeps its output without one, so it never lands in the root.
std::string WantedTarget(const std::string& item, const Conversion& how) {
  std::string folder, name;
  browsers::SplitPath(item, folder, name);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || Lower(name.substr(dot + 1)) != how.fromExtension) return {};
  std::string base = name.substr(0, dot);
  if (how.cleanBaseName) base = browsers::TitleToFileName(base);
  const std::string file = base + "." + how.toExtension;
  return folder.empty() ? file : folder + "/" + file;
}

bool Convert(PlayerCommand& self, const std::string& value, const Conversion& how) {
  const std::vector<std::string> items = self.GetDragItems(value, how.command);
  if (items.empty()) return true;
  JobPost post;
  jobs::JobTextBuilder& text = post.Text();
  text.Add("command", how.word);
  if (how.withOptions) {
    engine::Control* options = self.engine->Find("O_General");
    if (!options) return false;
    text.Add("speed", options->GetPath("Option.Quality.Value"));
    text.Add("quality", QualityValue(options->GetPath("Option.GrabSpeed.Value")));
  }
  JobTargets targets;
  int pairs = 0;
  for (size_t i = 0; i < items.size() && pairs < kMaxJobPairs && !text.ListFull(); ++i) {
    const std::string wanted = WantedTarget(items[i], how);
    if (wanted.empty()) continue;
    text.AddFile(2 * pairs, items[i]);
    text.AddFile(2 * pairs + 1, targets.Take(wanted));
    ++pairs;
  }
  if (pairs == 0) {
    // Chosen files of the other kind (an MP3 to encode, a WAV to decode): say why nothing runs.
    engine::ShowTextMessage(*self.engine, how.nothingText, engine::box::kOk);
    return true;
  }
  // A refused job made nothing: no pause, and the list is not read again.
  const auto settle = [&how] {
    if (how.settleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(how.settleMs));
  };
  if (!FollowWorkerJob(self, post, how.command, how.word, settle)) return true;
  self.engine->Set(self.sourceType, self.sourceName, "Visible", "reload.0");
  ReportFailedPairs(self, post, "JobError", false);
  return true;
}

}  // namespace

bool PlayerCommand::OnEncode(engine::Control& control, const std::string&,
                             const std::string& value) {
  return Convert(static_cast<PlayerCommand&>(control), value, kEncode);
}

bool PlayerCommand::OnDecode(engine::Control& control, const std::string&,
                             const std::string& value) {
  return Convert(static_cast<PlayerCommand&>(control), value, kDecode);
}

}  // namespace commands

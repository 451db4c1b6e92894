// The decode job: each source file of the job becomes a 44.1 kHz 16-bit stereo WAV file, pair
// by pair, decoded by the player of libzrt_kom a few blocks per status cycle.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "jobs/write_failures.h"
#include "platform/files/output_file.h"
#include "platform/files/text_file.h"
#include "zazodur/file_steps.h"
#include "zazodur/worker.h"

namespace zazodur {

namespace {

constexpr int kDecoderFault = 2000;  // the player's answer when its decoder has faulted
constexpr int kStepsPerPass = 3;

// Can files be made beside path (its folder exists and may be written)?
bool CanMakeFilesIn(const std::string& path) {
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  return ::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool NonEmptyFile(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return !error && size > 0;
}

}  // namespace

int ErrorCodeOf(FileResult result) {
  switch (result) {
    case FileResult::kSourceFailed: return kErrorNoSource;
    case FileResult::kWriteFailed: return kErrorWriteFailed;
    default: return 0;
  }
}

// Pairs that fail do not end the job; their error is reported with its end, so that the
// progress dialog stays open while the other pairs are made.
void Worker::DecodeJob() {
  const int n = BeginPairJob("decode");
  if (n < 0) return;  // the job runs further down the stack
  int error = 0;
  for (int i = 0; i < n; i += 2) {
    if (state_.statusWord != "decode") break;
    state_.stepProgress = 0;
    const FileResult result = DecodeFile(
        state_.currentJob.files[i], state_.currentJob.files[i + 1], "decode",
        [this](int step) { RaisePairProgress(step); });
    error = WorseError(error, ErrorCodeOf(result));
    state_.pairIndex += 1;
  }
  if (state_.statusWord == "decode") state_.jobError = error;
  state_.workerProgress = 1000;
}

namespace {

// Adds path and reason to the job's list of that name in the state folder.
void NoteFailure(const std::string& stateFolder, const char* listName, std::int32_t job,
                 const jobs::WriteFailure& failure) {
  if (stateFolder.empty() || failure.path.empty()) return;
  const std::string list = stateFolder + listName;
  const std::string text = platform::ReadFile(list).value_or("");
  platform::WriteFileAtomic(list, jobs::AddWriteFailure(text, job, failure));
}

}  // namespace

void Worker::NoteWriteFailure(const platform::FileFailure& failure) {
  NoteFailure(state_.paths.windowsDir, jobs::kWriteFailuresName, state_.currentJob.number,
              {failure.path, failure.reason});
}

void Worker::NoteReadFailure(const std::string& source, const std::string& reason) {
  NoteFailure(state_.paths.windowsDir, jobs::kReadFailuresName, state_.currentJob.number,
              {source, reason});
}

FileResult Worker::DecodeFile(const std::string& source, const std::string& target,
                              const std::string& word, const std::function<void(int)>& onStep) {
  state_.stepProgress = 1000;
  if (target.empty()) return FileResult::kSkipped;
  if (!NonEmptyFile(source)) return FileResult::kSourceFailed;
  // The decoder makes the part and writes it only through its own descriptor.
  platform::OutputFile part(target, platform::PublishAs::kReplace, PartJournal(), platform::Maker::kWriter);
  if (!part.IsOpen()) {
    NoteWriteFailure(part.Failure());
    return FileResult::kWriteFailed;
  }
  const int started = kom_.SoundPlay(source.c_str(), 0, part.WriterPath().c_str());
  if (started == kDecoderFault) {
    FatalExit();
    return FileResult::kStopped;
  }
  // The decoder makes nothing when it cannot read the source or make the part; which of the
  // two failed, the target's folder tells.
  if (started == 0 && CanMakeFilesIn(part.Path())) return FileResult::kSourceFailed;
  if (started == 0) {
    NoteWriteFailure({target, std::strerror(EACCES)});
    return FileResult::kWriteFailed;
  }
  if (!part.Adopt()) {
    NoteWriteFailure(part.Failure());
    kom_.SoundSchritt(1000);  // closes the decoder's file, which is no longer under its name
    return FileResult::kWriteFailed;
  }
  state_.stepProgress = 0;
  state_.decodeTarget = part.Path();
  for (;;) {
    loop_.PumpOnce();
    WriteStatus();
    if (state_.statusWord != word) {
      state_.stepProgress = kom_.SoundSchritt(1000);  // closes the part
      part.Discard();
      state_.stepProgress = 0;
      loop_.Sleep(30);
      return FileResult::kStopped;
    }
    for (int step = 0; step < kStepsPerPass; ++step) state_.stepProgress = kom_.SoundSchritt(0);
    if (onStep) onStep(state_.stepProgress);
    if (state_.stepProgress >= 1000) {
      kom_.SoundSchritt(1000);
      state_.stepProgress = 1000;
      loop_.Sleep(30);
      // A write that failed on the way has taken the part with it.
      if (part.Publish([this] { BeatStatus(); })) return FileResult::kWhole;
      NoteWriteFailure(part.Failure());
      return FileResult::kWriteFailed;
    }
  }
}

}  // namespace zazodur

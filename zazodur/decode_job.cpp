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

// Why path can be no source: the system's words, "the file is empty", or "" for a file to read.
std::string SourceProblem(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return error.message();
  return size > 0 ? "" : "the file is empty";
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

// The decoder tells whether the source or the target failed it; a library that cannot tell
// leaves it to the source, which the decoder opens first.
FileResult Worker::DecoderFailure(const std::string& source, bool started,
                                  const std::function<void(const std::string& reason)>& noteWrite) {
  char reason[512] = "";
  const int side = kom_.SoundDecodeFailure(reason, sizeof reason);
  if (side == kDecodeTargetFailed) {
    noteWrite(reason[0] != '\0' ? reason : "the file could not be written");
    return FileResult::kWriteFailed;
  }
  if (side != kDecodeSourceFailed && started) return FileResult::kWhole;
  NoteFileFailure({source, reason[0] != '\0' ? reason : "it holds no sound the decoder reads"});
  return FileResult::kSourceFailed;
}

void Worker::NoteFileFailure(const platform::FileFailure& failure) {
  if (state_.paths.windowsDir.empty() || failure.path.empty()) return;
  const std::string list = state_.paths.windowsDir + jobs::kWriteFailuresName;
  const std::string text = platform::ReadFile(list).value_or("");
  platform::WriteFileAtomic(
      list, jobs::AddWriteFailure(text, state_.currentJob.number, {failure.path, failure.reason}));
}

FileResult Worker::DecodeFile(const std::string& source, const std::string& target,
                              const std::string& word, const std::function<void(int)>& onStep,
                              const std::string& reportAs) {
  const auto noteWrite = [&](const std::string& reason) {
    NoteFileFailure({reportAs.empty() ? target : reportAs,
                     IsTemporaryFile(target) ? TemporaryFolderReason(reason) : reason});
  };
  state_.stepProgress = 1000;
  if (target.empty()) return FileResult::kSkipped;
  if (const std::string problem = SourceProblem(source); !problem.empty()) {
    NoteFileFailure({source, problem});
    return FileResult::kSourceFailed;
  }
  // The decoder makes the part and writes it only through its own descriptor.
  platform::OutputFile part(target, platform::PublishAs::kReplace, PartJournal(), platform::Maker::kWriter);
  if (!part.IsOpen()) {
    noteWrite(part.Failure().reason);
    return FileResult::kWriteFailed;
  }
  const int started = kom_.SoundPlay(source.c_str(), 0, part.WriterPath().c_str());
  if (started == kDecoderFault) {
    FatalExit();
    return FileResult::kStopped;
  }
  // The decoder makes nothing when it cannot read the source or make the part.
  if (started == 0) return DecoderFailure(source, false, noteWrite);
  if (!part.Adopt()) {
    noteWrite(part.Failure().reason);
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
      // A read or write that failed on the way has taken the part with it.
      if (const FileResult failed = DecoderFailure(source, true, noteWrite); failed != FileResult::kWhole) {
        part.Discard();
        return failed;
      }
      if (part.Publish([this] { BeatStatus(); })) return FileResult::kWhole;
      noteWrite(part.Failure().reason);
      return FileResult::kWriteFailed;
    }
  }
}

}  // namespace zazodur

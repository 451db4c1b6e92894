// The decode job: each source file of the job becomes a 44.1 kHz 16-bit stereo WAV file, pair
// by pair, decoded by the player of libzrt_kom a few blocks per status cycle.
#include <filesystem>

#include "zazodur/worker.h"

namespace zazodur {

namespace {

constexpr int kDecoderFault = 2000;  // the player's answer when its decoder has faulted
constexpr int kStepsPerPass = 3;

bool NonEmptyFile(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return !error && size > 0;
}

}  // namespace

void Worker::DecodeJob() {
  const int n = BeginPairJob("decode");
  if (n < 0) return;  // the job runs further down the stack
  for (int i = 0; i < n; i += 2) {
    if (state_.statusWord != "decode") break;
    state_.stepProgress = 0;
    DecodeFile(state_.currentJob.files[i], state_.currentJob.files[i + 1], "decode",
               [this](int step) {
                 RaiseProgress(state_.workerProgress, state_.pairIndex, state_.pairCount, step);
               });
    state_.pairIndex += 1;
  }
  state_.workerProgress = 1000;
}

bool Worker::DecodeFile(const std::string& source, const std::string& target,
                        const std::string& word, const std::function<void(int)>& onStep) {
  if (!NonEmptyFile(source) || target.empty()) {
    state_.stepProgress = 1000;
    return false;
  }
  std::error_code ignored;
  std::filesystem::remove(target, ignored);
  const int started = kom_.SoundPlay(source.c_str(), 0, target.c_str());
  if (started == kDecoderFault) {
    FatalExit();
    return false;
  }
  if (started == 0) {
    state_.stepProgress = 1000;
    return false;
  }
  state_.decodeTarget = target;
  for (;;) {
    loop_.PumpOnce();
    WriteStatus();
    if (state_.statusWord != word) {
      state_.stepProgress = kom_.SoundSchritt(1000);  // closes the target
      std::filesystem::remove(state_.decodeTarget, ignored);
      state_.stepProgress = 0;
      loop_.Sleep(30);
      return false;
    }
    for (int step = 0; step < kStepsPerPass; ++step) state_.stepProgress = kom_.SoundSchritt(0);
    if (onStep) onStep(state_.stepProgress);
    if (state_.stepProgress >= 1000) {
      kom_.SoundSchritt(1000);
      state_.stepProgress = 1000;
      loop_.Sleep(30);
      return true;
    }
  }
}

}  // namespace zazodur

// The encode job: each WAV source of the job becomes an MP3 target, pair by pair. A source not
// in CD format is first decoded into the temporary file, which is then encoded.
#include <filesystem>

#include "platform/process/priority.h"
#include "zazodur/worker.h"
#include "platform/files/file_operations.h"

namespace zazodur {

namespace {

constexpr int kSlowPolls = 5;          // the first polls of a job wait longer
constexpr platform::Millis kSlowPollPause = 200;
constexpr platform::Millis kPollPause = 3;
constexpr double kCdBytesPerMs = 176;  // 44.1 kHz, 16 bits, two channels

bool ContainsWavNoCase(std::string path) {
  for (char& c : path) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return path.find(".wav") != std::string::npos;
}

}  // namespace

bool IsCdFormatWav(KomApi& kom, const std::string& path) {
  if (!ContainsWavNoCase(path)) return false;
  std::error_code error;
  const auto length = std::filesystem::file_size(path, error);
  if (error) return false;
  const int duration = kom.SoundDuration(path.c_str());
  if (duration < 0) return false;
  return static_cast<double>(length) * 1.1 >= duration * kCdBytesPerMs;
}

// A pair that fails does not end the job; the error is reported with the job's end.
void Worker::EncodeJob() {
  const int n = BeginPairJob("encode");
  if (n < 0) return;  // the job runs further down the stack
  const platform::RaisedPriority raised;  // the encodings run higher until the job ends
  int polls = 0, error = 0;
  const std::string& temp = state_.paths.tempFile;
  for (int i = 0; i < n && state_.statusWord == "encode"; i += 2) {
    // Copies: a job that arrives while the worker pumps replaces the current one.
    const std::string entry = state_.currentJob.files[i], target = state_.currentJob.files[i + 1];
    const std::string bitRate = std::to_string(int64_t(state_.currentJob.speed) * 1000);
    const bool direct = IsCdFormatWav(kom_, entry);
    const FileResult decoded =
        direct ? FileResult::kWhole : DecodeFile(entry, temp, "encode", {}, target);
    if (state_.statusWord != "encode") break;  // stopped or replaced while decoding
    if (decoded == FileResult::kWhole && !target.empty()) {
      const std::string& source = direct ? entry : temp;
      state_.burn.trackFile = source;
      CommandRouter("encode", "init");
      CommandRouter("encode", "start", source, target, bitRate);
      while (state_.statusWord == "encode") {
        state_.device.encoderProgress = devices_.encoderProgress ? devices_.encoderProgress() : 1000;
        if (state_.device.encoderProgress >= 1000) break;
        RaisePairProgress(state_.device.encoderProgress);
        ReportAndYield();
        loop_.Sleep(++polls <= kSlowPolls ? kSlowPollPause : kPollPause);
      }
      error = WorseError(error, state_.device.encoderError);
    }
    error = WorseError(error, ErrorCodeOf(decoded));
    state_.pairIndex += 1;
    if (!direct) platform::RemoveName(temp);
  }
  if (state_.statusWord == "encode") state_.jobError = error;
  state_.workerProgress = 1000;
}

}  // namespace zazodur

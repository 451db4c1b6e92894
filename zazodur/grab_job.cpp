// The grab jobs: audio-CD tracks read into WAV files, or into MP3 files by letting the encoder
// stream the WAV file while the track is still being read.
#include <filesystem>

#include "zazodur/worker.h"

namespace zazodur {

// A track that cannot be read or written does not end the job; its error is reported with the
// job's end, so that the progress dialog stays open while the other tracks are grabbed.
void Worker::GrabJob(bool mp3) {
  const int n = BeginPairJob("grab");
  if (n < 0) return;  // the job runs further down the stack
  int error = 0;
  for (int i = 0; i < n; i += 2) {
    if (state_.statusWord != "grab") break;
    const std::optional<int> track = CdTrackNumber(state_.currentJob.files[i]);
    if (track) {
      const std::string& target = state_.currentJob.files[i + 1];
      state_.burn.trackFile = mp3 ? state_.paths.tempFile : target;
      const bool ok = GrabToFile(*track, "grab", mp3, target,
                                 std::to_string(int64_t(state_.currentJob.speed) * 1000));
      std::error_code ignored;
      // A WAV target is written as a part, which a failed read has dropped already.
      if (!ok && mp3) std::filesystem::remove(state_.burn.trackFile, ignored);
      if (!ok)
        error = WorseError(error, state_.device.grabWriteFailed ? kErrorWriteFailed : kErrorNoSource);
      if (ok && mp3 && state_.statusWord == "grab") error = WorseError(error, state_.device.encoderError);
    }
    state_.pairIndex += 1;
    if (state_.statusWord != "grab") break;
  }
  if (state_.statusWord == "grab") state_.jobError = error;
  state_.workerProgress = 1000;
}

bool Worker::GrabToFile(int track, const std::string& word, bool mp3, const std::string& mp3Target,
                        const std::string& bitRateText) {
  DeviceState& device = state_.device;
  BurnState& burn = state_.burn;
  device.grabProgress = 0;
  device.grabTrackLength = 0;
  device.grabReadStarted = false;
  CommandRouter("grab", "start", "", burn.trackFile, std::to_string(track));
  // Without a read under way nothing would ever end the wait below.
  if (burn.trackCount <= 0 || !device.grabReadStarted) return false;

  int encoderProgress = mp3 ? 0 : 1000;
  bool streamStarted = false, streamStopSent = false;
  while (state_.statusWord == word && !device.grabFailed) {
    RaiseProgress(burn.progress, burn.step, burn.stepCount, device.grabProgress);
    // The last track is read before its file is whole and named (and its MP3 written).
    RaisePairProgress(device.grabProgress);
    if (mp3 && !streamStarted && device.grabProgress >= 2) {
      streamStarted = true;
      CommandRouter("encode", "init");
      CommandRouter("encode", "stream", burn.trackFile, mp3Target, bitRateText);
    }
    // Without an encoder there is nothing to wait for.
    if (streamStarted)
      encoderProgress = devices_.encoderProgress ? devices_.encoderProgress() : 1000;
    if (device.grabProgress >= 1000 && encoderProgress >= 1000) break;
    if (device.grabProgress >= 1000 && !streamStopSent && streamStarted) {
      if (devices_.stopEncoderStream) devices_.stopEncoderStream();
      streamStopSent = true;
    }
    if (!WaitForGrabPass(word)) break;
  }
  // A read that failed under a running stream: the encoder would go on polling the deleted WAV
  // until the next job, and its partial MP3 would stay. Closing it stops it and deletes that.
  if (device.grabFailed && streamStarted) CommandRouter("encode", "close");
  loop_.Sleep(80);
  if (state_.currentJob.quality == 0) loop_.Sleep(250);
  return !device.grabFailed;
}

// One pass of about 100 ms that lets the device's events and the ticks through; false when
// the job was replaced meanwhile.
bool Worker::WaitForGrabPass(const std::string& word) {
  for (int i = 0; i < 5; ++i) {
    loop_.Sleep(10);
    loop_.PumpOnce();
  }
  if (state_.statusWord != word) return false;
  for (int i = 0; i < 5; ++i) {
    loop_.Sleep(10);
    loop_.PumpOnce();
  }
  for (int i = 0; i < 6; ++i) loop_.PumpOnce();
  ReportAndYield();
  return true;
}

}  // namespace zazodur

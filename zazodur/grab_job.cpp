// The grab jobs: audio-CD tracks read into WAV files, or into MP3 files. For MP3 the drive reads
// the tracks in order, one at a time, each into a WAV file of the worker's temporary folder, and
// each whole WAV is encoded beside the reading of the next, on as many cores as the process has.
#include <cmath>
#include <filesystem>
#include <optional>

#include "platform/process/priority.h"
#include "zazodur/parallel_encodings.h"
#include "zazodur/worker.h"
#include "platform/files/file_operations.h"

namespace zazodur {

// A track that cannot be read or written does not end the job; its error is reported with the
// job's end, so that the progress dialog stays open while the other tracks are grabbed. With
// MP3 the loop goes back when the encodings want tracks read again (a full disk, see
// parallel_encodings.h), and waits for them before each read once they go one at a time.
void Worker::GrabJob(bool mp3) {
  const int n = BeginPairJob("grab");
  if (n < 0) return;  // the job runs further down the stack
  std::optional<platform::RaisedPriority> raised;
  if (mp3) raised.emplace();  // the encodings beside the reading run higher until the job ends
  ParallelEncodings* encodings = mp3 ? devices_.encodings : nullptr;
  int error = 0;
  const int generation = EncodingsGeneration();
  for (int i = 0; !GrabReplaced(generation);) {
    if (encodings && (i >= n || encodings->OneAtATime())) {
      if (i >= n) encodings->ReserveOneForReading(false);  // the drive is done
      WaitForEncodings(generation);
      if (const std::optional<int> redo = encodings->TakeRedo(); redo && !GrabReplaced(generation)) {
        i = 2 * *redo;
        state_.pairIndex = *redo;
        continue;
      }
    }
    if (i >= n) break;
    const std::optional<int> track = CdTrackNumber(state_.currentJob.files[i]);
    if (track) {
      const std::string& target = state_.currentJob.files[i + 1];
      state_.burn.trackFile = mp3 ? NextTrackWav() : target;
      const bool ok = GrabToFile(*track, "grab", mp3, target,
                                 std::to_string(int64_t(state_.currentJob.speed) * 1000));
      const bool writeFailed = state_.device.grabWriteFailed;
      const bool again = encodings && (encodings->ReadGivesWay() ||
                                       (!ok && writeFailed && encodings->RetryReadAlone(i / 2)));
      if (again) continue;  // read again once the encodings are done
      // A target is written as a part, which a failed read has dropped already.
      if (!ok) {
        error = WorseError(error, writeFailed ? kErrorWriteFailed : kErrorNoSource);
        const std::string& reason = state_.device.grabFailureReason;
        if (writeFailed) {
          const std::string told = reason.empty() ? "the track's file could not be written" : reason;
          // A track for MP3 is read into the temporary folder, not onto the MP3's disk.
          NoteFileFailure({target, mp3 ? TemporaryFolderReason(told) : told});
        }
        // A track the drive could not read is named by its reference, with the drive's reason.
        else if (!reason.empty()) NoteFileFailure({state_.currentJob.files[i], reason});
      }
    }
    i += 2;
    state_.pairIndex = i / 2;
  }
  if (encodings && !GrabReplaced(generation)) error = WorseError(error, encodings->Error());
  if (!GrabReplaced(generation)) state_.jobError = error;
  state_.workerProgress = 1000;
}

// Every new job stops the encodings first (the encoder's "close"), so a grab whose encodings
// were stopped under it was replaced, even by another grab that has already run to its end.
int Worker::EncodingsGeneration() const {
  return devices_.encodings ? devices_.encodings->Generation() : 0;
}
bool Worker::GrabReplaced(int generation) const {
  return state_.statusWord != "grab" || EncodingsGeneration() != generation;
}

// Waits while the job's encodings run, until nothing waits or runs or the job was replaced.
void Worker::WaitForEncodings(int generation) {
  ParallelEncodings& encodings = *devices_.encodings;
  while (!GrabReplaced(generation) && !encodings.Done()) {
    encodings.Poll();
    RaiseMp3GrabProgress(0);
    ReportAndYield();
    if (!GrabReplaced(generation) && !encodings.Done()) loop_.Sleep(10);
  }
}

// Each pair counts half for its read and half for its encoding; a pair that queued no encoding
// counts as encoded. Never 1000: only the job's end says that, once every MP3 has its name.
void Worker::RaiseMp3GrabProgress(int readStep) {
  const ParallelEncodings& encodings = *devices_.encodings;
  const int read = state_.pairIndex * 1000 + readStep;
  const int encoded = encodings.ProgressSum() + 1000 * (state_.pairIndex - encodings.Count());
  RaiseProgress(state_.workerProgress, 0, 2 * state_.pairCount, read + encoded);
  state_.workerProgress = std::min(state_.workerProgress, kLastRunningPerMille);
}

namespace {
// Where the WAV files of a grab to MP3 go, before their numbers: beside the temporary file.
std::string TrackWavPrefix(const std::string& tempFile) {
  return tempFile.substr(0, tempFile.find_last_of('/') + 1) + "zrt_track";
}
}  // namespace

// The temporary folder is named, not the output's, whose disk may well have room.
std::string Worker::TemporaryFolderReason(const std::string& reason) const {
  return "the temporary folder " + TemporaryFolder() + ": " + reason;
}

std::string Worker::TemporaryFolder() const {
  const std::string& temp = state_.paths.tempFile;
  return temp.substr(0, temp.find_last_of('/'));
}

// A name of its own for each track, so that a WAV still waiting for its encoder is never the
// one the drive writes.
std::string Worker::NextTrackWav() {
  const std::string& temp = state_.paths.tempFile;
  if (temp.empty()) return {};
  return TrackWavPrefix(temp) + std::to_string(++state_.device.trackWavs) + ".wav";
}

bool Worker::IsTemporaryFile(const std::string& path) const {
  const std::string& temp = state_.paths.tempFile;
  if (temp.empty()) return false;
  if (path == temp) return true;
  const std::string prefix = TrackWavPrefix(temp);
  if (!path.starts_with(prefix) || !path.ends_with(".wav")) return false;
  const std::string number = path.substr(prefix.size(), path.size() - prefix.size() - 4);
  return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
}

bool Worker::GrabToFile(int track, const std::string& word, bool mp3, const std::string& mp3Target,
                        const std::string& bitRateText) {
  DeviceState& device = state_.device;
  BurnState& burn = state_.burn;
  ParallelEncodings* encodings = mp3 ? devices_.encodings : nullptr;
  const int generation = EncodingsGeneration();
  const std::string trackFile = burn.trackFile;  // a job that replaces this one names its own
  device.grabProgress = 0;
  device.grabTrackLength = 0;
  device.grabReadStarted = false;
  CommandRouter("grab", "start", "", burn.trackFile, std::to_string(track));
  // Without a read under way nothing would ever end the wait below.
  if (burn.trackCount <= 0 || !device.grabReadStarted) return false;

  if (encodings) encodings->BeginRead(state_.pairIndex);
  while (state_.statusWord == word && !device.grabFailed) {
    RaiseProgress(burn.progress, burn.step, burn.stepCount, device.grabProgress);
    if (encodings) {
      encodings->Poll();
      if (encodings->ReadGivesWay()) break;
      RaiseMp3GrabProgress(device.grabProgress);
    } else {
      // The last track is read before its file is whole and named.
      RaisePairProgress(device.grabProgress);
    }
    if (device.grabProgress >= 1000) break;
    if (!WaitForGrabPass(word)) break;
  }
  if (encodings) encodings->EndRead();
  const bool givesWay = encodings && encodings->ReadGivesWay();
  if (givesWay && EncodingsGeneration() == generation) CommandRouter("grab", "close");
  const bool whole = !givesWay && !device.grabFailed && device.grabProgress >= 1000 &&
                     state_.statusWord == word && EncodingsGeneration() == generation;
  if (!mp3) {
    // The pause lets a track's file settle before it is used; an MP3 grab's track is whole and
    // named already when the read reports its end, and the next read should follow at once.
    loop_.Sleep(80);
    if (state_.currentJob.quality == 0) loop_.Sleep(250);
  } else if (whole && encodings) {
    // The encodings own the whole track from here.
    encodings->Add(trackFile, mp3Target,
                   static_cast<int>(std::nearbyint(jobs::LeadingNumber(bitRateText) / 1000.0)),
                   state_.pairIndex);
  } else {
    platform::RemoveName(trackFile);  // without the encodings no MP3 can be made
  }
  return !device.grabFailed;
}

// One pass of about 100 ms that lets the device's events and the ticks through; false when
// the job was replaced meanwhile. It ends early once the read has ended, so that the next
// track's read follows at once.
bool Worker::WaitForGrabPass(const std::string& word) {
  const auto readEnded = [this] { return state_.device.grabProgress >= 1000; };
  for (int i = 0; i < 5 && !readEnded(); ++i) {
    loop_.Sleep(10);
    loop_.PumpOnce();
  }
  if (state_.statusWord != word) return false;
  for (int i = 0; i < 5 && !readEnded(); ++i) {
    loop_.Sleep(10);
    loop_.PumpOnce();
  }
  for (int i = 0; i < 6; ++i) loop_.PumpOnce();
  ReportAndYield();
  return true;
}

}  // namespace zazodur

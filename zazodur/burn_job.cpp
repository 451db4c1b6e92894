// The write and cdcopy jobs: the writer found and tested, then either a data CD through the ISO
// server or an audio CD written track by track, each track first prepared as a CD-format WAV
// file (decoded from a music file, or grabbed from a CD).
#include <algorithm>
#include <filesystem>

#include "platform/cd/writer.h"
#include "zazodur/cd_finders.h"
#include "zazodur/file_steps.h"
#include "zazodur/worker.h"

namespace zazodur {

namespace {

constexpr int kWriterNotFound = 10;  // also: not ready, a write or the data CD failed
constexpr int kNoSource = 11;        // no source CD, or a track that could not be prepared
constexpr int kDetectionTries = 3;
constexpr int kLastCountedEntry = 995;

}  // namespace

int WriterSpeedFor(int jobSpeed) {
  if (jobSpeed == 0) return 1;
  if (jobSpeed >= 2 && jobSpeed <= 7) return jobSpeed;
  return 8;
}

void Worker::BurnJob(bool copy) {
  const std::string word = copy ? "cdcopy" : "write";
  if (state_.statusWord == word) return;  // the job runs further down the stack, or has ended
  state_.statusWord = word;
  BurnState& burn = state_.burn;
  burn.trackFile = state_.paths.tempFile;
  burn.step = 0;
  burn.stepCount = 20;
  burn.progress = 10;
  burn.writerSpeed = 8;
  const DiscKind kind = copy ? DiscKind::Either
                             : state_.currentJob.iso == 1 ? DiscKind::Data : DiscKind::Audio;
  if (!RunBurnStart(word, kind)) return;

  std::string copySource;
  if (copy) {
    copySource = FindDataCd();
    const bool data = !copySource.empty();
    if (!data) copySource = FindAudioCd();
    if (copySource.empty()) {
      kom_.SoundSetError(kNoSource);
      burn.progress = 1000;
      return;
    }
    state_.currentJob.iso = data ? 1 : 0;
    if (data) state_.currentJob.volume = VolumeLabel(copySource);
  }
  if (state_.currentJob.iso == 1) {
    DataCdBurn(word, copy, copySource);
  } else {
    AudioCdPath(word, copy);
    if (state_.statusWord != word) {
      // Replaced between two tracks: no clean-up, but no half-written disc is left either.
      if (devices_.writer) devices_.writer->DiscardDisc();
      return;
    }
  }
  BurnCleanUp();
}

// Writer detection and the readiness test; false when the job is to end here (replaced, or
// failed and cleaned up).
bool Worker::RunBurnStart(const std::string& word, DiscKind kind) {
  BurnState& burn = state_.burn;
  WriterRoutines* writer = devices_.writer;
  if (burn.adapter <= 0) {
    burn.adapter = 0;
    for (int attempt = 1; attempt <= kDetectionTries && writer; ++attempt) {
      if (writer->DetectWriter(attempt, word)) {
        burn.adapter = attempt;
        break;
      }
    }
  }
  burn.progress += 10;
  if (state_.statusWord != word) return false;
  if (burn.adapter <= 0) kom_.SoundSetError(kWriterNotFound);
  burn.writerSpeed = WriterSpeedFor(state_.currentJob.speed);
  const bool tested = writer && writer->SchreibeTest(word, kind);
  if (!tested) kom_.SoundSetError(kWriterNotFound);
  if (tested && burn.adapter > 0) return true;
  BurnCleanUp();
  return false;
}

void Worker::AudioCdPath(const std::string& word, bool copy) {
  BurnState& burn = state_.burn;
  burn.step = 1;
  for (int track = 1;; ++track) {
    if (state_.statusWord != word) return;
    const bool prepared =
        copy ? GrabToFile(track, word, false, "", "") : PrepareTrack(track, word);
    loop_.Sleep(1000);
    if (!prepared) {
      kom_.SoundSetError(kNoSource);
      return;
    }
    burn.step += 1;
    burn.lastTrack = track >= burn.trackCount;
    if (!devices_.writer || !devices_.writer->SchreibeTrack(word)) {
      kom_.SoundSetError(kWriterNotFound);
      return;
    }
    burn.step += 1;
    if (track + 1 > burn.trackCount) return;
  }
}

// Every path that reaches it: the burn list or the server's result goes, so does the track
// file; a disc left unfinished by a failure is discarded, and the grab device is reset.
void Worker::BurnCleanUp() {
  state_.burn.progress = 1000;
  Delete(state_.paths.windowsDir + kBurnListName);
  Delete(state_.burn.trackFile);
  if (kom_.SoundGetError() != 0 && devices_.writer) devices_.writer->DiscardDisc();
  if (devices_.reloadGrab) devices_.reloadGrab();
}

bool Worker::PrepareTrack(int track, const std::string& word) {
  BurnState& burn = state_.burn;
  int count = 0;
  while (count <= kLastCountedEntry && !state_.currentJob.files[count].empty()) ++count;
  burn.trackCount = count;
  burn.stepCount = 2 * count + 2;
  if (track > count) return false;
  const std::string& entry = state_.currentJob.files[track - 1];
  if (const std::optional<int> cdTrack = CdTrackNumber(entry)) {
    const bool grabbed = GrabToFile(*cdTrack, word, false, "", "");
    // The grab counts the CD's tracks; the disc being written has the job's.
    burn.trackCount = count;
    burn.stepCount = 2 * count + 2;
    return grabbed;
  }
  if (burn.trackFile.empty()) return false;
  // A WAV file in CD format is copied as it is; any other song is decoded into one.
  if (const auto wav = platform::ReadCdWavTrack(entry)) {
    // In chunks, with the status moving between them: the song may lie on a slow share.
    const int step = burn.step;
    const double total = double(std::max<std::uint64_t>(wav->dataOffset + wav->dataBytes, 1));
    const bool copied = CopyWorkerFile(entry, burn.trackFile, [&](std::int64_t done) {
      RaiseProgress(burn.progress, step, burn.stepCount, int(std::min(999.0, done * 1000.0 / total)));
      ReportAndYield();
      return state_.statusWord == word;
    });
    if (copied) RaiseProgress(burn.progress, step, burn.stepCount, 1000);
    return copied;
  }
  const int step = burn.step;
  return DecodeFile(entry, burn.trackFile, word, [this, step](int stepProgress) {
           RaiseProgress(state_.burn.progress, step, state_.burn.stepCount, stepProgress);
         }) == FileResult::kWhole;
}

}  // namespace zazodur

// The gogo encoder threads: file mode (gogo reads the WAV itself) and stream mode
// (gogo reads through ReadGrowingWave from a WAV that is still being written).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "encoder/encoder_loader.h"
#include "encoder/encoder_threads.h"
#include "encoder/growing_wave.h"
#include "platform/files/output_file.h"
#include "platform/files/unique_fd.h"
#include "encoder/wav_format.h"

namespace zrtmp3enc {
namespace {

int GogoSetConfigure(int id, uintptr_t value, const void* pointer) {
  return Gogo().set_configure(id, value, pointer);
}
int GogoGetConfigure(int id, uint32_t* result) { return Gogo().get_configure(id, result); }
int GogoDetectConfigure() { return Gogo().detect_configure(); }
int GogoProcessFrame() { return Gogo().process_frame(); }
// A library without MPGE_closeCoder is accepted; closing is then left to it.
int GogoCloseCoder() { return Gogo().close_coder ? Gogo().close_coder() : 0; }
int GogoGetUnitStates(uint32_t* units) { return Gogo().get_unit_states(units); }

int32_t DetectionResult(int answer) {
  switch (answer) {
    case gogo::kOk: return kOk;
    case gogo::kInputError: return kInputError;
    case gogo::kOutputError: return kOutputError;
    case gogo::kFormatError: return kNotWave;
    default: return kOtherError;
  }
}

// Configures gogo for the job, writing through output; answers kOk or the job's error code.
int32_t Configure(const JobSpec& spec, const platform::NamedOutput& output) {
  // gogo is handed the descriptor, not the name: what comes under the name later is never opened.
  const int32_t fd = output.Descriptor();
  GogoSetConfigure(gogo::kOutput, gogo::kToDescriptor, &fd);
  GogoSetConfigure(gogo::kBitRate, static_cast<uintptr_t>(spec.bit_rate), nullptr);
  uint32_t units = 0;
  if (GogoGetUnitStates(&units) == 0) {
    if (units & gogo::kUnit1) GogoSetConfigure(gogo::kUseUnit1, 1, nullptr);
    if (units & gogo::kUnit2) GogoSetConfigure(gogo::kUseUnit2, 1, nullptr);
  } else {
    GogoSetConfigure(gogo::kUseUnit1, 0, nullptr);
    GogoSetConfigure(gogo::kUseUnit2, 0, nullptr);
  }
  GogoSetConfigure(gogo::kCrc, 0, nullptr);
  GogoSetConfigure(gogo::kEmphasis, 0, nullptr);
  GogoSetConfigure(gogo::kInputLittleEndian, 1, nullptr);
  GogoSetConfigure(gogo::kHighQuality, static_cast<uintptr_t>(spec.quality), nullptr);
  GogoSetConfigure(gogo::kVbr, 0, nullptr);
  return DetectionResult(GogoDetectConfigure());
}

// Runs the frames; answers kOk when the MP3 file is complete.
int32_t EncodeFrames(const JobSpec& spec) {
  uint32_t ignored = 0, frame_samples = 0;
  GogoGetConfigure(gogo::kOutputRate, &ignored);
  GogoGetConfigure(gogo::kFrameSamples, &frame_samples);
  if (!EnterEncoding(spec.serial, spec.job)) return kStopped;
  JobRecord& record = Record(spec.job);
  int answer;
  do {
    if (StopRequested(spec.serial, spec.job)) return kStopped;
    answer = GogoProcessFrame();
    record.bytes_consumed += static_cast<uint64_t>(frame_samples) * 4;
  } while (answer == gogo::kOk);
  if (StopRequested(spec.serial, spec.job)) return kStopped;  // the reader ends its stream on a stop
  if (answer == gogo::kWriteError) return kWriteError;
  // The WAV could not be read on: the source's failure, never the MP3's.
  if (answer == gogo::kInputError) return kInputError;
  if (answer != gogo::kLastFrame) return kOtherError;
  return GogoCloseCoder() == 0 ? kOk : kWriteError;
}

// Configuration, frames and the end of the job, common to both modes.
void RunGogoJob(const JobSpec& spec) {
  platform::NamedOutput output(spec.output_path);
  int32_t code = output.IsOpen() ? Configure(spec, output) : kOutputError;
  // errno right after the failed step: the file call within it that failed.
  int error = code != kOk ? errno : 0;
  if (code == kOk) {
    code = EncodeFrames(spec);
    if (code != kOk) error = errno;
  }
  if (code != kOk) GogoCloseCoder();
  CloseGrowingWave();
  if (code == kOk && !output.Finish()) {
    code = kWriteError;
    error = errno;
  }
  if (code != kOk) output.Remove();  // no partial MP3 looks finished
  FinishJob(spec.serial, code, spec.job, error);
}

uint64_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

void EncodeFileGogo(JobSpec spec) {
  errno = 0;
  uint64_t size = FileSize(spec.input_path);
  Record(spec.job).input_size = size;
  if (size == 0) return FinishJob(spec.serial, kInputError, spec.job, errno);
  GogoSetConfigure(gogo::kInput, gogo::kFromFile, spec.input_path.c_str());
  RunGogoJob(spec);
}

void EncodeStreamGogo(JobSpec spec) {
  Record().input_size = FileSize(spec.input_path);
  platform::UniqueFd fd(open(spec.input_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return FinishJob(spec.serial, kInputError, 0, errno);
  WavParse wav = ParseWavFile(fd.Get(), true);
  if (wav.status != WavStatus::kOk) {
    fd.Reset();
    return FinishJob(spec.serial, kNotWave);
  }
  ResetGrowingWave(std::move(fd), wav.layout.data_offset, spec.serial);
  // The record carries the format the header declares (a grab writes 44.1 kHz stereo).
  static GogoReaderInput input;
  input = GogoReaderInput{&ReadGrowingWave, -1, 16, static_cast<int32_t>(wav.layout.sample_rate),
                          wav.layout.channels};
  GogoSetConfigure(gogo::kInput, gogo::kFromReader, &input);
  RunGogoJob(spec);
}

}  // namespace zrtmp3enc

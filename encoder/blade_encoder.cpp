// The Blade encoder thread: file mode only. The thread reads the WAV's samples itself
// and writes what the library produces.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

#include "encoder/encoder_loader.h"
#include "encoder/encoder_threads.h"
#include "platform/files/output_file.h"
#include "encoder/wav_format.h"
#include "platform/files/file_names.h"
#include "platform/files/unique_fd.h"

namespace zrtmp3enc {
namespace {

struct BladeJob {
  platform::UniqueFd input;
  std::unique_ptr<platform::NamedOutput> output;
  BladeStream stream = nullptr;
  WavLayout wav;
  uint32_t chunk_samples = 0, output_bytes = 0;
  std::vector<int16_t> in;
  std::vector<uint8_t> out;

  int error = 0;  // errno of the read or write that failed the job

  // Keeps the errno of the call that just failed; answers code.
  int32_t Failed(int32_t code) {
    error = errno != 0 ? errno : EIO;
    return code;
  }
  bool Write(uint32_t count) const {
    return platform::WriteAll(output->Descriptor(),
                              std::string_view(reinterpret_cast<const char*>(out.data()), count));
  }
};

int32_t OpenFiles(const JobSpec& spec, BladeJob& job) {
  job.input.Reset(open(spec.input_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!job.input) return job.Failed(kInputError);
  // The chunks are walked so that only 16-bit PCM samples reach the encoder.
  WavParse parse = ParseWavFile(job.input.Get(), false);
  if (parse.status != WavStatus::kOk) return kNotWave;
  job.wav = parse.layout;
  job.output = std::make_unique<platform::NamedOutput>(spec.output_path);
  return job.output->IsOpen() ? kOk : job.Failed(kOutputError);
}

int32_t InitStream(const JobSpec& spec, BladeJob& job) {
  BladeVersion version{};
  Blade().version(&version);
  BladeConfig config{};
  config.kind = 0;
  config.sample_rate = job.wav.sample_rate;
  config.mode = job.wav.channels == 2 ? blade::kStereo : blade::kMono;
  config.bit_rate = static_cast<uint16_t>(spec.bit_rate);
  // A refused configuration leaves the out values meaningless: end the job instead.
  if (Blade().init_stream(&config, &job.chunk_samples, &job.output_bytes, &job.stream) != blade::kOk ||
      !job.stream || job.chunk_samples == 0 || job.output_bytes == 0)
    return kOtherError;
  job.in.resize(job.chunk_samples);
  job.out.resize(job.output_bytes);
  return kOk;
}

int32_t EncodeChunks(const JobSpec& spec, BladeJob& job) {
  JobRecord& record = Record(spec.job);
  uint64_t position = job.wav.data_offset;
  const uint64_t end = job.wav.data_offset + job.wav.data_size;
  for (;;) {
    if (StopRequested(spec.serial, spec.job)) return kStopped;
    size_t want = std::min<uint64_t>(job.in.size() * sizeof(int16_t), end - position);
    ssize_t got = want ? pread(job.input.Get(), job.in.data(), want, static_cast<off_t>(position)) : 0;
    if (got < 0) return job.Failed(kReadError);
    if (got == 0) break;
    position += static_cast<uint64_t>(got);
    uint32_t produced = 0;
    if (Blade().encode_chunk(job.stream, static_cast<uint32_t>(got / 2), job.in.data(), job.out.data(), &produced) !=
        blade::kOk)
      return kOtherError;
    record.bytes_consumed += static_cast<uint64_t>(got);
    if (!job.Write(produced)) return job.Failed(kWriteError);
  }
  uint32_t produced = 0;
  if (Blade().deinit_stream(job.stream, job.out.data(), &produced) != blade::kOk) return kOtherError;
  return job.Write(produced) ? kOk : job.Failed(kWriteError);
}

}  // namespace

void EncodeFileBlade(JobSpec spec) {
  struct stat st {};
  Record(spec.job).input_size = stat(spec.input_path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  BladeJob job;
  int32_t code = OpenFiles(spec, job);
  if (code == kOk) code = InitStream(spec, job);
  if (code == kOk) code = EnterEncoding(spec.serial, spec.job) ? EncodeChunks(spec, job) : kStopped;
  if (job.stream) Blade().close_stream(job.stream);  // frees the encoder's stream on every path
  job.input.Reset();
  if (code == kOk && !job.output->Finish()) code = job.Failed(kWriteError);
  if (code != kOk && job.output) job.output->Remove();  // no partial MP3 looks finished
  FinishJob(spec.serial, code, spec.job, job.error);
}

}  // namespace zrtmp3enc

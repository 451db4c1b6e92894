// libgogo.so: the gogo-style MPGE_* interface over LAME.
// One coder per thread: each of the front-end's encoder threads configures and drives its own,
// so that several files encode at once.
// The input is a 16-bit PCM WAV file (parsed by its RIFF chunks) or a reader callback;
// the output is an MP3 file whose first frame carries the length tag, so decoders trim exactly,
// written only through a descriptor: the caller's, or one made here for a new file.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "encoder/adapters/lame_session.h"
#include "encoder/gogo_interface.h"
#include "encoder/wav_format.h"
#include "platform/files/file_names.h"
#include "platform/files/output_file.h"
#include "platform/files/unique_fd.h"

static_assert(std::endian::native == std::endian::little, "WAV samples are read in place");

namespace {

struct Configuration {
  uintptr_t input_kind = gogo::kFromFile;
  std::string input_path;
  GogoReaderInput reader{};
  uintptr_t output_kind = gogo::kToFile;
  std::string output_path;
  int output_fd = -1;  // kToDescriptor: the caller's
  int kbps = 128;
  bool high_quality = false;
};

struct Coder {
  bool ready = false;   // detection succeeded; frames may be processed
  bool ended = false;   // the last frame was produced
  platform::UniqueFd input_fd;
  uint64_t read_pos = 0, data_end = 0;
  int output = -1;
  std::unique_ptr<platform::NamedOutput> owned_output;  // made here for kToFile
  lame_adapter::LameSession lame;
  std::vector<int16_t> pcm;
  std::vector<uint8_t> mp3;
};

// Per thread, so destroyed only when their own thread ends: the host may exit while an encoder
// thread is still inside a frame, and the front-end stops it only after exit handlers ran.
std::atomic<bool> g_initialised{false};
thread_local Configuration g_config;
thread_local Coder g_coder;

void CloseInput() { g_coder.input_fd.Reset(); }

bool WriteOutput(const std::vector<uint8_t>& bytes) {
  return platform::WriteAll(g_coder.output,
                            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Closes the coder; answers kWriteError when the MP3 file could not be completed.
int CloseCoder() {
  int answer = gogo::kOk;
  if (g_coder.output >= 0) {
    std::vector<uint8_t> tag = g_coder.ended ? g_coder.lame.InfoTag() : std::vector<uint8_t>{};
    if (!tag.empty() && (lseek(g_coder.output, 0, SEEK_SET) != 0 || !WriteOutput(tag)))
      answer = gogo::kWriteError;
    // A file made here is whole only when the tag is in and the file synced and named.
    if (g_coder.owned_output && (answer != gogo::kOk || !g_coder.ended))
      g_coder.owned_output->Remove();
    else if (g_coder.owned_output && !g_coder.owned_output->Finish())
      answer = gogo::kWriteError;
  }
  g_coder.output = -1;
  g_coder.owned_output.reset();
  CloseInput();
  g_coder.lame.Close();
  g_coder.ready = g_coder.ended = false;
  return answer;
}

// Opens the input named by the configuration; fills the session's format.
int OpenInput(lame_adapter::SessionSettings& settings) {
  if (g_config.input_kind == gogo::kFromReader) {
    const GogoReaderInput& r = g_config.reader;
    if (!r.reader) return gogo::kInputError;
    if (r.bits_per_sample != 16 || r.channels < 1 || r.channels > 2 || r.sample_rate <= 0)
      return gogo::kFormatError;
    settings.sample_rate = r.sample_rate;
    settings.channels = r.channels;
    return gogo::kOk;
  }
  g_coder.input_fd.Reset(open(g_config.input_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!g_coder.input_fd) return gogo::kInputError;
  zrtmp3enc::WavParse wav = zrtmp3enc::ParseWavFile(g_coder.input_fd.Get(), false);
  if (wav.status != zrtmp3enc::WavStatus::kOk) return gogo::kFormatError;
  settings.sample_rate = static_cast<int>(wav.layout.sample_rate);
  settings.channels = wav.layout.channels;
  g_coder.read_pos = wav.layout.data_offset;
  g_coder.data_end = wav.layout.data_offset + wav.layout.data_size;
  return gogo::kOk;
}

// The caller's descriptor, or a new file made under the configured name; never a name reopened.
bool OpenOutput() {
  if (g_config.output_kind == gogo::kToDescriptor) {
    g_coder.output = g_config.output_fd;
    return g_coder.output >= 0;
  }
  if (g_config.output_path.empty()) return false;
  g_coder.owned_output = std::make_unique<platform::NamedOutput>(g_config.output_path);
  g_coder.output = g_coder.owned_output->Descriptor();
  return g_coder.output >= 0;
}

int Detect() {
  CloseCoder();
  lame_adapter::SessionSettings settings;
  settings.kbps = g_config.kbps;
  settings.high_quality = g_config.high_quality;
  settings.info_tag = true;
  if (int answer = OpenInput(settings); answer != gogo::kOk) {
    CloseInput();
    return answer;
  }
  if (!g_coder.lame.Open(settings)) {
    CloseInput();
    return gogo::kBadConfig;
  }
  if (!OpenOutput()) {
    CloseCoder();
    return gogo::kOutputError;
  }
  g_coder.pcm.assign(static_cast<size_t>(g_coder.lame.FrameSamples()) * settings.channels, 0);
  g_coder.ready = true;
  return gogo::kOk;
}

// Reads one frame of samples; answers the sample frames read, 0 at the end, -1 on an error.
int ReadFrame() {
  const size_t want = g_coder.pcm.size() * sizeof(int16_t);
  auto* bytes = reinterpret_cast<uint8_t*>(g_coder.pcm.data());
  const int channels = g_coder.lame.Channels();
  if (g_config.input_kind == gogo::kFromReader) {
    int answer = g_config.reader.reader(bytes, want);
    if (answer == gogo::kReaderEnded) return 0;
    return answer == gogo::kReaderData ? static_cast<int>(g_coder.pcm.size()) / channels : -1;
  }
  size_t limit = g_coder.data_end - g_coder.read_pos < want ? g_coder.data_end - g_coder.read_pos : want;
  size_t got = 0;
  while (got < limit) {
    ssize_t n = pread(g_coder.input_fd.Get(), bytes + got, limit - got, static_cast<off_t>(g_coder.read_pos + got));
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  g_coder.read_pos += got;
  return static_cast<int>(got / (sizeof(int16_t) * channels));
}

int ProcessFrame() {
  if (!g_coder.ready) return gogo::kNotReady;
  if (g_coder.ended) return gogo::kLastFrame;
  int frames = ReadFrame();
  if (frames < 0) return gogo::kInputError;
  g_coder.mp3.clear();
  bool ok = frames > 0 ? g_coder.lame.Encode(g_coder.pcm.data(), frames, g_coder.mp3) : g_coder.lame.Flush(g_coder.mp3);
  if (!ok) return gogo::kEncodeError;
  if (!WriteOutput(g_coder.mp3)) return gogo::kWriteError;
  if (frames > 0) return gogo::kOk;
  g_coder.ended = true;
  return gogo::kLastFrame;
}

int SetConfigure(int id, uintptr_t value, const void* pointer) {
  switch (id) {
    case gogo::kInput:
      if (value == gogo::kFromFile && pointer) {
        g_config.input_kind = value;
        g_config.input_path = static_cast<const char*>(pointer);
        return gogo::kOk;
      }
      if (value == gogo::kFromReader && pointer) {
        g_config.input_kind = value;
        g_config.reader = *static_cast<const GogoReaderInput*>(pointer);
        return gogo::kOk;
      }
      return gogo::kBadConfig;
    case gogo::kOutput:
      if (!pointer) return gogo::kBadConfig;
      if (value == gogo::kToFile) {
        g_config.output_path = static_cast<const char*>(pointer);
      } else if (value == gogo::kToDescriptor) {
        std::memcpy(&g_config.output_fd, pointer, sizeof(int32_t));
      } else {
        return gogo::kBadConfig;
      }
      g_config.output_kind = value;
      return gogo::kOk;
    case gogo::kBitRate:
      if (value < 8 || value > 320) return gogo::kBadConfig;
      g_config.kbps = static_cast<int>(value);
      return gogo::kOk;
    case gogo::kHighQuality:
      g_config.high_quality = value != 0;
      return gogo::kOk;
    case gogo::kInputLittleEndian:  // big-endian readers are not offered
      return value == 1 ? gogo::kOk : gogo::kBadConfig;
    case gogo::kVbr:  // only constant bit rates are offered
    case gogo::kEmphasis:
    case gogo::kCrc:
      return value == 0 ? gogo::kOk : gogo::kBadConfig;
    case gogo::kUseUnit1:  // LAME picks its own vector paths; the switches are accepted
    case gogo::kUseUnit2:
      return value <= 1 ? gogo::kOk : gogo::kBadConfig;
    default:
      return gogo::kBadConfig;
  }
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int MPGE_initializeWork() {
  CloseCoder();
  g_config = Configuration{};
  g_initialised = true;
  return gogo::kOk;
}

__attribute__((visibility("default"))) int MPGE_setConfigure(int id, uintptr_t value, const void* pointer) {
  if (!g_initialised) return gogo::kNotReady;
  return SetConfigure(id, value, pointer);
}

__attribute__((visibility("default"))) int MPGE_getConfigure(int id, void* result) {
  if (!g_initialised || !result) return gogo::kNotReady;
  uint32_t value;
  switch (id) {
    case gogo::kBitRate: value = static_cast<uint32_t>(g_config.kbps); break;
    case gogo::kFrameSamples: value = static_cast<uint32_t>(g_coder.lame.FrameSamples()); break;
    case gogo::kOutputRate: value = static_cast<uint32_t>(g_coder.lame.OutputRate()); break;
    default: return gogo::kBadConfig;
  }
  if (id != gogo::kBitRate && !g_coder.ready) return gogo::kNotReady;
  std::memcpy(result, &value, sizeof value);
  return gogo::kOk;
}

__attribute__((visibility("default"))) int MPGE_detectConfigure() {
  return g_initialised ? Detect() : gogo::kNotReady;
}

__attribute__((visibility("default"))) int MPGE_processFrame() { return ProcessFrame(); }

__attribute__((visibility("default"))) int MPGE_closeCoder() { return CloseCoder(); }

__attribute__((visibility("default"))) int MPGE_endCoder() {
  int answer = CloseCoder();
  g_initialised = false;
  return answer;
}

__attribute__((visibility("default"))) int MPGE_getVersion(uint32_t* version, char* text) {
  if (version) *version = 0x0100;
  if (text) std::snprintf(text, 260, "tunegarden LAME adapter 1.0");
  return gogo::kOk;
}

__attribute__((visibility("default"))) int MPGE_getUnitStates(uint32_t* units) {
  if (!units) return gogo::kBadConfig;
  *units = (__builtin_cpu_supports("sse2") ? gogo::kUnit1 : 0u) | (__builtin_cpu_supports("avx") ? gogo::kUnit2 : 0u);
  return gogo::kOk;
}

}  // extern "C"

// liblame_enc.so: the Blade-style be* interface over LAME.
// Each stream handle owns its LAME session; the caller reads the input and writes the output.

#include <cstdio>
#include <cstring>
#include <vector>

#include "encoder/adapters/lame_session.h"
#include "encoder/blade_interface.h"

namespace {

// Encodes 16-bit samples to MP3 chunk by chunk behind a C interface with opaque handles.
// beInitStream opens a session and tells the caller both buffer sizes, beEncodeChunk is called per
// chunk, beDeinitStream flushes what LAME still holds, and beCloseStream frees the handle. Encoded
// bytes gather in the stream's own vector first, and Hand passes them on only if they fit the
// promised size.
struct Stream {
  lame_adapter::LameSession lame;
  uint32_t chunk_samples = 0;  // 16-bit samples of all channels per chunk
  uint32_t output_bytes = 0;   // the output buffer the caller provides
  std::vector<uint8_t> mp3;
};

// Copies the produced bytes into the caller's buffer of the promised size.
uint32_t Hand(Stream& s, uint8_t* output, uint32_t* produced) {
  // Checked before anything is written, so on this error the output buffer and the produced count
  // stay untouched.
  if (s.mp3.size() > s.output_bytes) return blade::kEncodeError;
  // An empty vector may have a null data pointer, which memcpy must not get; the count is still
  // set to 0.
  if (!s.mp3.empty()) std::memcpy(output, s.mp3.data(), s.mp3.size());
  *produced = static_cast<uint32_t>(s.mp3.size());
  return blade::kOk;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t beVersion(BladeVersion* version) {
  if (!version) return blade::kBadConfig;
  *version = BladeVersion{1, 0, 3, 100, 17, 12, 2026, {}};
  std::snprintf(version->home_page, sizeof version->home_page, "tunegarden LAME adapter");
  return blade::kOk;
}

__attribute__((visibility("default"))) uint32_t beInitStream(const BladeConfig* config, uint32_t* chunk_samples,
                                                             uint32_t* output_bytes, BladeStream* stream) {
  if (!config || !chunk_samples || !output_bytes || !stream || config->kind != 0) return blade::kBadConfig;
  lame_adapter::SessionSettings settings;
  settings.sample_rate = static_cast<int>(config->sample_rate);
  // Every mode except mono is encoded with two channels.
  settings.channels = config->mode == blade::kMono ? 1 : 2;
  settings.joint_stereo = config->mode == blade::kJointStereo;
  settings.kbps = config->bit_rate;
  auto s = new Stream;
  if (!s->lame.Open(settings)) {
    delete s;
    return blade::kBadConfig;
  }
  // The frame size is asked for only after Open succeeded. With 1152 samples per frame and two
  // channels, a chunk is 2304 samples and the output buffer 1152 * 5 / 4 + 7200 = 8640 bytes.
  s->chunk_samples = static_cast<uint32_t>(s->lame.FrameSamples() * settings.channels);
  s->output_bytes = static_cast<uint32_t>(s->lame.FrameSamples() * 5 / 4 + 7200);
  *chunk_samples = s->chunk_samples;
  *output_bytes = s->output_bytes;
  *stream = s;
  return blade::kOk;
}

__attribute__((visibility("default"))) uint32_t beEncodeChunk(BladeStream stream, uint32_t samples,
                                                              const int16_t* input, uint8_t* output,
                                                              uint32_t* produced) {
  auto* s = static_cast<Stream*>(stream);
  if (!s || !input || !output || !produced) return blade::kBadStream;
  if (samples > s->chunk_samples) return blade::kEncodeError;
  s->mp3.clear();
  // The caller counts samples of all channels, the session counts per channel: 2304 stereo samples
  // become 1152.
  if (!s->lame.Encode(input, static_cast<int>(samples) / s->lame.Channels(), s->mp3)) return blade::kEncodeError;
  return Hand(*s, output, produced);
}

__attribute__((visibility("default"))) uint32_t beDeinitStream(BladeStream stream, uint8_t* output,
                                                               uint32_t* produced) {
  auto* s = static_cast<Stream*>(stream);
  if (!s || !output || !produced) return blade::kBadStream;
  s->mp3.clear();
  // Flushing does not free the stream, so beCloseStream is still needed afterwards.
  if (!s->lame.Flush(s->mp3)) return blade::kEncodeError;
  return Hand(*s, output, produced);
}

__attribute__((visibility("default"))) uint32_t beCloseStream(BladeStream stream) {
  // Deleting a null handle does nothing, so that also answers kOk.
  delete static_cast<Stream*>(stream);
  return blade::kOk;
}

}  // extern "C"

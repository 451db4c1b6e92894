/*
 * Wraps one LAME handle to encode 16-bit PCM to constant-bitrate MP3. Open configures the handle,
 * and Encode and Flush append to the caller's vector. InfoTag must come after Flush, when the
 * totals are final, but before Close frees the handle. While the handle is null, encoding calls
 * fail and queries return zero or empty.
 */
#include "encoder/adapters/lame_session.h"

#include <lame/lame.h>

namespace lame_adapter {
namespace {
// LAME's own bound for one call's output: 1.25 × samples + 7200.
size_t OutputBound(int frames) { return static_cast<size_t>(frames) * 5 / 4 + 7200; }
}  // namespace

LameSession::~LameSession() { Close(); }

bool LameSession::Open(const SessionSettings& s) {
  // Closing before the check means a rejected Open also ends the previous session.
  Close();
  if (s.channels < 1 || s.channels > 2 || s.sample_rate <= 0 || s.kbps <= 0) return false;
  lame_ = lame_init();
  if (!lame_) return false;
  lame_set_in_samplerate(lame_, s.sample_rate);
  lame_set_num_channels(lame_, s.channels);
  lame_set_brate(lame_, s.kbps);
  lame_set_VBR(lame_, vbr_off);
  if (s.channels == 1) lame_set_mode(lame_, MONO);
  else lame_set_mode(lame_, s.joint_stereo ? JOINT_STEREO : STEREO);
  if (s.high_quality) lame_set_quality(lame_, 2);
  lame_set_bWriteVbrTag(lame_, s.info_tag ? 1 : 0);
  if (lame_init_params(lame_) < 0) {
    Close();
    return false;
  }
  channels_ = s.channels;
  return true;
}

int LameSession::FrameSamples() const { return lame_ ? lame_get_framesize(lame_) : 0; }
int LameSession::OutputRate() const { return lame_ ? lame_get_out_samplerate(lame_) : 0; }

bool LameSession::Encode(const int16_t* pcm, int frames, std::vector<uint8_t>& out) {
  if (!lame_ || frames < 0) return false;
  size_t start = out.size();
  // Reserves the worst case first: 1152 frames add 1440 + 7200 = 8640 bytes, trimmed once n is
  // known.
  out.resize(start + OutputBound(frames));
  int n;
  if (channels_ == 2) {
    n = lame_encode_buffer_interleaved(lame_, const_cast<int16_t*>(pcm), frames, out.data() + start,
                                       static_cast<int>(out.size() - start));
  } else {
    n = lame_encode_buffer(lame_, pcm, pcm, frames, out.data() + start, static_cast<int>(out.size() - start));
  }
  // A negative n is a LAME error; out then shrinks back to its old length.
  out.resize(start + (n > 0 ? n : 0));
  return n >= 0;
}

bool LameSession::Flush(std::vector<uint8_t>& out) {
  if (!lame_) return false;
  size_t start = out.size();
  out.resize(start + 7200);
  int n = lame_encode_flush(lame_, out.data() + start, 7200);
  out.resize(start + (n > 0 ? n : 0));
  return n >= 0;
}

std::vector<uint8_t> LameSession::InfoTag() {
  std::vector<uint8_t> tag;
  if (!lame_) return tag;
  // Given no buffer, LAME answers the size needed, or 0 when there is no tag.
  size_t size = lame_get_lametag_frame(lame_, nullptr, 0);
  tag.resize(size);
  if (size > 0) tag.resize(lame_get_lametag_frame(lame_, tag.data(), tag.size()));
  return tag;
}

void LameSession::Close() {
  if (lame_) lame_close(lame_);
  lame_ = nullptr;
  channels_ = 0;
}

}  // namespace lame_adapter

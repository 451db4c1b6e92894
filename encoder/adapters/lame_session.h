#pragma once
// One LAME encoding session, shared by the gogo-style and Blade-style adapters.

#include <cstddef>
#include <cstdint>
#include <vector>

struct lame_global_struct;

namespace lame_adapter {

struct SessionSettings {
  int sample_rate = 44100;
  int channels = 2;
  int kbps = 128;
  bool high_quality = false;
  bool joint_stereo = true;
  bool info_tag = false;  // reserve the first frame for the gapless/length tag
};

class LameSession {
 public:
  LameSession() = default;
  ~LameSession();
  LameSession(const LameSession&) = delete;
  LameSession& operator=(const LameSession&) = delete;

  bool Open(const SessionSettings& settings);
  bool IsOpen() const { return lame_ != nullptr; }
  int Channels() const { return channels_; }
  int FrameSamples() const;  // per channel
  int OutputRate() const;

  // Encodes `frames` interleaved sample frames; the MP3 bytes are appended to `out`.
  bool Encode(const int16_t* pcm, int frames, std::vector<uint8_t>& out);
  // Ends the stream; the remaining MP3 bytes are appended to `out`.
  bool Flush(std::vector<uint8_t>& out);
  // The final tag frame that belongs at the start of the file (empty without info_tag).
  std::vector<uint8_t> InfoTag();
  void Close();

 private:
  lame_global_struct* lame_ = nullptr;
  int channels_ = 0;
};

}  // namespace lame_adapter

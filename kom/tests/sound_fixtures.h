#pragma once
// Sound fixtures made by the tests themselves: tones, WAV files, MP3 files encoded with LAME,
// and libmpg123's own decode as the reference.
#include <lame/lame.h>
#include <mpg123.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fixtures {

// A private folder removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tg-sound-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Interleaved 16-bit samples: two different tones (left, right) so channel mix-ups show.
inline std::vector<int16_t> Tone(int64_t frames, int channels, int rate, double amplitude = 9000) {
  std::vector<int16_t> pcm(size_t(frames * channels));
  for (int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const double hz = c == 0 ? 440.0 : 660.0;
      pcm[size_t(i * channels + c)] =
          int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / rate)));
    }
  }
  return pcm;
}

// Counts up sample by sample (each value distinct), for checks of exact sample placement.
inline std::vector<int16_t> Ramp(int64_t frames, int channels) {
  std::vector<int16_t> pcm(size_t(frames * channels));
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(int(i % 60000) - 30000);
  return pcm;
}

inline void Append32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
}
inline void Append16(std::string& s, uint16_t v) {
  s.push_back(char(v));
  s.push_back(char(v >> 8));
}

inline std::string FmtChunk(int rate, int channels, int bits) {
  std::string c = "fmt ";
  Append32(c, 16);
  Append16(c, 1);
  Append16(c, uint16_t(channels));
  Append32(c, uint32_t(rate));
  Append32(c, uint32_t(rate * channels * bits / 8));
  Append16(c, uint16_t(channels * bits / 8));
  Append16(c, uint16_t(bits));
  return c;
}

// Samples given as 16-bit values, stored at `bits` (8: upper byte offset; 24: a low byte 0x7F).
inline std::string DataBytes(const std::vector<int16_t>& pcm, int bits) {
  std::string d;
  for (int16_t s : pcm) {
    if (bits == 8) d.push_back(char(uint8_t((s >> 8) + 128)));
    if (bits == 24) d.push_back(char(0x7F));
    if (bits >= 16) Append16(d, uint16_t(s));
  }
  return d;
}

struct WavLayout {
  bool data_first = false;      // "data" before "fmt "
  bool extra_chunk = false;     // a "LIST" chunk before both
  uint32_t extra_size = 3;      // its size: odd ones are padded
  int64_t declared_extra = 0;   // added to the data size that the header declares
};

inline std::string WavBytes(const std::vector<int16_t>& pcm, int rate, int channels, int bits,
                            WavLayout layout = {}) {
  const std::string data_bytes = DataBytes(pcm, bits);
  std::string data = "data";
  Append32(data, uint32_t(int64_t(data_bytes.size()) + layout.declared_extra));
  data += data_bytes;
  std::string body;
  if (layout.extra_chunk) {
    body += "LIST";
    Append32(body, layout.extra_size);
    body += std::string(layout.extra_size, 'a');
    if (layout.extra_size % 2) body += '\0';  // odd size, padded
  }
  body += layout.data_first ? data + FmtChunk(rate, channels, bits)
                            : FmtChunk(rate, channels, bits) + data;
  std::string file = "RIFF";
  Append32(file, uint32_t(body.size() + 4));
  return file + "WAVE" + body;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<int16_t> Samples(const std::string& bytes, size_t offset = 0) {
  std::vector<int16_t> out((bytes.size() - std::min(offset, bytes.size())) / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = int16_t(uint8_t(bytes[offset + 2 * i]) | uint8_t(bytes[offset + 2 * i + 1]) << 8);
  }
  return out;
}

// Encodes interleaved PCM to an MP3 file with LAME (CBR, no VBR tag).
// How an MP3 fixture is encoded: constant bit rate without a header frame, or with the encoder's
// Info frame, or variable bit rate with its Xing frame (which carries the frame count), or
// without one.
enum class Mp3Tag { kNone, kCbrInfo, kVbrXing, kVbrBare };

inline bool EncodeMp3(const std::string& path, const std::vector<int16_t>& pcm, int rate,
                      int channels, int kbps = 128, Mp3Tag tag = Mp3Tag::kNone) {
  lame_t lame = lame_init();
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_num_channels(lame, channels);
  lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
  lame_set_brate(lame, kbps);
  lame_set_quality(lame, 7);
  if (tag == Mp3Tag::kVbrXing || tag == Mp3Tag::kVbrBare) lame_set_VBR(lame, vbr_default);
  const bool tagged = tag == Mp3Tag::kCbrInfo || tag == Mp3Tag::kVbrXing;
  lame_set_bWriteVbrTag(lame, tagged ? 1 : 0);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    return false;
  }
  const int frames = int(pcm.size() / size_t(channels));
  std::vector<unsigned char> out(size_t(frames) * 5 / 4 + 7200 + 16384);
  int n = 0;
  if (channels == 2) {
    n = lame_encode_buffer_interleaved(lame, const_cast<short*>(pcm.data()), frames, out.data(),
                                       int(out.size()));
  } else {
    n = lame_encode_buffer(lame, pcm.data(), pcm.data(), frames, out.data(), int(out.size()));
  }
  if (n < 0) return false;
  const int tail = lame_encode_flush(lame, out.data() + n, int(out.size()) - n);
  // The tag frame was written as a placeholder first; its final bytes are known only now.
  if (tagged && tail >= 0) lame_get_lametag_frame(lame, out.data(), out.size());
  lame_close(lame);
  if (tail < 0) return false;
  out.resize(size_t(n + tail));
  WriteFile(path, std::string(out.begin(), out.end()));
  return true;
}

// libmpg123's own decode of a whole file: 16-bit samples at the file's rate and channels.
inline std::vector<int16_t> Mpg123Decode(const std::string& path, long* rate = nullptr,
                                         int* channels = nullptr) {
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  std::vector<int16_t> pcm;
  long r = 0;
  int c = 0, enc = 0;
  if (mpg123_open(h, path.c_str()) == MPG123_OK && mpg123_getformat(h, &r, &c, &enc) == MPG123_OK) {
    mpg123_format_none(h);
    mpg123_format(h, r, c, MPG123_ENC_SIGNED_16);
    std::vector<unsigned char> buf(65536);
    size_t done = 0;
    int result;
    do {
      result = mpg123_read(h, buf.data(), buf.size(), &done);
      const auto* s = reinterpret_cast<const int16_t*>(buf.data());
      pcm.insert(pcm.end(), s, s + done / 2);
    } while (result == MPG123_OK || result == MPG123_NEW_FORMAT);
  }
  mpg123_close(h);
  mpg123_delete(h);
  if (rate) *rate = r;
  if (channels) *channels = c;
  return pcm;
}

}  // namespace fixtures

#pragma once
// Helpers of the encoder tests: WAV fixtures, MP3 decoding, a temporary folder,
// and the base fixture that loads the staged adapters and leaves the library idle.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace enctest {

struct WavSpec {
  int channels = 2;
  int rate = 44100;
  int bits = 16;
  uint16_t format = 1;          // 1 PCM, 3 float, 0xFFFE extensible (with PCM sub-format)
  size_t frames = 44100;
  bool list_before_data = false;  // an odd-sized LIST chunk between "fmt " and "data"
  bool trailing_chunk = false;    // a chunk after the samples, which must not be encoded
};

// A WAV file image; the samples are a quiet sine so the encoder has real work.
std::vector<uint8_t> MakeWav(const WavSpec& spec);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool Exists(const std::string& path);

struct Decoded {
  long frames = -1;  // sample frames per channel; -1 when the file does not decode
  int channels = 0;
  long rate = 0;
};
Decoded DecodeMp3(const std::string& path);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Which outside libraries an adapter folder offers.
enum class GogoFile { kNone, kOurs, kGarbage, kBroken, kRefusing, kSlow };
// Makes `folder` hold the chosen gogo-style library and, when `blade`, our Blade-style one
// (links to the staged and fixture libraries), and points the loader at it.
void UseAdapterFolder(const std::string& folder, GogoFile gogo, bool blade);

// Only keeps a test from hanging: on a starved machine an encoding can take many seconds.
inline constexpr int kGuardMs = 60000;

// Polls the progress until it is 1000 or negative, or `limit_ms` pass; answers the last value.
int32_t WaitForJobEnd(int limit_ms = kGuardMs);

// Loads the adapters staged in the program folder; every test ends stopped and unloaded.
class EncoderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Loads from a fresh adapter folder (a library path once loaded stays loaded in the
  // process) holding the chosen gogo-style library and our Blade-style one.
  void LoadFresh(GogoFile gogo);
  TempDir dir_;
  int loads_ = 0;
};

}  // namespace enctest

/*
 * Builds the surroundings the encoder tests run in and checks what they produce. A global
 * environment moves the home folders and current directory into a private folder before the tests
 * run, and a process-wide list of owned folders lets an exit handler remove what destructors
 * didn't reach. Tests write WAV images with chosen quirks, link a chosen set of adapter libraries
 * into a folder, run a job and wait for its end, then count the decoded sample frames. The base
 * fixture stops the job before unloading the encoder.
 */
#include "encoder/tests/test_support.h"

#include <mpg123.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "encoder/encoder_loader.h"
#include "encoder/zrtmp3enc.h"
#include "platform/fakes/eventually.h"

namespace enctest {
namespace {

// Low byte first, as RIFF files need: 0xFFFE becomes FE FF. Bits above the sixteenth are dropped.
void Put16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(x & 0xFF);
  v.push_back((x >> 8) & 0xFF);
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  Put16(v, x & 0xFFFF);
  Put16(v, x >> 16);
}
void PutTag(std::vector<uint8_t>& v, const char* tag) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(tag[i]));
}

// Folders made by this process that must go also when it ends with exit() (a death test's
// child does, and never reaches a destructor or TearDown). A forked child inherits the list but
// removes only what it made itself.
struct OwnedFolders {
  std::mutex mutex;
  std::map<std::string, pid_t> made;
};
// The exit handler is registered once, on first use. The list is deliberately never deleted, so
// the handler and late destructors can still lock and read it while the process ends.
OwnedFolders& Owned() {
  static OwnedFolders* owned = [] {
    std::atexit([] {
      std::lock_guard<std::mutex> lock(Owned().mutex);
      std::error_code ignored;
      for (const auto& [path, maker] : Owned().made)
        if (maker == ::getpid()) std::filesystem::remove_all(path, ignored);
    });
    return new OwnedFolders;
  }();
  return *owned;
}
void Own(const std::string& path) {
  std::lock_guard<std::mutex> lock(Owned().mutex);
  Owned().made[path] = ::getpid();
}
// Called after the folder is gone, so that the exit handler doesn't later delete something new
// under the same name.
void Disown(const std::string& path) {
  std::lock_guard<std::mutex> lock(Owned().mutex);
  Owned().made.erase(path);
}

// Points HOME, the XDG folders and the current directory at a private folder for the run.
class IsolatedPlaces : public ::testing::Environment {
 public:
  // The process id in the name keeps test programs running side by side apart. Only cwd is
  // created; the folders the variables name don't exist yet.
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("tg_encoder_env_" + std::to_string(getpid()));
    std::filesystem::create_directories(root_ / "cwd");
    Own(root_.string());
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
      setenv(name, (root_ / name).c_str(), 1);
    std::filesystem::current_path(root_ / "cwd");
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    Disown(root_.string());
  }

 private:
  std::filesystem::path root_;
};

// Registered while globals are initialized, so it is in place before the tests run. GoogleTest
// owns the object and deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new IsolatedPlaces);

}  // namespace

std::vector<uint8_t> MakeWav(const WavSpec& s) {
  const uint32_t bytes_per_sample = static_cast<uint32_t>(s.bits / 8);
  // Bytes per sample frame over all channels. The defaults give 2 * 2 = 4, so 44100 frames make
  // 176400 data bytes.
  const uint32_t block = static_cast<uint32_t>(s.channels) * bytes_per_sample;
  const uint32_t data_size = static_cast<uint32_t>(s.frames) * block;
  std::vector<uint8_t> v;
  PutTag(v, "RIFF");
  Put32(v, 0);  // patched below
  PutTag(v, "WAVE");
  PutTag(v, "fmt ");
  bool extensible = s.format == 0xFFFE;
  // The extensible form adds 24 bytes to the plain 16: a 2-byte size field and the 22 bytes it
  // announces.
  Put32(v, extensible ? 40 : 16);
  Put16(v, s.format);
  Put16(v, static_cast<uint32_t>(s.channels));
  Put32(v, static_cast<uint32_t>(s.rate));
  Put32(v, static_cast<uint32_t>(s.rate) * block);
  Put16(v, block);
  Put16(v, static_cast<uint32_t>(s.bits));
  if (extensible) {
    Put16(v, 22);
    Put16(v, static_cast<uint32_t>(s.bits));
    // Speaker mask: 3 is front left and front right, 4 is front centre.
    Put32(v, s.channels == 2 ? 3 : 4);
    Put16(v, 1);  // PCM sub-format, then the rest of its GUID
    const uint8_t guid_rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    v.insert(v.end(), guid_rest, guid_rest + 14);
  }
  if (s.list_before_data) {
    PutTag(v, "LIST");
    // The size leaves out the pad byte, so a reader that doesn't round 5 up to 6 misses the data
    // chunk.
    Put32(v, 5);
    v.insert(v.end(), {'I', 'N', 'F', 'O', 'x', 0});  // five bytes and the pad byte
  }
  PutTag(v, "data");
  Put32(v, data_size);
  for (size_t i = 0; i < s.frames; ++i) {
    double value = 8000.0 * std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / s.rate);
    for (int c = 0; c < s.channels; ++c) {
      // The second channel is the first one negated, so the two differ and cancel out if mixed
      // together.
      int32_t sample = static_cast<int32_t>(value) * (c == 0 ? 1 : -1);
      for (uint32_t b = 0; b < bytes_per_sample; ++b) v.push_back((sample >> (8 * b)) & 0xFF);
    }
  }
  if (s.trailing_chunk) {
    PutTag(v, "junk");
    // With the default format this is 2048 sample frames against 1152 in an MPEG-1 Layer III
    // frame, so encoding it by mistake shows in the decoded length.
    Put32(v, 8192);  // longer than one MP3 frame of samples
    v.insert(v.end(), 8192, 0x7F);
  }
  // Filled in last because the optional chunks change it. It excludes the tag and the size field:
  // a default file has 44 + 176400 bytes, giving 176436.
  uint32_t riff = static_cast<uint32_t>(v.size() - 8);
  for (int i = 0; i < 4; ++i) v[4 + i] = (riff >> (8 * i)) & 0xFF;
  return v;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// The result keeps its -1 frames unless decoding reaches the regular end of the stream, so a file
// that breaks off with an error never yields a partial count.
Decoded DecodeMp3(const std::string& path) {
  Decoded d;
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return d;
  if (mpg123_open(mh, path.c_str()) == MPG123_OK) {
    long rate = 0;
    int channels = 0, encoding = 0;
    std::vector<unsigned char> buffer(65536);
    long frames = 0;
    size_t done = 0;
    int result;
    int sample_bytes = 0;
    while ((result = mpg123_read(mh, buffer.data(), buffer.size(), &done)) == MPG123_OK ||
           result == MPG123_NEW_FORMAT) {
      // A new format can change the divisor. For 16-bit stereo it is 2 * 2 = 4, so a full buffer
      // of 65536 bytes counts as 16384 frames.
      if (result == MPG123_NEW_FORMAT || sample_bytes == 0) {
        mpg123_getformat(mh, &rate, &channels, &encoding);
        sample_bytes = mpg123_encsize(encoding) * channels;
      }
      if (sample_bytes > 0) frames += static_cast<long>(done) / sample_bytes;
    }
    // The read that reports the end can still deliver bytes, and the loop has exited without
    // counting them.
    if (result == MPG123_DONE && sample_bytes > 0) {
      frames += static_cast<long>(done) / sample_bytes;
      d = Decoded{frames, channels, rate};
    }
    mpg123_close(mh);
  }
  mpg123_delete(mh);
  return d;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tg_encoder_XXXXXX").string();
  // mkdtemp fills in the pattern in place. On failure the path stays empty, which the fixture's
  // SetUp checks.
  if (char* made = mkdtemp(pattern.data())) path_ = made;
  if (!path_.empty()) Own(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (path_.empty()) return;
  std::filesystem::remove_all(path_, ignored);
  Disown(path_);
}

void UseAdapterFolder(const std::string& folder, GogoFile gogo, bool blade) {
  namespace fs = std::filesystem;
  const std::string stage = TG_STAGE_DIR, fixtures = TG_ENCODER_FIXTURES;
  // Removes the link itself, not its target. Without this the garbage case would write through an
  // old link into the staged library, and create_symlink would throw.
  fs::remove(folder + "/libgogo.so");
  fs::remove(folder + "/liblame_enc.so");
  switch (gogo) {
    case GogoFile::kNone: break;
    case GogoFile::kOurs: fs::create_symlink(stage + "/libgogo.so", folder + "/libgogo.so"); break;
    case GogoFile::kGarbage: WriteBytes(folder + "/libgogo.so", {'n', 'o', 't', ' ', 'E', 'L', 'F'}); break;
    case GogoFile::kBroken: fs::create_symlink(fixtures + "/broken/libgogo.so", folder + "/libgogo.so"); break;
    case GogoFile::kRefusing: fs::create_symlink(fixtures + "/refusing/libgogo.so", folder + "/libgogo.so"); break;
    case GogoFile::kSlow: fs::create_symlink(fixtures + "/slow/libgogo.so", folder + "/libgogo.so"); break;
  }
  if (blade) fs::create_symlink(stage + "/liblame_enc.so", folder + "/liblame_enc.so");
  zrtmp3enc::SetAdapterFolder(folder);
}

// The lambda updates the same variable that is returned, so the caller gets the value that ended
// the wait, or the last one seen, say 640, when time ran out.
int32_t WaitForJobEnd(int limit_ms) {
  int32_t progress = mp3encGetProgress();
  platform::fakes::Eventually(
      [&progress] {
        progress = mp3encGetProgress();
        return progress < 0 || progress >= 1000;
      },
      std::chrono::milliseconds(limit_ms), std::chrono::milliseconds(2));
  return progress;
}

void EncoderTest::SetUp() {
  ASSERT_FALSE(dir_.Path().empty());
  zrtmp3enc::SetAdapterFolder(TG_STAGE_DIR);
}

// The Blade-style library is always there, so the load is expected to succeed even when the
// gogo-style one is unusable. A failed assertion leaves only this helper, and the calling test
// goes on.
void EncoderTest::LoadFresh(GogoFile gogo) {
  std::string adapters = dir_ / ("adapters" + std::to_string(loads_++));
  std::filesystem::create_directory(adapters);
  UseAdapterFolder(adapters, gogo, true);
  ASSERT_EQ(mp3encLoadEncoder(), 1);
}

// Runs before dir_ is destroyed, so the job has been told to stop and the encoder is unloaded by
// the time the folder is deleted.
void EncoderTest::TearDown() {
  mp3encStop();
  mp3encUnloadEncoder();
}

}  // namespace enctest

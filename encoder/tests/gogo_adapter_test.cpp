// Our gogo-style adapter's output: a file it makes itself, or the caller's descriptor.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "encoder/gogo_interface.h"
#include "encoder/tests/test_support.h"
#include "platform/files/unique_fd.h"

namespace {

struct Gogo {
  void* library = dlopen(TG_STAGE_DIR "/libgogo.so", RTLD_NOW);
  template <class F>
  F Entry(const char* name) const {
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
  }
  MPGE_initializeWork_t initialize = Entry<MPGE_initializeWork_t>("MPGE_initializeWork");
  MPGE_setConfigure_t set = Entry<MPGE_setConfigure_t>("MPGE_setConfigure");
  MPGE_detectConfigure_t detect = Entry<MPGE_detectConfigure_t>("MPGE_detectConfigure");
  MPGE_processFrame_t frame = Entry<MPGE_processFrame_t>("MPGE_processFrame");
  MPGE_closeCoder_t close = Entry<MPGE_closeCoder_t>("MPGE_closeCoder");

  // Configures a half-second WAV in folder into the given output; answers the detection.
  int Detect(const enctest::TempDir& folder, uintptr_t kind, const void* output) const {
    enctest::WavSpec spec;
    spec.frames = 22050;
    const std::string wav = folder / "in.wav";
    enctest::WriteBytes(wav, enctest::MakeWav(spec));
    initialize();
    set(gogo::kInput, gogo::kFromFile, wav.c_str());
    set(gogo::kOutput, kind, output);
    return detect();
  }
  // Encodes every frame; answers the last frame's answer.
  int EncodeAll() const {
    int answer;
    while ((answer = frame()) == gogo::kOk) {
    }
    return answer;
  }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A name that is there already as a link or a dangling link is never opened; a file there is
// never written into, and replaced only by a whole MP3 (a coder closed before its last frame
// leaves it as it was).
TEST(GogoAdapter, AFileOutputIsMadeAnewAndNeverThroughWhatIsThere) {
  const Gogo gogo;
  ASSERT_TRUE(gogo.initialize && gogo.set && gogo.detect && gogo.frame && gogo.close) << dlerror();
  enctest::TempDir dir;
  const std::string victim = dir / "precious.txt";
  enctest::WriteBytes(victim, {'n', 'o', 't', 'e', 's'});
  std::filesystem::create_symlink(victim, dir / "link.mp3");
  std::filesystem::create_symlink(dir / "nothing.mp3", dir / "dangling.mp3");
  for (const char* name : {"link.mp3", "dangling.mp3"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(gogo.Detect(dir, gogo::kToFile, (dir / name).c_str()), gogo::kOutputError);
    gogo.close();
  }
  EXPECT_EQ(gogo.Detect(dir, gogo::kToFile, victim.c_str()), gogo::kOk);
  EXPECT_EQ(gogo.close(), gogo::kOk);
  EXPECT_EQ(ReadAll(victim), "notes");
  EXPECT_FALSE(enctest::Exists(dir / "nothing.mp3"));

  ASSERT_EQ(gogo.Detect(dir, gogo::kToFile, (dir / "new.mp3").c_str()), gogo::kOk);
  EXPECT_EQ(gogo.EncodeAll(), gogo::kLastFrame);
  EXPECT_EQ(gogo.close(), gogo::kOk);
  EXPECT_EQ(enctest::DecodeMp3(dir / "new.mp3").frames, 22050);
}

// The caller's descriptor is written and left open for the caller to close.
TEST(GogoAdapter, ADescriptorOutputIsWrittenAndLeftToItsOwner) {
  const Gogo gogo;
  ASSERT_TRUE(gogo.initialize && gogo.set && gogo.detect && gogo.frame && gogo.close) << dlerror();
  enctest::TempDir dir;
  const std::string mp3 = dir / "out.mp3";
  platform::UniqueFd owned(::open(mp3.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  ASSERT_TRUE(owned);
  const int32_t fd = owned.Get();
  ASSERT_EQ(gogo.Detect(dir, gogo::kToDescriptor, &fd), gogo::kOk);
  EXPECT_EQ(gogo.EncodeAll(), gogo::kLastFrame);
  EXPECT_EQ(gogo.close(), gogo::kOk);
  EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the adapter closed the caller's descriptor";
  EXPECT_EQ(owned.Close(), 0);
  EXPECT_EQ(enctest::DecodeMp3(mp3).frames, 22050);
}

}  // namespace

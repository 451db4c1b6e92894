// Choosing the encoder: gogo-style preferred, Blade-style names in order, and no broken
// library can end the host.

#include <gtest/gtest.h>

#include <filesystem>

#include "encoder/encoder_loader.h"
#include "encoder/job_record.h"
#include "encoder/tests/test_support.h"
#include "encoder/zrtmp3enc.h"
#include "platform/places/key_store.h"

namespace {

using namespace zrtmp3enc;
using enctest::GogoFile;

TEST(EncoderNames, DllNamesMapToSharedObjects) {
  EXPECT_EQ(SharedObjectName("gogo.dll"), "libgogo.so");
  EXPECT_EQ(SharedObjectName("bladeenc.dll"), "libbladeenc.so");
  EXPECT_EQ(SharedObjectName("lame_enc.dll"), "liblame_enc.so");
  EXPECT_EQ(SharedObjectName("lameenc.dll"), "liblameenc.so");
}

// One row of the load table. The answer is checked twice, as the load's return value and as the
// record's loaded flag, and kind is the encoder the record must name afterwards.
struct LoadCase {
  const char* name;
  GogoFile gogo;
  bool blade;
  int32_t answer;
  int32_t kind;
};

class EncoderLoader : public enctest::EncoderTest {
 protected:
  // Clears the user key tree first, so that a value stored there by one test can't steer the next
  // one, then lets the base stop and unload.
  void TearDown() override {
    platform::KeyStore::User().DeleteTree("Software\\MarineCat");
    EncoderTest::TearDown();
  }
  // Each number gives its own path, such as adapters0 and adapters1 under the test's folder.
  // Asking for the same number twice gives the same folder again.
  std::string Folder(int i) {
    std::string folder = dir_ / ("adapters" + std::to_string(i));
    std::filesystem::create_directory(folder);
    return folder;
  }
};

TEST_F(EncoderLoader, PrefersGogoAndFallsBackWithoutEndingTheProcess) {
  const LoadCase cases[] = {
      {"both present", GogoFile::kOurs, true, 1, kKindGogo},
      {"gogo only", GogoFile::kOurs, false, 1, kKindGogo},
      {"blade only", GogoFile::kNone, true, 1, kKindBlade},
      {"gogo not a library", GogoFile::kGarbage, true, 1, kKindBlade},
      {"gogo lacks entries", GogoFile::kBroken, true, 1, kKindBlade},
      {"gogo refuses to start", GogoFile::kRefusing, true, 1, kKindBlade},
      {"gogo lacks entries, no blade", GogoFile::kBroken, false, 0, kKindNone},
      {"nothing", GogoFile::kNone, false, 0, kKindNone},
  };
  int i = 0;
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    enctest::UseAdapterFolder(Folder(i++), c.gogo, c.blade);
    EXPECT_EQ(mp3encLoadEncoder(), c.answer);
    EXPECT_EQ(Record().encoder_kind.load(), c.kind);
    EXPECT_EQ(Record().encoder_loaded.load(), c.answer);
    // No in.wav is made here, so answering kNoEncoder shows that the lack of an encoder is
    // reported ahead of the missing input.
    if (c.answer == 0) {
      EXPECT_EQ(mp3encStartFile("in.wav", "out.mp3", 128), kNoEncoder);
    }
    mp3encUnloadEncoder();
  }
}

TEST_F(EncoderLoader, BrokenGogoIsDroppedAndTriedAgainAtTheNextLoad) {
  std::string folder = Folder(0);
  enctest::UseAdapterFolder(folder, GogoFile::kBroken, true);
  ::testing::internal::CaptureStderr();
  // Called directly, because a full load would fall back to the Blade-style library in the same
  // folder and hide this answer.
  EXPECT_EQ(LoadGogoEncoder(), kGogoBroken);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "fail to read gogo.dll normally.\n");
  // A failed load must leave no entry pointer behind from the dropped library.
  EXPECT_EQ(Gogo().initialize_work, nullptr);
  // The folder now offers a good library: the next load finds it.
  std::filesystem::remove(folder + "/libgogo.so");
  // The old link has to go first, since create_symlink throws when the name is taken. The loader
  // isn't pointed anywhere new, so it must look at the same path again.
  std::filesystem::create_symlink(std::string(TG_STAGE_DIR) + "/libgogo.so", folder + "/libgogo.so");
  EXPECT_EQ(mp3encLoadEncoder(), 1);
  EXPECT_EQ(Record().encoder_kind.load(), kKindGogo);
}

TEST_F(EncoderLoader, GogoIsFoundThroughTheInstallPathValue) {
  // The folder holds only the Blade-style library, so ending with kKindGogo proves that the stored
  // path was used.
  enctest::UseAdapterFolder(Folder(0), GogoFile::kNone, true);
  ASSERT_TRUE(platform::KeyStore::User().SetString(kGogoKey, kGogoValue, std::string(TG_STAGE_DIR) + "/libgogo.so"));
  EXPECT_EQ(mp3encLoadEncoder(), 1);
  EXPECT_EQ(Record().encoder_kind.load(), kKindGogo);
}

TEST_F(EncoderLoader, InstallPathOtherThanAPlainStringIsIgnored) {
  const std::string path = std::string(TG_STAGE_DIR) + "/libgogo.so";
  // The last two values name a real library, so only the type or the length can rule them out: 300
  // leading slashes count as one in a path.
  const platform::KeyValue values[] = {
      platform::KeyValue::Dword(7),
      platform::KeyValue{platform::ValueType::ExpandString, path + '\0'},
      platform::KeyValue::String(std::string(300, '/') + path),  // longer than the value's buffer
  };
  int i = 0;
  for (const platform::KeyValue& value : values) {
    SCOPED_TRACE(i);
    enctest::UseAdapterFolder(Folder(i++), GogoFile::kNone, true);
    ASSERT_TRUE(platform::KeyStore::User().SetValue(kGogoKey, kGogoValue, value));
    // The answer is missing, not broken, and the full load below then still reaches the
    // Blade-style library.
    EXPECT_EQ(LoadGogoEncoder(), kGogoMissing);
    EXPECT_EQ(mp3encLoadEncoder(), 1);
    EXPECT_EQ(Record().encoder_kind.load(), kKindBlade);
    mp3encUnloadEncoder();
  }
}

}  // namespace

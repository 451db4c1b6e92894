/*
 * Checks the key store against a real file in a scratch folder: typed values, case-blind names,
 * enumeration, deletion, damaged or unreadable files, two writers at once and saves that break off
 * half-way. Some tests open a second KeyStore on the same path or compare the file's bytes, so
 * they judge what reached the disk and not what one object remembers. Where a test needs a process
 * that dies or loses rights, a child makes the change, and the parent judges it by the child's
 * result and by the file left behind.
 */
#include "platform/places/key_store.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/fakes/scratch_folder.h"
#include "platform/fakes/unprivileged_child.h"
#include "platform/files/text_file.h"

namespace {

using platform::KeyStore;
using platform::KeyValue;
using platform::ValueType;
using platform::fakes::ScratchFolder;

// Counts the direct entries only, without going into subfolders. Names with a leading dot count
// too, so the hidden temporaries of a save show up in the number.
size_t FilesIn(const std::string& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

class KeyStoreTest : public ::testing::Test {
 protected:
  // The order of these members matters: path is built from dir and store from path. Destruction
  // runs backwards, so the store goes before its folder.
  ScratchFolder dir;
  std::string path = dir / "keys.txt";
  KeyStore store{path};
};

TEST_F(KeyStoreTest, TypedValuesSurviveAFreshStoreOnTheSameFile) {
  // "Bytes" passes its length of 3 because a plain C string would end at the leading zero byte.
  // "Text" holds a blank, a percent sign and a line break, which a file of one line per value
  // can't hold unescaped.
  const std::pair<const char*, KeyValue> values[] = {
      {"", KeyValue::String("play")},
      {"Text", KeyValue::String("with blank, % and\nline")},
      {"Number", KeyValue::Dword(0x12345678)},
      {"Bytes", KeyValue::Binary(std::string("\0\x01\xff", 3))},
      {"List", KeyValue::MultiString({"a", "bc"})},
      {"Empty list", KeyValue::MultiString({})},
      {"Odd type", KeyValue{ValueType::DwordBigEndian, "\x01\x02\x03\x04"}},
  };
  // Written under "A\\B" and read back under "a\\b", so the loop below also shows that a freshly
  // opened store finds keys whatever their case.
  for (const auto& [name, value] : values) ASSERT_TRUE(store.SetValue("A\\B", name, value));
  KeyStore reopened(path);
  for (const auto& [name, value] : values) EXPECT_EQ(reopened.GetValue("a\\b", name), value) << name;

  EXPECT_EQ(reopened.GetString("A\\B", ""), "play");
  EXPECT_EQ(reopened.GetDword("A\\B", "NUMBER"), 0x12345678u);
  EXPECT_EQ(reopened.GetBinary("A\\B", "Bytes"), std::string("\0\x01\xff", 3));
  EXPECT_EQ(reopened.GetMultiString("A\\B", "List"), (std::vector<std::string>{"a", "bc"}));
  EXPECT_EQ(reopened.GetMultiString("A\\B", "Empty list"), std::vector<std::string>{});
  // The raw data carry their terminators: an empty list is two zero bytes, and "play" takes five
  // bytes, not four.
  EXPECT_EQ(KeyValue::MultiString({}).data, std::string(2, '\0'));
  EXPECT_EQ(KeyValue::String("play").data, std::string("play\0", 5));
  // A typed read of a value of another type gives nothing.
  EXPECT_EQ(reopened.GetDword("A\\B", "Text"), std::nullopt);
  EXPECT_EQ(reopened.GetString("A\\B", "Number"), std::nullopt);
}

TEST_F(KeyStoreTest, ReadingNeverCreatesAKey) {
  EXPECT_FALSE(store.KeyExists("AudioCD\\shell"));
  EXPECT_EQ(store.GetString("AudioCD\\shell", ""), std::nullopt);
  EXPECT_FALSE(store.DeleteValue("AudioCD\\shell", ""));
  EXPECT_FALSE(store.KeyExists("AudioCD\\shell"));
  // The empty name stands for the root, which exists before any key was made.
  EXPECT_TRUE(store.KeyExists(""));
  ASSERT_TRUE(store.CreateKey("AudioCD\\shell"));
  // Neither case nor a trailing backslash matters in a key name, and making the nested key has
  // made its parent "AudioCD" as well.
  EXPECT_TRUE(store.KeyExists("audiocd\\SHELL\\"));
  EXPECT_TRUE(store.KeyExists("AudioCD"));
  EXPECT_EQ(store.GetValue("AudioCD\\shell", ""), std::nullopt);  // a key without a default
}

TEST_F(KeyStoreTest, SettingAValueOfAnotherCaseReplacesIt) {
  ASSERT_TRUE(store.SetString("K", "Name", "one"));
  ASSERT_TRUE(store.SetDword("k", "NAME", 2));
  EXPECT_EQ(store.CountEntries("K")->values, 1u);
  EXPECT_EQ(store.GetDword("K", "name"), 2u);
  // The second write replaces type and data, but the value keeps the spelling it was first given:
  // "Name", not "NAME".
  EXPECT_EQ(store.EnumValue("K", 0)->name, "Name");
}

TEST_F(KeyStoreTest, EnumerationByIndex) {
  for (const char* key : {"Root\\beta", "Root\\Alpha", "Root\\gamma\\deep"}) store.CreateKey(key);
  store.SetString("Root", "z", "1");
  store.SetString("Root", "a", "2");
  std::vector<std::string> keys, values;
  // An index past the end gives nothing, which ends the loop, so no count is needed beforehand.
  for (size_t i = 0; auto name = store.EnumKey("Root", i); ++i) keys.push_back(*name);
  for (size_t i = 0; auto value = store.EnumValue("Root", i); ++i) values.push_back(value->name);
  // Subkeys come sorted, though "beta" was made before "Alpha"; values come in the order they were
  // set, "z" before "a". Only direct subkeys are listed: "gamma" appears as the parent of "deep",
  // and "deep" itself does not.
  EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(values, (std::vector<std::string>{"z", "a"}));
  EXPECT_EQ(store.EnumKey("Missing", 0), std::nullopt);
  auto counts = store.CountEntries("Root");
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->subkeys, 3u);
  EXPECT_EQ(counts->values, 2u);
  EXPECT_EQ(store.CountEntries("Missing"), std::nullopt);
}

TEST_F(KeyStoreTest, DeleteTreeTakesEverythingBelowDeleteKeyOnlyALeaf) {
  store.SetString("Tunegarden.File\\shell\\open\\command", "", "tunegarden %1");
  store.SetString("Tunegarden.File", "", "Tunegarden file");
  store.SetString(".mp3", "", "Tunegarden.File");
  // The key still has "shell" below it, so DeleteKey refuses and leaves the whole branch as it
  // was.
  EXPECT_FALSE(store.DeleteKey("Tunegarden.File"));
  EXPECT_TRUE(store.KeyExists("Tunegarden.File\\shell\\open\\command"));
  EXPECT_TRUE(store.DeleteTree("tunegarden.file"));
  EXPECT_FALSE(store.KeyExists("Tunegarden.File"));
  // The value of .mp3 names the deleted key, but it is only text: deleting a tree does not touch
  // what refers to it.
  EXPECT_EQ(store.GetString(".mp3", ""), "Tunegarden.File");
  EXPECT_FALSE(store.DeleteTree("Tunegarden.File"));
  // The empty name would mean the root, and DeleteTree refuses to clear the whole store.
  EXPECT_FALSE(store.DeleteTree(""));
  EXPECT_TRUE(store.DeleteKey(".mp3"));
  EXPECT_FALSE(store.KeyExists(".mp3"));
}

TEST_F(KeyStoreTest, BadLinesAreSkippedAndTheRestKept) {
  // The store object was built before this file existed, so it has to read the content no earlier
  // than the calls below. 6f6b00 is "ok" in hex with its closing zero, and 01000000 is the number
  // 1 with its lowest byte first. "zz" is not hex and "garbage" is no entry, so two values remain.
  ASSERT_TRUE(platform::WriteFileAtomic(
      path, "tunegarden key store 1\r\nkey :K\r\nvalue 1 6f6b00 :good\r\nvalue 1 zz :bad\r\n"
            "garbage\r\nvalue 4 01000000 :n\r\n"));
  EXPECT_EQ(store.GetString("K", "good"), "ok");
  EXPECT_EQ(store.GetDword("K", "n"), 1u);
  EXPECT_EQ(store.CountEntries("K")->values, 2u);
}

TEST_F(KeyStoreTest, UnreadableStoreIsNeverOverwritten) {
  ASSERT_TRUE(store.SetString("K", "", "kept"));
  // Mode 0 does not stop root from reading, hence the unprivileged child. Its answers keep the
  // outcomes apart: 2 when chmod failed, 1 when the write went through, 0 when it was refused as
  // expected. The mode is put back afterwards so that the parent can read the file again.
  const int written = platform::fakes::RunUnprivileged(dir.Path(), [&] {
    if (::chmod(path.c_str(), 0) != 0) return 2;
    return store.SetString("K", "", "lost") ? 1 : 0;
  });
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(store.GetString("K", ""), "kept");
}

TEST_F(KeyStoreTest, ChangesOfTwoProcessesAtOnceAreAllKept) {
  // From here both processes run the same loop, each with its own copy of the store. A save made
  // from a stale copy would drop the other's entries; with 40 distinct names from each side, 80
  // must remain.
  pid_t child = ::fork();
  const char* who = child == 0 ? "child" : "parent";
  for (int i = 0; i < 40; ++i) store.SetDword("Shared", who + std::to_string(i), i);
  // _exit ends the child without running destructors or the remaining tests, which belong to the
  // parent.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(store.CountEntries("Shared")->values, 80u);
  EXPECT_EQ(store.GetDword("Shared", "child39"), 39u);
}

// Runs `change` in a child whose files may not grow past `limit` bytes; answers its wait status.
int RunWithFileSizeLimit(rlim_t limit, bool ignore_signal, const std::function<bool()>& change) {
  pid_t child = ::fork();
  if (child == 0) {
    rlimit no_core{0, 0}, size{limit, limit};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::setrlimit(RLIMIT_FSIZE, &size);
    // By default a write past the limit kills the process with SIGXFSZ, which plays the crash.
    // With the signal ignored the same write fails with an error, and the code under test has to
    // report it.
    if (ignore_signal) ::signal(SIGXFSZ, SIG_IGN);
    ::_exit(change() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST_F(KeyStoreTest, ASaveCutOffByACrashLeavesTheOldFile) {
  ASSERT_TRUE(store.SetString("AudioCD\\shell", "", "play"));
  auto before = platform::ReadFile(path);
  ASSERT_TRUE(before);
  std::string big(20000, 'x');
  // The limit leaves 100 bytes beyond the old size, so the save can start, but the 20000 byte
  // value can't fit and the child dies in mid-write.
  int status = RunWithFileSizeLimit(before->size() + 100, false,
                                    [&] { return store.SetString("AudioCD\\shell", "big", big); });
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save should have been killed half-way";
  EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
  EXPECT_EQ(platform::ReadFile(path), before);
  EXPECT_EQ(store.GetString("AudioCD\\shell", ""), "play");
  EXPECT_EQ(store.GetValue("AudioCD\\shell", "big"), std::nullopt);
  EXPECT_GT(FilesIn(dir.Path()), 2u);  // the killed save's temporary
  EXPECT_TRUE(store.SetString("AudioCD\\shell", "after", "works"));
  EXPECT_EQ(FilesIn(dir.Path()), 2u);  // the store and its lock file; the temporary is gone
}

TEST_F(KeyStoreTest, OpeningTheStoreRemovesWhatKilledSavesLeft) {
  ASSERT_TRUE(store.SetString("K", "", "v"));
  // These names have the form of a save's temporaries: a dot, the store's file name, six
  // characters and ".part".
  for (const char* left : {".keys.txt.a1b2c3.part", ".keys.txt.QWERTY.part"})
    ASSERT_TRUE(platform::WriteFileAtomic(dir / left, std::string(1000, 'x')));
  KeyStore reopened(path);
  // Opening alone has to clean up: no value is read or written before this count, which leaves the
  // store and its lock file.
  EXPECT_EQ(FilesIn(dir.Path()), 2u);
  EXPECT_EQ(reopened.GetString("K", ""), "v");
}

TEST_F(KeyStoreTest, AFailedSaveIsReportedAndChangesNothing) {
  ASSERT_TRUE(store.SetString("K", "", "old"));
  auto before = platform::ReadFile(path);
  int status = RunWithFileSizeLimit(before->size() + 10, true,
                                    [&] { return store.SetString("K", "", std::string(5000, 'y')); });
  // A normal exit shows that the write error came back through SetString instead of ending the
  // process.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);  // SetString answered false
  EXPECT_EQ(platform::ReadFile(path), before);
}

}  // namespace

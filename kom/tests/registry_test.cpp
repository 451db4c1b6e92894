/*
 * Exercises the registry routines from two sides: the functions for the audio CD autostart, the
 * play command and the file classes, which take no store and are checked through KeyStore::User(),
 * and RegistryKey and RegistryValue, which run on a store of their own. The tests put keys
 * straight into the store, call the routine, then look at the stored type and bytes as well as at
 * the answer. Answers differ by routine: the CD functions return 0 or a state and -1 when the key
 * is missing, while ADeReg and RegistryKey return 1 for success and RegistryKey returns 0 for
 * failure.
 */
#include "kom/registry.h"

#include <gtest/gtest.h>

#include "kom/tests/channel_fixture.h"
#include "platform/places/places.h"

namespace {

using kom::RegistryKey;
using kom::RegistryValue;
using platform::KeyStore;
using platform::ValueType;

const std::string kShell = "Software\\Classes\\AudioCD\\shell";

// Clears "Software" before each test, since the user's store is shared and keys left by one test
// would change the answers of the next.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store.DeleteTree("Software");
  }
  KeyStore& store = KeyStore::User();
};

TEST_F(RegistryTest, AutorunNeedsItsKeyAndNeverCreatesIt) {
  EXPECT_EQ(DisableAudioCdAutoStart(), -1);
  EXPECT_EQ(EnableAudioCdAutoStart(), -1);
  EXPECT_FALSE(store.KeyExists(kShell));
}

// The answer of DisableAudioCdAutoStart tells what it found before it wrote: 1 for "play", 0 for
// an already emptied value, 2 for one it could not read. It empties the value in all three cases.
TEST_F(RegistryTest, DisableReportsTheStateBeforeAndEnableWritesPlay) {
  store.CreateKey(kShell);
  EXPECT_EQ(DisableAudioCdAutoStart(), 2);  // no default value: unreadable
  // The emptied value is not zero bytes long: it holds a single NUL, which GetString hands back as
  // an empty text.
  EXPECT_EQ(store.GetValue(kShell, ""), (platform::KeyValue{ValueType::String, std::string(1, '\0')}));
  EXPECT_EQ(DisableAudioCdAutoStart(), 0);
  ASSERT_EQ(EnableAudioCdAutoStart(), 0);
  EXPECT_EQ(store.GetValue(kShell, ""), (platform::KeyValue{ValueType::String, "play"}));
  EXPECT_EQ(DisableAudioCdAutoStart(), 1);
  EXPECT_EQ(store.GetString(kShell, ""), "");
  EXPECT_EQ(DisableAudioCdAutoStart(), 0);

  store.SetString(kShell, "", std::string(1200, 'p'));  // longer than the read allows
  EXPECT_EQ(DisableAudioCdAutoStart(), 2);
  EXPECT_EQ(store.GetString(kShell, ""), "");
}

TEST_F(RegistryTest, ThePlayCommandIsReadAndWrittenInItsOwnKeyOnly) {
  const std::string key = kShell + "\\play\\command";
  // A failed read must leave the caller's string alone, so it starts with a text that would show a
  // change.
  std::string command = "kept";
  EXPECT_EQ(kom::WriteAudioCdPlayCommand("player /play"), -1);
  EXPECT_EQ(kom::ReadAudioCdPlayCommand(command), -1);
  EXPECT_EQ(command, "kept");
  EXPECT_FALSE(store.KeyExists(key));

  store.CreateKey(key);
  ASSERT_EQ(kom::WriteAudioCdPlayCommand("player /play"), 0);
  EXPECT_EQ(store.GetValue(key, ""), (platform::KeyValue{ValueType::String, "player /play"}));
  EXPECT_EQ(kom::ReadAudioCdPlayCommand(command), 0);
  EXPECT_EQ(command, "player /play");
  store.SetString(key, "", std::string(1200, 'p'));  // longer than the read allows
  EXPECT_EQ(kom::ReadAudioCdPlayCommand(command), -1);
}

TEST_F(RegistryTest, ADeRegGivesTheExtensionsBackAndRemovesTheFileClass) {
  const std::string classes = "Software\\Classes\\";
  store.SetString(classes + ".wav", "", "Tunegarden.File");
  // The length 8 keeps the NUL after the seven letters. Restoring has to bring back this exact
  // data and the ExpandString type, not just the text.
  store.SetValue(classes + ".wav", "TunegardenUnRegister",
                 {ValueType::ExpandString, std::string("wavfile\0", 8)});
  store.SetString(classes + ".mp3", "", "Tunegarden.File");
  store.SetString(classes + "Tunegarden.File\\shell\\open\\command", "", "tunegarden \"%1\"");
  store.SetString(classes + "Tunegarden.File\\DefaultIcon", "", "icon");

  EXPECT_EQ(ADeReg(), 1);
  EXPECT_EQ(store.GetValue(classes + ".wav", ""),
            (platform::KeyValue{ValueType::ExpandString, std::string("wavfile\0", 8)}));
  EXPECT_EQ(store.GetValue(classes + ".wav", "TunegardenUnRegister"), std::nullopt);
  // No earlier class was saved for .mp3, so it gets the fallback "SoundRec".
  EXPECT_EQ(store.GetString(classes + ".mp3", ""), "SoundRec");
  EXPECT_FALSE(store.KeyExists(classes + "Tunegarden.File"));
  EXPECT_EQ(ADeReg(), 1);  // nothing left to do is no failure
  // The first call used up the saved value of .wav, so the second gives it the same fallback as
  // .mp3.
  EXPECT_EQ(store.GetString(classes + ".wav", ""), "SoundRec");
}

TEST(RegistryValue, KindsAndTheirBytes) {
  EXPECT_EQ(RegistryValue::FromTexts({}).Size(), 2);
  // Each text ends in a NUL and one more closes the list: 3 + 2 + 1 = 6 bytes.
  EXPECT_EQ(RegistryValue::FromTexts({"ab", "c"}).Value().data,
            std::string("ab\0c\0\0", 6));
  RegistryValue text = RegistryValue::FromText("abc");
  EXPECT_EQ(text.Type(), ValueType::String);
  EXPECT_EQ(text.Size(), 4);
  EXPECT_STREQ(text.GetString(), "abc");
  EXPECT_EQ(RegistryValue::FromText("x", true).Type(), ValueType::ExpandString);
  RegistryValue number = RegistryValue::FromDword(0x01020304u);
  EXPECT_EQ(number.Type(), ValueType::Dword);
  EXPECT_EQ(number.GetDword(), 0x01020304u);
  EXPECT_EQ(number.GetString(), nullptr);
  RegistryValue bytes = RegistryValue::FromBytes("\x01\x02", 2);
  EXPECT_EQ(bytes.Type(), ValueType::Binary);
  EXPECT_EQ(bytes.GetBinary()[1], 2);
  RegistryValue empty;
  EXPECT_EQ(empty.GetBinary(), nullptr);
  EXPECT_EQ(empty.Allocate(3)[2], 0);
  EXPECT_EQ(empty.Size(), 3);
  empty.Free();
  EXPECT_EQ(empty.Size(), 0);
}

// Uses a separate store, so only "Root" needs clearing. This SetUp replaces the inherited one,
// which means the user's store is not cleared here.
class RegistryKeyTest : public RegistryTest {
 protected:
  KeyStore own{platform::Places::Get().StateFolder() + "/registry-key-test.txt"};
  void SetUp() override { own.DeleteTree("Root"); }
};

TEST_F(RegistryKeyTest, ReadsCheckTypeAndSize) {
  RegistryKey key("Root", own);
  ASSERT_EQ(key.WriteDword("K", "n", 7), 1);
  ASSERT_EQ(key.WriteBinary("K", "b", "\x01\x02\x03", 3), 1);
  ASSERT_EQ(key.WriteString("K", "s", "text"), 1);
  own.SetValue("Root\\K", "big", {ValueType::DwordBigEndian, std::string("\x00\x00\x00\x05", 4)});
  uint32_t number = 0;
  EXPECT_EQ(key.ReadDword("K", "n", number), 1);
  EXPECT_EQ(number, 7u);
  EXPECT_EQ(key.ReadDword("K", "big", number), 1);
  EXPECT_EQ(number, 0x05000000u);  // taken as it stands
  EXPECT_EQ(key.ReadDword("K", "s", number), 0);
  char buffer[3] = {};
  EXPECT_EQ(key.ReadBytes("K", "b", buffer, 2), 0);  // the size must match exactly
  EXPECT_EQ(key.ReadBytes("K", "b", buffer, 3), 1);
  EXPECT_EQ(buffer[2], 3);
  EXPECT_EQ(key.ReadBytes("K", "s", buffer, 5), 0);
  RegistryValue value;
  EXPECT_EQ(key.ReadValue("Missing", "n", value), 0);
  // SetRoot returns the root it replaces, and later paths start from the new one, so "K" is no
  // longer found.
  EXPECT_EQ(key.SetRoot("Other"), "Root");
  EXPECT_EQ(key.ReadValue("K", "n", value), 0);
  EXPECT_EQ(key.Connect("\\\\server", "Root"), 0);
  // A refused Connect keeps the root that was set before.
  EXPECT_EQ(key.Root(), "Other");
}

TEST_F(RegistryKeyTest, CountAndDelete) {
  RegistryKey key("Root", own);
  key.WriteString("K\\a\\deep", "", "1");
  key.WriteString("K\\b", "", "2");
  key.WriteString("K", "v", "3");
  int subkeys = -1, values = -1;
  EXPECT_EQ(key.CountEntries("K", subkeys, values), 1);
  // Only direct subkeys count: "a" and "b", but not "deep" below "a".
  EXPECT_EQ(subkeys, 2);
  EXPECT_EQ(values, 1);
  EXPECT_EQ(key.Delete("K", "v"), 1);
  EXPECT_EQ(key.Delete("K", "v"), 0);
  // Without a value name the key itself goes, together with its subkeys.
  EXPECT_EQ(key.Delete("K", nullptr), 1);
  EXPECT_EQ(key.CountEntries("K", subkeys, values), 0);
  // Both counts are set to zero even when the key is missing, so no stale 2 and 1 remain.
  EXPECT_EQ(subkeys, 0);
  EXPECT_EQ(values, 0);
}

// Records the walk.
class RecordingKey : public RegistryKey {
 public:
  using RegistryKey::RegistryKey;
  std::vector<std::string> seen;
  std::string stop_at;

 protected:
  int OnValue(const std::string& path, const std::string& name, const RegistryValue& value,
              int depth) override {
    // GetString is null for a value that is no text, and a null pointer must not be appended to a
    // string.
    seen.push_back("value " + path + "|" + name + "=" + (value.GetString() ? value.GetString() : "") +
                   " @" + std::to_string(depth));
    // Zero ends the whole walk; the entry that stops it has already been recorded.
    return name != stop_at;
  }
  int OnKey(const std::string& name, int depth) override {
    seen.push_back("key " + name + " @" + std::to_string(depth));
    return name != stop_at;
  }
};

TEST_F(RegistryKeyTest, EnumerateWalksDepthFirst) {
  RegistryKey writer("Root", own);
  writer.WriteString("Top", "t", "0");
  writer.WriteString("Top\\b", "x", "1");
  writer.WriteString("Top\\a\\deep", "y", "2");

  RecordingKey both("Root", own);
  EXPECT_EQ(both.Enumerate("Top", RegistryKey::kValues | RegistryKey::kKeys), 1);
  // A key's values come before its subkeys, and "a" precedes "b" although it was written later. A
  // subkey is reported at its parent's depth and its values one deeper: "deep" at 1, its "y" at 2.
  EXPECT_EQ(both.seen, (std::vector<std::string>{"value Top|t=0 @0", "key a @0", "key deep @1",
                                                  "value Top\\a\\deep|y=2 @2", "key b @0",
                                                  "value Top\\b|x=1 @1"}));
  RecordingKey keys_only("Root", own);
  EXPECT_EQ(keys_only.Enumerate("Top", RegistryKey::kKeys), 1);
  EXPECT_EQ(keys_only.seen, (std::vector<std::string>{"key a @0", "key deep @1", "key b @0"}));

  RecordingKey stopping("Root", own);
  stopping.stop_at = "deep";
  EXPECT_EQ(stopping.Enumerate("Top", RegistryKey::kKeys), 0);
  // Had the walk gone on, "key b @0" would be last.
  EXPECT_EQ(stopping.seen.back(), "key deep @1");

  RegistryKey base("Root", own);  // the base callbacks stop at once
  EXPECT_EQ(base.Enumerate("Top", RegistryKey::kValues), 0);
  EXPECT_EQ(base.Enumerate("Missing", RegistryKey::kKeys), 0);
}

}  // namespace

/*
 * Checks the shared channel block from both ends: through the exports called in this process, and
 * through a helper program started as a second process that joins the same channel. The fixture
 * joins before each test and leaves after it, so a test that needs the block gone must close this
 * process's hold itself. A helper runs its commands in order and answers on its output; reading an
 * answer therefore also proves that the helper has got that far, and the tests use this to order
 * the two processes. Several tests look at raw byte offsets, because the layout itself is what the
 * processes share.
 */
#include "kom/channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "kom/tests/channel_fixture.h"
#include "platform/process/binder.h"
#include "platform/process/shared_memory.h"
#include "platform/fakes/eventually.h"
#include "platform/files/unique_fd.h"

extern char** environ;

namespace {

namespace layout = kom::layout;

// The whole channel as this process maps it.
char* View() {
  // KomGetPointer gives the address of the ring, so the block's start lies kAudioRing bytes before
  // it. Null is passed on as it is, since subtracting from it would give a pointer that looks
  // valid.
  char* ring = static_cast<char*>(KomGetPointer());
  return ring ? ring - layout::kAudioRing : nullptr;
}

// The channel's peer program, run as a second process with its input and output piped.
class Peer {
 public:
  // Takes the commands by value because posix_spawn wants writable char pointers; the strings only
  // have to live until the spawn returns.
  explicit Peer(std::vector<std::string> commands) {
    char self[PATH_MAX];
    // readlink writes no terminator, so its result is used as the length. The helper is expected
    // in the same folder as the test program.
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string program = std::string(self, n > 0 ? n : 0);
    program = program.substr(0, program.find_last_of('/') + 1) + "kom_channel_peer";
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) std::abort();
    platform::UniqueFd peerIn(in[0]), peerOut(out[1]);  // the peer's ends, dropped once it has them
    to_peer_.Reset(in[1]);
    // The helper gets its pipe ends as standard input and output and closes its copies of this
    // process's ends. If it kept the write end of its own input, it could never see that input
    // end.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, peerIn.Get(), 0);
    ::posix_spawn_file_actions_adddup2(&actions, peerOut.Get(), 1);
    ::posix_spawn_file_actions_addclose(&actions, to_peer_.Get());
    ::posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv = {program.data()};
    for (auto& c : commands) argv.push_back(c.data());
    argv.push_back(nullptr);
    // Handing on environ gives the helper the same temporary folders and channel name, without
    // which it would join a different channel.
    spawned_ = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    ::posix_spawn_file_actions_destroy(&actions);
    // With these copies closed the helper alone can write to its output pipe, so Line sees the end
    // of the stream when the helper exits instead of blocking.
    peerIn.Reset();
    peerOut.Reset();
    from_peer_ = ::fdopen(out[0], "r");
  }
  ~Peer() { Finish(); }

  bool Spawned() const { return spawned_; }
  pid_t Pid() const { return pid_; }
  // Blocks until the helper has written a whole line. The buffer holds more than the longest slot
  // text (29999 characters), and a job text stays one line because its parts are separated by
  // carriage returns. A helper that has ended yields "<eof>", which fails the comparison.
  std::string Line() {
    char buffer[40000];
    if (!std::fgets(buffer, sizeof buffer, from_peer_)) return "<eof>";
    std::string line = buffer;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }
  void Continue() { (void)!::write(to_peer_.Get(), "\n", 1); }
  // Closes the helper's input first, so that a helper still reading gets an end of input, then
  // reaps it. The result is the raw wait status: 0 means a normal exit with code 0, and -1 means
  // there was no child to wait for, as on a second call from the destructor.
  int Finish() {
    to_peer_.Reset();
    if (from_peer_) std::fclose(from_peer_), from_peer_ = nullptr;
    int status = -1;
    if (spawned_) ::waitpid(pid_, &status, 0), spawned_ = false;
    return status;
  }

 private:
  pid_t pid_ = -1;
  bool spawned_ = false;
  platform::UniqueFd to_peer_;
  FILE* from_peer_ = nullptr;
};

using ChannelTest = kom_test::ChannelFixture;

// True once the process sleeps in a futex wait, as a peer does in its wait for the job bell
// (a minute's guard).
bool AsleepInAFutexWait(pid_t pid) {
  // The kernel starts this file with the number of the system call the process is blocked in. The
  // space after the number keeps a longer number with the same first digits from matching.
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  const std::string futex = std::to_string(SYS_futex) + " ";
  return platform::fakes::Eventually([&] {
    std::string call;
    std::getline(std::ifstream(path), call);
    return call.starts_with(futex);
  });
}

TEST_F(ChannelTest, TextsAndVariablesCrossBetweenTwoProcesses) {
  ASSERT_EQ(KomSetVar(kom::kVarJog, 5), 0);
  ASSERT_EQ(KomSetString("#Anfang#\rcommand\rplay\r#Ende#", 0), 0);
  {
    Peer second({"getvar", "2", "get", "0", "set", "1", "status from the worker", "setvar", "0",
                 "44100", "wait"});
    ASSERT_TRUE(second.Spawned());
    EXPECT_EQ(second.Line(), "88888");  // joining turned jog off for everybody
    EXPECT_EQ(second.Line(), "#Anfang#\rcommand\rplay\r#Ende#");
    EXPECT_EQ(second.Line(), "0");
    EXPECT_EQ(second.Line(), "0");
    EXPECT_EQ(KomGetVar(kom::kVarJog), kom::kJogOff);
    EXPECT_EQ(kom::ReadSlot(1), "status from the worker");
    EXPECT_EQ(KomGetVar(kom::kVarPitch), 44100);
    second.Continue();
    EXPECT_EQ(second.Finish(), 0);
  }
  // The first process still holds the channel: the texts stay.
  EXPECT_EQ(kom::ReadSlot(1), "status from the worker");
}

TEST_F(ChannelTest, AfterTheLastProcessClosedTheNextFindsZeros) {
  ASSERT_EQ(KomSetString("left behind", 1), 0);
  ASSERT_EQ(KomSetVar(7, 1234), 0);
  {
    Peer holder({"get", "1", "wait", "close"});
    EXPECT_EQ(holder.Line(), "left behind");
    KomClose();  // the holder keeps the block alive
    Peer reader({"get", "1", "getvar", "7"});
    EXPECT_EQ(reader.Line(), "left behind");
    EXPECT_EQ(reader.Line(), "1234");
    EXPECT_EQ(reader.Finish(), 0);
    // The holder is now the last process in the channel, so its close ends the block's life.
    holder.Continue();
    EXPECT_EQ(holder.Line(), "0");
    EXPECT_EQ(holder.Finish(), 0);
  }
  // This process has made no channel call since its KomClose; one made before this point would
  // join again and take part in creating the block.
  Peer fresh({"allzero", "getvar", "2"});
  EXPECT_EQ(fresh.Line(), "1");
  EXPECT_EQ(fresh.Line(), "88888");
  EXPECT_EQ(fresh.Finish(), 0);
}

TEST_F(ChannelTest, OutOfRangeSlotsAndIndexesChangeNothing) {
  ASSERT_EQ(KomSetString("job", 0), 0);
  ASSERT_EQ(KomSetString("status", 1), 0);
  for (int i = 0; i < 10; ++i) KomSetVar(i, 100 + i);
  // The whole block is compared at the end, so a stray write shows wherever it lands. Slot 2, for
  // example, would start at 60000, on the ring, and variable 10 would lie at 59940, in the bytes
  // behind the status slot.
  std::vector<char> before(View(), View() + layout::kSize);

  for (int slot : {-1, 2, 30000}) {
    EXPECT_EQ(KomSetString("x", slot), 1) << slot;
    char buffer[8] = "keep";
    EXPECT_EQ(KomGetString(buffer, slot), 1) << slot;
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(kom::ReadSlot(slot), "");
  }
  for (int index : {-1, 10, 1000}) {
    EXPECT_EQ(KomSetVar(index, 77), 1) << index;
    EXPECT_EQ(KomGetVar(index), 0) << index;
  }
  EXPECT_EQ(KomGetString(nullptr, 0), 1);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), View()));
}

TEST_F(ChannelTest, VariablesLieInReverseOrderBeforeTheRing) {
  for (int i = 0; i < 10; ++i) ASSERT_EQ(KomSetVar(i, 1000 + i), 0);
  for (int i = 0; i < 10; ++i) {
    int32_t word;
    // Variable 0 lies at 59980 and variable 9 at 59944, each index four bytes lower than the one
    // before.
    std::memcpy(&word, View() + 59980 - 4 * i, 4);
    EXPECT_EQ(word, 1000 + i) << i;
    EXPECT_EQ(KomGetVar(i), 1000 + i);
  }
  // The play offset has its own word at 59996, directly before the ring and clear of variable 0,
  // which ends at 59983.
  kom::StoreRingPlayOffset(1800);
  int32_t offset;
  std::memcpy(&offset, static_cast<char*>(KomGetPointer()) - 4, 4);
  EXPECT_EQ(offset, 1800);
  EXPECT_EQ(kom::LoadRingPlayOffset(), 1800);
  EXPECT_EQ(View() + 60000, KomGetPointer());
  EXPECT_EQ(KomGetBreite(), 141120);
}

TEST_F(ChannelTest, ALongTextIsCutInsideTheSlotAndAShortOneClearsIt) {
  char* view = View();
  std::memset(view + 29800, 'G', 199);  // behind the job slot's text area, up to its guard
  std::memset(view + 59800, 'U', 100);  // the unused bytes behind the status slot
  std::string longest(40000, 'a');
  for (int slot : {0, 1}) {
    ASSERT_EQ(KomSetString(longest.c_str(), slot), 0);
    // Of 40000 characters 29799 are kept; the terminator takes byte 29799, the last of the text
    // area, and the marker bytes from 29800 on stay untouched.
    EXPECT_EQ(kom::ReadSlot(slot), std::string(29799, 'a')) << slot;
    ASSERT_EQ(KomSetString("x", slot), 0);
    EXPECT_EQ(kom::ReadSlot(slot), "x");
    const char* start = view + slot * 30000;
    EXPECT_TRUE(std::all_of(start + 1, start + 29800, [](char c) { return c == 0; })) << slot;
  }
  EXPECT_EQ(std::string(view + 29800, 199), std::string(199, 'G'));
  EXPECT_EQ(std::string(view + 59800, 100), std::string(100, 'U'));
}

TEST_F(ChannelTest, ReadsStopAtTheGuardBytes) {
  char* view = View();
  // The two fills leave no zero byte in either slot and overwrite both guards as well, so a read
  // can only stop at a guard that it sets itself. The status slot then yields bytes 30000 to
  // 59899, which is 29900 characters, and the job slot bytes 0 to 29998, which is 29999.
  std::memset(view, 'j', 30000);
  std::memset(view + 30000, 's', 29944);  // up to the variables
  std::vector<char> buffer(30000, '?');
  ASSERT_EQ(KomGetString(buffer.data(), 1), 0);
  EXPECT_EQ(std::strlen(buffer.data()), 29900u);
  EXPECT_EQ(kom::ReadSlot(1), std::string(29900, 's'));
  ASSERT_EQ(KomGetString(buffer.data(), 0), 0);
  EXPECT_EQ(std::strlen(buffer.data()), 29999u);
  EXPECT_EQ(kom::ReadSlot(0).size(), 29999u);
  // Nothing has been written through the exports since the fills, so these zeros come from the
  // reads.
  EXPECT_EQ(view[29999], 0);
  EXPECT_EQ(view[59900], 0);

  // A write clears both guard bytes, whichever slot it addresses.
  for (int slot : {kom::kJobSlot, kom::kStatusSlot}) {
    view[29999] = 'g';
    view[59900] = 'g';
    ASSERT_EQ(KomSetString("x", slot), 0);
    EXPECT_EQ(view[29999], 0) << slot;
    EXPECT_EQ(view[59900], 0) << slot;
  }
}

TEST_F(ChannelTest, CloseTwiceIsHarmlessAndTheNextCallJoinsAgain) {
  ASSERT_EQ(KomSetVar(kom::kVarJog, 3), 0);
  EXPECT_EQ(KomClose(), 0);
  EXPECT_EQ(KomClose(), 0);
  EXPECT_EQ(KomGetVar(kom::kVarJog), kom::kJogOff);
  EXPECT_NE(KomGetPointer(), nullptr);
}

TEST_F(ChannelTest, AProcessThatEndsWithoutClosingLeavesTheChannelOnUnload) {
  const std::string block = "/dev/shm" + platform::SharedMemory::ChannelName();
  // The fixture has joined this process; its hold would keep the block in place after the helper's
  // exit.
  KomClose();
  ASSERT_FALSE(std::filesystem::exists(block));
  Peer joiner({"setvar", "7", "5", "wait"});
  // The answer shows that the helper has joined, so the block must exist by now.
  EXPECT_EQ(joiner.Line(), "0");
  EXPECT_TRUE(std::filesystem::exists(block));
  joiner.Continue();
  // Finish waits for the process to end, so the unloading is over before the block is looked for.
  EXPECT_EQ(joiner.Finish(), 0);  // ends without KomClose
  EXPECT_FALSE(std::filesystem::exists(block));
}

// A resting worker waits on the job bell: a job or a live control that another process writes
// wakes it at once, while the status slot and the other variables leave it resting.
TEST_F(ChannelTest, JobsAndLiveControlsRingTheJobBellAcrossProcesses) {
  const struct {
    const char* what;
    int slot;          // text goes into this slot, or
    const char* text;
    int variable;      // the value 3 into this variable
    bool rings;
  } cases[] = {
      {"a job", 0, "#Anfang#\rcommand\rstop\r#Ende#", -1, true},
      {"the blanks before a job", 0, "   ", -1, true},
      {"pitch", -1, nullptr, kom::kVarPitch, true},
      {"seek", -1, nullptr, kom::kVarSeek, true},
      {"jog", -1, nullptr, kom::kVarJog, true},
      {"a status", 1, "#Anfang#\rStatus\rstop\r#Ende#", -1, false},
      {"variable 5", -1, nullptr, 5, false},
      {"the taken job's mark", -1, nullptr, kom::kVarTakenJob, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // With a count that is never current and no waiting time, this call just reads the bell's
    // present count. It is read anew for each case because the ringing cases before it have raised
    // it.
    const int32_t seen = KomWaitJob(-1, 0);
    ASSERT_GE(seen, 0);
    const auto write = [&] { return c.text ? KomSetString(c.text, c.slot) : KomSetVar(c.variable, 3); };
    if (!c.rings) {
      // The bell as a peer finds it after the write: as it was.
      ASSERT_EQ(write(), 0);
      // This also shows that joining, which writes the jog variable, does not ring the bell.
      Peer looker({"waitjob", std::to_string(seen), "0"});
      EXPECT_EQ(looker.Line(), std::to_string(seen));
      EXPECT_EQ(looker.Finish(), 0);
      continue;
    }
    // A peer asleep in its wait (a minute's guard) is woken.
    Peer waiter({"getvar", "7", "waitjob", std::to_string(seen), "60000"});
    ASSERT_EQ(waiter.Line(), std::to_string(seen));  // joined
    // The write must come after the helper has fallen asleep. Otherwise the helper could find the
    // count already changed and return without ever having been woken.
    ASSERT_TRUE(AsleepInAFutexWait(waiter.Pid()));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(write(), 0);
    // One write raises the count by exactly one.
    EXPECT_EQ(waiter.Line(), std::to_string(seen + 1));
    // At once, not at the end of its wait: this time is the behaviour.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(waiter.Finish(), 0);
  }
}

TEST_F(ChannelTest, WithoutAChannelEveryExportFails) {
  // Held in an optional so that the usable channel name can be put back in the middle of the test,
  // by the reset below.
  std::optional<kom_test::NoChannel> no_channel(std::in_place);
  char buffer[16] = "keep";
  EXPECT_EQ(KomInit(), 1);
  EXPECT_EQ(KomSetString("x", 0), 1);
  EXPECT_EQ(KomGetString(buffer, 0), 1);
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(KomSetVar(0, 1), 1);
  // The failure cannot be told from a stored 0, and even the jog variable does not read as off
  // here.
  EXPECT_EQ(KomGetVar(2), 0);
  EXPECT_EQ(KomGetPointer(), nullptr);
  EXPECT_EQ(KomGetBreite(), 141120);
  EXPECT_EQ(KomWaitJob(0, 1000), -1);
  EXPECT_EQ(kom::ReadSlot(0), "");
  EXPECT_EQ(KomClose(), 0);
  no_channel.reset();
  EXPECT_EQ(KomInit(), 0);  // each later call tries again
}

TEST(KomExports, EveryExportIsBoundByItsPlainName) {
  // Loads the built library and looks the names up at run time, so an export with a C++ mangled
  // name would not be found. No fixture is needed, as the one function called here works without a
  // channel.
  platform::LazyLibrary library(std::string(TG_STAGE_DIR) + "/libzrt_kom.so");
  for (const char* name :
       {"KomInit", "KomSetString", "KomGetString", "KomSetVar", "KomGetVar", "KomGetPointer",
        "KomGetBreite", "KomClose", "KomWaitJob", "SetVol", "GetVol", "SelectCdRecordSource",
        "SelectMicrophoneSource", "EnableAudioCdAutoStart",
        "DisableAudioCdAutoStart", "ADeReg", "NewVers", "GetVersHigh", "GetVersLow", "InstallReg",
        "InstallRegFast", "AGetFree"})
    EXPECT_NE(library.Symbol(name), nullptr) << name;
  EXPECT_EQ(library.Call<int32_t>("KomGetBreite"), 141120);
}

}  // namespace

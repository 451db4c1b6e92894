// A second start whose running instance takes nothing says so in a box whose words come from the
// texts file, and ends with the failure code; with nobody running it ends quietly.
#include "engine/application_main.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "engine/fatal_exit.h"
#include "platform/fakes/scripted_message_box.h"
#include "test_support.h"

namespace engine {
namespace {

// A socket that is listened at but never accepted from, its backlog full: an instance that
// hangs.
class StuckInstance {
 public:
  explicit StuckInstance(const std::string& path) {
    // One byte less than the array holds is copied, and address_ starts out zeroed, so the path
    // keeps its ending zero whatever its length.
    std::strncpy(address_.sun_path, path.c_str(), sizeof address_.sun_path - 1);
    address_.sun_family = AF_UNIX;
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bound_ = ::bind(listening_, Address(), sizeof address_) == 0 && ::listen(listening_, 0) == 0;
    // A connect succeeds while the queue has room, though nobody accepts. These sockets do not
    // block, so the first connect to a full queue fails at once and ends the loop instead of
    // hanging the test; 64 bounds the loop.
    while (bound_ && waiting_.size() < 64) {
      int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (::connect(fd, Address(), sizeof address_) != 0) {
        ::close(fd);
        break;
      }
      // The destructor closes what is in this list; a refused socket never enters it and is closed
      // on the spot.
      waiting_.push_back(fd);
    }
  }
  ~StuckInstance() {
    for (int fd : waiting_) ::close(fd);
    ::close(listening_);
  }
  // Asserted before HandOver is called: without a bound socket and a queued connection the test
  // would not be meeting a hung instance.
  bool Ready() const { return bound_ && !waiting_.empty(); }

 private:
  const sockaddr* Address() const { return reinterpret_cast<const sockaddr*>(&address_); }
  sockaddr_un address_{};
  int listening_ = -1;
  bool bound_ = false;
  std::vector<int> waiting_;
};

TEST(SecondInstance, AnInstanceThatDoesNotAnswerIsSaidInTheWordsOfTheTextsFile) {
  enginetest::ScratchFolder folder;
  folder.Write("texte.txt",
               "$HEADER_INSTANCE\r\nBusy player\r\n"
               "$TEXT_INSTANCE_NOT_ANSWERING\r\nThe player hangs.\r\n"
               "$TEXT_INSTANCE_NOT_ANSWERING_FILE\r\nThe player hangs; %s stays here.\r\n");
  const std::string socket = folder.Path() + "/instance.sock";
  StuckInstance stuck(socket);
  ASSERT_TRUE(stuck.Ready());
  const struct {
    std::string file;
    std::string text;
  } cases[] = {{"", "The player hangs."},
               {"/music/a b.mp3", "The player hangs; /music/a b.mp3 stays here."}};
  // The stuck instance serves both rounds, but the box recorder is new in each, so one box is
  // counted per call. With a file, %s takes the whole path, blank included.
  for (const auto& c : cases) {
    platform::ScriptedMessageBox boxes;
    EXPECT_EQ(HandOver(socket, c.file), kFatalExitCode) << c.file;
    ASSERT_EQ(boxes.Shown().size(), 1u) << c.file;
    EXPECT_EQ(boxes.Shown()[0].caption, "Busy player");
    EXPECT_EQ(boxes.Shown()[0].text, c.text);
    EXPECT_EQ(boxes.Shown()[0].icon, platform::BoxIcon::Warning);
  }
}

TEST(SecondInstance, AMissingTextIsNamedInTheBox) {
  enginetest::ScratchFolder folder;
  folder.Write("texte.txt", "$OTHER\r\nother\r\n");
  const std::string socket = folder.Path() + "/instance.sock";
  StuckInstance stuck(socket);
  ASSERT_TRUE(stuck.Ready());
  platform::ScriptedMessageBox boxes;
  EXPECT_EQ(HandOver(socket, ""), kFatalExitCode);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  // The empty file name picks the key without _FILE, and the box shows that key in place of the
  // words.
  EXPECT_EQ(boxes.Shown()[0].text, "text < $TEXT_INSTANCE_NOT_ANSWERING > missing");
}

TEST(SecondInstance, WithNobodyRunningItEndsWithoutABox) {
  enginetest::ScratchFolder folder;
  platform::ScriptedMessageBox boxes;
  // Nothing was bound at this path, so the result is 0 even with a file to hand over.
  EXPECT_EQ(HandOver(folder.Path() + "/nobody.sock", "/music/a.mp3"), 0);
  EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
}  // namespace engine

#include "platform/files/regular_file.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/fakes/scratch_folder.h"

namespace platform {
namespace {

// Only a regular file opens; a pipe (whose open would wait for a writer), a folder, a socket,
// a device and a missing name are refused at once.
TEST(RegularFileTest, OnlyRegularFilesOpenAndNothingBlocks) {
  fakes::ScratchFolder folder;
  const std::string song = folder.Path() + "/song.wav";
  std::ofstream(song) << "RIFF";
  const std::string pipe = folder.Path() + "/pipe.wav";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string socketPath = folder.Path() + "/sock.mp3";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  const struct {
    std::string path;
    bool opens;
  } cases[] = {{song, true},         {pipe, false},         {folder.Path(), false},
               {socketPath, false},  {"/dev/zero", false},  {folder.Path() + "/none", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsReadableRegularFile(c.path), c.opens) << c.path;
    const int fd = OpenRegularFile(c.path);
    EXPECT_EQ(fd >= 0, c.opens) << c.path;
    if (fd >= 0) {
      char head[4] = {};
      EXPECT_EQ(::read(fd, head, 4), 4);  // reads as any descriptor does
      ::close(fd);
    }
  }
  ::close(listener);
}

}  // namespace
}  // namespace platform

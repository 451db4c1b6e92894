/*
 * Replaces a regular file under a name and remembers the new file's device and inode, so that
 * Remove can check that the name still leads to it before unlinking.
 */
#include "encoder/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/file_names.h"

namespace zrtmp3enc {

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (path_.empty()) return;
  struct stat st {};
  if (::lstat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path_.c_str());
  // Whatever came under the name since (a link, another file) makes the open fail.
  fd_ = platform::CreateNewFile(path_);
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::Close() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  // Forgotten before the close, so a second Close or the destructor cannot close a number that may
  // by then belong to another file.
  fd_ = -1;
  return ::close(fd) == 0;
}

void OutputFile::Remove() {
  Close();
  struct stat st {};
  if (inode_ != 0 && ::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
    ::unlink(path_.c_str());
  inode_ = 0;
}

}  // namespace zrtmp3enc

#pragma once
// The MP3 file a job writes: made anew under its name (never written through a link, nor into
// the file that was there) and written only through the descriptor that made it.

#include <sys/types.h>

#include <string>

namespace zrtmp3enc {

class OutputFile {
 public:
  // Makes path with O_CREAT|O_EXCL|O_NOFOLLOW. A regular file already under the name is removed
  // first (the caller asked for it to be replaced); a link or any other kind of file is left as it
  // is and nothing is made. IsOpen() is false when the file could not be made.
  explicit OutputFile(std::string path);
  ~OutputFile();  // closes without a check when Close was not called
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  // Closes the descriptor; false when the close reports an error (the last data may be lost).
  bool Close();
  // Closes the file and removes it while its name still names it; a name taken over since (a
  // link, another file) is left as it is.
  void Remove();

 private:
  std::string path_;
  int fd_ = -1;
  dev_t device_ = 0;  // the file made, to tell it from whatever comes under its name later
  ino_t inode_ = 0;
};

}  // namespace zrtmp3enc

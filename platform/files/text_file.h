// Text and whole-file helpers shared by every subsystem.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits text into lines at LF, CR LF or a lone CR; no line keeps a CR.
std::vector<std::string> SplitLines(std::string_view text);
// The same, taking the text's buffer for its last line.
std::vector<std::string> SplitOwnedLines(std::string&& text);

// Reads a whole file as bytes; nullopt when it cannot be opened or read.
std::optional<std::string> ReadFile(const std::string& path);

// Reads a text file with either line end; nullopt when it cannot be read.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);

// Writes bytes to a temporary file in the same folder, syncs it and renames it over path.
// On any failure the old file is left as it was and false is returned.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

// The temporary file that replaces `path` once complete: "<path>.tmp-XXXXXX", locked while this
// object lives, so that a writer can tell one left by a killed writer from one still being
// written. Making one first removes the stale temporaries of the same path.
class ReplacementFile {
 public:
  explicit ReplacementFile(std::string path);
  ~ReplacementFile();  // removes the temporary unless it was committed
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  const std::string& TemporaryPath() const { return temp_; }
  // Syncs and closes the temporary and renames it over the path; false leaves the old file.
  bool Commit();

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
};

// Removes the temporaries of `path` that no live writer holds (left by one that was killed).
void RemoveStaleTemporaries(const std::string& path);

}  // namespace platform

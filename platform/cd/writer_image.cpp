// The image writer: an audio CD as a CUE/BIN image. Each track's samples are appended to the
// BIN file as written, padded to whole sectors, with no gap between tracks; the last track
// writes the CUE file, which finishes the disc. Until then the image lives under working names
// of its own, which Discard, or the next write after a crash, removes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/cd/drive.h"
#include "platform/cd/writer.h"
#include "platform/files/file_names.h"
#include "platform/files/file_operations.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kChunkBytes = 75 * kCdSectorBytes;  // one second of sound per pass

std::string CueTime(std::int64_t sectors) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(sectors / (60 * kCdFramesPerSecond)),
                int(sectors / kCdFramesPerSecond % 60), int(sectors % kCdFramesPerSecond));
  return text;
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

// True when both names lead to one file (one inode), so that the first is provably ours.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

void Remove(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

class ImageWriterBackEnd final : public CdWriterBackEnd {
 public:
  explicit ImageWriterBackEnd(std::string cuePath)
      : cuePath_(std::move(cuePath)), binPath_(fs::path(cuePath_).replace_extension(".bin")),
        cueWriting_(cuePath_ + kWritingSuffix), binWriting_(binPath_ + kWritingSuffix) {
    // A disc finished but for dropping its working names: the names go.
    if (Exists(cuePath_) && SameFile(binPath_, binWriting_)) Remove(binWriting_);
    if (SameFile(cuePath_, cueWriting_)) Remove(cueWriting_);
  }
  ~ImageWriterBackEnd() override { Discard(); }

  std::optional<std::string> WriterName(int adapter) override {
    if (adapter != 0 || cuePath_.empty()) return std::nullopt;
    return "Image writer " + cuePath_;
  }

  // A blank disc: no finished image there, no BIN of someone else's, and a folder that takes one.
  // What an unfinished write of ours left is no disc: it is written over.
  bool DiscReady(int adapter) override {
    if (adapter != 0) return false;
    if (!trackSectors_.empty()) return true;
    const std::string folder = fs::path(cuePath_).parent_path().string();
    return !Exists(cuePath_) && (!Exists(binPath_) || SameFile(binPath_, binWriting_)) &&
           ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
  }

  // The BIN is made by the disc's first track and written only through the descriptor that made
  // it, up to the last track.
  bool WriteTrack(int adapter, const WavTrack& track, bool last, int,
                  const std::function<bool(int)>& progress) override {
    if (!DiscReady(adapter)) return false;
    if (trackSectors_.empty()) {
      CloseBin();
      RemoveUnfinished();
      Remove(binWriting_);
      binFd_ = CreateNewFile(binWriting_);
    }
    begun_ = true;
    if (binFd_ < 0) return false;
    std::ifstream in(track.path, std::ios::binary);
    if (!in.seekg(static_cast<std::streamoff>(track.dataOffset))) return false;
    std::vector<char> buffer(kChunkBytes);
    std::uint64_t done = 0;
    while (done < track.dataBytes) {
      const std::uint64_t n = std::min<std::uint64_t>(kChunkBytes, track.dataBytes - done);
      if (!in.read(buffer.data(), static_cast<std::streamsize>(n)) ||
          !WriteAll(binFd_, std::string_view(buffer.data(), n)))
        return false;
      done += n;
      if (!progress(static_cast<int>(done * 100 / track.dataBytes))) return false;
    }
    const std::uint64_t pad = (kCdSectorBytes - done % kCdSectorBytes) % kCdSectorBytes;
    if (!WriteAll(binFd_, std::string(pad, '\0'))) return false;
    trackSectors_.push_back(static_cast<std::int64_t>((done + pad) / kCdSectorBytes));
    if (last && !FinishDisc()) return false;
    if (last) Forget();
    return true;
  }

  // Removes only what this writer made: its working files, and a BIN that is one of them.
  void Discard() override {
    if (!begun_) return;
    RemoveUnfinished();
    if (binFd_ >= 0 && NameStillNames(binWriting_, binFd_)) Remove(binWriting_);
    Forget();
  }

 private:
  static constexpr const char* kWritingSuffix = ".tunegarden-writing";

  // What an unfinished write left: a BIN under its final name only when it is our working BIN
  // (the finish was cut short between its steps), and the working CUE.
  void RemoveUnfinished() {
    if (SameFile(binPath_, binWriting_)) Remove(binPath_);
    Remove(cueWriting_);
  }

  // The disc appears whole or not at all, and only once its bytes are on the disk: the BIN,
  // synced, takes its name (a second link, which never replaces a file), then the CUE, synced,
  // takes its own the same way; each name is made durable before the next step. Until the CUE
  // is there, everything of it is recognisably ours and the next write replaces it.
  bool FinishDisc() {
    if (::fsync(binFd_) != 0) return false;
    const int cueFd = WriteCue();
    if (cueFd < 0) return false;
    bool named = false;
    if (NameOpenFile(binFd_, binWriting_, binPath_)) {
      named = SyncFolderOf(binPath_) && NameOpenFile(cueFd, cueWriting_, cuePath_);
      if (!named && NameStillNames(binPath_, binFd_)) Remove(binPath_);
    }
    // Once the CUE has its name the disc is finished; the working names only go.
    if (named && NameStillNames(cueWriting_, cueFd)) Remove(cueWriting_);
    if (named && NameStillNames(binWriting_, binFd_)) Remove(binWriting_);
    ::close(cueFd);
    return named && SyncFolderOf(cuePath_);
  }

  // The CUE under its working name, whole and synced; its descriptor, or -1.
  int WriteCue() {
    std::string text = "FILE \"" + fs::path(binPath_).filename().string() + "\" BINARY\n";
    std::int64_t start = 0;
    for (std::size_t i = 0; i < trackSectors_.size(); ++i) {
      char number[24];
      std::snprintf(number, sizeof number, "%02zu", i + 1);
      text += std::string("  TRACK ") + number + " AUDIO\n    INDEX 01 " + CueTime(start) + "\n";
      start += trackSectors_[i];
    }
    const int fd = CreateNewFile(cueWriting_);
    if (fd >= 0 && WriteAll(fd, text) && ::fsync(fd) == 0) return fd;
    if (fd >= 0) {
      if (NameStillNames(cueWriting_, fd)) Remove(cueWriting_);
      ::close(fd);
    }
    return -1;
  }

  void CloseBin() {
    if (binFd_ >= 0) ::close(binFd_);
    binFd_ = -1;
  }

  void Forget() {
    CloseBin();
    trackSectors_.clear();
    begun_ = false;
  }

  std::string cuePath_;
  std::string binPath_;
  std::string cueWriting_;  // the names of the image while it is written
  std::string binWriting_;
  int binFd_ = -1;  // the BIN of the disc being written, from its first track to its last
  std::vector<std::int64_t> trackSectors_;  // of the disc being written
  bool begun_ = false;
};

}  // namespace

std::unique_ptr<CdWriterBackEnd> MakeImageWriterBackEnd(std::string cuePath) {
  return std::make_unique<ImageWriterBackEnd>(std::move(cuePath));
}

}  // namespace platform

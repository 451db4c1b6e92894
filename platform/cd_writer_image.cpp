// The image writer: an audio CD as a CUE/BIN image. Each track's samples are appended to the
// BIN file as written, padded to whole sectors, with no gap between tracks; the last track
// writes the CUE file, which finishes the disc. Until then the image lives under working names
// of its own, which Discard, or the next write after a crash, removes.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/cd_drive.h"
#include "platform/cd_writer.h"
#include "platform/file_operations.h"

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
    // A disc finished but for dropping the BIN's working name: the name goes.
    if (Exists(cuePath_) && SameFile(binPath_, binWriting_)) Remove(binWriting_);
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

  bool WriteTrack(int adapter, const WavTrack& track, bool last, int,
                  const std::function<bool(int)>& progress) override {
    if (!DiscReady(adapter)) return false;
    const bool first = trackSectors_.empty();
    if (first) {
      RemoveUnfinished();
      Remove(binWriting_);  // made anew, never written through a link left in its place
    }
    begun_ = true;
    std::ifstream in(track.path, std::ios::binary);
    std::ofstream out(binWriting_, std::ios::binary | (first ? std::ios::trunc : std::ios::app));
    if (!in.seekg(static_cast<std::streamoff>(track.dataOffset)) || !out) return false;
    std::vector<char> buffer(kChunkBytes);
    std::uint64_t done = 0;
    while (done < track.dataBytes) {
      const std::uint64_t n = std::min<std::uint64_t>(kChunkBytes, track.dataBytes - done);
      if (!in.read(buffer.data(), static_cast<std::streamsize>(n)) ||
          !out.write(buffer.data(), static_cast<std::streamsize>(n)))
        return false;
      done += n;
      if (!progress(static_cast<int>(done * 100 / track.dataBytes))) return false;
    }
    const std::uint64_t pad = (kCdSectorBytes - done % kCdSectorBytes) % kCdSectorBytes;
    const std::vector<char> zeros(pad, 0);
    out.write(zeros.data(), static_cast<std::streamsize>(pad));
    out.close();
    if (!out) return false;
    trackSectors_.push_back(static_cast<std::int64_t>((done + pad) / kCdSectorBytes));
    if (last && !FinishDisc()) return false;
    if (last) Forget();
    return true;
  }

  // Removes only what this writer made: its working files, and a BIN that is one of them.
  void Discard() override {
    if (!begun_) return;
    RemoveUnfinished();
    Remove(binWriting_);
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

  // The disc appears whole or not at all: the BIN takes its name by a second link (which never
  // replaces a file), then the CUE by a rename that never replaces one either. Until the CUE is
  // there, everything of it is recognisably ours and the next write replaces it.
  // (A file system without hard links gets a rename instead, and a short moment in which a kill
  // leaves a BIN that is no longer recognisably ours.)
  bool FinishDisc() {
    if (!WriteCue()) return false;
    const bool linked = ::link(binWriting_.c_str(), binPath_.c_str()) == 0;
    if (!linked && (errno == EEXIST || !RenameNoReplace(binWriting_, binPath_).empty())) return false;
    if (!RenameNoReplace(cueWriting_, cuePath_).empty()) {
      if (linked) Remove(binPath_);
      else RenameNoReplace(binPath_, binWriting_);
      return false;
    }
    Remove(binWriting_);
    return true;
  }

  bool WriteCue() {
    std::ofstream cue(cueWriting_, std::ios::trunc);
    cue << "FILE \"" << fs::path(binPath_).filename().string() << "\" BINARY\n";
    std::int64_t start = 0;
    for (std::size_t i = 0; i < trackSectors_.size(); ++i) {
      char number[24];
      std::snprintf(number, sizeof number, "%02zu", i + 1);
      cue << "  TRACK " << number << " AUDIO\n    INDEX 01 " << CueTime(start) << "\n";
      start += trackSectors_[i];
    }
    cue.close();
    return static_cast<bool>(cue);
  }

  void Forget() {
    trackSectors_.clear();
    begun_ = false;
  }

  std::string cuePath_;
  std::string binPath_;
  std::string cueWriting_;  // the names of the image while it is written
  std::string binWriting_;
  std::vector<std::int64_t> trackSectors_;  // of the disc being written
  bool begun_ = false;
};

}  // namespace

std::unique_ptr<CdWriterBackEnd> MakeImageWriterBackEnd(std::string cuePath) {
  return std::make_unique<ImageWriterBackEnd>(std::move(cuePath));
}

}  // namespace platform

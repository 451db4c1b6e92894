// The image writer: an audio CD as a CUE/BIN image. Each track's samples are appended to the
// BIN file as written, padded to whole sectors, with no gap between tracks; the last track
// writes the CUE file, which finishes the disc. Until then the image lives under working names
// of its own (OutputFile), which Discard, or the next write after a crash, removes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/cd/drive.h"
#include "platform/cd/writer.h"
#include "platform/files/file_names.h"
#include "platform/files/file_operations.h"
#include "platform/files/output_file.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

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

class ImageWriterBackEnd final : public CdWriterBackEnd {
 public:
  explicit ImageWriterBackEnd(std::string cuePath)
      : cuePath_(std::move(cuePath)), binPath_(fs::path(cuePath_).replace_extension(".bin")) {
    // A BIN without its CUE is no disc but what a write killed between the two left (on a disk
    // without hard links it has no working name beside it): it goes, unless its writer lives.
    if (!Exists(cuePath_) && !RemoveUnfinishedOutput(binPath_)) RemoveIfAbandoned(binPath_);
  }
  ~ImageWriterBackEnd() override { Discard(); }

  std::optional<std::string> WriterName(int adapter) override {
    if (adapter != 0 || cuePath_.empty()) return std::nullopt;
    return "Image writer " + cuePath_;
  }

  // A blank disc: no image and no BIN there, and a folder that takes one.
  bool DiscReady(int adapter) override {
    if (adapter != 0) return false;
    if (!trackSectors_.empty()) return true;
    const std::string folder = fs::path(cuePath_).parent_path().string();
    return !Exists(cuePath_) && !Exists(binPath_) &&
           ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
  }

  // The BIN is made by the disc's first track and written only through its output's
  // descriptor, up to the last track.
  bool WriteTrack(int adapter, const WavTrack& track, bool last, int,
                  const std::function<bool(int)>& progress) override {
    if (!DiscReady(adapter)) return false;
    if (trackSectors_.empty()) bin_ = std::make_unique<OutputFile>(binPath_, PublishAs::kNew);
    if (!bin_ || !bin_->IsOpen()) return false;
    const auto take = [this](std::string_view chunk) { return bin_->Write(chunk); };
    if (!CopyTrackSamples(track, take, progress)) return false;
    const std::uint64_t done = track.dataBytes;
    const std::uint64_t pad = (kCdSectorBytes - done % kCdSectorBytes) % kCdSectorBytes;
    if (!bin_->Write(std::string(pad, '\0'))) return false;
    trackSectors_.push_back(static_cast<std::int64_t>((done + pad) / kCdSectorBytes));
    const bool finished = !last || FinishDisc();
    if (last) Discard();
    return finished;
  }

  // Removes only what this writer made: its working files.
  void Discard() override {
    bin_.reset();
    trackSectors_.clear();
  }

 private:
  // The disc appears only once its bytes are on the disk: the BIN takes its name (never
  // replacing a file), then the CUE, which finishes the disc; a CUE that cannot be written
  // takes the BIN it names with it.
  bool FinishDisc() {
    struct stat bin {};
    bin_->KeepWorkingName();  // until the CUE is there, the BIN is known as unfinished
    if (::fstat(bin_->Descriptor(), &bin) != 0 || !bin_->Publish()) return false;
    OutputFile cue(cuePath_, PublishAs::kNew);
    if (cue.IsOpen()) cue.Write(CueText());  // a failed write is told by the publish
    const bool finished = cue.IsOpen() && cue.Publish();
    if (!finished) RemoveIfStillNames(binPath_, bin);
    bin_->DropWorkingName();
    return finished;
  }

  std::string CueText() const {
    std::string text = "FILE \"" + fs::path(binPath_).filename().string() + "\" BINARY\n";
    std::int64_t start = 0;
    for (std::size_t i = 0; i < trackSectors_.size(); ++i) {
      char number[24];
      std::snprintf(number, sizeof number, "%02zu", i + 1);
      text += std::string("  TRACK ") + number + " AUDIO\n    INDEX 01 " + CueTime(start) + "\n";
      start += trackSectors_[i];
    }
    return text;
  }

  std::string cuePath_;
  std::string binPath_;
  std::unique_ptr<OutputFile> bin_;  // of the disc being written, from its first track to its last
  std::vector<std::int64_t> trackSectors_;  // of the disc being written
};

}  // namespace

std::unique_ptr<CdWriterBackEnd> MakeImageWriterBackEnd(std::string cuePath) {
  return std::make_unique<ImageWriterBackEnd>(std::move(cuePath));
}

}  // namespace platform

// The image writer: an audio CD as a CUE/BIN image. Each track's samples are appended to the
// BIN file as written, padded to whole sectors, with no gap between tracks; the last track
// writes the CUE file, which finishes the disc. Until then the image is partial and Discard
// removes it.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/cd_drive.h"
#include "platform/cd_writer.h"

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

class ImageWriterBackEnd final : public CdWriterBackEnd {
 public:
  explicit ImageWriterBackEnd(std::string cuePath)
      : cuePath_(std::move(cuePath)), binPath_(fs::path(cuePath_).replace_extension(".bin")) {}
  ~ImageWriterBackEnd() override { Discard(); }

  std::optional<std::string> WriterName(int adapter) override {
    if (adapter != 0 || cuePath_.empty()) return std::nullopt;
    return "Image writer " + cuePath_;
  }

  // A blank disc: no image there yet and a folder that takes one.
  bool DiscReady(int adapter) override {
    if (adapter != 0) return false;
    if (!trackSectors_.empty()) return true;
    const std::string folder = fs::path(cuePath_).parent_path().string();
    return !Exists(cuePath_) && !Exists(binPath_) &&
           ::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
  }

  bool WriteTrack(int adapter, const WavTrack& track, bool last, int,
                  const std::function<bool(int)>& progress) override {
    if (!DiscReady(adapter)) return false;
    const bool first = trackSectors_.empty();
    begun_ = true;
    std::ifstream in(track.path, std::ios::binary);
    std::ofstream out(binPath_, std::ios::binary | (first ? std::ios::trunc : std::ios::app));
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
    if (!out.write(zeros.data(), static_cast<std::streamsize>(pad)) || !out.flush()) return false;
    trackSectors_.push_back(static_cast<std::int64_t>((done + pad) / kCdSectorBytes));
    if (last && !WriteCue()) return false;
    if (last) Finish();
    return true;
  }

  void Discard() override {
    if (!begun_) return;
    std::error_code ignored;
    fs::remove(binPath_, ignored);
    fs::remove(cuePath_, ignored);
    Finish();
  }

 private:
  // The CUE file appears whole or not at all.
  bool WriteCue() {
    const std::string temporary = cuePath_ + ".part";
    {
      std::ofstream cue(temporary, std::ios::trunc);
      cue << "FILE \"" << fs::path(binPath_).filename().string() << "\" BINARY\n";
      std::int64_t start = 0;
      for (std::size_t i = 0; i < trackSectors_.size(); ++i) {
        char number[24];
        std::snprintf(number, sizeof number, "%02zu", i + 1);
        cue << "  TRACK " << number << " AUDIO\n    INDEX 01 " << CueTime(start) << "\n";
        start += trackSectors_[i];
      }
      if (!cue.flush()) return false;
    }
    std::error_code error;
    fs::rename(temporary, cuePath_, error);
    if (error) fs::remove(temporary, error);
    return Exists(cuePath_);
  }

  void Finish() {
    trackSectors_.clear();
    begun_ = false;
  }

  std::string cuePath_;
  std::string binPath_;
  std::vector<std::int64_t> trackSectors_;  // of the disc being written
  bool begun_ = false;
};

}  // namespace

std::unique_ptr<CdWriterBackEnd> MakeImageWriterBackEnd(std::string cuePath) {
  return std::make_unique<ImageWriterBackEnd>(std::move(cuePath));
}

}  // namespace platform

// The libburn writer. A CD-R closed after each write would hold one session per track, and
// players read only the first; so tracks before the last are kept in the temporary folder and
// the last one writes them all as CD-DA in one session, track at once, and closes the disc.
// The drive is grabbed only for each step and released after it, so that the data-CD server can
// take it in between.
#include <libburn/libburn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/cd/writer.h"
#include "platform/files/file_names.h"
#include "platform/files/output_file.h"

// libburn declares itself inside namespace burn when compiled as C++.
using namespace burn;

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr double kCdSpeedKilobytes = 176.4;  // 1x CD in libburn's kB/s
constexpr int kPollMicroseconds = 200000;
constexpr int kSettleTries = 150;  // 30 s for a drive to load its disc or end a scan

bool InitialiseLibburn() {
  static const bool ready = [] {
    if (!burn_initialize()) return false;
    burn_msgs_set_severities(const_cast<char*>("NEVER"), const_cast<char*>("SORRY"),
                             const_cast<char*>("zazodur: "));
    burn_set_signal_handling(nullptr, nullptr, 1);  // signals keep their usual effect
    return true;
  }();
  return ready;
}

// A drive grabbed for one step, released when it goes.
class Grabbed {
 public:
  Grabbed(const std::string& address, bool load) {
    if (!InitialiseLibburn() || address.empty()) return;
    std::string copy = address;
    if (burn_drive_scan_and_grab(&infos_, copy.data(), load ? 1 : 0) == 1) drive_ = infos_[0].drive;
  }
  ~Grabbed() {
    if (drive_) burn_drive_release(drive_, 0);
    if (infos_) burn_drive_info_free(infos_);
  }
  Grabbed(const Grabbed&) = delete;
  Grabbed& operator=(const Grabbed&) = delete;
  burn_drive* get() const { return drive_; }
  const burn_drive_info& info() const { return infos_[0]; }

 private:
  burn_drive_info* infos_ = nullptr;
  burn_drive* drive_ = nullptr;
};

// The addresses of the drives libburn finds, in its order.
std::vector<std::string> ScanDrives() {
  std::vector<std::string> addresses;
  if (!InitialiseLibburn()) return addresses;
  burn_drive_info* infos = nullptr;
  unsigned int count = 0;
  int scanned = 0;
  for (int i = 0; i < kSettleTries && (scanned = burn_drive_scan(&infos, &count)) == 0; ++i)
    usleep(kPollMicroseconds);
  if (scanned <= 0) return addresses;
  for (unsigned int i = 0; i < count; ++i) {
    char address[BURN_DRIVE_ADR_LEN];
    if (burn_drive_get_adr(&infos[i], address) > 0) addresses.push_back(address);
  }
  burn_drive_info_free(infos);
  return addresses;
}

burn_disc_status SettledStatus(burn_drive* drive) {
  burn_disc_status status = burn_disc_get_status(drive);
  for (int i = 0; i < kSettleTries && status == BURN_DISC_UNREADY; ++i) {
    usleep(kPollMicroseconds);
    status = burn_disc_get_status(drive);
  }
  return status;
}

// Copies the samples of track into a new file at path, whole and synced, reporting percent;
// false, with nothing left at path, when stopped or failed. made describes the file written.
bool CopySamples(const WavTrack& track, const std::string& path,
                 const std::function<bool(int)>& progress, struct stat& made) {
  OutputFile out(path, PublishAs::kReplace);
  const auto take = [&out](std::string_view chunk) { return out.Write(chunk); };
  return out.IsOpen() && CopyTrackSamples(track, take, progress) &&
         ::fstat(out.Descriptor(), &made) == 0 && out.Publish();
}

class BurnWriterBackEnd final : public CdWriterBackEnd {
 public:
  BurnWriterBackEnd(std::string address, std::string tempFolder)
      : address_(std::move(address)), tempFolder_(std::move(tempFolder)) {}
  ~BurnWriterBackEnd() override { Discard(); }

  std::optional<std::string> WriterName(int adapter) override {
    const std::string address = Address(adapter);
    Grabbed drive(address, false);
    if (!drive.get()) return std::nullopt;
    return std::string(drive.info().vendor) + " " + drive.info().product;
  }

  bool DiscReady(int adapter) override {
    if (!pending_.empty()) return true;  // the disc is being put together
    Grabbed drive(Address(adapter), true);
    return drive.get() && SettledStatus(drive.get()) == BURN_DISC_BLANK;
  }

  bool WriteTrack(int adapter, const WavTrack& track, bool last, int speed,
                  const std::function<bool(int)>& progress) override {
    const std::string kept = tempFolder_ + "/burn-track" + std::to_string(pending_.size()) + ".pcm";
    const auto copied = [&](int percent) { return progress(last ? percent / 10 : percent); };
    struct stat made {};
    if (tempFolder_.empty() || !CopySamples(track, kept, copied, made)) return false;
    pending_.push_back({kept, made});
    if (!last) return true;
    const bool written = BurnDisc(Address(adapter), speed, progress);
    Discard();
    return written;
  }

  void Discard() override {
    for (const auto& [path, made] : pending_) RemoveIfStillNames(path, made);
    pending_.clear();
  }

 private:
  std::string Address(int adapter) {
    if (!address_.empty()) return adapter == 0 ? address_ : "";
    if (!scanned_) {
      scanned_ = true;
      found_ = ScanDrives();
    }
    return adapter >= 0 && adapter < static_cast<int>(found_.size()) ? found_[adapter] : "";
  }

  bool BurnDisc(const std::string& address, int speed, const std::function<bool(int)>& progress) {
    Grabbed drive(address, true);
    if (!drive.get() || SettledStatus(drive.get()) != BURN_DISC_BLANK) return false;
    burn_disc* disc = burn_disc_create();
    burn_session* session = burn_session_create();
    burn_disc_add_session(disc, session, BURN_POS_END);
    std::vector<burn_track*> tracks;
    bool ok = true;
    for (const Pending& pending : pending_) {
      const std::string& path = pending.path;
      burn_track* track = burn_track_create();
      tracks.push_back(track);
      burn_track_define_data(track, 0, 0, 1, BURN_AUDIO);  // pads the last sector
      burn_source* source = burn_file_source_new(path.c_str(), nullptr);
      ok = ok && source && burn_track_set_source(track, source) == BURN_SOURCE_OK &&
           burn_session_add_track(session, track, BURN_POS_END);
      if (source) burn_source_free(source);
    }
    burn_write_opts* options = burn_write_opts_new(drive.get());
    if (ok) {
      burn_write_opts_set_perform_opc(options, 0);
      burn_write_opts_set_underrun_proof(options, 1);
      burn_write_opts_set_multi(options, 0);  // closes the disc
      char reasons[BURN_REASONS_LEN];
      ok = burn_write_opts_set_write_type(options, BURN_WRITE_TAO, BURN_BLOCK_MODE1) == 1 &&
           burn_precheck_write(options, disc, reasons, 0) > 0;
    }
    if (ok) {
      burn_drive_set_speed(drive.get(), 0, static_cast<int>(std::ceil(speed * kCdSpeedKilobytes)));
      burn_disc_write(options, disc);
      ok = FollowWrite(drive.get(), static_cast<int>(pending_.size()), progress);
    }
    burn_write_opts_free(options);
    for (burn_track* track : tracks) burn_track_free(track);
    burn_session_free(session);
    burn_disc_free(disc);
    return ok;
  }

  // Reports the write's percent over all tracks until the drive is idle; a stop cancels it.
  static bool FollowWrite(burn_drive* drive, int trackCount, const std::function<bool(int)>& progress) {
    burn_progress p{};
    bool cancelled = false;
    while (burn_drive_get_status(drive, nullptr) == BURN_DRIVE_SPAWNING) usleep(20000);
    while (burn_drive_get_status(drive, &p) != BURN_DRIVE_IDLE) {
      const double inTrack = p.sectors > 0 ? double(p.sector) / p.sectors : 0.0;
      const int percent = static_cast<int>(100.0 * (p.track + std::min(inTrack, 1.0)) / trackCount);
      if (!progress(std::min(percent, 99)) && !cancelled) {
        burn_drive_cancel(drive);
        cancelled = true;
      }
      usleep(kPollMicroseconds);
    }
    return !cancelled && burn_drive_wrote_well(drive) == 1 && progress(100);
  }

  std::string address_;
  std::string tempFolder_;
  bool scanned_ = false;
  std::vector<std::string> found_;
  struct Pending {
    std::string path;
    struct stat made;
  };
  std::vector<Pending> pending_;  // sample files of the tracks so far
};

}  // namespace

std::unique_ptr<CdWriterBackEnd> MakeBurnWriterBackEnd(std::string driveAddress,
                                                       std::string tempFolder) {
  return std::make_unique<BurnWriterBackEnd>(std::move(driveAddress), std::move(tempFolder));
}

}  // namespace platform

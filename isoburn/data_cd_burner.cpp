#include "isoburn/data_cd_burner.h"

// libisofs.h uses the fixed-width types without including their header.
#include <stdint.h>

#include <libburn/libburn.h>
#include <libisofs/libisofs.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/cd/drive.h"
#include "platform/files/file_names.h"
#include "platform/files/output_file.h"
#include "platform/files/unique_fd.h"
#include "platform/files/write_behind.h"
#include "platform/cd/volumes.h"

// libburn declares itself inside namespace burn when compiled as C++.
using namespace burn;

namespace isoburn {

namespace fs = std::filesystem;

namespace {

constexpr double kCdSpeedKilobytes = 176.4;  // 1x CD in libburn's kB/s (1000 bytes)
constexpr std::size_t kVolumeIdLength = 32;

bool Stopped(const StopQuery& stop) { return stop && stop(); }

// Polls every pollMicroseconds until done answers true; false when stopped first.
template <typename Done>
bool WaitUnlessStopped(const StopQuery& stop, int pollMicroseconds, Done done) {
  while (!done()) {
    if (Stopped(stop)) return false;
    usleep(pollMicroseconds);
  }
  return true;
}

bool InitialiseLibraries() {
  static bool ready = [] {
    if (iso_init() < 0) return false;
    // Queued so that a source that could not be read can be named after the write.
    iso_set_msgs_severities(const_cast<char*>("SORRY"), const_cast<char*>("SORRY"),
                            const_cast<char*>("iso_zrt"));
    if (!burn_initialize()) return false;
    burn_msgs_set_severities(const_cast<char*>("NEVER"), const_cast<char*>("SORRY"),
                             const_cast<char*>("iso_zrt: "));
    // Signals keep their usual effect: the worker ends the server by its process id.
    burn_set_signal_handling(nullptr, nullptr, 1);
    return true;
  }();
  return ready;
}

// A grabbed drive, released when it goes.
class GrabbedDrive {
 public:
  GrabbedDrive(const std::string& address, const StopQuery& stop) {
    if (!InitialiseLibraries()) return;
    if (address.empty()) {
      unsigned int count = 0;
      int scanned = 0;
      for (int tries = 0; tries < 100 && !Stopped(stop) &&
                          (scanned = burn_drive_scan(&infos_, &count)) == 0;
           ++tries)
        usleep(100000);
      if (scanned <= 0 || count == 0) return;
      for (unsigned int i = 1; i < count; ++i) burn_drive_info_forget(&infos_[i], 0);
      if (burn_drive_grab(infos_[0].drive, 1) != 1) return;
    } else {
      std::string copy = address;
      if (burn_drive_scan_and_grab(&infos_, copy.data(), 1) != 1) return;
    }
    drive_ = infos_[0].drive;
  }
  ~GrabbedDrive() {
    if (drive_) burn_drive_release(drive_, 0);
    if (infos_) burn_drive_info_free(infos_);
  }
  GrabbedDrive(const GrabbedDrive&) = delete;
  GrabbedDrive& operator=(const GrabbedDrive&) = delete;

  burn_drive* get() const { return drive_; }

 private:
  burn_drive_info* infos_ = nullptr;
  burn_drive* drive_ = nullptr;
};

// Lists written on Windows separate with "\\".
std::string ForwardSlashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::int64_t PathSize(const fs::path& path) {
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  if (error) return 0;
  if (fs::is_regular_file(status)) {
    auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
  }
  if (!fs::is_directory(status)) return 0;
  std::int64_t total = 0;
  fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code entryError;
    if (it->is_regular_file(entryError) && !it->is_symlink(entryError)) {
      auto size = it->file_size(entryError);
      if (!entryError) total += static_cast<std::int64_t>(size);
    }
  }
  return total;
}

// The disc in an unmounted CD drive (or disc image) that a listed drive root names; null when
// the entry names no such drive.
std::unique_ptr<platform::CdDrive> UnmountedDisc(const std::string& listed) {
  const std::string path = ForwardSlashes(listed);
  if (path.size() < 2 || path[1] != ':' || path.find_first_not_of('/', 2) != std::string::npos)
    return nullptr;
  auto volume = platform::FindVolume(path[0]);
  if (!volume || volume->kind != platform::VolumeKind::CdRom || !volume->root.empty())
    return nullptr;
  return platform::CdDrive::Open(volume->device);
}

// libisofs reads the disc it imports through these, sector by sector.
int DiscOpen(IsoDataSource*) { return 1; }
int DiscClose(IsoDataSource*) { return 1; }
int DiscRead(IsoDataSource* source, uint32_t lba, uint8_t* buffer) {
  auto* drive = static_cast<platform::CdDrive*>(source->data);
  return drive->ReadData(static_cast<int32_t>(lba), 1, buffer) ? 1 : int(ISO_DATA_SOURCE_FAILURE);
}
void DiscFree(IsoDataSource* source) { delete static_cast<platform::CdDrive*>(source->data); }

// Takes over the file tree of a data disc that is not mounted (the copy of a data CD).
bool ImportDisc(IsoImage* image, std::unique_ptr<platform::CdDrive> drive) {
  if (!drive) return false;
  auto* source = new IsoDataSource{0, 1, DiscOpen, DiscClose, DiscRead, DiscFree, drive.release()};
  IsoReadOpts* options = nullptr;
  IsoReadImageFeatures* features = nullptr;
  int imported = iso_read_opts_new(&options, 0);
  if (imported >= 0) imported = iso_image_import(image, source, options, &features);
  if (options) iso_read_opts_free(options);
  if (features) iso_read_image_features_destroy(features);
  iso_data_source_unref(source);
  return imported >= 0;
}

// Builds the image tree: a listed folder's contents and a listed file at the root, or the
// whole tree of an unmounted data disc.
IsoImage* BuildImage(const std::vector<std::string>& entries, const std::string& volumeId) {
  IsoImage* image = nullptr;
  if (iso_image_new(volumeId.c_str(), &image) < 0) return nullptr;
  for (const std::string& entry : entries) {
    std::string local = LocalPath(entry);
    std::error_code error;
    bool folder = !local.empty() && fs::is_directory(local, error);
    IsoDir* root = iso_image_get_root(image);
    int added = folder           ? iso_tree_add_dir_rec(image, root, local.c_str())
                : !local.empty() ? iso_tree_add_node(image, root, local.c_str(), nullptr)
                : ImportDisc(image, UnmountedDisc(entry)) ? 1 : -1;
    if (added < 0) {
      iso_image_unref(image);
      return nullptr;
    }
  }
  iso_image_set_volume_id(image, volumeId.c_str());
  return image;
}

// libisofs names libburn's source type outside libburn's C++ namespace; it is the same C struct.
burn::burn_source* ImageSource(IsoImage* image) {
  IsoWriteOpts* options = nullptr;
  if (iso_write_opts_new(&options, 2) < 0) return nullptr;  // Rock Ridge and Joliet
  iso_write_opts_set_relaxed_vol_atts(options, 1);  // labels keep their blanks ("MP3 CDROM")
  ::burn_source* source = nullptr;
  if (iso_image_create_burn_source(image, options, &source) < 0) source = nullptr;
  iso_write_opts_free(options);
  return reinterpret_cast<burn::burn_source*>(source);
}

// An image file behind libburn's file pseudo-drive: written under a working name, which takes
// the image's name only once the track is written well, so that a burn cut short never leaves
// half an image under that name. A FIFO or a device is written as it is.
constexpr std::string_view kStdioPrefix = "stdio:";
// The image file a "stdio:" address names; none for a device or anything else there.
std::optional<std::string> ImageFileOf(const std::string& address) {
  if (!address.starts_with(kStdioPrefix)) return std::nullopt;
  const std::string path = address.substr(kStdioPrefix.size());
  struct stat st {};
  if (path.empty() || (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)))
    return std::nullopt;
  return path;
}

// The burn library writes an image file into a pipe, and it is copied into the output here:
// only the output ever closes the output's descriptors, so a write error that a share tells
// once, at the first close of the file that wrote (a close the library does not check), still
// fails the publish.
class ImagePipe {
 public:
  // Starts the copy into file, which the copy alone uses until Finish.
  explicit ImagePipe(platform::OutputFile& file) : file_(file) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    readEnd_.Reset(ends[0]);
    writeEnd_.Reset(ends[1]);
    // Not blocking: once the library has let go, an empty pipe is the end, even were a dup of
    // its end left open.
    ::fcntl(readEnd_.Get(), F_SETFL, ::fcntl(readEnd_.Get(), F_GETFL) | O_NONBLOCK);
    copy_ = std::thread([this] { Copy(); });
  }
  ~ImagePipe() { Finish(); }
  ImagePipe(const ImagePipe&) = delete;
  ImagePipe& operator=(const ImagePipe&) = delete;

  // The end the library writes into (it writes through a dup of it); -1 when there is none.
  int WriteEnd() const { return writeEnd_.Get(); }
  // Call once the library has let go of the pipe: waits for the copy to end. True when every
  // byte reached the output's writes (their errors are kept for its publish as well).
  bool Finish() {
    writeEnd_.Reset();
    released_ = true;
    if (copy_.joinable()) copy_.join();
    readEnd_.Reset();
    return !failed_;
  }

 private:
  // Drains the pipe to its end also after a failed write, so that the library never blocks.
  void Copy() {
    const auto take = [this](std::string_view chunk) {
      if (!failed_ && !file_.Write(chunk)) failed_ = true;
      return true;
    };
    if (!platform::CopyChunks(readEnd_.Get(), take, {.moreMayCome = [this] { return !released_; }}))
      failed_ = true;
  }

  platform::OutputFile& file_;
  platform::UniqueFd readEnd_, writeEnd_;
  bool failed_ = false;  // the copy's own; read after the join
  std::atomic<bool> released_{false};
  std::thread copy_;
};

// A source file that fails part-way must never reach the disc as zeros, which is what the image
// library writes in its place unless told to give up. While an image is written it gives up at
// such a file, and this guard stands between it and the burn library: the failed read is held
// back until the write has been cancelled, so that no padding of the burn library ever lands
// on a disc that would then be called written.
class SourceGuard {
 public:
  // Wraps inner, whose reference passes to the returned source.
  static burn::burn_source* Wrap(burn::burn_source* inner, std::shared_ptr<SourceGuard> guard) {
    auto* wrapped = static_cast<burn::burn_source*>(std::calloc(1, sizeof(burn::burn_source)));
    if (!wrapped) return inner;
    wrapped->refcount = 1;
    wrapped->read = nullptr;
    wrapped->version = 1;
    wrapped->read_xt = Read;
    wrapped->get_size = [](burn::burn_source* s) { return Of(s).inner->get_size(Of(s).inner); };
    wrapped->set_size = [](burn::burn_source* s, off_t size) {
      return Of(s).inner->set_size(Of(s).inner, size);
    };
    wrapped->free_data = [](burn::burn_source* s) {
      burn_source_free(Of(s).inner);
      delete &Of(s);
    };
    wrapped->cancel = [](burn::burn_source* s) {
      burn::burn_source* in = Of(s).inner;
      return in->version >= 1 && in->cancel ? in->cancel(in) : 1;
    };
    wrapped->data = new Link{inner, std::move(guard)};
    return wrapped;
  }

  // True once a read of the image failed (a source file could not be read whole).
  bool Failed() const { return failed_; }
  // The write was cancelled: a held-back read may fail now.
  void Cancelled() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      cancelled_ = true;
    }
    changed_.notify_all();
  }

 private:
  struct Link {
    burn::burn_source* inner;
    std::shared_ptr<SourceGuard> guard;
  };
  static Link& Of(burn::burn_source* s) { return *static_cast<Link*>(s->data); }

  static int Read(burn::burn_source* s, unsigned char* buffer, int size) {
    burn::burn_source* in = Of(s).inner;
    const int n = in->read ? in->read(in, buffer, size) : in->read_xt(in, buffer, size);
    if (n >= 0) return n;
    SourceGuard& guard = *Of(s).guard;
    std::unique_lock<std::mutex> lock(guard.mutex_);
    guard.failed_ = true;
    // A guard of a minute: a follower that never comes must not hold the burn library for good.
    guard.changed_.wait_for(lock, std::chrono::minutes(1), [&] { return guard.cancelled_; });
    return -1;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> failed_{false};
  bool cancelled_ = false;
};

// The file a message of the image library names when it could not read that file whole:
// 'File "x" can't be opened', 'Size of file "x" has changed', 'Read error in file x.',
// 'Premature end of file x.'; empty for any other text.
std::string NamedFile(const std::string& text) {
  const std::size_t open = text.find('"'), close = text.rfind('"');
  if (open != std::string::npos && close > open) return text.substr(open + 1, close - open - 1);
  for (const std::string_view lead : {"Read error in file ", "Premature end of file "}) {
    if (!text.starts_with(lead)) continue;
    std::string name = text.substr(lead.size());
    if (name.ends_with('.')) name.pop_back();
    return name;
  }
  return "";
}

// The first source file the image library reported as not read whole since the queue was last
// emptied; empty when there was none. Empties the queue.
std::string UnreadableSource() {
  std::string first;
  int code = 0, image = 0;
  char text[ISO_MSGS_MESSAGE_LEN];
  char severity[80];
  while (iso_obtain_msgs(const_cast<char*>("SORRY"), &code, &image, text, severity) == 1) {
    if (first.empty() && code == iso_error_get_code(int(ISO_FILE_CANT_WRITE))) first = NamedFile(text);
  }
  return first;
}

// While an image is written, a source that cannot be read whole ends it (the image library's
// default is to fill the rest with zeros and go on).
class GiveUpOnUnreadableSources {
 public:
  GiveUpOnUnreadableSources() {
    (void)UnreadableSource();  // what an earlier image left in the queue
    iso_set_abort_severity(const_cast<char*>("MISHAP"));
  }
  ~GiveUpOnUnreadableSources() { iso_set_abort_severity(const_cast<char*>("FAILURE")); }
  GiveUpOnUnreadableSources(const GiveUpOnUnreadableSources&) = delete;
  GiveUpOnUnreadableSources& operator=(const GiveUpOnUnreadableSources&) = delete;
};

// Write speed in kB/s for the flag bits of the speed code; 0 is the drive's fastest.
int RequestedSpeed(std::int32_t flags) {
  if (flags & 2) return static_cast<int>(std::ceil(kCdSpeedKilobytes));
  if (flags & 4) return static_cast<int>(std::ceil(2 * kCdSpeedKilobytes));
  if (flags & 8) return static_cast<int>(std::ceil(4 * kCdSpeedKilobytes));
  return 0;
}

// Follows a write until the drive is idle; a stop or a source that failed cancels it. True when
// it was written well.
bool FollowWrite(burn_drive* drive, const StopQuery& stop, SourceGuard& guard) {
  while (burn_drive_get_status(drive, nullptr) == BURN_DRIVE_SPAWNING) usleep(20000);
  bool cancelled = false;
  while (burn_drive_get_status(drive, nullptr) != BURN_DRIVE_IDLE) {
    if (!cancelled && (Stopped(stop) || guard.Failed())) {
      burn_drive_cancel(drive);
      cancelled = true;
      guard.Cancelled();
    }
    usleep(50000);
  }
  guard.Cancelled();
  return !cancelled && !guard.Failed() && burn_drive_wrote_well(drive) == 1;
}

bool BurnTrack(burn_drive* drive, burn::burn_source* source, std::int32_t flags,
               const StopQuery& stop, SourceGuard& guard) {
  burn_disc_status status = BURN_DISC_UNREADY;
  const auto idle = [&] { return burn_drive_get_status(drive, nullptr) == BURN_DRIVE_IDLE; };
  const auto loaded = [&] { return (status = burn_disc_get_status(drive)) != BURN_DISC_UNREADY; };
  if (!WaitUnlessStopped(stop, 100000, idle) || !WaitUnlessStopped(stop, 100000, loaded) ||
      status != BURN_DISC_BLANK)
    return false;

  burn_disc* disc = burn_disc_create();
  burn_session* session = burn_session_create();
  burn_disc_add_session(disc, session, BURN_POS_END);
  burn_track* track = burn_track_create();
  burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
  bool ok = burn_track_set_source(track, source) == BURN_SOURCE_OK &&
            burn_session_add_track(session, track, BURN_POS_END);
  burn_write_opts* options = burn_write_opts_new(drive);
  if (ok) {
    burn_write_opts_set_perform_opc(options, 0);
    burn_write_opts_set_underrun_proof(options, 1);
    char reasons[BURN_REASONS_LEN];
    ok = burn_write_opts_auto_write_type(options, disc, reasons, 0) != BURN_WRITE_NONE;
  }
  ok = ok && !Stopped(stop);
  if (ok) {
    burn_drive_set_speed(drive, 0, RequestedSpeed(flags));
    burn_disc_write(options, disc);
    ok = FollowWrite(drive, stop, guard);
  }
  burn_write_opts_free(options);
  burn_track_free(track);
  burn_session_free(session);
  burn_disc_free(disc);
  return ok;
}

}  // namespace

std::vector<std::string> SplitBurnList(const std::string& list) {
  std::vector<std::string> entries;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find('\0', start);
    if (end == std::string::npos) end = list.size();
    if (end == start) break;
    entries.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return entries;
}

std::string LocalPath(const std::string& listed) {
  std::string path = ForwardSlashes(listed);
  bool lettered = path.size() >= 2 && path[1] == ':' &&
                  ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (lettered) {
    auto volume = platform::FindVolume(path[0]);
    if (!volume || volume->root.empty()) return "";
    path = volume->root + "/" + path.substr(2);
  }
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  if (error) return "";
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string IsoVolumeId(const std::string& name) {
  std::string id;
  for (unsigned char c : name.substr(0, kVolumeIdLength)) {
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    bool plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ' ';
    id.push_back(plain ? static_cast<char>(c) : '_');
  }
  while (!id.empty() && id.back() == ' ') id.pop_back();
  return id;
}

std::int64_t DirsSize(const std::string& list) {
  std::int64_t total = 0;
  for (const std::string& entry : SplitBurnList(list)) {
    std::string local = LocalPath(entry);
    if (!local.empty()) {
      total += PathSize(local);
    } else if (auto disc = UnmountedDisc(entry)) {
      total += std::int64_t(disc->LeadoutLsn()) * platform::kCdDataSectorBytes;
    }
  }
  return total;
}

std::int32_t WriterSpeed(const std::string& driveAddress, const StopQuery& stop) {
  GrabbedDrive drive(driveAddress, stop);
  if (!drive.get()) return -1;
  int kilobytes = burn_drive_get_write_speed(drive.get());
  return std::max(1, static_cast<int>(kilobytes / kCdSpeedKilobytes));
}

std::int32_t WriteDirs(const std::string& list, std::string& volumeName, std::int32_t flags,
                       const std::string& driveAddress, const StopQuery& stop,
                       std::string* unreadable) {
  if (unreadable) unreadable->clear();
  if (!InitialiseLibraries()) return 0;
  std::vector<std::string> entries = SplitBurnList(list);
  if (entries.empty()) return 0;
  volumeName = IsoVolumeId(volumeName);
  IsoImage* image = BuildImage(entries, volumeName);
  if (!image) return 0;
  GiveUpOnUnreadableSources givingUp;
  auto guard = std::make_shared<SourceGuard>();
  burn::burn_source* source = ImageSource(image);
  if (source) source = SourceGuard::Wrap(source, guard);
  // An image file is an output of its own: the burn library writes into a file it made (never
  // a name), through a pipe, and the image takes the disc's name only once whole and synced.
  std::optional<platform::OutputFile> image_file;
  if (const std::optional<std::string> path = ImageFileOf(driveAddress))
    image_file.emplace(*path, platform::PublishAs::kReplace);
  std::optional<ImagePipe> pipe;
  if (image_file && image_file->IsOpen()) pipe.emplace(*image_file);
  bool written = false;
  if (source && (!image_file || (pipe && pipe->WriteEnd() >= 0))) {
    GrabbedDrive drive(pipe ? std::string(kStdioPrefix) + "/dev/fd/" + std::to_string(pipe->WriteEnd())
                            : driveAddress,
                       stop);
    written = drive.get() && BurnTrack(drive.get(), source, flags, stop, *guard);
  }
  if (source) burn_source_free(source);
  if (pipe && !pipe->Finish()) written = false;
  iso_image_unref(image);
  const std::string failedSource = UnreadableSource();
  if (guard->Failed() || !failedSource.empty()) written = false;
  if (unreadable && !written) *unreadable = failedSource;
  if (image_file) written = written && image_file->Publish();
  return written ? 1 : 0;
}

DataCdRoutines MakeDataCdRoutines(std::string driveAddress, StopQuery stop) {
  DataCdRoutines routines;
  routines.getDirsSize = [](const std::string& list, std::int32_t) { return DirsSize(list); };
  routines.getWriterSpeed = [driveAddress, stop] { return WriterSpeed(driveAddress, stop); };
  auto unreadable = std::make_shared<std::string>();
  routines.writeDirs = [driveAddress, stop, unreadable](const std::string& list,
                                                        std::string& volumeName, std::int32_t flags) {
    return WriteDirs(list, volumeName, flags, driveAddress, stop, unreadable.get());
  };
  routines.unreadableSource = [unreadable] { return *unreadable; };
  return routines;
}

}  // namespace isoburn

/*
 * Finds the samples of a CD-format WAV file, copies them out in chunks, and runs track writes on a
 * background thread. For each track the caller selects an adapter and its device id, adds the
 * track and starts the write, which consumes the track. The write thread works on copies of the
 * settings and shares the stop flag and the back-end with the caller. Joining that thread before
 * the back-end is asked about a disc, given a new track or told to discard keeps those calls from
 * overlapping a write.
 */
#include "platform/cd/writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/regular_file.h"
#include "platform/files/unique_fd.h"
#include "platform/files/write_behind.h"

namespace platform {

namespace {

constexpr int kMaxDeviceId = 99;

// Assembles a little-endian value. Each byte passes through uint8_t first, because a signed char
// of 0x80 or more would spread its sign over the upper bits: 44 AC 00 00 gives 0xAC44, which is
// 44100.
std::uint32_t U32(const char* p) {
  return std::uint32_t(std::uint8_t(p[0])) | std::uint32_t(std::uint8_t(p[1])) << 8 |
         std::uint32_t(std::uint8_t(p[2])) << 16 | std::uint32_t(std::uint8_t(p[3])) << 24;
}
std::uint16_t U16(const char* p) {
  return std::uint16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8);
}

// Reads count bytes at offset at; false when the file ends sooner or a read fails.
bool ReadAt(int fd, std::uint64_t at, char* buffer, std::size_t count) {
  // pread may deliver less than asked, so the loop continues from where it stopped. An interrupted
  // call is retried, and 0 means the end of the file.
  while (count > 0) {
    const ssize_t n = ::pread(fd, buffer, count, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer += n;
    at += static_cast<std::uint64_t>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<WavTrack> ReadCdWavTrack(const std::string& path) {
  // A FIFO or a device named in a burn list is refused at once instead of hanging the worker.
  const UniqueFd fd(OpenRegularFile(path));
  struct stat status {};
  if (!fd || ::fstat(fd.Get(), &status) != 0) return std::nullopt;
  const std::uint64_t end = static_cast<std::uint64_t>(status.st_size);
  char riff[12];
  if (!ReadAt(fd.Get(), 0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0)
    return std::nullopt;
  bool cdFormat = false;
  char head[8];
  // Walks the RIFF chunks, each an 8-byte header of name and size followed by its body. The walk
  // ends without a track when no full header is left.
  for (std::uint64_t at = 12; ReadAt(fd.Get(), at, head, 8);) {
    const std::uint32_t size = U32(head + 4);
    at += 8;
    if (std::memcmp(head, "fmt ", 4) == 0 && size >= 16) {
      char fmt[16];
      if (!ReadAt(fd.Get(), at, fmt, 16)) return std::nullopt;
      // Accepts just format 1 (PCM) with 2 channels, 44100 Hz and 16 bits. A data chunk met before
      // such a format chunk is refused below.
      cdFormat = U16(fmt) == 1 && U16(fmt + 2) == 2 && U32(fmt + 4) == 44100 && U16(fmt + 14) == 16;
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (!cdFormat) return std::nullopt;
      // A header written before the samples were counted may say less or more than there is.
      WavTrack track{path, at, end > at ? end - at : 0};
      // A stereo sample pair takes 2 * 2 = 4 bytes, so a broken tail is cut off: 1003 bytes become
      // 1000.
      track.dataBytes -= track.dataBytes % 4;
      return track;
    }
    // Chunk bodies are padded to an even length that the size leaves out; a size of 5 advances by
    // 6.
    at += size + (size & 1);
  }
  return std::nullopt;
}

bool CopyTrackSamples(const WavTrack& track, const std::function<bool(std::string_view)>& take,
                      const std::function<bool(int percent)>& progress) {
  const UniqueFd in(OpenRegularFile(track.path));
  if (!in || ::lseek(in.Get(), static_cast<off_t>(track.dataOffset), SEEK_SET) < 0) return false;
  const auto percent = [&](std::int64_t copied) {
    // The divisor is at least 1, so a track without samples cannot divide by zero. With 1000000
    // bytes, 250000 copied reports 25.
    return progress(static_cast<int>(std::uint64_t(copied) * 100 / std::max<std::uint64_t>(track.dataBytes, 1)));
  };
  return CopyChunks(in.Get(), take, {.limit = static_cast<std::int64_t>(track.dataBytes), .keepGoing = percent});
}

std::unique_ptr<CdWriterBackEnd> MakeSystemWriterBackEnd(const std::string& tempFolder) {
  const char* image = std::getenv(kCdWriterImageVariable);
  // A variable set to an empty string counts as unset, here and in MakeSystemDataWriterBackEnd, so
  // both make the same choice.
  if (image && *image) return MakeImageWriterBackEnd(image);
  const char* drive = std::getenv(kBurnDriveVariable);
  return MakeBurnWriterBackEnd(drive ? drive : "", tempFolder);
}

std::unique_ptr<CdWriterBackEnd> MakeSystemDataWriterBackEnd() {
  const char* image = std::getenv(kCdWriterImageVariable);
  if (!image || !*image) return nullptr;
  const char* drive = std::getenv(kBurnDriveVariable);
  return MakeBurnWriterBackEnd(drive ? drive : "", "");
}

CdWriterDevice::CdWriterDevice(std::unique_ptr<CdWriterBackEnd> backEnd, EventSink sink)
    : backEnd_(std::move(backEnd)), sink_(std::move(sink)) {}

// The flag is set before joining so that a back-end that heeds its progress answer ends early. The
// thread uses this object and must be finished before the members go.
CdWriterDevice::~CdWriterDevice() {
  stop_ = true;
  Join();
}

int CdWriterDevice::Init() { return backEnd_ ? 0 : 1; }

void CdWriterDevice::SelectAdapter(int adapter) {
  adapter_ = adapter;
  // A selection holds for one adapter only, so SelectDevice has to follow each change of adapter.
  selected_ = false;
}

std::string CdWriterDevice::AdapterName(int adapter) {
  return backEnd_->WriterName(adapter).value_or("");
}

int CdWriterDevice::DeviceId() {
  // Ids are the adapter number plus 1, leaving 0 free for "no writer": adapter 0 is id 1, adapter
  // 98 is id 99, and adapter 99 gets 0.
  return backEnd_->WriterName(adapter_) && adapter_ + 1 <= kMaxDeviceId ? adapter_ + 1 : 0;
}

void CdWriterDevice::SelectDevice(int id) {
  // Any other id (the worker's fallback 10 among them) names no writer: nothing is selected.
  selected_ = id != 0 && id == DeviceId();
}

int CdWriterDevice::AddTrack(const std::string& wavPath) {
  track_ = ReadCdWavTrack(wavPath);
  return track_ && track_->dataBytes > 0 ? 0 : 1;
}

int CdWriterDevice::NotReady() {
  // Waits for a running write to end, so this call can block for as long as that write takes.
  Join();
  return selected_ && backEnd_->DiscReady(adapter_) ? 0 : 1;
}

int CdWriterDevice::StartWrite() {
  if (!selected_ || !track_) return 1;
  // Must come before the flag is cleared, or an abort meant for the previous write would be lost.
  // Assigning to a std::thread that is still joinable would also terminate the process.
  Join();
  stop_ = false;
  const std::uint64_t write = ++serial_;
  // Track, last flag, adapter and speed are captured by value, so the setters can prepare the next
  // track while this one is written.
  writer_ = std::thread([this, write, track = *track_, last = last_, adapter = adapter_,
                         speed = speed_] {
    int lastPercent = -1;
    const bool written = backEnd_->WriteTrack(adapter, track, last, speed, [&](int percent) {
      // Repeated values are held back, so the sink sees a percent only when it changes. The
      // returned answer is how Abort reaches the back-end.
      if (percent != lastPercent) Send(EventKind::Percent, percent, write);
      lastPercent = percent;
      return !stop_.load();
    });
    // The stop flag is checked before the result, so an aborted write reports UserStop and not
    // Failure.
    if (stop_) return Send(EventKind::UserStop, 0, write);
    Send(written ? EventKind::Complete : EventKind::Failure, 0, write);
  });
  track_.reset();
  return 0;
}

void CdWriterDevice::Reset() {
  // Joins without setting the stop flag, so a write still under way runs to its end before the
  // disc is discarded.
  Join();
  track_.reset();
  backEnd_->Discard();
}

void CdWriterDevice::Abort() { stop_ = true; }

void CdWriterDevice::Join() {
  if (writer_.joinable()) writer_.join();
}

void CdWriterDevice::Send(EventKind kind, int percent, std::uint64_t write) {
  if (sink_) sink_({kind, percent, write});
}

}  // namespace platform

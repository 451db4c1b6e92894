#include "platform/cd/writer.h"

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace platform {

namespace {

constexpr int kMaxDeviceId = 99;

std::uint32_t U32(const char* p) {
  return std::uint32_t(std::uint8_t(p[0])) | std::uint32_t(std::uint8_t(p[1])) << 8 |
         std::uint32_t(std::uint8_t(p[2])) << 16 | std::uint32_t(std::uint8_t(p[3])) << 24;
}
std::uint16_t U16(const char* p) {
  return std::uint16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8);
}

// Reads one chunk head: its four-letter id and its size; false at the end of the file.
bool ReadChunkHead(std::ifstream& in, std::string& id, std::uint32_t& size) {
  char head[8];
  if (!in.read(head, 8)) return false;
  id.assign(head, 4);
  size = U32(head + 4);
  return true;
}

}  // namespace

std::optional<WavTrack> ReadCdWavTrack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char riff[12];
  if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
    return std::nullopt;
  bool cdFormat = false;
  std::string id;
  std::uint32_t size = 0;
  while (ReadChunkHead(in, id, size)) {
    if (id == "fmt " && size >= 16) {
      char fmt[16];
      if (!in.read(fmt, 16)) return std::nullopt;
      cdFormat = U16(fmt) == 1 && U16(fmt + 2) == 2 && U32(fmt + 4) == 44100 && U16(fmt + 14) == 16;
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (id == "data") {
      if (!cdFormat) return std::nullopt;
      WavTrack track{path, static_cast<std::uint64_t>(in.tellg()), size};
      // A header written before the samples were counted may say less or more than there is.
      in.seekg(0, std::ios::end);
      const std::uint64_t end = static_cast<std::uint64_t>(in.tellg());
      track.dataBytes = end > track.dataOffset ? end - track.dataOffset : 0;
      track.dataBytes -= track.dataBytes % 4;
      return track;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return std::nullopt;
}

std::unique_ptr<CdWriterBackEnd> MakeSystemWriterBackEnd(const std::string& tempFolder) {
  const char* image = std::getenv(kCdWriterImageVariable);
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

CdWriterDevice::~CdWriterDevice() {
  stop_ = true;
  Join();
}

int CdWriterDevice::Init() { return backEnd_ ? 0 : 1; }

void CdWriterDevice::SelectAdapter(int adapter) {
  adapter_ = adapter;
  selected_ = false;
}

std::string CdWriterDevice::AdapterName(int adapter) {
  return backEnd_->WriterName(adapter).value_or("");
}

int CdWriterDevice::DeviceId() {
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
  Join();
  return selected_ && backEnd_->DiscReady(adapter_) ? 0 : 1;
}

int CdWriterDevice::StartWrite() {
  if (!selected_ || !track_) return 1;
  Join();
  stop_ = false;
  const std::uint64_t write = ++serial_;
  writer_ = std::thread([this, write, track = *track_, last = last_, adapter = adapter_,
                         speed = speed_] {
    int lastPercent = -1;
    const bool written = backEnd_->WriteTrack(adapter, track, last, speed, [&](int percent) {
      if (percent != lastPercent) Send(EventKind::Percent, percent, write);
      lastPercent = percent;
      return !stop_.load();
    });
    if (stop_) return Send(EventKind::UserStop, 0, write);
    Send(written ? EventKind::Complete : EventKind::Failure, 0, write);
  });
  track_.reset();
  return 0;
}

void CdWriterDevice::Reset() {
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

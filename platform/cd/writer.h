// The CD writer device: writes audio tracks, each prepared as a 44.1 kHz 16-bit stereo WAV file,
// one after another onto an audio CD, and reports each write through events. One device, two
// back-ends: a libburn drive (a real writer) and a CUE/BIN image writer, which writes the same
// tracks as a disc image that libcdio reads back (libburn's file pseudo-drives refuse audio).
// The worker's thread calls every role; events come from the device's own write thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace platform {

// The PCM samples of a CD-format WAV file: where they start and how many bytes they are.
struct WavTrack {
  std::string path;
  std::uint64_t dataOffset = 0;
  std::uint64_t dataBytes = 0;
};

// The track of a 44.1 kHz 16-bit stereo PCM WAV file; nullopt for any other file, and at once
// for anything that is no regular file (a FIFO, a device).
std::optional<WavTrack> ReadCdWavTrack(const std::string& path);

// Hands the samples of track to take chunk by chunk, reporting the percent copied to progress,
// whose false ends the copy. The WAV opens only as a regular file. False when it cannot be
// opened, a read fails, it holds fewer samples than track says, take refuses a chunk or
// progress stopped it. The caller's thread.
bool CopyTrackSamples(const WavTrack& track, const std::function<bool(std::string_view)>& take,
                      const std::function<bool(int percent)>& progress);

// What differs between a drive and an image. Adapters count from 0.
class CdWriterBackEnd {
 public:
  virtual ~CdWriterBackEnd() = default;
  // The name of the writer on an adapter; nullopt when there is none.
  virtual std::optional<std::string> WriterName(int adapter) = 0;
  // True when the writer on the adapter holds a disc that takes the next track.
  virtual bool DiscReady(int adapter) = 0;
  // On the write thread: writes track as the next track of the disc, the last one when last.
  // progress(percent) answers false once the write is to stop. True when the track is written.
  virtual bool WriteTrack(int adapter, const WavTrack& track, bool last, int speed,
                          const std::function<bool(int percent)>& progress) = 0;
  // Forgets a disc begun and not finished: tracks held back, a partial image.
  virtual void Discard() = 0;
};

// The image back-end: the disc is the CUE file at cuePath with its BIN file beside it. A disc
// whose image exists is finished (not blank); an unfinished one is removed by Discard.
std::unique_ptr<CdWriterBackEnd> MakeImageWriterBackEnd(std::string cuePath);
// The libburn back-end: the drive at a libburn address, or the drives libburn finds when the
// address is empty. Tracks wait in tempFolder until the last one, then the disc is written in
// one session, track at once, so that every player reads all of them.
std::unique_ptr<CdWriterBackEnd> MakeBurnWriterBackEnd(std::string driveAddress,
                                                       std::string tempFolder);

// The environment variables that choose the writer: a CUE path for the image writer, else a
// libburn drive address (shared with the data-CD server).
inline constexpr const char* kCdWriterImageVariable = "TUNEGARDEN_CD_WRITER_IMAGE";
inline constexpr const char* kBurnDriveVariable = "TUNEGARDEN_BURN_DRIVE";
std::unique_ptr<CdWriterBackEnd> MakeSystemWriterBackEnd(const std::string& tempFolder);
// The libburn drive that data CDs go to, when audio CDs go to an image instead; null when the
// one libburn writer takes both. Only its readiness is asked (it holds no tracks).
std::unique_ptr<CdWriterBackEnd> MakeSystemDataWriterBackEnd();

class CdWriterDevice {
 public:
  enum class EventKind { Complete, Failure, NotReady, UserStop, Percent, Fixating, Info };
  struct Event {
    EventKind kind;
    int percent;          // Percent: 0..100
    std::uint64_t write;  // the write that sent it, as WriteSerial counts
  };
  // Called on the write thread; the receiver hands the event over to its own thread.
  using EventSink = std::function<void(const Event&)>;

  CdWriterDevice(std::unique_ptr<CdWriterBackEnd> backEnd, EventSink sink);
  ~CdWriterDevice();  // stops a write still under way
  CdWriterDevice(const CdWriterDevice&) = delete;
  CdWriterDevice& operator=(const CdWriterDevice&) = delete;

  int Init();                          // 0: the device answers
  void SelectAdapter(int adapter);
  std::string AdapterName(int adapter);  // empty without a writer there
  int DeviceId();                      // 1..99 for a writer on the selected adapter, else 0
  void SelectDevice(int id);           // 10, or an id DeviceId gave; another selects nothing
  void SetSpeed(int factor) { speed_ = factor; }
  int AddTrack(const std::string& wavPath);  // 0 when taken as the next track
  void SetLastTrack(bool last) { last_ = last; }
  int NotReady();                      // non-zero: no writer selected or no disc to take a track
  int StartWrite();                    // 0 when the write has started; its events follow
  void Reset();                        // after a failure: the disc begun is forgotten
  void Abort();                        // stops a running write, which ends with UserStop
  std::uint64_t WriteSerial() const { return serial_.load(); }

 private:
  void Join();
  void Send(EventKind kind, int percent, std::uint64_t write);

  std::unique_ptr<CdWriterBackEnd> backEnd_;
  EventSink sink_;
  int adapter_ = 0;
  bool selected_ = false;
  int speed_ = 1;
  bool last_ = false;
  std::optional<WavTrack> track_;
  std::thread writer_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> serial_{0};
};

}  // namespace platform

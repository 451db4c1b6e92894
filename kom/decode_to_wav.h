#pragma once
// Decoding a sound file into a 44100 Hz 16-bit stereo WAV file in steps of 160 ms that the
// caller drives; the file holds exactly the decoded samples. All calls on the caller's thread.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kom/decoder.h"
#include "platform/files/output_file.h"

namespace kom {

constexpr int32_t kWavHeaderBytes = 44;
constexpr int32_t kDecodeStepBytes = 28224;  // 160 ms of output
constexpr int kForceFinish = 1000;

// The canonical 44-byte header of a 44100 Hz 16-bit stereo PCM file.
std::array<uint8_t, kWavHeaderBytes> CanonicalWavHeader(uint32_t data_bytes);

// Why the last decode made no whole file, with the system's words for it.
enum class DecodeFault { kNone, kSource, kTarget };
struct DecodeFailure {
  DecodeFault side = DecodeFault::kNone;
  std::string reason;  // may be empty: a source that is no sound file
};

class WavDecodeJob {
 public:
  WavDecodeJob() : work_(kDecodeStepBytes) {}
  ~WavDecodeJob() { CloseTarget(); }
  // Opens `source` and makes the file for `target` with a provisional header, written only
  // through the descriptor that made it. A caller's working file (an OutputFile awaiting its
  // writer) is made under that very name; any other target is written as an output of its own
  // that replaces a regular file there only once whole (anything else there fails). 1 prepared;
  // 0 the target cannot be made or the source not opened; 2000 the decoder faulted.
  int Prepare(const std::string& source, const std::string& target);
  // Appends one step; the per mille done, 1000 when finished (or nothing is prepared). Written
  // data is handed to the disk as it grows, so no step and not the last waits long on a slow
  // disk. A write or sync that fails ends the decode with 1000 and removes the target, so a
  // file at the target after 1000 is always whole and on the disk.
  int Step(int force);
  bool Prepared() const { return prepared_; }
  int64_t TitleLength() const { return title_length_; }
  // Gives up a prepared decode: a caller's working file keeps the provisional header, an
  // output of its own goes.
  void Abandon();
  // Why the last Prepare gave 0, or the last decode ended without a whole file: a read of the
  // source that failed (never taken for its end) or the target's making or writing. Cleared by
  // Prepare.
  const DecodeFailure& Failure() const { return failure_; }

 private:
  int Finish();
  size_t OutputBytes(int32_t source_bytes) const;
  // Removes the target while its name still names our file, closes it; 1000.
  int Fail(DecodeFault side, std::string reason);
  int FailTarget(int error);
  void CloseTarget();
  void FreeStream();

  bool prepared_ = false;
  std::unique_ptr<platform::NamedOutput> output_;  // from the target's making to the decode's end
  DecoderHandle stream_ = 0;
  std::string target_;
  int64_t title_length_ = 0;
  int64_t written_ = 0;
  int32_t step_ = 3528;
  bool stereo_ = true;
  std::vector<uint8_t> work_;
  DecodeFailure failure_;
};

}  // namespace kom

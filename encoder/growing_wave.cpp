/*
 * Serves gogo's read requests from a file that is still growing. ResetGrowingWave has to install
 * the descriptor, offset and serial first; ReadGrowingWave then moves its own position forward
 * with pread, polling for more bytes until a stop or the end of the stream. The file size is taken
 * once, after the stream end is seen, and from then on fixes where the data ends.
 */
#include "encoder/growing_wave.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "encoder/gogo_interface.h"
#include "encoder/job_record.h"

namespace zrtmp3enc {
namespace {

struct ReaderState {
  platform::UniqueFd fd;
  uint64_t read_position = 0;
  uint64_t final_size = 0;
  bool size_taken = false;
  bool end_reached = false;
  uint32_t serial = 0;
};

ReaderState g_reader;

uint64_t CurrentSize(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

}  // namespace

void ResetGrowingWave(platform::UniqueFd fd, uint64_t data_offset, uint32_t serial) {
  CloseGrowingWave();
  g_reader = ReaderState{std::move(fd), data_offset, 0, false, false, serial};
}

void CloseGrowingWave() { g_reader.fd.Reset(); }

extern "C" int ReadGrowingWave(void* buffer, unsigned long length) {
  ReaderState& r = g_reader;
  if (!r.fd) return gogo::kReaderNoInput;
  if (!buffer) return gogo::kReaderNoBuffer;
  auto* out = static_cast<uint8_t*>(buffer);
  if (r.end_reached) {
    std::memset(out, 0, length);
    return gogo::kReaderEnded;
  }
  size_t filled = 0;
  while (filled < length) {
    if (StopRequested(r.serial)) {  // the stop must not wait for a writer that may never come
      r.end_reached = true;
      std::memset(out, 0, length);
      return gogo::kReaderEnded;
    }
    if (Record().stream_end.load() == kStreamEnded && !r.size_taken) {
      r.final_size = CurrentSize(r.fd.Get());
      r.size_taken = true;
    }
    size_t want = length - filled;
    // With 4608 bytes wanted and 1000 left before the final size, this asks for 1000, so bytes
    // appended later are not delivered.
    if (r.size_taken) want = r.final_size > r.read_position ? std::min<uint64_t>(want, r.final_size - r.read_position) : 0;
    ssize_t n = want ? pread(r.fd.Get(), out + filled, want, static_cast<off_t>(r.read_position)) : 0;
    if (n > 0) {
      filled += static_cast<size_t>(n);
      r.read_position += static_cast<uint64_t>(n);
    }
    // The last, partly filled buffer still counts as data, with its tail zeroed; the ended answer
    // waits for the next call.
    if (r.size_taken && r.read_position >= r.final_size) {
      r.end_reached = true;
      std::memset(out + filled, 0, length - filled);
      return gogo::kReaderData;
    }
    // Pauses only when the read brought nothing; a short read is followed up at once.
    if (filled < length && n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return gogo::kReaderData;
}

}  // namespace zrtmp3enc

// Writing and copying large files in bounded steps, so that a slow medium never holds a writer
// in one long call: written bytes are handed to the disk a step at a time and waited for one
// step later (the last sync then has little left to do), and copies go in chunks with a word
// from the caller between them. Every ranged sync's answer counts: on Linux the wait reports
// the file's writeback error once and then forgets it, so a later fsync alone would say all is
// well.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string_view>

namespace platform {

// The writeback of one file written from its start onwards. Caller's thread; the descriptor
// stays the caller's.
class WriteBehind {
 public:
  static constexpr off_t kStep = off_t{1} << 20;
  explicit WriteBehind(int fd) : fd_(fd) {}
  // The file now holds written bytes from its start: each whole step is handed to the disk, and
  // the step before it is waited for, so at most two steps are ever unwritten. False once a
  // wait has reported a write error (errno is set to it); the error is kept for Finish.
  bool Wrote(off_t written);
  // Syncs the rest in steps as SyncInSteps does; false when it or an earlier wait failed.
  bool Finish(const std::function<void()>& between);

 private:
  int fd_;
  off_t started_ = 0;  // handed to the disk up to here
  off_t waited_ = 0;   // on the disk up to here
  int error_ = 0;
};

// Syncs fd's data to the disk a step at a time, calling between(), which may be empty, after
// each step; then the file's own sync, which has little left to do. False when a step or the
// sync fails (errno tells why).
bool SyncInSteps(int fd, const std::function<void()>& between);

// How far a copy goes and who may end it.
struct CopySteps {
  // At most this many bytes; a source that ends sooner fails the copy with EIO, since what is
  // missing would be a hole. -1: to the source's end.
  std::int64_t limit = -1;
  // Asked between chunks with the bytes copied so far; its false ends the copy as failed.
  std::function<bool(std::int64_t copied)> keepGoing;
  // For a source opened non-blocking (a pipe whose writer may keep a copy of its end open): it
  // is waited on a short while at a time, and once this answers false an empty source is the
  // end. Empty: a source that has nothing now is at its end.
  std::function<bool()> moreMayCome;
};

// The one copy loop: reads from the current offset of from in chunks and hands each to take,
// whose false fails the copy. False on a failed read, a refused chunk, a source cut short or a
// stop (errno tells why). Caller's thread; the descriptor stays the caller's.
bool CopyChunks(int from, const std::function<bool(std::string_view chunk)>& take,
                const CopySteps& steps);

// Copies from the current offset of from to its end into to (written from its start), in
// chunks, with the written chunks handed to the disk behind the copy; keepGoing(bytes copied so
// far) is asked between chunks and ends the copy (false) when it answers false. False on a
// failed read, write or wait for the disk (errno tells why); the caller still syncs to.
bool CopyInSteps(int from, int to, const std::function<bool(int64_t copied)>& keepGoing);

}  // namespace platform

/* Slow media for journeys, preloaded into the program (LD_PRELOAD): every write into a file
 * below TG_SLOW_FOLDER takes as long as TG_SLOW_FOLDER_BYTES_PER_SECOND allows, whichever
 * call writes it (write, writev, sendfile, copy_file_range), as a slow disk or stick would. Writes
 * elsewhere pass at full speed. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

/* Stands in front of the C library's writing calls: each wrapper looks up the next definition with
   dlsym on its first use, passes the call on, and sleeps afterwards for the bytes that were really
   written. Slowed decides by the target descriptor, Cut limits the request and Wait turns the
   result into a pause. Both environment variables are read anew on each use, so no setup call is
   needed. */
enum { kMostPerCall = 256 * 1024 }; /* a long call is cut, so that it is slowed evenly */

static int Slowed(int fd) {
  const char* folder = getenv("TG_SLOW_FOLDER");
  if (!folder || !folder[0]) return 0;
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  /* readlink adds no terminator, so one byte is kept free for it. The kernel gives an absolute
     path with links resolved, and TG_SLOW_FOLDER must be written that way to match. */
  const ssize_t got = readlink(link, path, sizeof path - 1);
  if (got <= 0) return 0;
  path[got] = 0;
  return strncmp(path, folder, strlen(folder)) == 0;
}

static void Wait(size_t bytes) {
  const char* rate = getenv("TG_SLOW_FOLDER_BYTES_PER_SECOND");
  const double perSecond = rate ? atof(rate) : 0;
  if (perSecond <= 0 || bytes == 0) return;
  const double seconds = (double)bytes / perSecond;
  /* Splits whole seconds from the rest: 196608 bytes at 131072 per second give 1.5 s, so 1 s and
     500000000 ns. */
  struct timespec pause = {(time_t)seconds, (long)((seconds - (time_t)seconds) * 1e9)};
  /* A signal ends the sleep early; the time left is written back into pause and slept next. */
  while (nanosleep(&pause, &pause) != 0) {
  }
}

static size_t Cut(size_t count, int slowed) {
  /* A slowed 1 MiB request returns at most 262144, a short count the caller must continue from. */
  return slowed && count > kMostPerCall ? kMostPerCall : count;
}

ssize_t write(int fd, const void* data, size_t count) {
  static ssize_t (*next)(int, const void*, size_t);
  if (!next) next = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  const int slowed = Slowed(fd);
  const ssize_t done = next(fd, data, Cut(count, slowed));
  if (slowed && done > 0) Wait((size_t)done);
  return done;
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  static ssize_t (*next)(int, const struct iovec*, int);
  if (!next) next = (ssize_t(*)(int, const struct iovec*, int))dlsym(RTLD_NEXT, "writev");
  const ssize_t done = next(fd, parts, count);
  /* The parts go out uncut, so one pause covers them all. */
  if (done > 0 && Slowed(fd)) Wait((size_t)done);
  return done;
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count) {
  static ssize_t (*next)(int, int, off_t*, size_t);
  if (!next) next = (ssize_t(*)(int, int, off_t*, size_t))dlsym(RTLD_NEXT, "sendfile");
  const int slowed = Slowed(out);
  const ssize_t done = next(out, in, offset, Cut(count, slowed));
  if (slowed && done > 0) Wait((size_t)done);
  return done;
}

ssize_t sendfile64(int out, int in, off_t* offset, size_t count) {
  /* Goes through the wrapper above, which pauses once. */
  return sendfile(out, in, offset, count);
}

ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t count,
                        unsigned flags) {
  static ssize_t (*next)(int, off_t*, int, off_t*, size_t, unsigned);
  if (!next)
    next = (ssize_t(*)(int, off_t*, int, off_t*, size_t, unsigned))dlsym(RTLD_NEXT, "copy_file_range");
  const int slowed = Slowed(out);
  const ssize_t done = next(in, inOffset, out, outOffset, Cut(count, slowed), flags);
  if (slowed && done > 0) Wait((size_t)done);
  return done;
}

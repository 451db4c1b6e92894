/* A test stand-in for slow media, loaded with LD_PRELOAD: files under one folder read and reach
 * the disk at a chosen pace, as on a USB 2 stick or a share over a thin line. Writes land in
 * the page cache at once, as they do on Linux; what a file has not yet had synced is paid for
 * when a sync waits for it (fsync, fdatasync, sync_file_range with WAIT_AFTER), at the write
 * pace. Reads (read, pread, readv, sendfile, copy_file_range from such a file) pay at the read
 * pace. Used only by tests.
 *
 *   TG_SLOW_DIR            the folder (absolute); files below it are slow
 *   TG_SLOW_WRITE_KBPS     kB/s reaching the disk (0 or unset: no limit)
 *   TG_SLOW_READ_KBPS      kB/s read (0 or unset: no limit)
 *   TG_SLOW_WRITE_THROUGH  1: each write (write, writev, sendfile, copy_file_range into such a
 *                          file) pays at the write pace as it is made, cut to 256 kB a call so
 *                          that a long one is slowed evenly; syncs then owe nothing
 *   TG_SLOW_EIO_AT         a byte offset: as a disk whose writeback fails there, the first wait
 *                          for that byte of a slow file (sync_file_range with WAIT_AFTER over it,
 *                          fsync, fdatasync once the file holds it) reports EIO, once per file;
 *                          every later sync answers 0, as Linux does once it has reported
 *   TG_SLOW_SYNC_SIGNAL    a path made (empty) when a sync of a slow file first starts to wait
 *                          for owed bytes, so that a test can act during a long sync
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

/* What of each slow file has reached the disk: one mark per file, by device and inode. */
struct synced_mark {
  dev_t dev;
  ino_t ino;
  off_t synced;
  int failed; /* the injected write error has been reported */
};
enum { kMarks = 256 };
static struct synced_mark marks[kMarks];
static int mark_count;
static pthread_mutex_t marks_lock = PTHREAD_MUTEX_INITIALIZER;

static long pace(const char *name) {
  const char *text = getenv(name);
  return text ? atol(text) : 0;
}

static int is_slow(int fd) {
  const char *dir = getenv("TG_SLOW_DIR");
  if (!dir || !*dir) return 0;
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = '\0';
  const size_t len = strlen(dir);
  return strncmp(path, dir, len) == 0 && (path[len] == '/' || path[len] == '\0');
}

static void wait_for_bytes(long long bytes, long kbps) {
  if (bytes <= 0 || kbps <= 0) return;
  const long long ns = bytes * 1000000LL / kbps; /* kB/s = bytes per ms */
  struct timespec t = {(time_t)(ns / 1000000000LL), (long)(ns % 1000000000LL)};
  while (nanosleep(&t, &t) != 0) {
  }
}

/* The mark of the file behind st, made when missing; NULL when the table is full. Under
 * marks_lock. */
static struct synced_mark *mark_of(const struct stat *st) {
  for (int i = 0; i < mark_count; ++i)
    if (marks[i].dev == st->st_dev && marks[i].ino == st->st_ino) return &marks[i];
  if (mark_count == kMarks) return NULL;
  struct synced_mark *m = &marks[mark_count++];
  m->dev = st->st_dev;
  m->ino = st->st_ino;
  m->synced = 0;
  m->failed = 0;
  return m;
}

/* True (once per file) when a wait over [from, upto) of a slow file meets the failing byte. */
static int injected_eio(int fd, off_t from, off_t upto) {
  const char *text = getenv("TG_SLOW_EIO_AT");
  if (!text || !*text || !is_slow(fd)) return 0;
  const off_t at = (off_t)atoll(text);
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size <= at || at < from || at >= upto) return 0;
  pthread_mutex_lock(&marks_lock);
  struct synced_mark *m = mark_of(&st);
  const int fail = m && !m->failed;
  if (m) m->failed = 1;
  pthread_mutex_unlock(&marks_lock);
  return fail;
}

/* A file made anew may have the inode of one removed before it: it starts with no mark. */
static void forget_mark(int fd) {
  struct stat st;
  if (fd < 0 || !is_slow(fd) || fstat(fd, &st) != 0) return;
  pthread_mutex_lock(&marks_lock);
  for (int i = 0; i < mark_count; ++i)
    if (marks[i].dev == st.st_dev && marks[i].ino == st.st_ino) {
      marks[i].synced = 0;
      marks[i].failed = 0;
    }
  pthread_mutex_unlock(&marks_lock);
}

static void signal_sync(void) {
  static int signalled;
  const char *path = getenv("TG_SLOW_SYNC_SIGNAL");
  if (!path || !*path || __atomic_exchange_n(&signalled, 1, __ATOMIC_SEQ_CST)) return;
  const int fd = open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
}

static int write_through(void) {
  const char *mode = getenv("TG_SLOW_WRITE_THROUGH");
  return mode && mode[0] == '1';
}

/* Brings the file's mark up to `upto` (clipped to its size) and waits for what that syncs. */
static void sync_upto(int fd, off_t upto) {
  if (write_through()) return; /* paid as written */
  struct stat st;
  if (fstat(fd, &st) != 0) return;
  if (upto > st.st_size) upto = st.st_size;
  long long owed = 0;
  pthread_mutex_lock(&marks_lock);
  struct synced_mark *m = mark_of(&st);
  if (m) {
    if (m->synced > st.st_size) m->synced = st.st_size; /* truncated since */
    if (upto > m->synced) {
      owed = upto - m->synced;
      m->synced = upto;
    }
  }
  pthread_mutex_unlock(&marks_lock);
  if (owed > 0 && pace("TG_SLOW_WRITE_KBPS") > 0) signal_sync();
  wait_for_bytes(owed, pace("TG_SLOW_WRITE_KBPS"));
}

static int eio(void) {
  errno = EIO;
  return -1;
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

int fsync(int fd) {
  if (is_slow(fd)) sync_upto(fd, (off_t)INT64_MAX);
  const int done = REAL(fsync)(fd);
  return injected_eio(fd, 0, (off_t)INT64_MAX) ? eio() : done;
}

int fdatasync(int fd) {
  if (is_slow(fd)) sync_upto(fd, (off_t)INT64_MAX);
  const int done = REAL(fdatasync)(fd);
  return injected_eio(fd, 0, (off_t)INT64_MAX) ? eio() : done;
}

int sync_file_range(int fd, off64_t offset, off64_t nbytes, unsigned int flags) {
  if (!(flags & SYNC_FILE_RANGE_WAIT_AFTER)) return REAL(sync_file_range)(fd, offset, nbytes, flags);
  const off_t upto = nbytes == 0 ? (off_t)INT64_MAX : (off_t)(offset + nbytes);
  if (is_slow(fd)) sync_upto(fd, upto);
  const int done = REAL(sync_file_range)(fd, offset, nbytes, flags);
  return injected_eio(fd, (off_t)offset, upto) ? eio() : done;
}

/* Every way of making a file that the programs here use. */
#define MODE_ARG(flags, mode)                     \
  mode_t mode = 0;                                \
  if ((flags) & (O_CREAT | __O_TMPFILE)) {        \
    va_list args;                                 \
    va_start(args, flags);                        \
    mode = va_arg(args, mode_t);                  \
    va_end(args);                                 \
  }

static int made(int fd, int flags) {
  if (flags & O_CREAT) forget_mark(fd);
  return fd;
}

int open(const char *path, int flags, ...) {
  MODE_ARG(flags, mode);
  return made(REAL(open)(path, flags, mode), flags);
}

int open64(const char *path, int flags, ...) {
  MODE_ARG(flags, mode);
  return made(REAL(open64)(path, flags, mode), flags);
}

int openat(int dir, const char *path, int flags, ...) {
  MODE_ARG(flags, mode);
  return made(REAL(openat)(dir, path, flags, mode), flags);
}

int openat64(int dir, const char *path, int flags, ...) {
  MODE_ARG(flags, mode);
  return made(REAL(openat64)(dir, path, flags, mode), flags);
}

static ssize_t paid_read(int fd, ssize_t n) {
  if (n > 0 && is_slow(fd)) wait_for_bytes(n, pace("TG_SLOW_READ_KBPS"));
  return n;
}

ssize_t read(int fd, void *buffer, size_t count) {
  return paid_read(fd, REAL(read)(fd, buffer, count));
}

ssize_t pread(int fd, void *buffer, size_t count, off_t offset) {
  return paid_read(fd, REAL(pread)(fd, buffer, count, offset));
}

ssize_t pread64(int fd, void *buffer, size_t count, off64_t offset) {
  return paid_read(fd, REAL(pread64)(fd, buffer, count, offset));
}

ssize_t readv(int fd, const struct iovec *iov, int count) {
  return paid_read(fd, REAL(readv)(fd, iov, count));
}

enum { kMostPerCall = 256 * 1024 };

/* A write-through write into a slow file: at most kMostPerCall bytes a call. */
static size_t cut_write(int fd, size_t count) {
  return count > kMostPerCall && write_through() && is_slow(fd) ? kMostPerCall : count;
}

static ssize_t paid_write(int fd, ssize_t n) {
  if (n > 0 && write_through() && is_slow(fd)) wait_for_bytes(n, pace("TG_SLOW_WRITE_KBPS"));
  return n;
}

ssize_t write(int fd, const void *buffer, size_t count) {
  return paid_write(fd, REAL(write)(fd, buffer, cut_write(fd, count)));
}

ssize_t writev(int fd, const struct iovec *iov, int count) {
  return paid_write(fd, REAL(writev)(fd, iov, count));
}

ssize_t sendfile(int out, int in, off_t *offset, size_t count) {
  return paid_write(out, paid_read(in, REAL(sendfile)(out, in, offset, cut_write(out, count))));
}

ssize_t sendfile64(int out, int in, off64_t *offset, size_t count) {
  return paid_write(out, paid_read(in, REAL(sendfile64)(out, in, offset, cut_write(out, count))));
}

ssize_t copy_file_range(int in, off64_t *in_offset, int out, off64_t *out_offset, size_t count,
                        unsigned int flags) {
  return paid_write(out, paid_read(in, REAL(copy_file_range)(in, in_offset, out, out_offset,
                                                             cut_write(out, count), flags)));
}

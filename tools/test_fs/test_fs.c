/* tg_test_fs: a test file system that stands in for the disks users keep music on. It mirrors a
 * backing folder through FUSE and can, by option, behave as the FUSE drivers of FAT and exFAT
 * sticks and of network shares do. Used only by tests; never staged or shipped.
 *
 *   tg_test_fs [options] BACKING MOUNTPOINT
 *     --no-links            hard links are refused with EPERM
 *     --no-rename-flags     a rename with flags (RENAME_NOREPLACE, RENAME_EXCHANGE) is refused
 *                           with EINVAL; a plain rename works
 *     --no-chmod            chmod and fchmod are refused with ENOSYS
 *     --unlink-delay-ms=N   every unlink is answered N ms late
 *     --writeback-cache     the kernel keeps written pages and writes them back later (on a
 *                           flush, a sync or in the background), as it does for a local disk
 *     --write-eio-at=N      a write that covers byte N of a file fails with EIO; with
 *                           --writeback-cache the error shows only when the page is written
 *                           back, as on a disk whose writeback fails
 *     --read-eio-at=N       a read that reaches byte N of a file or beyond fails with EIO, as
 *                           a share or a stick that drops part-way through a song
 *     --flush-eio-at=N      a write that covers byte N of a file is answered but not stored, and
 *                           the next flush (close) of that open file answers EIO, once; fsync is
 *                           not supported (ENOSYS): a share that sends written data on close
 *                           tells its failure once, and only to the open file that wrote it
 *
 * It runs in the foreground, multi-threaded (a late unlink holds up no other call), and ends when
 * it is unmounted, on SIGTERM (unmounting itself), or when the process that started it ends. The
 * kernel keeps no names or attributes cached, so a change made in the backing folder is seen at
 * once through the mount.
 */
#define FUSE_USE_VERSION 35
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static struct {
  int backing;  /* descriptor of the backing folder; every path is taken relative to it */
  int no_links, no_rename_flags, no_chmod;
  long unlink_delay_ms;
  int writeback_cache;
  long long write_eio_at; /* -1: no write fails */
  long long flush_eio_at; /* -1: no flush fails */
  long long read_eio_at;  /* -1: no read fails */
} fs = {.write_eio_at = -1, .flush_eio_at = -1, .read_eio_at = -1};

/* The open files (by their backing descriptor) whose written data the share failed to store and
 * has not told yet. */
enum { kMaxHandles = 4096 };
static int unstored[kMaxHandles];

static int covers(long long at, size_t size, off_t offset) {
  return at >= offset && at < offset + (off_t)size;
}

/* FUSE hands absolute paths within the mount; "/" is the backing folder itself. */
static const char *rel(const char *path) {
  while (*path == '/') ++path;
  return *path ? path : ".";
}

static int fail(void) { return -errno; }

static void *tfs_init(struct fuse_conn_info *conn, struct fuse_config *cfg) {
  if (fs.writeback_cache) conn->want |= FUSE_CAP_WRITEBACK_CACHE;
  cfg->use_ino = 1;
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  cfg->hard_remove = 1; /* no .fuse_hidden files: an open file unlinked goes at once */
  return NULL;
}

static int tfs_getattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
  if (fi) return fstat((int)fi->fh, st) == 0 ? 0 : fail();
  return fstatat(fs.backing, rel(path), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : fail();
}

static int tfs_readlink(const char *path, char *buffer, size_t size) {
  const ssize_t n = readlinkat(fs.backing, rel(path), buffer, size - 1);
  if (n < 0) return fail();
  buffer[n] = '\0';
  return 0;
}

static int tfs_readdir(const char *path, void *buffer, fuse_fill_dir_t fill, off_t offset,
                       struct fuse_file_info *fi, enum fuse_readdir_flags flags) {
  (void)offset, (void)fi, (void)flags;
  const int fd = openat(fs.backing, rel(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail();
  DIR *dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return fail();
  }
  for (struct dirent *e; (e = readdir(dir));) {
    struct stat st = {.st_ino = e->d_ino, .st_mode = (mode_t)(DTTOIF(e->d_type))};
    if (fill(buffer, e->d_name, &st, 0, 0)) break;
  }
  closedir(dir);
  return 0;
}

static int tfs_mkdir(const char *path, mode_t mode) {
  return mkdirat(fs.backing, rel(path), mode) == 0 ? 0 : fail();
}

static int tfs_unlink(const char *path) {
  if (fs.unlink_delay_ms > 0) {
    struct timespec late = {fs.unlink_delay_ms / 1000, (fs.unlink_delay_ms % 1000) * 1000000L};
    while (nanosleep(&late, &late) != 0 && errno == EINTR) {}
  }
  return unlinkat(fs.backing, rel(path), 0) == 0 ? 0 : fail();
}

static int tfs_rmdir(const char *path) {
  return unlinkat(fs.backing, rel(path), AT_REMOVEDIR) == 0 ? 0 : fail();
}

static int tfs_symlink(const char *target, const char *path) {
  return symlinkat(target, fs.backing, rel(path)) == 0 ? 0 : fail();
}

static int tfs_rename(const char *from, const char *to, unsigned int flags) {
  if (flags && fs.no_rename_flags) return -EINVAL;
  return renameat2(fs.backing, rel(from), fs.backing, rel(to), flags) == 0 ? 0 : fail();
}

static int tfs_link(const char *from, const char *to) {
  if (fs.no_links) return -EPERM;
  return linkat(fs.backing, rel(from), fs.backing, rel(to), 0) == 0 ? 0 : fail();
}

static int tfs_chmod(const char *path, mode_t mode, struct fuse_file_info *fi) {
  if (fs.no_chmod) return -ENOSYS;
  if (fi) return fchmod((int)fi->fh, mode) == 0 ? 0 : fail();
  return fchmodat(fs.backing, rel(path), mode, 0) == 0 ? 0 : fail();
}

static int tfs_chown(const char *path, uid_t uid, gid_t gid, struct fuse_file_info *fi) {
  if (fi) return fchown((int)fi->fh, uid, gid) == 0 ? 0 : fail();
  return fchownat(fs.backing, rel(path), uid, gid, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : fail();
}

static int tfs_truncate(const char *path, off_t size, struct fuse_file_info *fi) {
  if (fi) return ftruncate((int)fi->fh, size) == 0 ? 0 : fail();
  const int fd = openat(fs.backing, rel(path), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return fail();
  const int result = ftruncate(fd, size) == 0 ? 0 : fail();
  close(fd);
  return result;
}

static int tfs_utimens(const char *path, const struct timespec times[2], struct fuse_file_info *fi) {
  if (fi) return futimens((int)fi->fh, times) == 0 ? 0 : fail();
  return utimensat(fs.backing, rel(path), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : fail();
}

static int tfs_create(const char *path, mode_t mode, struct fuse_file_info *fi) {
  const int fd = openat(fs.backing, rel(path), fi->flags | O_CREAT | O_CLOEXEC, mode);
  if (fd < 0) return fail();
  fi->fh = (uint64_t)fd;
  return 0;
}

static int tfs_open(const char *path, struct fuse_file_info *fi) {
  const int fd = openat(fs.backing, rel(path), (fi->flags & ~O_CREAT) | O_CLOEXEC);
  if (fd < 0) return fail();
  fi->fh = (uint64_t)fd;
  return 0;
}

static int tfs_read(const char *path, char *buffer, size_t size, off_t offset,
                    struct fuse_file_info *fi) {
  (void)path;
  if (fs.read_eio_at >= 0 && offset + (off_t)size > fs.read_eio_at) return -EIO;
  const ssize_t n = pread((int)fi->fh, buffer, size, offset);
  return n < 0 ? fail() : (int)n;
}

static int tfs_write(const char *path, const char *buffer, size_t size, off_t offset,
                     struct fuse_file_info *fi) {
  (void)path;
  if (covers(fs.write_eio_at, size, offset)) return -EIO;
  const int fd = (int)fi->fh;
  if (covers(fs.flush_eio_at, size, offset) && fd < kMaxHandles) {
    __atomic_store_n(&unstored[fd], 1, __ATOMIC_SEQ_CST);
    return (int)size;
  }
  const ssize_t n = pwrite((int)fi->fh, buffer, size, offset);
  return n < 0 ? fail() : (int)n;
}

static int tfs_statfs(const char *path, struct statvfs *st) {
  (void)path;
  return fstatvfs(fs.backing, st) == 0 ? 0 : fail();
}

static int tfs_flush(const char *path, struct fuse_file_info *fi) {
  (void)path;
  const int fd = (int)fi->fh;
  return fd < kMaxHandles && __atomic_exchange_n(&unstored[fd], 0, __ATOMIC_SEQ_CST) ? -EIO : 0;
}

static int tfs_release(const char *path, struct fuse_file_info *fi) {
  (void)path;
  if ((int)fi->fh < kMaxHandles) __atomic_store_n(&unstored[(int)fi->fh], 0, __ATOMIC_SEQ_CST);
  close((int)fi->fh);
  return 0;
}

static int tfs_fsync(const char *path, int datasync, struct fuse_file_info *fi) {
  (void)path;
  if (fs.flush_eio_at >= 0) return -ENOSYS;
  const int fd = (int)fi->fh;
  return (datasync ? fdatasync(fd) : fsync(fd)) == 0 ? 0 : fail();
}

static int tfs_opendir(const char *path, struct fuse_file_info *fi) {
  (void)fi;
  struct stat st;
  if (fstatat(fs.backing, rel(path), &st, 0) != 0) return fail();
  return S_ISDIR(st.st_mode) ? 0 : -ENOTDIR;
}

static const struct fuse_operations operations = {
    .init = tfs_init,
    .getattr = tfs_getattr,
    .readlink = tfs_readlink,
    .readdir = tfs_readdir,
    .opendir = tfs_opendir,
    .mkdir = tfs_mkdir,
    .unlink = tfs_unlink,
    .rmdir = tfs_rmdir,
    .symlink = tfs_symlink,
    .rename = tfs_rename,
    .link = tfs_link,
    .chmod = tfs_chmod,
    .chown = tfs_chown,
    .truncate = tfs_truncate,
    .utimens = tfs_utimens,
    .create = tfs_create,
    .open = tfs_open,
    .read = tfs_read,
    .write = tfs_write,
    .statfs = tfs_statfs,
    .flush = tfs_flush,
    .release = tfs_release,
    .fsync = tfs_fsync,
};

static int usage(void) {
  fprintf(stderr,
          "usage: tg_test_fs [--no-links] [--no-rename-flags] [--no-chmod] "
          "[--unlink-delay-ms=N] [--writeback-cache] [--write-eio-at=N] [--flush-eio-at=N] "
          "[--read-eio-at=N] "
          "BACKING MOUNTPOINT\n");
  return 2;
}

int main(int argc, char **argv) {
  /* A test that crashes must not leave its disk mounted: the fs ends (and unmounts) with it. */
  const pid_t starter = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != starter) return 1;

  const char *places[2];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    if (!strcmp(a, "--no-links")) fs.no_links = 1;
    else if (!strcmp(a, "--no-rename-flags")) fs.no_rename_flags = 1;
    else if (!strcmp(a, "--no-chmod")) fs.no_chmod = 1;
    else if (!strncmp(a, "--unlink-delay-ms=", 18)) {
      char *end = NULL;
      fs.unlink_delay_ms = strtol(a + 18, &end, 10);
      if (*end || fs.unlink_delay_ms < 0 || fs.unlink_delay_ms > 60000) return usage();
    } else if (!strcmp(a, "--writeback-cache")) fs.writeback_cache = 1;
    else if (!strncmp(a, "--write-eio-at=", 15)) {
      char *end = NULL;
      fs.write_eio_at = strtoll(a + 15, &end, 10);
      if (*end || end == a + 15 || fs.write_eio_at < 0) return usage();
    } else if (!strncmp(a, "--flush-eio-at=", 15)) {
      char *end = NULL;
      fs.flush_eio_at = strtoll(a + 15, &end, 10);
      if (*end || end == a + 15 || fs.flush_eio_at < 0) return usage();
    } else if (!strncmp(a, "--read-eio-at=", 14)) {
      char *end = NULL;
      fs.read_eio_at = strtoll(a + 14, &end, 10);
      if (*end || end == a + 14 || fs.read_eio_at < 0) return usage();
    } else if (a[0] == '-' || count == 2) return usage();
    else places[count++] = a;
  }
  if (count != 2) return usage();
  fs.backing = open(places[0], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fs.backing < 0) {
    fprintf(stderr, "tg_test_fs: %s: %s\n", places[0], strerror(errno));
    return 1;
  }
  /* The kernel checks permissions by the files' modes, as on a real disk. The idle-thread limit
   * is named because libfuse 3.14 otherwise warns about its unset default on every mount. */
  char *fuse_argv[] = {argv[0], "-f", "-o",
                       "default_permissions,fsname=tg_test_fs,subtype=tg_test_fs,max_idle_threads=8",
                       (char *)places[1], NULL};
  return fuse_main(5, fuse_argv, &operations, NULL);
}

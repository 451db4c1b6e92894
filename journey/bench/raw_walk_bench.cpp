// The yardstick of bench_open_folder: a plain readdir + stat of every entry of a folder.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 1;
  }
  DIR* folder = ::opendir(argv[1]);
  if (!folder) return 2;
  long entries = 0;
  long long bytes = 0;
  while (dirent* entry = ::readdir(folder)) {
    struct stat st {};
    if (::stat((std::string(argv[1]) + "/" + entry->d_name).c_str(), &st) == 0) bytes += st.st_size;
    ++entries;
  }
  ::closedir(folder);
  std::printf("%ld entries, %lld bytes\n", entries, bytes);
  return 0;
}

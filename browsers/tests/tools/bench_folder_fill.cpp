// Times filling the folder model of one folder against the plain way of reading it: readdir,
// lstat of each entry and a sort by name. With no argument it makes folders of 5,000, 10,000 and
// 20,000 files and runs each way once per fresh process, in turn, as a user opens a folder once;
// repeats inside one process would reuse a warm heap and show the model two or three times
// faster than a fresh fill is. "model DIR" or "plain DIR" does one way once on a folder made by
// "make DIR FILES", for timing whole processes with scripts/bench-pair.
#include <dirent.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browsers/file_system_model.h"

namespace {

namespace fs = std::filesystem;

// Fills the model from the folder and walks every row as a list view would; gives the rows.
size_t FillModel(const std::string& folder) {
  browsers::FileSystemModel model;
  model.SetFolder(folder);
  size_t rows = 0;
  for (model.First(); !model.AtEnd(); model.Next()) rows += !model.ItemName().empty();
  return rows;
}

// readdir, lstat and a sort by name: the least any listing of the folder must do.
size_t PlainWalk(const std::string& folder) {
  std::vector<std::pair<std::string, off_t>> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  while (dirent* entry = ::readdir(dir)) {
    if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
    struct stat info {};
    if (::lstat((folder + "/" + entry->d_name).c_str(), &info) == 0)
      entries.emplace_back(entry->d_name, info.st_size);
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end());
  return entries.size();
}

void MakeFolder(const fs::path& folder, int files) {
  fs::create_directories(folder);
  for (int i = 0; i < files; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Artist %03d - Song %05d.%s", i % 397, i, i % 3 ? "mp3" : "wav");
    std::ofstream(folder / name) << "x";
  }
}

// One fill in a fresh process of this program: its wall seconds and page faults, start-up and
// exit included.
struct Run {
  double seconds = 0;
  long faults = 0;
};

Run FreshProcess(const std::string& way, const fs::path& folder) {
  const std::string self = fs::read_symlink("/proc/self/exe").string(), dir = folder.string();
  char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(way.c_str()),
                  const_cast<char*>(dir.c_str()), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) std::exit(2);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(3);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          usage.ru_minflt};
}

template <typename T>
T Median(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "make") == 0) {
    MakeFolder(argv[2], std::atoi(argv[3]));
    return 0;
  }
  if (argc == 3) {
    size_t rows = std::strcmp(argv[1], "model") == 0 ? FillModel(argv[2]) : PlainWalk(argv[2]);
    return rows > 0 ? 0 : 1;
  }
  constexpr int kPairs = 9;
  const fs::path base = fs::temp_directory_path() / ("tg-bench-fill-" + std::to_string(::getpid()));
  std::printf("each fill in a fresh process, model and plain in turn, medians of %d pairs\n", kPairs);
  for (int files : {5000, 10000, 20000}) {
    const fs::path folder = base / std::to_string(files);
    MakeFolder(folder, files);
    std::vector<double> model, plain, ratio;
    std::vector<long> modelFaults, plainFaults;
    for (int pair = 0; pair < kPairs; ++pair) {
      const Run a = FreshProcess("model", folder), b = FreshProcess("plain", folder);
      model.push_back(a.seconds), plain.push_back(b.seconds), ratio.push_back(a.seconds / b.seconds);
      modelFaults.push_back(a.faults), plainFaults.push_back(b.faults);
    }
    std::printf("%6d files: folder model %7.1f ms (%ld page faults), readdir+lstat+sort %6.1f ms "
                "(%ld), ratio %.2f\n", files, Median(model) * 1e3, Median(modelFaults),
                Median(plain) * 1e3, Median(plainFaults), Median(ratio));
  }
  fs::remove_all(base);
  return 0;
}

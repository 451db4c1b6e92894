// Times filling the folder model of one folder against the plain way of reading it: readdir,
// lstat of each entry and a sort by name. With no argument it makes folders of 5,000, 10,000 and
// 20,000 files and prints both ways side by side for each; "model DIR" or "plain DIR" does one
// way once on a folder made by "make DIR FILES", for timing whole processes.
#include <dirent.h>
#include <sys/stat.h>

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

template <typename Work>
double Seconds(Work work, size_t& result) {
  const auto start = std::chrono::steady_clock::now();
  result = work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
  const fs::path base = fs::temp_directory_path() / ("tg-bench-fill-" + std::to_string(::getpid()));
  for (int files : {5000, 10000, 20000}) {
    const fs::path folder = base / std::to_string(files);
    MakeFolder(folder, files);
    size_t modelRows = 0, plainRows = 0;
    double model = 1e9, plain = 1e9;
    for (int pass = 0; pass < 3; ++pass) {
      model = std::min(model, Seconds([&] { return FillModel(folder); }, modelRows));
      plain = std::min(plain, Seconds([&] { return PlainWalk(folder); }, plainRows));
    }
    std::printf("%6d files: folder model %8.1f ms (%zu rows), readdir+lstat+sort %6.1f ms (%zu), "
                "ratio %.2f\n", files, model * 1e3, modelRows, plain * 1e3, plainRows, model / plain);
  }
  fs::remove_all(base);
  return 0;
}

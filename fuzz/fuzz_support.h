// What the fuzz targets share: the input as a file, for the readers that take a path.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz {

// A private folder for this process's input files, removed when the fuzzer ends.
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "tg-fuzz-XXXXXX").string();
    std::string made = ::mkdtemp(pattern.data()) ? pattern : std::string("/nonexistent");
    static std::string removed = made;
    std::atexit([] { std::filesystem::remove_all(removed); });
    return made;
  }();
  return folder;
}

// Writes the input to `name` in the scratch folder (the same file each run) and gives its path.
inline std::string InputFile(const uint8_t* data, size_t size, const std::string& name = "input") {
  std::string path = ScratchFolder() + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz

#include "kom/install_helpers.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/process/binder.h"
#include "platform/files/text_file.h"
#include "platform/cd/volumes.h"
#include "platform/files/file_operations.h"

namespace kom {
namespace {

// 1 when a is newer, 0 when older, 2 when the same: major, minor, build, revision in turn.
int32_t CompareVersions(FileVersion a, FileVersion b) {
  uint64_t left = (uint64_t{a.high} << 32) | a.low, right = (uint64_t{b.high} << 32) | b.low;
  return left > right ? 1 : left < right ? 0 : 2;
}

// Copies `source` over `target` through a temporary file and a rename, so that a program that
// has the old target loaded keeps an intact file. The copy is writable by its owner.
bool ReplaceFile(const std::string& source, const std::string& target) {
  auto bytes = platform::ReadFile(source);
  struct stat st {};
  if (!bytes || ::stat(source.c_str(), &st) != 0) return false;
  if (!platform::WriteFileAtomic(target, *bytes)) return false;
  ::chmod(target.c_str(), (st.st_mode & 0777) | S_IWUSR);
  return true;
}

// The version file travels with the file, so that the copy reports the source's version.
void ReplaceVersionFile(const std::string& source, const std::string& target) {
  if (::access(VersionFileOf(source).c_str(), F_OK) == 0)
    ReplaceFile(VersionFileOf(source), VersionFileOf(target));
  else
    platform::RemoveName(VersionFileOf(target));
}

// Loads the installed component and lets it register itself again.
void Register(const std::string& target) {
  // A bare name would make the loader search its library path instead of this folder.
  platform::LazyLibrary component(target.find('/') == std::string::npos ? "./" + target : target);
  if (!component.Load()) return;
  component.Call<long>("DllUnregisterServer");
  component.Call<long>("DllRegisterServer");
}

int32_t Install(const char* source, const char* target, bool also_when_same) {
  if (!source || !target) return 1;
  int32_t order = NewVers(source, target);
  if (order == 0 || (order == 2 && !also_when_same)) return 1;
  if (ReplaceFile(source, target)) ReplaceVersionFile(source, target);
  Register(target);
  return 1;
}

std::string Field(std::string text) {
  if (text.size() > 255) text.resize(255);
  return text;
}

}  // namespace

std::string VersionFileOf(const std::string& file) { return file + ".version"; }

FileVersion ReadFileVersion(const std::string& file) {
  auto lines = platform::ReadTextLines(VersionFileOf(file));
  if (!lines || lines->empty()) return {};
  std::vector<uint32_t> parts;
  std::string line = (*lines)[0] + ".";
  for (size_t start = 0, dot; (dot = line.find('.', start)) != std::string::npos; start = dot + 1) {
    std::string part = line.substr(start, dot - start);
    if (part.empty() || part.size() > 5 ||
        !std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); }))
      return {};
    parts.push_back(static_cast<uint32_t>(std::stoul(part)));
  }
  if (parts.size() != 4 || *std::max_element(parts.begin(), parts.end()) > 65535) return {};
  return {parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]};
}

int GetCdVolumeInfo(const char* drive, std::string& out) {
  char letter = drive ? static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0]))) : 0;
  if (letter < 'A' || letter > 'Z') return -1;
  out.clear();
  auto volume = platform::FindVolume(letter);
  if (!volume || volume->kind != platform::VolumeKind::CdRom) return -1;
  long longest = volume->root.empty() ? 255 : ::pathconf(volume->root.c_str(), _PC_NAME_MAX);
  out = Field(volume->label) + "#$#0#$#" + std::to_string(longest < 0 ? 255 : longest) + "#$#0#$#" +
        Field(volume->filesystem);
  return 0;
}

}  // namespace kom

extern "C" {

int32_t NewVers(const char* file_a, const char* file_b) {
  return kom::CompareVersions(kom::ReadFileVersion(file_a ? file_a : ""),
                              kom::ReadFileVersion(file_b ? file_b : ""));
}

uint32_t GetVersHigh(const char* file) { return kom::ReadFileVersion(file ? file : "").high; }

uint32_t GetVersLow(const char* file) { return kom::ReadFileVersion(file ? file : "").low; }

int32_t InstallReg(const char* source, const char* target) {
  return kom::Install(source, target, true);
}

int32_t InstallRegFast(const char* source, const char* target) {
  return kom::Install(source, target, false);
}

int32_t AGetFree(int32_t drive) {
  if (drive < 0 || drive >= 26) return 0;
  auto volume = platform::FindVolume(static_cast<char>('A' + drive));
  if (!volume) return 0;
  auto bytes = platform::FreeSpaceBytes(volume->root);
  if (!bytes) return 0;
  return static_cast<int32_t>(std::min<uint64_t>(*bytes / 1024 / 1024, INT32_MAX));
}

}  // extern "C"

// The data-CD burn list from both ends, and the worker's copy into the staging folder. The input
// is read twice: as a whole list text, and as names cut at NUL bytes that become pairs of a
// source and a target below the staging folder. Oracles: a list that reads back writes out to
// the same bytes; every pair written reads back the same and a name with a line break is
// refused; a target taken as inside the staging folder has only plain components; a copy never
// changes anything outside the staging folder, also through a link inside it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "jobs/burn_list.h"
#include "platform/files/text_file.h"
#include "zazodur/staging_copy.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> Names(std::string_view text) {
  std::vector<std::string> names;
  for (std::size_t at; names.size() < 16 && (at = text.find('\0')) != std::string_view::npos;) {
    names.emplace_back(text.substr(0, at));
    text.remove_prefix(at + 1);
  }
  names.emplace_back(text);
  return names;
}

void ListReadsBackAsWritten(std::string_view text) {
  const auto pairs = jobs::ReadBurnList(text);
  if (!pairs) return;
  std::string written;
  for (const jobs::BurnPair& pair : *pairs)
    Check(jobs::AppendBurnPair(written, pair.source, pair.target));
  Check(written == text);
}

// The folders of one run: the staging folder with a link out of it, and a file outside.
struct Scratch {
  std::string staging = fuzz::ScratchFolder() + "/staging";
  std::string outside = fuzz::ScratchFolder() + "/outside";
  std::string keep = outside + "/keep.mp3";
  std::string source = fuzz::ScratchFolder() + "/source.mp3";
  Scratch() {
    fs::remove_all(staging);
    fs::create_directories(staging + "/Mix");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, staging + "/link");
    fs::create_directory_symlink(outside, staging + "/Mix/link");
    std::ofstream(keep, std::ios::trunc) << "the user's own";
    std::ofstream(source, std::ios::trunc) << "a song";
  }
  bool OutsideUnchanged() const {
    int entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(outside)) {
      (void)entry;
      ++entries;
    }
    return entries == 1 && platform::ReadFile(keep) == "the user's own";
  }
};

void PairsOfNames(const std::vector<std::string>& names) {
  const Scratch scratch;
  std::string text;
  std::vector<jobs::BurnPair> written;
  for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
    const std::string source = "/music/" + names[i];
    const std::string target = scratch.staging + "/" + names[i + 1];
    const bool fits = jobs::FitsOnBurnListLine(source) && jobs::FitsOnBurnListLine(target);
    Check(jobs::AppendBurnPair(text, source, target) == fits);
    if (fits) written.push_back({source, target});

    const auto below = jobs::PathBelow(scratch.staging, target);
    if (!below) continue;
    std::string joined = scratch.staging;
    for (const std::string& part : *below) {
      Check(!part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos);
      joined += "/" + part;
    }
    Check(joined == target);
    zazodur::CopyIntoFolder(scratch.staging, *below, scratch.source);
    Check(scratch.OutsideUnchanged());
  }
  Check(jobs::ReadBurnList(text) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  ListReadsBackAsWritten(text);
  PairsOfNames(Names(text));
  return 0;
}

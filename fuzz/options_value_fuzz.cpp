// Option values written to an options file and read back: whatever bytes a value holds, the
// file gives back exactly the values written and no other option. The input is cut at its
// first 0x01 into two values; a third option keeps a plain value beside them. Files of the old
// form (no escape mark) still read as they stand.
#include <cstdlib>
#include <map>
#include <string>

#include "engine/options.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::Text(data, size);
  const size_t cut = text.find('\x01');
  const std::map<std::string, std::string> written{
      {"ArchivePath", std::string(text.substr(0, cut))},
      {"Animation", cut == std::string_view::npos ? "On" : std::string(text.substr(cut + 1))},
      {"Playlist", "."},
  };
  const auto read = engine::ReadOptionsFileText(engine::OptionsFileText(written));
  const std::map<std::string, std::string> back(read.begin(), read.end());
  if (read.size() != written.size() || back != written) std::abort();

  // A file without the escape mark, as files were always written, reads as it stands: the
  // first line's value is every byte after its "=" up to the line end.
  const std::string old = "Option.ArchivePath.Value=" + std::string(text);
  const size_t valueStart = old.find('=') + 1;
  const size_t end = old.find_first_of("\r\n");
  const std::string expected =
      old.substr(valueStart, end == std::string::npos ? std::string::npos : end - valueStart);
  const auto plain = engine::ReadOptionsFileText(old);
  if (plain.empty() || plain[0].first != "ArchivePath" || plain[0].second != expected)
    std::abort();
  return 0;
}

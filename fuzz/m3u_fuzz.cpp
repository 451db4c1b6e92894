// .m3u playlists: loaded, saved and loaded again, the entries must come back unchanged.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "playlists/line_list_file.h"

// Input that does not load or save ends the run quietly; after a successful save, a failed reload
// or a differing entry aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  playlists::LineListFile list;
  if (!list.Load(fuzz::InputFile(data, size, "input.m3u"))) return 0;
  std::string saved = fuzz::ScratchFolder() + "/saved.m3u";
  if (!list.SaveAs(saved)) return 0;
  playlists::LineListFile again;
  if (!again.Load(saved)) std::abort();
  std::vector<std::string> before, after;
  // Only this side skips empty texts, so "a", "", "b" must reload as "a", "b"; the numbers are not
  // compared.
  for (const auto& [number, text] : list.Lines)
    if (!text.empty()) before.push_back(text);
  for (const auto& [number, text] : again.Lines) after.push_back(text);
  if (before != after) std::abort();
  list.SetFileName(saved);
  // Passes at most the first 64 input bytes, unfiltered; the result is not checked.
  list.InsertAt(std::string(fuzz::Text(data, size).substr(0, 64)), 1);
  return 0;
}

// The data-CD burn list "burnfertig.tmp": for every file a source line and a target line inside
// the staging folder, each ended by CR LF. The main program writes it, the worker reads it; a
// name that a line cannot carry is refused on both sides, never split into two lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jobs {

struct BurnPair {
  std::string source;
  std::string target;
  bool operator==(const BurnPair&) const = default;
};

// True when a path can stand on one line of the list: not empty, no CR, no LF.
bool FitsOnBurnListLine(std::string_view path);

// Appends the pair's two lines; false, with the text unchanged, when either path does not fit.
bool AppendBurnPair(std::string& text, std::string_view source, std::string_view target);

// The pairs of a list text; nullopt when the text is not a whole list: a line not ended by
// CR LF, a lone CR or LF, an empty line, or a source without its target.
std::optional<std::vector<BurnPair>> ReadBurnList(std::string_view text);

// The components of target below folder when target lies inside it: both absolute, and no
// empty, "." or ".." component below folder. nullopt otherwise (also for folder itself).
std::optional<std::vector<std::string>> PathBelow(std::string_view folder, std::string_view target);

}  // namespace jobs

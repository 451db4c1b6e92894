/*
 * Writes and reads the burn list as CR LF lines taken in pairs, and splits a target path into its
 * components below a folder. Writer and reader share one test for what a line may hold, so a list
 * built by appending pairs reads back as the same pairs. Reading is all or nothing: one bad line
 * discards the whole list.
 */
#include "jobs/burn_list.h"

namespace jobs {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}  // namespace

bool FitsOnBurnListLine(std::string_view path) {
  return !path.empty() && path.find_first_of("\r\n") == std::string_view::npos;
}

bool AppendBurnPair(std::string& text, std::string_view source, std::string_view target) {
  // Both paths are tested before anything is appended, so a bad target cannot leave its source
  // behind alone.
  if (!FitsOnBurnListLine(source) || !FitsOnBurnListLine(target)) return false;
  text.append(source).append(kLineEnd).append(target).append(kLineEnd);
  return true;
}

std::optional<std::vector<BurnPair>> ReadBurnList(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find(kLineEnd);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    // The search stops only at CR LF, so a lone one is still inside the line here: "a\nb" is
    // refused.
    if (!FitsOnBurnListLine(line)) return std::nullopt;
    lines.push_back(line);
    text.remove_prefix(end + kLineEnd.size());
  }
  if (lines.size() % 2 != 0) return std::nullopt;
  std::vector<BurnPair> pairs;
  for (std::size_t i = 0; i < lines.size(); i += 2)
    pairs.push_back({std::string(lines[i]), std::string(lines[i + 1])});
  return pairs;
}

std::optional<std::vector<std::string>> PathBelow(std::string_view folder,
                                                  std::string_view target) {
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  if (!folder.starts_with('/') || !target.starts_with(folder)) return std::nullopt;
  std::string_view rest = target.substr(folder.size());
  if (folder != "/") {
    if (!rest.starts_with('/')) return std::nullopt;  // "/stagingX" is not inside "/staging"
    rest.remove_prefix(1);
  }
  std::vector<std::string> parts;
  for (;;) {
    // For "/s/a/b" below "/s" this yields "a", then "b"; "/s/a/" fails on the empty part after its
    // last slash.
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == "." || part == ".." ||
        part.find('\0') != std::string_view::npos)
      return std::nullopt;
    parts.emplace_back(part);
    if (slash == std::string_view::npos) return parts;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace jobs

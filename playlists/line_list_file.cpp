#include "playlists/line_list_file.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "platform/files/text_file.h"

namespace playlists {
namespace {

// Appends one entry with the CR LF line end of the format.
void AppendLine(std::string& out, const std::string& text) {
  out += text;
  out += "\r\n";
}

std::mt19937& Shuffler() {
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

}  // namespace

bool HoldsLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

bool LineListFile::Load(const std::string& name) {
  if (name.empty()) return false;
  Lines.clear();
  NextNumber = 0;
  auto lines = platform::ReadTextLines(name);
  if (!lines) return false;
  // A last line without line end is kept: dropping it would lose an entry at the next save.
  for (auto& line : *lines) Lines.emplace_hint(Lines.end(), NextNumber++, std::move(line));
  return true;
}

bool LineListFile::SaveAs(const std::string& name) {
  if (name.empty()) return false;
  std::string out;
  for (const auto& [number, text] : Lines)
    if (!text.empty() && !HoldsLineBreak(text)) AppendLine(out, text);
  if (!platform::WriteFileAtomic(name, out)) return false;
  Modified = false;
  return true;
}

bool LineListFile::InsertAt(const std::string& text, int32_t n) {
  if (FileName.empty() || HoldsLineBreak(text)) return false;
  Lines.clear();
  NextNumber = 0;
  auto lines = platform::ReadTextLines(FileName);
  if (!lines) return false;
  const auto count = static_cast<int64_t>(lines->size());
  const int64_t before = (n < 0 || n >= count) ? count : n;
  std::string out;
  for (int64_t i = 0; i < count; ++i) {
    if (i == before) AppendLine(out, text);
    if (!(*lines)[i].empty()) AppendLine(out, (*lines)[i]);
  }
  if (before == count) AppendLine(out, text);
  if (!platform::WriteFileAtomic(FileName, out)) {
    // The file kept its entries; so do the lines, or the next save would write them away.
    for (auto& line : *lines) Lines[NextNumber++] = std::move(line);
    return false;
  }
  Load();
  Modified = true;
  return true;
}

void LineListFile::Shuffle() {
  const auto count = static_cast<int32_t>(Lines.size());
  std::vector<int32_t> order(count);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), Shuffler());
  const auto copy = Lines;
  for (int32_t i = 0; i < count; ++i) {
    auto found = copy.find(order[i]);
    Lines[i] = found == copy.end() ? std::string() : found->second;
  }
  Save();
  Load();
}

}  // namespace playlists

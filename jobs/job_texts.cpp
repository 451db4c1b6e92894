/*
 * Builds and reads the job text and the status text, both a begin mark, then a key line and a
 * value line in turn, then an end mark. A job text is read by key and merged into a record that
 * lives on between jobs, while a status text is read purely by line position. The builder keeps
 * every pair within the stretch the reader looks at, so a long list ends at a whole item. Numbers
 * go through one lenient parser that never fails.
 */
#include "jobs/job_texts.h"

#include <algorithm>
#include <cctype>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace jobs {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The line that starts at pos, without its CR; empty beyond the end of the text.
std::string_view NextLine(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return {};
  std::size_t end = text.find(kLineEnd, pos);
  return text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
}

// "file" followed by digits only, read as a whole number; -1 for any other key or an index
// outside the record.
int FileIndex(std::string_view key) {
  // The key must already be in lower case, as ApplyJobText passes it.
  if (key.size() <= 4 || key.substr(0, 4) != "file") return -1;
  std::string_view digits = key.substr(4);
  if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return -1;
  // Leading zeros go first, so "file007" gives 7 and "file000" leaves no digits and gives 0. At
  // most four digits remain after the next check, so the sum cannot overflow.
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.size() > 4) return -1;
  int index = 0;
  for (char c : digits) index = index * 10 + (c - '0');
  return index < JobRecord::kFileCount ? index : -1;
}

// A job number counts as new when it differs; every entry of the old job goes with it.
void ApplyNumber(JobRecord& job, std::string_view value, bool& isNew) {
  // The clearing happens when this key is met, so the number has to precede the file keys in the
  // text, or it would wipe files just read. Fields other than the files keep their old values.
  std::int32_t number = LeadingNumber(value);
  if (number != job.number) {
    isNew = true;
    for (std::string& file : job.files) file.clear();
  }
  job.number = number;
}

void ApplyCommand(JobRecord& job, std::string_view value, bool& isNew) {
  // A changed command under the same number also makes the job new, but the files stay.
  if (value != job.command) isNew = true;
  job.command = std::string(value);
}

// Gives each whole-number field a function of the shape KeyRule needs; these keys never make a job
// new.
template <std::int32_t JobRecord::*Field>
void ApplyInt(JobRecord& job, std::string_view value, bool&) {
  job.*Field = LeadingNumber(value);
}

void ApplyVolume(JobRecord& job, std::string_view value, bool&) { job.volume = std::string(value); }

struct KeyRule {
  std::string_view key;  // lower case
  void (*apply)(JobRecord&, std::string_view value, bool& isNew);
};

// Every key the worker knows; others ("dir", "pitch", ...) are read past.
constexpr KeyRule kKeyRules[] = {
    {"auftragsnummer", ApplyNumber},
    {"command", ApplyCommand},
    {"speed", ApplyInt<&JobRecord::speed>},
    {"quality", ApplyInt<&JobRecord::quality>},
    {"iso", ApplyInt<&JobRecord::iso>},
    {"analog", ApplyInt<&JobRecord::analog>},
    {"loopmode", ApplyInt<&JobRecord::loopMode>},
    {"volume", ApplyVolume},
};

// A key line that starts this far into the text is not read.
constexpr std::size_t kKeyReadLimit = JobTextBuilder::kReadLimit;

// A missing line reads as empty, which LeadingNumber turns into 0, so a short status text needs no
// special case.
std::string_view LineAt(const std::vector<std::string>& lines, std::size_t index) {
  return index < lines.size() ? std::string_view(lines[index]) : std::string_view();
}

}  // namespace

// Reads the number a text begins with and ignores the rest: "12 Min" gives 12, and a text without
// leading digits gives 0. Only blanks are skipped in front.
std::int32_t LeadingNumber(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  std::size_t start = i;
  if (text[i] == '+' || text[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  // An exponent counts only when a digit follows it; "3e" and "3e+" both stay 3.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t e = i + 1;
    if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
    if (e < text.size() && IsDigit(text[e])) {
      while (e < text.size() && IsDigit(text[e])) ++e;
      i = e;
    }
  }
  // Only the scanned characters reach strtod, so forms it would accept by itself, such as
  // hexadecimal or "inf", are never read.
  std::string number(text.substr(start, i - start));
  double value = std::strtod(number.c_str(), nullptr);
  if (std::isnan(value)) return 0;
  // So "2.5" gives 2 and "3.5" gives 4.
  value = std::nearbyint(value);  // the default rounding mode sends halves to even
  // Clamped before the cast, because converting a double outside the target's range is undefined.
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

JobTextBuilder::JobTextBuilder(std::int64_t number) {
  text_.append(kBegin).push_back(kLineEnd);
  Add("Auftragsnummer", std::to_string(number));  // head lines two and three
}

// To be asked before each list item: a false answer also marks where the item begins, and Add cuts
// back to that mark when the item does not fit whole.
bool JobTextBuilder::ListFull() {
  if (full_ || text_.size() > kListLimit) return true;
  itemStart_ = text_.size();
  return false;
}

void JobTextBuilder::Add(std::string_view key, std::string_view value) {
  // A line end inside a value would shift all later keys and values by a line. The pair is left
  // out and the first such value is kept in refused_; later pairs are still added.
  if (value.find(kLineEnd) != std::string_view::npos) {
    if (refused_.empty()) refused_ = std::string(value);
    return;
  }
  if (full_) return;
  // The 2 stands for the line ends of key and value.
  if (text_.size() + key.size() + value.size() + 2 > kReadLimit) {
    // Drops the item's earlier pairs too, so no half item stays. From here on full_ makes every
    // further pair be left out, even one short enough to fit.
    if (itemStart_ != std::string::npos) text_.resize(itemStart_);
    full_ = true;
    return;
  }
  text_.append(key).push_back(kLineEnd);
  text_.append(value).push_back(kLineEnd);
}

void JobTextBuilder::AddFile(int index, std::string_view value) { Add(FileKey(index), value); }

// Pads to three digits at least: 7 gives "file007", 1234 gives "file1234". FileIndex undoes the
// padding.
std::string JobTextBuilder::FileKey(int index) {
  std::string digits = std::to_string(index);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return "file" + digits;
}

std::string JobTextBuilder::Close() const { return text_ + std::string(kEnd); }

// Compares the marks exactly, whereas ApplyJobText ignores the case of the first line and does not
// look for an end mark.
bool IsFramedJobText(std::string_view text) {
  return text.starts_with(kBegin) && text.ends_with(kEnd);
}

// Merges the text into job: a key that is absent leaves its field as it was. True means the number
// or the command changed; a text without the begin mark changes nothing and gives false.
bool ApplyJobText(std::string_view text, JobRecord& job) {
  std::string_view first = NextLine(text, 0);
  if (Lower(first) != "#anfang#") return false;
  std::size_t pos = first.size() + 1;
  bool isNew = false;
  for (;;) {
    std::string_view keyLine = NextLine(text, pos);
    if (keyLine.empty()) break;
    pos += keyLine.size() + 1;
    // pos already stands at the value here, so a pair whose value would start at the limit or
    // later is dropped.
    if (pos >= kKeyReadLimit) break;
    std::string_view value = NextLine(text, pos);
    // An empty value ends the reading and does not just skip its pair. A closing mark with nothing
    // after it stops the loop here as well.
    if (value.empty()) break;
    pos += value.size() + 1;

    std::string key = Lower(keyLine);
    auto rule = std::find_if(std::begin(kKeyRules), std::end(kKeyRules),
                             [&](const KeyRule& r) { return r.key == key; });
    if (rule != std::end(kKeyRules)) {
      rule->apply(job, value, isNew);
    } else if (int index = FileIndex(key); index >= 0) {
      job.files[index] = std::string(value);
    }
  }
  return isNew;
}

// The order of the pairs is fixed, because ParseStatusText finds values by position and never
// looks at the keys.
std::string BuildStatusText(const StatusRecord& s) {
  const std::pair<std::string_view, std::string> lines[] = {
      {"Status", s.word},
      {"Fortschritt", std::to_string(s.progress)},
      {"Spielzeit", std::to_string(s.playTime)},
      {"Auftragsnummer", std::to_string(s.jobNumber)},
      {"Statusnummer", std::to_string(s.statusNumber)},
      {"Fehlercode", std::to_string(s.error)},
      {"ProcessID", s.processId},
  };
  std::string text(kBegin);
  text.push_back(kLineEnd);
  for (const auto& [key, value] : lines) {
    text.append(key).push_back(kLineEnd);
    text.append(value).push_back(kLineEnd);
  }
  text.append(kEnd);
  return text;
}

// Only lines closed by a line end are returned; a trailing piece, such as the end mark or a value
// cut short, is left out.
std::vector<std::string> StatusLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  for (std::size_t end; (end = text.find(kLineEnd, pos)) != std::string_view::npos; pos = end + 1)
    lines.emplace_back(text.substr(pos, end - pos));
  return lines;
}

StatusRecord ParseStatusText(std::string_view text) {
  std::vector<std::string> lines = StatusLines(text);
  StatusRecord s;
  s.word = std::string(LineAt(lines, 2));
  s.progress = LeadingNumber(LineAt(lines, 4));
  s.playTime = LeadingNumber(LineAt(lines, 6));
  s.jobNumber = LeadingNumber(LineAt(lines, 8));
  s.statusNumber = LeadingNumber(LineAt(lines, 10));
  s.error = LeadingNumber(LineAt(lines, 12));
  s.processId = std::string(LineAt(lines, 14));
  return s;
}

}  // namespace jobs

// The two texts that cross the channel: the job text that the main program (and the worker
// itself) posts into the job slot, and the status text that the worker writes back. Lines end
// in CR alone; the closing "#Ende#" has no CR after it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jobs {

inline constexpr std::string_view kBegin = "#Anfang#";
inline constexpr std::string_view kEnd = "#Ende#";
inline constexpr char kLineEnd = '\r';

// The number at the start of a value (leading blanks, sign, decimals, exponent), rounded to
// the nearest whole number with halves to even and clamped to 32 bits; 0 when there is none.
std::int32_t LeadingNumber(std::string_view text);

// Composes a job text: the head lines with the job number, key and value lines, "#Ende#".
class JobTextBuilder {
 public:
  // Item lists stop after the item that takes the text beyond this many characters.
  static constexpr std::size_t kListLimit = 28000;
  // The worker reads no key line that starts beyond this; no value is written past it.
  static constexpr std::size_t kReadLimit = 29000;

  explicit JobTextBuilder(std::int64_t number);
  // The key is a plain word; the value is written as given. A value holding a CR (a file name
  // may) cannot be carried: the pair is left out and the value kept as Refused(), and the text
  // must not be posted.
  void Add(std::string_view key, std::string_view value);
  // Adds the entry "file" + index (at least three digits) with its value.
  void AddFile(int index, std::string_view value);
  // True once the text has passed kListLimit, or an item did not fit below kReadLimit: the
  // caller adds no further item. A false answer marks where the next item begins, so that an
  // item too long to fit is taken out whole instead of being cut between its entries.
  bool ListFull();
  // The finished text, "#Ende#" last.
  std::string Close() const;
  // The first value that could not be carried; empty when every value was.
  const std::string& Refused() const { return refused_; }

  static std::string FileKey(int index);

 private:
  std::string text_;
  std::string refused_;
  std::size_t itemStart_ = std::string::npos;
  bool full_ = false;
};

// What the worker keeps of the jobs it has read; a key that a job leaves out keeps its value.
struct JobRecord {
  static constexpr int kFileCount = 1001;  // entries file000 to file1000

  std::int32_t number = 0;
  std::string command;
  std::int32_t speed = 0;
  std::int32_t quality = 0;
  std::int32_t iso = 0;
  std::string volume;
  std::int32_t analog = 0;
  std::int32_t loopMode = 0;
  std::array<std::string, kFileCount> files;
};

// True when text begins with "#Anfang#" and ends with "#Ende#" (case counts).
bool IsFramedJobText(std::string_view text);

// Takes the keys of a job text over into job, in their order. Answers true when the job number
// or the command changed (a new job); a new number first empties every file entry. A text whose
// first line is not "#Anfang#" changes nothing; an empty line ends the reading.
bool ApplyJobText(std::string_view text, JobRecord& job);

// The worker's status, as the status text carries it.
struct StatusRecord {
  std::string word;             // play, decode, grab, encode, write, cdcopy, stop, end or empty
  std::int32_t progress = 0;    // per mille
  std::int32_t playTime = 0;    // milliseconds
  std::int32_t jobNumber = 0;
  std::int32_t statusNumber = 0;  // changes with every text
  std::int32_t error = 0;       // 0, 10 writer failure, 11 no source
  std::string processId;
};

// The sixteen-line status text.
std::string BuildStatusText(const StatusRecord& status);

// The lines of a status text that end in a CR (the closing "#Ende#" does not count), from line 0.
std::vector<std::string> StatusLines(std::string_view text);

// Reads the values by line position (word 2, progress 4, play time 6, job 8, status number 10,
// error 12, process 14); a missing line or a line without a number reads as empty or 0.
StatusRecord ParseStatusText(std::string_view text);

}  // namespace jobs

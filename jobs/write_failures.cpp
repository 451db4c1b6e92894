/*
 * Keeps a list of failures for one job as plain text, passed in and returned by value with no file
 * access here. Writing and reading both recognise their job by the same first line, so a list with
 * another number counts as empty.
 */
#include "jobs/write_failures.h"

namespace jobs {
namespace {

bool FitsOnLine(std::string_view text) {
  return !text.empty() && text.find_first_of("\t\r\n") == std::string_view::npos;
}

}  // namespace

std::string AddWriteFailure(std::string_view text, std::int32_t jobNumber, const WriteFailure& failure) {
  const std::string head = std::to_string(jobNumber) + "\n";
  // The LF belongs to the comparison: without it, job 7 would take "70" for its own list.
  std::string result = text.starts_with(head) ? std::string(text) : head;
  if (FitsOnLine(failure.path) && FitsOnLine(failure.reason))
    result += failure.reason + "\t" + failure.path + "\n";
  return result;
}

std::vector<WriteFailure> ReadWriteFailures(std::string_view text, std::int32_t jobNumber) {
  const std::string head = std::to_string(jobNumber) + "\n";
  std::vector<WriteFailure> failures;
  if (!text.starts_with(head)) return failures;
  text.remove_prefix(head.size());
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) break;  // a line cut short is no failure
    const std::string_view line = text.substr(0, end);
    const size_t tab = line.find('\t');
    // The split is at the first tab, and both sides must hold something; other lines are skipped
    // and the reading goes on.
    if (tab != std::string_view::npos && tab > 0 && tab + 1 < line.size())
      failures.push_back({std::string(line.substr(tab + 1)), std::string(line.substr(0, tab))});
    text.remove_prefix(end + 1);
  }
  return failures;
}

}  // namespace jobs

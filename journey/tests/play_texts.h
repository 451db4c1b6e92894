// Reading the texts that cross the program's channel (job and status texts: lines ended by CR)
// and counting what the program logged.
#pragma once

#include <cstdlib>
#include <string>

namespace journey::main_window {

// The line after the line `key`; empty when there is none.
inline std::string ValueOf(const std::string& text, const std::string& key) {
  const std::string line = key + "\r";
  for (size_t at = 0; (at = text.find(line, at)) != std::string::npos; at += line.size()) {
    if (at != 0 && text[at - 1] != '\r') continue;
    const size_t begin = at + line.size();
    const size_t end = text.find('\r', begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  }
  return "";
}

// The job number a job or status text carries; -1 without one.
inline int JobNumberOf(const std::string& text) {
  const std::string number = ValueOf(text, "Auftragsnummer");
  return number.empty() ? -1 : std::atoi(number.c_str());
}

inline int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++count;
  return count;
}

}  // namespace journey::main_window

// The installer's texts T1, T2, ... : the fields of its text file "inst" by number.
#pragma once

#include <string>
#include <vector>

namespace install {

class InstallTexts {
 public:
  // Reads "inst" from the installer folder; a missing file leaves every text empty.
  static InstallTexts Load(const std::string& installerFolder);
  static InstallTexts FromFields(std::vector<std::string> fields);

  // Text n (numbered from 1); empty for a number past the file's end.
  const std::string& T(size_t n) const;

 private:
  std::vector<std::string> texts_;
};

}  // namespace install

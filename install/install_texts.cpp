/*
 * Turns the fields of the text file into UTF-8 texts and hands them out by number, Load passing
 * what it read through FromFields.
 */
#include "install/install_texts.h"

#include "install/delimited_fields.h"

namespace install {
namespace {
// Entries past this number are ignored.
constexpr size_t kTextCapacity = 100;
}  // namespace

InstallTexts InstallTexts::Load(const std::string& installerFolder) {
  auto fields = ReadDelimitedFields(installerFolder + "inst");
  return FromFields(fields ? std::move(*fields) : std::vector<std::string>{});
}

InstallTexts InstallTexts::FromFields(std::vector<std::string> fields) {
  InstallTexts texts;
  if (fields.size() > kTextCapacity) fields.resize(kTextCapacity);
  for (auto& field : fields) texts.texts_.push_back(ToUtf8(field));
  return texts;
}

// Number 0 gives the empty text too. That text is static, so the returned reference stays valid
// after the call.
const std::string& InstallTexts::T(size_t n) const {
  static const std::string kEmpty;
  return n >= 1 && n <= texts_.size() ? texts_[n - 1] : kEmpty;
}

}  // namespace install

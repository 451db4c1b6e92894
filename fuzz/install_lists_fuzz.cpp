// The installer's lists ("iliste" and the texts file "inst"): fields, the entries that may be
// used below the install folder, and the texts by number.
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "install/delimited_fields.h"
#include "install/install_path.h"
#include "install/install_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> fields = install::SplitDelimitedFields(fuzz::Text(data, size));
  for (const std::string& field : fields) {
    auto entry = install::SafeListEntry(!field.empty() && field[0] == '#' ? field.substr(1) : field);
    // A usable entry stays below the folder, whatever a shell or a system call makes of it.
    if (entry && (entry->empty() || (*entry)[0] == '/' || entry->find('\0') != std::string::npos ||
                  *entry == ".." || entry->rfind("../", 0) == 0 ||
                  entry->find("/../") != std::string::npos ||
                  (entry->size() >= 3 && entry->compare(entry->size() - 3, 3, "/..") == 0)))
      std::abort();
    install::ToUtf8(field);
  }
  install::InstallTexts texts = install::InstallTexts::FromFields(fields);
  texts.T(1);
  texts.T(fields.size() + 1);
  install::CleanInstallPath(std::string(fuzz::Text(data, size)));
  return 0;
}

// Text and whole-file helpers shared by every subsystem.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits text into lines at LF, CR LF or a lone CR; no line keeps a CR.
std::vector<std::string> SplitLines(std::string_view text);

// Reads a whole file as bytes; nullopt when it cannot be opened or read.
std::optional<std::string> ReadFile(const std::string& path);

// Reads a text file with either line end; nullopt when it cannot be read.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);

// Writes bytes to a temporary file in the same folder, syncs it and renames it over path.
// On any failure the old file is left as it was and false is returned.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);

}  // namespace platform

// Text and whole-file helpers shared by every subsystem.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/output_file.h"

namespace platform {

// Splits text into lines at LF, CR LF or a lone CR; no line keeps a CR.
std::vector<std::string> SplitLines(std::string_view text);
// The same, taking the text's buffer for its last line.
std::vector<std::string> SplitOwnedLines(std::string&& text);

// Reads a whole file as bytes; nullopt when it cannot be opened or read.
std::optional<std::string> ReadFile(const std::string& path);

// Reads a text file with either line end; nullopt when it cannot be read.
std::optional<std::vector<std::string>> ReadTextLines(const std::string& path);

// Replaces the file at path with bytes, whole and atomically (an OutputFile published as a
// replacement): the older file's mode stays, a link the user put at the name is followed and
// its target replaced in its own folder, another user's link or unwritable file is left alone.
// On any failure the old file is left as it was, false is returned and failure, when given,
// names the file and the reason.
bool WriteFileAtomic(const std::string& path, std::string_view bytes,
                     FileFailure* failure = nullptr);

}  // namespace platform

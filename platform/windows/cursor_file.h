// Our reader of Windows cursor files: static cursors (".cur": DIB images with an AND mask, 1 to
// 32 bits per pixel) and animated ones (".ani": RIFF "ACON" with frames, rates and a sequence).
// Every size and offset is checked against the file; a bad file gives none, never a crash.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/window_backend.h"

namespace platform {

// The cursor in the bytes of a .cur or .ani file; null when they are not one we can read.
std::shared_ptr<CursorShape> ParseCursor(const std::vector<uint8_t>& bytes);
// The same for a file; null when it is missing or unreadable.
std::shared_ptr<CursorShape> LoadCursorFile(const std::string& path);

}  // namespace platform

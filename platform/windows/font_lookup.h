// Face name + weight -> font file, through fontconfig (the only place that talks to it).
#pragma once

#include <optional>
#include <string>

namespace platform {

// A font file that fontconfig picked for a request.
struct FontFile {
  std::string path;   // absolute path of the font file
  int index = 0;      // face index inside the file (collections)
  int weight = 400;   // the face's own weight on the 100..900 scale
  bool italic = false;  // the face is italic or oblique by design
};

// Resolves a face name ("Arial", "Tahoma", "Rerivuz2", or any installed family; empty means the
// default face) with a weight on the 100..900 scale (400 normal, 700 bold) and an italic flag.
// A family that is not installed under its own name goes through the program's substitutes
// (Tahoma -> DejaVu Sans, Arial -> Liberation Sans, Rerivuz2 -> DejaVu Sans Condensed), then
// through fontconfig's own fallback. Results are cached; main thread only.
// nullopt only when fontconfig knows no font file at all.
std::optional<FontFile> LookupFont(const std::string& face, int weight, bool italic);

// The free face that stands in for a family name, or empty when the name has none.
std::string SubstituteFamily(const std::string& face);

// Makes a font file (for example a shipped "Tahoma.ttf") available to LookupFont for the life of
// the program; false when the file is missing or is no font. Clears the lookup cache.
bool AddApplicationFont(const std::string& path);

// Forgets every font file added with AddApplicationFont.
void RemoveApplicationFonts();

}  // namespace platform

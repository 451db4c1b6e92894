#include "platform/windows/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <strings.h>
#include <tuple>

namespace platform {
namespace {

// Free faces standing in for the families the skin names.
struct Substitute {
  const char* family;
  const char* stand_in;
};
constexpr Substitute kSubstitutes[] = {
    {"Tahoma", "DejaVu Sans"},
    {"Arial", "Liberation Sans"},
    {"Rerivuz2", "DejaVu Sans Condensed"},
};

using Key = std::tuple<std::string, int, bool>;

std::mutex& LookupMutex() {
  static std::mutex m;
  return m;
}

std::map<Key, std::optional<FontFile>>& Cache() {
  static std::map<Key, std::optional<FontFile>> cache;
  return cache;
}

// fontconfig answers with its nearest font even when the family is absent, so the name has to be
// checked afterwards. A font can carry several family names; the walk ends when index i finds no
// more.
bool HasFamily(FcPattern* match, const std::string& family) {
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    if (strcasecmp(reinterpret_cast<const char*>(value), family.c_str()) == 0) return true;
  }
  return false;
}

// fontconfig's best match for the family, or null; the caller destroys the result.
FcPattern* Match(const std::string& family, int weight, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  if (!family.empty())
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // fontconfig has a weight scale of its own: 400 goes in as 80 and 700 as 200. ToFontFile
  // converts back.
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitution steps must come before FcFontMatch, which expects a pattern completed with
  // the configuration's rules and defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  return match;
}

std::optional<FontFile> ToFontFile(FcPattern* match) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
  FontFile out;
  // The string belongs to the pattern, so it is copied before Resolve destroys the match.
  out.path = reinterpret_cast<const char*>(file);
  FcPatternGetInteger(match, FC_INDEX, 0, &out.index);
  int weight = FC_WEIGHT_REGULAR;
  if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch)
    out.weight = FcWeightToOpenType(weight);
  int slant = FC_SLANT_ROMAN;
  if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch)
    out.italic = slant != FC_SLANT_ROMAN;
  return out;
}

std::optional<FontFile> Resolve(const std::string& face, int weight, bool italic) {
  if (!FcInit()) return std::nullopt;
  std::optional<FontFile> fallback;
  // The family itself when installed (or added by the program), then its stand-in.
  for (const std::string& family : {face, SubstituteFamily(face)}) {
    FcPattern* match = Match(family, weight, italic);
    if (!match) continue;
    bool exact = family.empty() || HasFamily(match, family);
    std::optional<FontFile> file = ToFontFile(match);
    FcPatternDestroy(match);
    if (exact && file) return file;
    if (!fallback) fallback = file;
    if (family.empty()) break;
  }
  return fallback;
}

}  // namespace

std::string SubstituteFamily(const std::string& face) {
  for (const Substitute& s : kSubstitutes)
    if (face == s.family) return s.stand_in;
  return {};
}

std::optional<FontFile> LookupFont(const std::string& face, int weight, bool italic) {
  std::lock_guard lock(LookupMutex());
  Key key{face, weight, italic};
  auto found = Cache().find(key);
  if (found != Cache().end()) return found->second;
  std::optional<FontFile> file = Resolve(face, weight, italic);
  // An empty result is cached too, so a failed lookup is not repeated until the cache is cleared.
  Cache().emplace(key, file);
  return file;
}

bool AddApplicationFont(const std::string& path) {
  std::lock_guard lock(LookupMutex());
  if (!FcInit()) return false;
  bool added = FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str()));
  if (added) Cache().clear();
  return added;
}

void RemoveApplicationFonts() {
  std::lock_guard lock(LookupMutex());
  if (!FcInit()) return;
  FcConfigAppFontClear(nullptr);
  Cache().clear();
}

}  // namespace platform

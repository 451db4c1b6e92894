/*
 * Looks up fonts by face name, weight and slant, and checks the returned path, weight and italic
 * flag against the fonts installed on the machine. Nothing is faked, so the DejaVu and Liberation
 * files must be present. The last two tests also register font files from a scratch folder under
 * the system's temporary directory, which they delete at the end.
 */
#include "platform/font_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// The size check comes first because the subtraction would wrap around when the tail is longer
// than the string.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct LookupCase {
  const char* face;
  int weight;
  bool italic;
  const char* file;  // expected file name (Debian fonts-dejavu-core, fonts-liberation2)
};

TEST(FontLookup, SkinFamiliesResolveToTheirFreeStandIns) {
  const LookupCase cases[] = {
      {"Arial", 400, false, "LiberationSans-Regular.ttf"},
      {"Arial", 700, false, "LiberationSans-Bold.ttf"},
      {"Arial", 400, true, "LiberationSans-Italic.ttf"},
      {"Tahoma", 700, false, "DejaVuSans-Bold.ttf"},
      {"Tahoma", 400, false, "DejaVuSans.ttf"},
      {"Rerivuz2", 400, false, "DejaVuSansCondensed.ttf"},
      {"DejaVu Serif", 400, false, "DejaVuSerif.ttf"},
  };
  for (const auto& c : cases) {
    auto file = platform::LookupFont(c.face, c.weight, c.italic);
    // ASSERT rather than EXPECT, since the next lines dereference the result.
    ASSERT_TRUE(file) << c.face;
    EXPECT_TRUE(EndsWith(file->path, c.file)) << c.face << " " << c.weight << " -> " << file->path;
    EXPECT_TRUE(std::filesystem::exists(file->path));
  }
}

TEST(FontLookup, ReportsTheFacesOwnWeightAndSlant) {
  auto bold = platform::LookupFont("Arial", 700, false);
  auto italic = platform::LookupFont("Arial", 400, true);
  ASSERT_TRUE(bold && italic);
  EXPECT_EQ(bold->weight, 700);
  EXPECT_FALSE(bold->italic);
  EXPECT_TRUE(italic->italic);
}

TEST(FontLookup, UnknownAndEmptyNamesStillGiveAFont) {
  // Neither name can match a family, yet both must yield a file that exists on disk.
  for (const char* face : {"", "No Such Family 123"}) {
    auto file = platform::LookupFont(face, 400, false);
    ASSERT_TRUE(file) << face;
    EXPECT_TRUE(std::filesystem::exists(file->path)) << face;
  }
}

TEST(FontLookup, SubstitutesAreExactNames) {
  EXPECT_EQ(platform::SubstituteFamily("Tahoma"), "DejaVu Sans");
  EXPECT_EQ(platform::SubstituteFamily("Arial"), "Liberation Sans");
  // Matching is case-sensitive, and a name without a substitute gives an empty string.
  EXPECT_EQ(platform::SubstituteFamily("tahoma"), "");
  EXPECT_EQ(platform::SubstituteFamily("Verdana"), "");
}

TEST(FontLookup, AddingAMissingOrBogusFileFails) {
  auto dir = std::filesystem::temp_directory_path() / "tg_font_lookup_test";
  std::filesystem::create_directories(dir);
  // The extension alone must not be enough: this file exists but holds plain text.
  std::ofstream(dir / "Bogus.ttf") << "not a font";
  EXPECT_FALSE(platform::AddApplicationFont((dir / "Missing.ttf").string()));
  EXPECT_FALSE(platform::AddApplicationFont((dir / "Bogus.ttf").string()));
  std::filesystem::remove_all(dir);
}

TEST(FontLookup, AddingARealFontFileSucceedsAndRemovingKeepsLookupsWorking) {
  auto original = platform::LookupFont("DejaVu Sans Mono", 400, false);
  ASSERT_TRUE(original);
  auto dir = std::filesystem::temp_directory_path() / "tg_font_lookup_add";
  std::filesystem::create_directories(dir);
  auto copy = dir / "Shipped.ttf";
  // Overwriting lets the test run again when an earlier run stopped before its cleanup.
  std::filesystem::copy_file(original->path, copy, std::filesystem::copy_options::overwrite_existing);
  EXPECT_TRUE(platform::AddApplicationFont(copy.string()));
  platform::RemoveApplicationFonts();
  auto after = platform::LookupFont("DejaVu Sans Mono", 400, false);
  ASSERT_TRUE(after);
  // The copy holds the same face as the installed file, so the original path shows that the lookup
  // no longer depends on the copy.
  EXPECT_EQ(after->path, original->path);
  std::filesystem::remove_all(dir);
}

}  // namespace

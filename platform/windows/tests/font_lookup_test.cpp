/*
 * Runs the font lookup against the machine's real fontconfig and installed fonts, so the results
 * depend on the packages present. The kSkinFaces table serves two tests: one resolves each face,
 * the other asks dpkg which package holds each expected file and compares that with the list in
 * scripts/deps.sh. The remaining tests cover reported weight and slant, unknown names, exact
 * substitute names, and adding and removing font files. The tests share one lookup cache and font
 * set within a process, so the test that adds a font also removes it.
 */
#include "platform/windows/font_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
  // The length is compared first, since the subtraction would wrap around for a string shorter
  // than the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct LookupCase {
  const char* face;
  int weight;
  bool italic;
  const char* file;  // expected file name (Debian fonts-dejavu-core and -extra, fonts-liberation2)
};

constexpr LookupCase kSkinFaces[] = {
    {"Arial", 400, false, "LiberationSans-Regular.ttf"},
    {"Arial", 700, false, "LiberationSans-Bold.ttf"},
    {"Arial", 400, true, "LiberationSans-Italic.ttf"},
    {"Tahoma", 700, false, "DejaVuSans-Bold.ttf"},
    {"Tahoma", 400, false, "DejaVuSans.ttf"},
    {"Rerivuz2", 400, false, "DejaVuSansCondensed.ttf"},
    {"DejaVu Serif", 400, false, "DejaVuSerif.ttf"},
};

// What a command wrote to standard output, one line each.
std::vector<std::string> OutputLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  // A command that cannot start looks the same as one that prints nothing, and the exit status is
  // not examined; callers judge by the lines alone.
  if (!pipe) return lines;
  std::string text;
  char chunk[4096];
  while (size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
  ::pclose(pipe);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The installed packages that hold a file of each name, asked of dpkg in one search (it answers
// "pkg1, pkg2: /path" per file).
using Holders = std::map<std::string, std::set<std::string>>;  // file name -> packages
Holders PackagesHolding(const std::vector<std::string>& names) {
  std::string command = "dpkg-query -S";
  // The quotes keep the shell from expanding the star, and the slash makes dpkg match the whole
  // file name.
  for (const std::string& name : names) command += " '*/" + name + "'";
  Holders packages;
  for (const std::string& line : OutputLines(command + " 2>/dev/null")) {
    // Searching for ": /" skips the colon of an architecture suffix: "fonts-x:all, fonts-y:
    // /usr/F.ttf" splits before the path and files both packages under F.ttf.
    const size_t colon = line.find(": /");
    if (colon == std::string::npos) continue;
    std::set<std::string>& holders =
        packages[std::filesystem::path(line.substr(colon + 2)).filename().string()];
    std::istringstream list(line.substr(0, colon));
    for (std::string name; std::getline(list >> std::ws, name, ',');)
      holders.insert(name.substr(0, name.find(':')));  // "fonts-x:all" names fonts-x
  }
  return packages;
}

TEST(FontLookup, SkinFamiliesResolveToTheirFreeStandIns) {
  for (const auto& c : kSkinFaces) {
    auto file = platform::LookupFont(c.face, c.weight, c.italic);
    ASSERT_TRUE(file) << c.face;
    EXPECT_TRUE(EndsWith(file->path, c.file)) << c.face << " " << c.weight << " -> " << file->path;
    EXPECT_TRUE(std::filesystem::exists(file->path));
  }
}

// A fresh machine has only the fonts that scripts/deps.sh installs: every font file the lookups
// above expect, and the face the font-adding test copies, must come from a package it names.
TEST(FontLookup, EveryExpectedFontFileComesFromAPackageThatDepsInstalls) {
  if (::access("/usr/bin/dpkg-query", X_OK) != 0) GTEST_SKIP() << "not a Debian system";
  const std::string deps = TG_SOURCE_DIR "/scripts/deps.sh";
  // The package list is a bash array, so bash sources the script and printf repeats its format to
  // print one element per line. The underscore fills $0, which leaves the script's path as $1.
  const std::vector<std::string> named =
      OutputLines("bash -c '. \"$1\" && printf \"%s\\n\" \"${TG_PACKAGES[@]}\"' _ '" + deps + "'");
  // Stops here when the script gave no usable list; otherwise each font would be reported as
  // coming from an unlisted package.
  ASSERT_GT(named.size(), 10u) << "no package list read from " << deps;
  std::vector<std::string> files;
  for (const auto& c : kSkinFaces) files.push_back(c.file);
  // This file's name is taken from the lookup, as the font-adding test also copies whatever file
  // the lookup finds.
  auto mono = platform::LookupFont("DejaVu Sans Mono", 400, false);
  ASSERT_TRUE(mono);
  files.push_back(std::filesystem::path(mono->path).filename().string());
  const auto packages = PackagesHolding(files);
  for (const std::string& file : files) {
    const auto found = packages.find(file);
    if (found == packages.end()) {
      ADD_FAILURE() << "no installed package holds " << file;
      continue;
    }
    const std::set<std::string>& holders = found->second;
    // One listed package is enough when several hold the same file name.
    EXPECT_TRUE(std::any_of(holders.begin(), holders.end(), [&](const std::string& p) {
      return std::find(named.begin(), named.end(), p) != named.end();
    })) << file << " comes from " << *holders.begin() << ", which scripts/deps.sh does not install";
  }
}

TEST(FontLookup, ReportsTheFacesOwnWeightAndSlant) {
  auto bold = platform::LookupFont("Arial", 700, false);
  auto italic = platform::LookupFont("Arial", 400, true);
  ASSERT_TRUE(bold && italic);
  // The weight is the face's own, converted back from fontconfig's scale, where bold is 200.
  EXPECT_EQ(bold->weight, 700);
  EXPECT_FALSE(bold->italic);
  EXPECT_TRUE(italic->italic);
}

TEST(FontLookup, UnknownAndEmptyNamesStillGiveAFont) {
  for (const char* face : {"", "No Such Family 123"}) {
    auto file = platform::LookupFont(face, 400, false);
    ASSERT_TRUE(file) << face;
    EXPECT_TRUE(std::filesystem::exists(file->path)) << face;
  }
}

TEST(FontLookup, SubstitutesAreExactNames) {
  EXPECT_EQ(platform::SubstituteFamily("Tahoma"), "DejaVu Sans");
  EXPECT_EQ(platform::SubstituteFamily("Arial"), "Liberation Sans");
  EXPECT_EQ(platform::SubstituteFamily("tahoma"), "");
  EXPECT_EQ(platform::SubstituteFamily("Verdana"), "");
}

TEST(FontLookup, AddingAMissingOrBogusFileFails) {
  auto dir = std::filesystem::temp_directory_path() / "tg_font_lookup_test";
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // fontconfig opens it.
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
  // A copy left behind by an interrupted run would otherwise make copy_file throw.
  std::filesystem::copy_file(original->path, copy, std::filesystem::copy_options::overwrite_existing);
  EXPECT_TRUE(platform::AddApplicationFont(copy.string()));
  platform::RemoveApplicationFonts();
  // Removing the fonts cleared the cache, so this is a fresh query and not the first answer
  // repeated. It must find the installed file again, not the copy, which has the same family name.
  auto after = platform::LookupFont("DejaVu Sans Mono", 400, false);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->path, original->path);
  std::filesystem::remove_all(dir);
}

}  // namespace

// Random input for the database reader: whatever the bytes, it stores, reports a read error or
// ends the program through its fatal path; it never crashes, hangs or reads past the text.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <random>

#include "engine/database_reader.h"
#include "platform/fakes/scripted_message_box.h"
#include "test_support.h"

namespace {

// Mostly the characters that mean something to the reader, so that constructs nest and meet.
std::string RandomText(std::mt19937& random) {
  static const char kAlphabet[] = "((())..::##==$$ \t\n\r\n\r\vAbTyp_0123456789";
  std::uniform_int_distribution<int> length(0, 1500);
  std::uniform_int_distribution<int> pick(0, sizeof kAlphabet - 2);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<int> chance(0, 99);
  std::string text(length(random), '\0');
  for (char& c : text) c = chance(random) < 5 ? static_cast<char>(anyByte(random)) : kAlphabet[pick(random)];
  // Whole lines that are valid now and then, so that deeper paths are reached.
  if (chance(random) < 30) text.insert(text.size() / 2, "\n.Typ = Button\n(Typ\n: x\n");
  return text;
}

void ExpectNoLineEndsInValues(const engine::ControlDatabase& database, const std::string& input) {
  for (const std::string& line : enginetest::Dump(database)) {
    size_t equals = line.find('=');
    ASSERT_EQ(line.find_first_of("\r\n", equals), std::string::npos) << testing::PrintToString(input);
  }
}

TEST(DatabaseReaderFuzz, RandomInputNeverCrashes) {
  enginetest::ThrowingExit exit;
  std::mt19937 random(20261217);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int runs = 0;
  while (std::chrono::steady_clock::now() < deadline || runs < 200) {
    std::string input = RandomText(random);
    // An exactly sized buffer, so that a sanitised build sees any read past the text.
    std::unique_ptr<char[]> buffer(new char[input.size()]);
    if (!input.empty()) std::memcpy(buffer.get(), input.data(), input.size());
    platform::ScriptedMessageBox boxes;
    engine::ControlDatabase konst;
    konst.Init("konst.db", "Wavorette");
    engine::DatabaseReader reader("fuzz.txt", std::string_view(buffer.get(), input.size()),
                                  {{"$A", "text of A"}});
    try {
      reader.Parse(konst);
    } catch (const engine::DatabaseReadError&) {
    } catch (const engine::ProgramEndRequested& end) {
      ASSERT_NE(end.exitCode, 0);
      ASSERT_EQ(boxes.Shown().size(), 1u);
    }
    ExpectNoLineEndsInValues(konst, input);
    engine::ControlDatabase main;
    main.Init("wavorette.db", "");
    try {
      konst.CopyTypedSections(main);
    } catch (const engine::DatabaseReadError&) {
    }
    ExpectNoLineEndsInValues(main, input);
    ++runs;
  }
  RecordProperty("runs", runs);
}

}  // namespace

// The texts file ("$key" lines, each followed by its text) and the message formats it holds,
// filled with a text, a number and a fraction as the program fills them.
#include "engine/database_reader.h"
#include "engine/texte.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  engine::TextsTable texts = engine::DatabaseReader::LoadTexts(fuzz::InputFile(data, size));
  const engine::TextArgument arguments[] = {"song.mp3", -42, 3.5};
  for (const auto& [key, text] : texts) engine::FormatMessageText(text, arguments);
  engine::FormatMessageText(fuzz::Text(data, size), arguments);
  return 0;
}

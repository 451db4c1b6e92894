// The options file, read by the options control of a small database: every line, known option
// or not, is taken or skipped; then a change is saved and the file read again.
#include <memory>

#include "engine/class_registry.h"
#include "engine/control_engine.h"
#include "engine/database_reader.h"
#include "engine/options.h"
#include "engine/texte.h"
#include "fuzz/fuzz_support.h"
#include "platform/fakes/scripted_message_box.h"

namespace {

const char* const kDatabase = R"(
(Options
 (O_Fuzz
 .File = options.txt
 (Option
  (Visuals
  .Typ = OnOff
  .Value = Off
  )
  (Format
  .Typ = Formats
  .Value = Ogg
   (Formats
   .Flac = Button.B_Flac
   .Ogg = Button.B_Ogg
   )
  )
  (Bitrate
  .Typ = Rates
  .Value = 64
   (List
   .0 = 64 kbit/s
   .1 = 320 kbit/s
   )
  )
 )
 )
)
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = fuzz::ScratchFolder();
  static const bool inFolder = ::chdir(folder.c_str()) == 0;
  (void)inFolder;
  fuzz::InputFile(data, size, "options.txt");
  platform::ScriptedMessageBox boxes;
  engine::ClassRegistry registry;
  engine::Options::Register(registry);
  engine::Texte::Register(registry);
  engine::ControlEngine engine(registry);
  engine::DatabaseReader("test.txt", kDatabase, {}).Parse(engine.MainDatabase());
  engine.Set("Options", "O_Fuzz", "Load", "");
  engine.Set("Options", "O_Fuzz", "Set", "Format.Flac");
  engine.Set("Options", "O_Fuzz", "List", "Bitrate.1");
  engine.Set("Options", "O_Fuzz", "Save", "true");
  engine.Set("Options", "O_Fuzz", "Load", "");
  return 0;
}

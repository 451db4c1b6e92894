// The control database reader, then the copy of its typed sections into the main database.
// A fatal data error ends the program through its message box: here it throws instead.
#include "engine/control_database.h"
#include "engine/database_reader.h"
#include "engine/fatal_exit.h"
#include "fuzz/fuzz_support.h"
#include "platform/fakes/scripted_message_box.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool exitThrows = [] {
    engine::SetExitFunction([](int code) { throw engine::ProgramEndRequested{code}; });
    return true;
  }();
  (void)exitThrows;
  platform::ScriptedMessageBox boxes;
  engine::ControlDatabase konst;
  konst.Init("konst.db", "Wavorette");
  engine::DatabaseReader reader("fuzz.txt", fuzz::Text(data, size), {{"$A", "text of A"}});
  try {
    reader.Parse(konst);
    engine::ControlDatabase main;
    main.Init("wavorette.db", "");
    konst.CopyTypedSections(main);
  } catch (const engine::DatabaseReadError&) {
  } catch (const engine::ProgramEndRequested&) {
  }
  engine::ClearShutdownSteps();
  return 0;
}

// An engine that knows the control types the archive model sets, over a scratch folder whose
// "Prog" stands for the program folder and "Wubo" for the fixed fallback.
#pragma once

#include <memory>
#include <string>

#include "browsers/archive_model.h"
#include "browsers/tests/temp_folder.h"
#include "engine/control.h"
#include "engine/control_engine.h"
#include "engine/options.h"
#include "engine/texte.h"

namespace browsertest {

// An engine that knows the two control types the model sets, and the texts of its boxes.
struct ArchiveFixture {
  ArchiveFixture() : engine(Registry()) {}
  static const engine::ClassRegistry& Registry() {
    static engine::ClassRegistry registry = [] {
      engine::ClassRegistry r;
      engine::Options::Register(r);
      engine::Texte::Register(r);
      // Only the tree's settings matter here: a bare control stands in for the tree, whose own
      // Engine handler would build a second model over the program's real folders.
      r.Register("ArchivTree", [] { return std::make_unique<engine::Control>(); });
      return r;
    }();
    return registry;
  }
  std::string Option() { return engine.Get("Options", "O_General", "Option.ArchivePath.Value"); }
  std::string WorkingPath() { return engine.Get("ArchivTree", "C_Archiv", "WorkingPath"); }
  void Folders(const std::string& start, const std::string& working) {
    engine.Set("ArchivTree", "C_Archiv", "Folder.StartArchive.Text", start);
    engine.Set("ArchivTree", "C_Archiv", "Folder.Working.Text", working);
  }
  browsers::ArchivePlaces Places() { return {temp / "Prog", temp / "Wubo"}; }

  TempFolder temp;
  engine::ControlEngine engine;
};

}  // namespace browsertest

// Shared helpers of the playlist tests: a scratch folder made current (the working file is a
// relative name) with small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "engine/class_registry.h"
#include "engine/control.h"
#include "engine/control_engine.h"
#include "engine/database_reader.h"
#include "engine/texte.h"
#include "platform/fakes/scratch_folder.h"
#include "platform/files/text_file.h"
#include "playlists/current_playlist.h"

namespace playlists::test {

class ScratchFolder : public platform::fakes::CurrentScratchFolder {
 public:

  // Writes bytes to a file of the folder (a relative name) and gives its full path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::string path = Path() + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    EXPECT_TRUE(out.good()) << path;
    return path;
  }
  // The bytes of a file of the folder; "<missing>" when it cannot be read.
  std::string Read(const std::string& name) const {
    auto bytes = platform::ReadFile(Path() + "/" + name);
    return bytes ? *bytes : "<missing>";
  }
};

// A silent 16-bit mono PCM WAV file of 8000 Hz: 1.5 s by default.
inline std::string SilentWav(uint32_t samples = 12000) {
  const uint32_t rate = 8000, data = samples * 2;
  std::string wav = "RIFF";
  auto put32 = [&wav](uint32_t v) { for (int i = 0; i < 4; ++i) wav += char(v >> (8 * i)); };
  auto put16 = [&wav](uint16_t v) { wav += char(v); wav += char(v >> 8); };
  put32(36 + data);
  wav += "WAVEfmt ";
  put32(16), put16(1), put16(1), put32(rate), put32(rate * 2), put16(2), put16(16);
  wav += "data";
  put32(data);
  return wav + std::string(data, '\0');
}


// What reached the probe controls, as "Name.Attribute=value".
inline std::vector<std::string>& ProbeLog() {
  static std::vector<std::string> log;
  return log;
}

inline bool LogSetting(engine::Control& control, const std::string& attribute,
                       const std::string& value) {
  ProbeLog().push_back(control.name + "." + attribute + "=" + value);
  return true;
}

// The answer the player command's save dialog gives next; empty: the user cancels.
inline std::string& SaveDialogAnswer() {
  static std::string answer;
  return answer;
}

// The player command's SavePlaylist as the playlists rely on it: the chosen path in its own
// attribute, the playlist saved under it.
inline bool SavePlaylistProbe(engine::Control& control, const std::string& attribute,
                              const std::string& value) {
  LogSetting(control, attribute, value);
  control.Set("SavePlaylist", SaveDialogAnswer());
  if (!SaveDialogAnswer().empty()) CurrentPlaylist::SaveAs(SaveDialogAnswer(), *control.engine);
  return true;
}

inline std::unique_ptr<engine::Control> CreateLabel() {
  auto label = std::make_unique<engine::Control>();
  label->attributeHandlers["SetText"] = &LogSetting;
  label->attributeHandlers["Text.Color"] = &LogSetting;
  return label;
}
inline std::unique_ptr<engine::Control> CreatePlainControl() {
  return std::make_unique<engine::Control>();
}
inline std::unique_ptr<engine::Control> CreatePlayerCommand() {
  auto command = std::make_unique<engine::Control>();
  command->attributeHandlers["SavePlaylist"] = &SavePlaylistProbe;
  return command;
}

// The sections of the controls the playlists talk to.
inline constexpr char kDatabase[] = R"(
(Bitmap
  (BM_Playlist
  .Typ = Bitmap
  )
  (BM_TimeList
  .Typ = Bitmap
  )
)
(Options
  (O_General
  .Typ = Options
  )
)
(PlayerCommand
  (PC_PlayerCommand
  .Typ = PlayerCommand
  )
)
(PlaylistTree
  (C_Playlist
  .Typ = PlaylistTree
  )
)
(Texte
  (T_Texte
    (DeletePlaylist
    .Type = Question
    .Header = Playlist
    .Text = The current playlist has changed. Save it first?
    )
  )
)
)";

// A scratch folder made current, an engine of its own whose Bitmap labels log what they are
// told, and the current playlist back at its initial state before and after each test.
class PlaylistTest : public ::testing::Test {
 protected:
  PlaylistTest() {
    registry.Register("Bitmap", &CreateLabel);
    registry.Register("Options", &CreatePlainControl);
    registry.Register("PlaylistTree", &CreatePlainControl);
    registry.Register("PlayerCommand", &CreatePlayerCommand);
    engine::Texte::Register(registry);
    engines = std::make_unique<engine::ControlEngine>(registry);
    engine::DatabaseReader reader("test.txt", kDatabase, {});
    reader.Parse(engines->MainDatabase());
    ProbeLog().clear();
    SaveDialogAnswer().clear();
    CurrentPlaylist::State() = {};
  }
  ~PlaylistTest() override {
    engines.reset();
    CurrentPlaylist::State() = {};
  }

  engine::ControlEngine& Engine() { return *engines; }
  // Makes the working file "temp.m3u" with these bytes and loads it.
  void StartWith(const std::string& bytes) {
    folder.Write("temp.m3u", bytes);
    CurrentPlaylist::WorkingFile().SetFileName("temp.m3u");
    ASSERT_TRUE(CurrentPlaylist::WorkingFile().Load());
  }
  std::string PlaylistOption() {
    return Engine().Get("Options", "O_General", "Option.Playlist.Value");
  }

  ScratchFolder folder;
  engine::ClassRegistry registry;
  std::unique_ptr<engine::ControlEngine> engines;
};

}  // namespace playlists::test

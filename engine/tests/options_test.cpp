// The options control: the options file, defaults, setting and toggling, lists, and applying
// options to the controls that follow them.
#include "engine/options.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/texte.h"
#include "platform/fakes/failing_writes.h"
#include "platform/fakes/scripted_message_box.h"
#include "test_support.h"

namespace {

using enginetest::Log;
using Lines = std::vector<std::string>;

// Record: a list option whose entries name buttons; ArchivePath keeps its value on a reset;
// Animation: an on/off switch; Quality: a list of labels only; Untyped cannot be set.
const char* const kDatabase = R"(
(Options (O_General
.File = options.txt
(Option
  (Record
  .Value = Mp3
  .Typ = Formats
    (Formats
    .Wav = Button.B_Wav
    .Mp3 = Button.B_Mp3
    .None = false
    )
    (Control
    .Call = Text.TextRecordLabel
    .Set = State.Aktiv
    .Reset = State.Value
    )
  )
  (ArchivePath
  .Value = .
  .Typ = Path
  .NoDefault = yes
  )
  (Animation
  .Value = On
  .Typ = OnOff
    (OnOff
    .On = Button.B_Anim.State
    .Off = Button.B_Anim.State
    )
    (Control
    .On = Aktiv
    .Off = Passiv
    .Call = Button.B_AnimText.Text
    )
  )
  (Quality
  .Value = 192
  .Typ = Rates
    (List
    .0 = 128 kbit/s
    .1 = 192 kbit/s
    )
  )
  (Untyped
  .Value = x
  )
)
))
(Texte (T_Texte (RecordLabel
.Text = Recording as %s
)
(OptionsNotSaved
.Text = not saved in %s: %s
)))
(Button
  (B_Wav
  .X = 0
  )
  (B_Mp3
  .X = 0
  )
  (B_Anim
  .X = 0
  )
  (B_AnimText
  .X = 0
  )
)
)";

const char* const kWrittenFromDatabase =
    "Option.Animation.Value=On\r\n"
    "Option.ArchivePath.Value=.\r\n"
    "Option.Quality.Value=192\r\n"
    "Option.Record.Value=Mp3\r\n"
    "Option.Untyped.Value=x\r\n";

engine::ClassRegistry MakeRegistry() {
  engine::ClassRegistry registry;
  engine::Options::Register(registry);
  engine::Texte::Register(registry);
  registry.Register("Button", &enginetest::CreateProbe);
  return registry;
}

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    StartEngine();
  }
  void StartEngine() {
    engine = std::make_unique<engine::ControlEngine>(registry);
    enginetest::ParseInto(engine->MainDatabase(), kDatabase);
  }
  engine::Options& General() {
    return static_cast<engine::Options&>(engine->FindOrCreate("Options", "O_General"));
  }
  std::string Value(const std::string& option) {
    return engine->Get("Options", "O_General", "Option." + option + ".Value");
  }
  std::string FileText(const std::string& name = "options.txt") {
    return platform::ReadFile(folder.Path() + "/" + name).value_or("<none>");
  }

  enginetest::ScratchFolder folder;
  platform::ScriptedMessageBox boxes;
  engine::ClassRegistry registry = MakeRegistry();
  std::unique_ptr<engine::ControlEngine> engine;
};

TEST_F(OptionsTest, MissingFileIsWrittenFromTheDatabaseInNameOrder) {
  General();
  EXPECT_EQ(FileText(), kWrittenFromDatabase);
  EXPECT_EQ(Value("Record"), "Mp3");
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(OptionsTest, SavedValuesComeBackInTheNextRun) {
  engine->Set("Options", "O_General", "Set", "Record.Wav");
  engine->Set("Options", "O_General", "Set", "ArchivePath./home/me/my.music");
  engine->Set("Options", "O_General", "Save", "true");
  EXPECT_EQ(FileText(),
            "Option.Animation.Value=On\r\n"
            "Option.ArchivePath.Value=/home/me/my.music\r\n"
            "Option.Quality.Value=192\r\n"
            "Option.Record.Value=Wav\r\n"
            "Option.Untyped.Value=x\r\n");

  StartEngine();
  EXPECT_EQ(Value("Record"), "Mp3");  // the database's value until the control loads
  General();
  EXPECT_EQ(Value("Record"), "Wav");
  EXPECT_EQ(Value("ArchivePath"), "/home/me/my.music");
}

TEST_F(OptionsTest, ReadingTakesOnlyValueLinesOfKnownOptions) {
  folder.Write("options.txt",
               "Option.Record.Value=Wav=Raw\r\n"     // only the first "=" separates
               "Option.Quality.Value=320\n"          // either line end
               "garbage without equals\r\n"
               "File=elsewhere.txt\r\n"              // would move where the options are saved
               "Option.Record.Control.Set=Text.X\r\n"  // would rewire a target
               "Option.Ghost.Value=1\r\n"            // no such option
               "Option.A.B.Value=1\r\n"
               "Option.ArchivePath.Value=\r\n");
  General();
  EXPECT_EQ(Value("Record"), "Wav=Raw");
  EXPECT_EQ(Value("Quality"), "320");
  EXPECT_EQ(Value("ArchivePath"), "");
  EXPECT_EQ(engine->Get("Options", "O_General", "File"), "options.txt");
  EXPECT_EQ(engine->Get("Options", "O_General", "Option.Record.Control.Set"), "State.Aktiv");
  EXPECT_EQ(engine->MainDatabase().Find("Options.O_General.Option.Ghost"), nullptr);
  EXPECT_EQ(Value("Animation"), "On");  // absent from the file: the database value stays
}

// A value is carried whole: no byte of it can end its line and start another option, and the
// next run reads back exactly what was set.
TEST_F(OptionsTest, AValueWithLineBreaksComesBackWholeAndSetsNothingElse) {
  const std::string crafted[] = {
      "/home/me/Other\rOption.Animation.Value=Off",
      "/home/me/Other\nOption.Animation.Value=Off\r\n",
      std::string("/home/me/a\0b%41 c", 14),
      "\r",
  };
  for (const std::string& value : crafted) {
    StartEngine();
    General();
    engine->Set("Options", "O_General", "Option.ArchivePath.Value", value);
    engine->Set("Options", "O_General", "Save", "true");
    StartEngine();
    General();
    EXPECT_EQ(Value("ArchivePath"), value);
    EXPECT_EQ(Value("Animation"), "On");
    EXPECT_EQ(Value("Record"), "Mp3");
  }
}

// Files written before values were escaped, and files without a line break in any value, read
// as they stand: a "%" is a "%".
TEST_F(OptionsTest, FilesWithoutTheEscapeMarkReadAsTheyStand) {
  folder.Write("options.txt", "Option.ArchivePath.Value=/music/100%25 Rock\r\n");
  General();
  EXPECT_EQ(Value("ArchivePath"), "/music/100%25 Rock");
  engine->Set("Options", "O_General", "Save", "true");
  EXPECT_NE(FileText().find("Option.ArchivePath.Value=/music/100%25 Rock\r\n"), std::string::npos);
  EXPECT_EQ(FileText().find('#'), std::string::npos);
}

TEST_F(OptionsTest, SetStoresAValueAndToggles) {
  engine::Options& options = General();
  struct Case {
    std::string text;
    bool accepted;
    std::string option, value;
  };
  const Case cases[] = {
      {"Record.Wav", true, "Record", "Wav"},
      {"ArchivePath./music/a.b/c.mp3", true, "ArchivePath", "/music/a.b/c.mp3"},
      {"Animation.On", true, "Animation", "Off"},  // an on/off option toggles
      {"Animation.Off", true, "Animation", "On"},
      {"Animation.", true, "Animation", "Off"},
      {"Record.", true, "Record", ""},
      {"Record", false, "Record", ""},  // no dot
      {"Ghost.1", false, "Record", ""},
      {".Wav", false, "Record", ""},
      {"Untyped.y", false, "Untyped", "x"},  // no Typ
  };
  for (const Case& c : cases) {
    EXPECT_EQ(options.SetOption(c.text), c.accepted) << c.text;
    EXPECT_EQ(Value(c.option), c.value) << c.text;
  }
}

TEST_F(OptionsTest, DefaultsResetAllButNoDefaultOptions) {
  General();
  for (const char* setting : {"Record.Wav", "ArchivePath./data", "Quality.320", "Animation.x"})
    engine->Set("Options", "O_General", "Set", setting);
  engine->Set("Options", "O_General", "Load", "Defaults");
  EXPECT_EQ(Value("Record"), "Mp3");
  EXPECT_EQ(Value("Quality"), "192");
  EXPECT_EQ(Value("Animation"), "On");
  EXPECT_EQ(Value("ArchivePath"), "/data");
  EXPECT_EQ(FileText(),
            "Option.Animation.Value=On\r\n"
            "Option.ArchivePath.Value=/data\r\n"
            "Option.Quality.Value=192\r\n"
            "Option.Record.Value=Mp3\r\n"
            "Option.Untyped.Value=x\r\n");
}

TEST_F(OptionsTest, ListLeavesTheEntryInTheListAttribute) {
  General();
  engine->Set("Options", "O_General", "List", "Quality.1");
  EXPECT_EQ(engine->Get("Options", "O_General", "List"), "192 kbit/s");
  engine->Set("Options", "O_General", "List", "Quality.7");
  EXPECT_EQ(engine->Get("Options", "O_General", "List"), "");
  EXPECT_FALSE(General().ListEntry("Quality"));

  // An unknown option is refused and leaves the last answer alone.
  engine->Set("Options", "O_General", "List", "Quality.0");
  EXPECT_FALSE(General().ListEntry("Ghost.0"));
  EXPECT_EQ(engine->Get("Options", "O_General", "List"), "128 kbit/s");
}

TEST_F(OptionsTest, AdjustAppliesEveryOptionAndThenEachChange) {
  General();
  for (const char* button : {"B_Wav", "B_Mp3", "B_Anim", "B_AnimText"})
    engine->FindOrCreate("Button", button);
  Log().clear();
  engine->Set("Options", "O_General", "Adjust", "true");
  // Record: Call on every entry, then Set on the current one and Reset (here "Value") on the
  // others; the entry "false" is skipped. Animation: its On setting, then its Call.
  EXPECT_EQ(Log(), (Lines{"B_Wav.Text=Recording as Mp3", "B_Wav.State=Mp3",
                          "B_Mp3.Text=Recording as Mp3", "B_Mp3.State=Aktiv",
                          "B_Anim.State=Aktiv", "B_AnimText.Text=On"}));

  Log().clear();
  engine->Set("Options", "O_General", "Set", "Record.Wav");
  EXPECT_EQ(Log(), (Lines{"B_Wav.Text=Recording as Wav", "B_Wav.State=Aktiv",
                          "B_Mp3.Text=Recording as Wav", "B_Mp3.State=Wav"}));

  Log().clear();
  engine->Set("Options", "O_General", "Set", "Animation.x");
  EXPECT_EQ(Log(), (Lines{"B_Anim.State=Passiv", "B_AnimText.Text=Off"}));

  Log().clear();
  engine->Set("Options", "O_General", "Adjust", "false");
  engine->Set("Options", "O_General", "Set", "Record.Mp3");
  EXPECT_TRUE(Log().empty());
}

// The old file stays, and the user is told that the new choice was not kept, and why.
TEST_F(OptionsTest, AFailedSaveLeavesTheOldFileAndSaysSo) {
  folder.Write("options.txt", "Option.Record.Value=Wav\r\n");
  engine::Options& options = General();
  EXPECT_EQ(Value("Record"), "Wav");
  engine->Set("Options", "O_General", "Set", "Record.Mp3");
  EXPECT_TRUE(options.Save());
  EXPECT_TRUE(boxes.Shown().empty());
  engine->Set("Options", "O_General", "Set", "Record.Wav");
  {
    platform::fakes::FailingWrites diskFull;
    EXPECT_FALSE(options.Save());
  }
  const std::string kept = FileText();
  EXPECT_NE(kept.find("Option.Record.Value=Mp3\r\n"), std::string::npos) << kept;
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const std::string& text = boxes.Shown()[0].text;
  EXPECT_TRUE(text.starts_with("not saved in ")) << text;
  EXPECT_TRUE(text.ends_with("options.txt: " + std::string(std::strerror(EFBIG)))) << text;
}

TEST_F(OptionsTest, DefaultsThatCannotBeWrittenStillHoldAndSayTheyFailed) {
  folder.Write("options.txt", "Option.Record.Value=Wav\r\n");
  engine::Options& options = General();
  EXPECT_EQ(Value("Record"), "Wav");
  {
    platform::fakes::FailingWrites diskFull;
    EXPECT_FALSE(options.Load("Defaults"));
  }
  EXPECT_EQ(Value("Record"), "Mp3");  // not read back from the old file
  EXPECT_EQ(FileText(), "Option.Record.Value=Wav\r\n");
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_TRUE(boxes.Shown()[0].text.starts_with("not saved in ")) << boxes.Shown()[0].text;
}

TEST_F(OptionsTest, AFileThatCanNeitherBeReadNorMadeKeepsTheDatabaseValues) {
  engine->MainDatabase().SetAbsolute("Options.O_General.File", "no-such-folder/options.txt");
  engine::Options& options = General();
  EXPECT_FALSE(options.Load(""));
  EXPECT_EQ(Value("Record"), "Mp3");
  engine->Set("Options", "O_General", "Load", "Defaults");  // must not fail on the write either
  EXPECT_EQ(Value("Record"), "Mp3");
}

}  // namespace

// The PlayerCommand control in an engine of its own, with probe controls standing in for the
// buttons, text outputs, sliders, windows and listers it drives, and a channel of the test's.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "jobs/job_texts.h"
#include "commands/player_command.h"
#include "engine/control_engine.h"
#include "engine/database_reader.h"
#include "kom/channel.h"
#include "platform/fakes/temporary_places.h"
#include "ui/native_window.h"

namespace commandtest {

// What reached the probes, in order: "Name.Attribute=value" and "Name key code/modifier".
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// When each entry of the log was last made.
inline std::map<std::string, std::chrono::steady_clock::time_point>& LastLoggedAt() {
  static std::map<std::string, std::chrono::steady_clock::time_point> at;
  return at;
}

inline bool LogAttribute(engine::Control& control, const std::string& attribute,
                         const std::string& value) {
  Log().push_back(control.name + "." + attribute + "=" + value);
  LastLoggedAt()[Log().back()] = std::chrono::steady_clock::now();
  return true;
}

// Listers: "Visible" = "Model.Size" stores the own Items as ViewValue.
inline bool OnVisible(engine::Control& control, const std::string& attribute,
                      const std::string& value) {
  LogAttribute(control, attribute, value);
  if (value == "Model.Size") control.Set("ViewValue", control.Get("Items"));
  return true;
}

// Listers answer item queries from their own Answers table.
inline bool OnDragDrop(engine::Control& control, const std::string&, const std::string& value) {
  control.Set("DragDrop", control.GetPath("Answers." + value));
  return true;
}

// The main window moves the focus as the window layer does.
inline bool OnSetFokus(engine::Control& control, const std::string& attribute,
                       const std::string& value) {
  LogAttribute(control, attribute, value);
  ui::FocusName = value;
  return true;
}

// A lister logs its keys and answers Shift+space with Play, naming itself.
inline bool OnKeyDown(engine::Control& control, base::event& record) {
  const auto& key = static_cast<base::keydownevent&>(record);
  Log().push_back(control.name + " key " + std::to_string(key.keyCode) + "/" +
                  std::to_string(key.modifier));
  if (key.keyCode == 14 && key.modifier == 5)
    control.engine->Set("PlayerCommand", "PC_PlayerCommand", "Play", control.name);
  return true;
}

// What the user types into the next text inputs, in order; "" stands for Escape.
inline std::vector<std::string>& TypedTexts() {
  static std::vector<std::string> typed;
  return typed;
}

// The text edit logs the proposal and leaves the next typed text in its Text.
inline bool OnGet(engine::Control& control, const std::string& attribute,
                  const std::string& value) {
  LogAttribute(control, attribute, value);
  std::vector<std::string>& typed = TypedTexts();
  control.Set("Text", typed.empty() ? std::string() : typed.front());
  if (!typed.empty()) typed.erase(typed.begin());
  return true;
}

inline std::unique_ptr<engine::Control> CreateProbe() {
  auto probe = std::make_unique<engine::Control>();
  for (const char* attribute : {"State", "Text", "StepTo", "Fill", "Label", "X", "Y", "SetText",
                                "Active", "Browse", "WorkingPath", "Save",
                                "Option.ArchivePath.Value"})
    probe->attributeHandlers[attribute] = &LogAttribute;
  probe->attributeHandlers["Get"] = &OnGet;
  probe->attributeHandlers["Engine"] = &engine::IgnoreAttribute;
  probe->attributeHandlers["Visible"] = &OnVisible;
  probe->attributeHandlers["DragDrop"] = &OnDragDrop;
  probe->attributeHandlers["SetFokus"] = &OnSetFokus;
  probe->eventHandlers[base::EventClass::KeyDown] = &OnKeyDown;
  return probe;
}

// The player command, and a probe for every other control type the commands reach, but the
// type `real` (registered by the caller).
inline void RegisterPlayerAndProbes(engine::ClassRegistry& r, std::string_view real = "") {
  commands::PlayerCommand::Register(r);
  for (const char* type : {"Button", "TextOutput", "MultiBitmap", "Animation", "Window",
                           "Options", "ArchivLister", "ExplorerLister", "PlaylistFileLister",
                           "DragDrop", "Szene", "Bitmap", "Texte", "ArchivTree", "RecordTree",
                           "ListView", "PlaylistTree", "PlaylistLister", "TextEdit", "ButtonBar"})
    if (type != real) r.Register(type, &CreateProbe);
}

inline const engine::ClassRegistry& Registry() {
  static engine::ClassRegistry registry = [] {
    engine::ClassRegistry r;
    RegisterPlayerAndProbes(r);
    return r;
  }();
  return registry;
}

// The player command's own section: Play is allowed from anywhere.
inline constexpr const char* kPlayerSection = R"(
(PlayerCommand (PC_PlayerCommand
  (DragDrop
    (Play
    .Allow = all
    )
  )
))
)";

// Answers every job posted to the slot after it was made with a finished status under the
// word, as the worker would on its ticks, until destroyed. A job already standing in the slot
// was an earlier worker's: it is left alone, so an earlier pass's job never makes files again.
class FinishingWorker {
 public:
  // work runs once for each job before its status is written (the files the worker made).
  explicit FinishingWorker(std::string word, int error = 0,
                           std::function<void(const jobs::JobRecord&)> work = {})
      : standing_(StandingJob()), thread_([this, word, error, work] {
          int32_t done = standing_;
          while (!stop_) {
            jobs::JobRecord job;
            job.number = -1;
            if (jobs::ApplyJobText(kom::ReadSlot(kom::kJobSlot), job) && job.command != "stop") {
              if (work && job.number != done) work(job);
              done = job.number;
              jobs::StatusRecord status;
              status.word = word;
              status.progress = 1000;
              status.jobNumber = job.number;
              status.error = error;
              KomSetString(jobs::BuildStatusText(status).c_str(), kom::kStatusSlot);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }) {}
  ~FinishingWorker() {
    stop_ = true;
    thread_.join();
  }

 private:
  static int32_t StandingJob() {
    jobs::JobRecord job;
    job.number = -1;
    return jobs::ApplyJobText(kom::ReadSlot(kom::kJobSlot), job) ? job.number : -1;
  }

  const int32_t standing_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class CommandTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { platform::fakes::UseTemporaryPlaces(); }
  // The test places remove the channel at exit once it is closed.
  static void TearDownTestSuite() { KomClose(); }

  // Builds the engine over the player's section plus the test's own database text, with the
  // probes' registry unless the test brings its own.
  void Start(const std::string& database = "",
             const engine::ClassRegistry& registry = Registry()) {
    Log().clear();
    TypedTexts().clear();
    ui::FocusName.clear();
    commands::JobNumber = 0;
    commands::CdTrackPlaying = false;
    commands::AnalogCdPlay = true;
    commands::SongPlaying = false;
    commands::SeekPending = false;
    commands::JobAwaited = false;
    commands::LastPlayProgress = 0;
    commands::VisualiserEnabled = true;
    KomSetString("", kom::kJobSlot);
    KomSetString("", kom::kStatusSlot);
    for (int variable = 0; variable < 3; ++variable) KomSetVar(variable, 0);
    engine_ = std::make_unique<engine::ControlEngine>(registry);
    const std::string text = std::string(kPlayerSection) + database;
    engine::DatabaseReader reader("test.txt", text, {});
    reader.Parse(engine_->MainDatabase());
    player_ = &static_cast<commands::PlayerCommand&>(
        engine_->FindOrCreate("PlayerCommand", "PC_PlayerCommand"));
    Log().clear();
  }

  void Send(const std::string& command, const std::string& value = "") {
    engine_->Set("PlayerCommand", "PC_PlayerCommand", command, value);
  }
  // Runs the command's handler directly and gives its answer (the engine drops it).
  bool Call(const std::string& command, const std::string& value = "") {
    auto handler = player_->attributeHandlers.find(command);
    EXPECT_NE(handler, player_->attributeHandlers.end()) << command;
    return handler != player_->attributeHandlers.end() &&
           handler->second(*player_, command, value);
  }
  engine::Control& Make(const std::string& type, const std::string& name) {
    return engine_->FindOrCreate(type, name);
  }
  // The source answers Count and each item's attribute from the list.
  void Items(const std::string& type, const std::string& name, const std::string& attribute,
             const std::vector<std::string>& items) {
    engine::Control& source = Make(type, name);
    source.SetPath("Answers.Count", std::to_string(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
      source.SetPath("Answers." + attribute + "." + std::to_string(i), items[i]);
  }
  void Answer(const std::string& type, const std::string& name, const std::string& query,
              const std::string& value) {
    Make(type, name).SetPath("Answers." + query, value);
  }
  // A drag of the source's items dropped on the target.
  void Drop(const std::string& sourceType, const std::string& source,
            const std::string& targetType, const std::string& target) {
    Make("DragDrop", "DND");
    engine_->Set("DragDrop", "DND", "Source.Name", source);
    engine_->Set("DragDrop", "DND", "Source.Typ", sourceType);
    engine_->Set("DragDrop", "DND", "Target.Name", target);
    engine_->Set("DragDrop", "DND", "Target.Typ", targetType);
  }

  static std::string JobSlot() { return kom::ReadSlot(kom::kJobSlot); }
  static jobs::JobRecord PostedJob() {
    jobs::JobRecord job;
    job.number = -1;
    jobs::ApplyJobText(JobSlot(), job);
    return job;
  }
  static void WriteStatus(const std::string& word, int progress, int playTime, int job) {
    jobs::StatusRecord status;
    status.word = word;
    status.progress = progress;
    status.playTime = playTime;
    status.jobNumber = job;
    KomSetString(jobs::BuildStatusText(status).c_str(), kom::kStatusSlot);
  }
  bool Tick() {
    base::commandevent timer("timer");
    return player_->HandleEvent(timer);
  }
  // The log lines that begin with the prefix.
  static std::vector<std::string> Logged(const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : Log())
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }

  std::unique_ptr<engine::ControlEngine> engine_;
  commands::PlayerCommand* player_ = nullptr;
};

}  // namespace commandtest

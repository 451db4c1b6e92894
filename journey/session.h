// One journey: the staged program run by a test as a user would run it. A Session makes a fresh
// scratch folder (HOME, XDG data/config/state/cache/runtime, a music folder named in
// $XDG_CONFIG_HOME/user-dirs.dirs), starts its own Xvfb on a free display, and launches the staged
// program there with its sound (and its worker's) going to SDL disk-audio files. The destructor
// kills the program, its worker and Xvfb and removes the scratch folder (kept when the
// environment variable JOURNEY_KEEP is set, for looking at a failure).
//
//   journey::Session session;
//   journey::WriteToneMp3(session.MusicFolder() / "a.mp3", {440, 5});
//   session.Start({(session.MusicFolder() / "a.mp3").string()});
//   auto window = session.WaitForMainWindow();
//   session.input().Click(window->At(84, 498));
//   EXPECT_TRUE(journey::WaitFor([&] { return session.WorkerAudio().Playing(440); }));
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "journey/audio_probe.h"
#include "journey/screen.h"
#include "journey/wait.h"
#include "journey/x_input.h"

namespace journey {

namespace fs = std::filesystem;

// The main window's title.
inline constexpr const char* kMainWindowTitle = "Wubo Tunegarden";
// The processes whose sound a session records (see AudioOf).
inline constexpr const char* kProgramProcess = "tunegarden";
inline constexpr const char* kWorkerProcess = "zazodur";

struct SessionOptions {
  int screen_width = 1024, screen_height = 768;
  // Runs the program from a read-only copy of the stage instead of the stage itself.
  bool read_only_stage = false;
  // Leaves user-dirs.dirs out, so the music folder is the plain ~/Music default.
  bool without_user_dirs = false;
  // A music folder of the caller's (kept after the session) instead of ~/Music.
  std::string music_folder;
};

class Session {
 public:
  explicit Session(SessionOptions options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // False when Xvfb could not be started (the reason is in Problem()); tests then fail early.
  bool Ready() const { return screen_ != nullptr && screen_->Connected(); }
  const std::string& Problem() const { return problem_; }

  // The scratch folders of this journey.
  const fs::path& Root() const { return root_; }
  fs::path Home() const { return root_ / "home"; }
  fs::path MusicFolder() const {
    return options_.music_folder.empty() ? Home() / "Music" : fs::path(options_.music_folder);
  }
  fs::path DataHome() const { return root_ / "data"; }              // XDG_DATA_HOME
  fs::path UserFolder() const { return DataHome() / "tunegarden"; }   // the program's own files
  fs::path ConfigFolder() const { return root_ / "config"; }         // XDG_CONFIG_HOME
  fs::path StateFolder() const { return root_ / "state"; }           // XDG_STATE_HOME
  fs::path CacheFolder() const { return root_ / "cache"; }           // XDG_CACHE_HOME
  fs::path RuntimeFolder() const { return root_ / "runtime"; }       // XDG_RUNTIME_DIR
  fs::path AudioFolder() const { return root_ / "audio"; }           // disk-audio files
  fs::path ToolsFolder() const { return root_ / "tools"; }           // first on the program's PATH
  // Where the program runs from: the stage, or its read-only copy.
  const fs::path& ProgramFolder() const { return program_folder_; }
  // The job slot of the program's channel to its worker: the last job text it posted.
  std::string JobText() const;
  // The status slot: the last status text the worker wrote.
  std::string StatusText() const;
  // Waits until the worker has written its status `writes` more times (each write carries a new
  // number): it has read the job slot as often, so a job posted before has been taken. False
  // when it did not within the guard.
  bool WaitForStatusWrites(int writes = 2, Seconds timeout = kGuard) const;
  // The program has read and acted on every event before (two pings of `window` answered), its
  // worker has written its status twice since, and the program has answered two more pings:
  // what either would have done by then is done.
  // A "nothing happened" check looks after this, never after a fixed time.
  bool ProgramAndWorkerCaughtUp(const TopWindow& window);
  // Waits until the worker's sound stands still: its recording does not grow from one status
  // write of the worker to the second after it (its device closed, not merely starved of time).
  bool WaitForWorkerSilence(Seconds timeout = kGuard) const;

  // Puts an executable stand-in for an outside tool (zenity, xdg-open, ...) first on the
  // program's PATH. `script` is the file's text, e.g. "#!/bin/sh\necho \"$@\" >> $HOME/log\n".
  void PutTool(const std::string& name, const std::string& script);
  // An environment variable for the program (and so its worker), set before Start.
  void SetEnvironment(const std::string& name, const std::string& value);
  // Names CUE images in TUNEGARDEN_CD_IMAGES (before Start).
  void SetCdImages(const std::vector<std::string>& cue_files);

  // Launches the program with these arguments; its standard output and error go to Output().
  bool Start(const std::vector<std::string>& arguments = {});
  // Starts another program (an installer, an installed copy) the same way, in its place.
  bool StartProgram(const fs::path& program, const std::vector<std::string>& arguments = {});
  bool Running() const;
  // Waits for the program to end by itself; true when it did within the timeout.
  bool WaitForExit(Seconds timeout = kGuard);
  // How the program ended (its exit code, or 128 + signal), once WaitForExit saw it end.
  std::optional<int> ExitStatus() const { return exit_status_; }
  // Kills the program, its worker and every process they started.
  void Stop();
  // Starts a window manager (such as "openbox") on the session's display and waits until it
  // runs: it has named itself and answered a round trip. False when it is not installed or does
  // not come up (within `timeout`).
  bool StartWindowManager(const std::string& program, Seconds timeout = kGuard);
  // Ends the X server under the running program, as a display that goes away; the session's
  // own screen and input end with it.
  void EndDisplay();
  // Live processes of this journey (the program, its worker and what they started).
  std::vector<pid_t> LiveProcesses() const;
  // The session's X server (benchmarks count its CPU).
  pid_t ServerProcess() const { return xvfb_; }
  // What the program and its worker printed so far. Message boxes show up here as
  // "[caption] text" lines.
  std::string Output() const;

  Screen& screen() { return *screen_; }
  Input& input() { return *input_; }
  // The main window once it is mapped and painted where it stands (null after the timeout).
  std::optional<TopWindow> WaitForMainWindow(Seconds timeout = kGuard);

  // A process's disk-audio recording: AudioOf(kWorkerProcess) is where songs play.
  AudioProbe AudioOf(const std::string& process) const {
    return AudioProbe((AudioFolder() / (process + ".raw")).string());
  }
  AudioProbe WorkerAudio() const { return AudioOf(kWorkerProcess); }
  AudioProbe ProgramAudio() const { return AudioOf(kProgramProcess); }

  // Answers a message box of this title with a key ("Return" or "Escape") once the box has the
  // keyboard (the harness never hands it over); true when the box appeared and went away.
  bool AnswerMessageBox(const std::string& title, const std::string& key = "Return",
                        Seconds timeout = kGuard);

  // A number the staged database gives a control ("LV_Archiv", "Y"), so that journeys follow
  // the skin's layout; -1 when the section or attribute is missing.
  int StagedNumber(const std::string& control, const std::string& attribute) const;

  // Saves a screenshot of an area (PNG) under `path`; gives the image.
  Image SaveScreenshot(const Rect& area, const std::string& path);

 private:
  bool StartXvfb();
  std::string SlotText(int slot) const;
  std::vector<std::string> ProgramEnvironment() const;
  void KillTagged();

  SessionOptions options_;
  fs::path root_;
  fs::path program_folder_;
  std::string tag_;  // unique per session: marks every process of this journey
  std::string problem_;
  std::map<std::string, std::string> environment_;
  pid_t xvfb_ = -1;
  pid_t window_manager_ = -1;
  pid_t program_ = -1;
  mutable std::optional<int> exit_status_;
  int display_ = -1;
  std::unique_ptr<Screen> screen_;
  std::unique_ptr<Input> input_;
};

}  // namespace journey

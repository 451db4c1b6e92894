// The PlayerCommand control (the program has one, PC_PlayerCommand): every user command that
// needs the worker, the file system or the playback state is one of its attributes, and it
// follows the worker's status on its window's timer. Also the playback state that the commands
// keep for the whole program. Main thread, except where a flag says otherwise.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/class_registry.h"
#include "engine/control.h"

namespace commands {

class PlayerCommand : public engine::Control {
 public:
  // Binds the command table and sets the fields below.
  PlayerCommand();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  // After a played song ends, the status poll goes on to the next one.
  bool autoAdvance = true;
  // The job number (as the status text carries it) the poll last advanced for.
  std::string lastAdvancedJob;
  // The grab format preset by GrabWav or GrabMp3.
  std::string presetFormat;
  // The folder command in progress makes a sub-folder.
  bool newSubFolder = false;
  // Ends the job progress dialog's loop and its polling thread (which reads it).
  std::atomic<bool> dialogDone{false};
  // The command word of the job the progress dialog follows.
  std::string jobWord;
  // The staging folder and the list file of the last data-CD burn.
  std::string stagingFolder;
  std::string burnListPath;
  bool burnListFailed = false;
};

// The program-wide playback state. Atomic: the progress dialog's polling thread and the
// visualiser's frame thread read it while the main thread writes.
extern std::atomic<int32_t> JobNumber;         // every job post takes it and counts it up
extern std::atomic<bool> JobDialogActive;      // a job's progress dialog is open
extern std::atomic<bool> CdTrackPlaying;       // what plays is an audio-CD track
extern std::atomic<bool> AnalogCdPlay;         // the CD plays through the drive's analog output
extern std::atomic<bool> SongPlaying;          // the worker reports a play job under way
extern std::atomic<bool> SeekPending;          // the user holds the position slider
extern std::atomic<int32_t> LastPlayProgress;  // per mille, as the status poll last read it
extern std::atomic<bool> VisualiserEnabled;    // the visualiser is switched on

}  // namespace commands

// The PlayerCommand control (the program has one, PC_PlayerCommand): every user command that
// needs the worker, the file system or the playback state is one of its attributes, and it
// follows the worker's status on its window's timer. Also the playback state that the commands
// keep for the whole program. Main thread, except where a flag says otherwise.
//
// The handlers are spread over one file per concern: this file's .cpp holds the table, Engine
// and Shutdown; playback_commands.cpp the play commands; status_polling.cpp the status poll
// and the transport commands.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/class_registry.h"
#include "engine/control.h"

namespace ui {
class Window;
}

namespace commands {

class JobPost;
class BurnListWriter;

class PlayerCommand : public engine::Control {
 public:
  // Binds the command table and sets the fields below.
  PlayerCommand();
  static std::unique_ptr<engine::Control> Create();
  static void Register(engine::ClassRegistry& registry);

  // --- Control life and shut-down ---
  static bool OnEngine(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  static bool OnShutdown(engine::Control& control, const std::string& attribute,
                         const std::string& value);

  // --- Playback commands (playback_commands.cpp) ---
  static bool OnPlayShell(engine::Control& control, const std::string& attribute,
                          const std::string& value);
  static bool OnPlay(engine::Control& control, const std::string& attribute,
                     const std::string& value);
  static bool OnPlayList(engine::Control& control, const std::string& attribute,
                         const std::string& value);
  static bool OnPlaySingle(engine::Control& control, const std::string& attribute,
                           const std::string& value);
  static bool OnPlaySong(engine::Control& control, const std::string& attribute,
                         const std::string& value);
  static bool OnNextSong(engine::Control& control, const std::string& attribute,
                         const std::string& value);
  static bool OnPrevSong(engine::Control& control, const std::string& attribute,
                         const std::string& value);
  static bool OnLoop(engine::Control& control, const std::string& attribute,
                     const std::string& value);
  // Gives the keyboard focus to a lister with items: false when the focused lister already
  // had a current item, true when one had to be chosen (or none qualifies: then false too).
  static bool FocusPlayingLister(PlayerCommand& self);

  // --- Playlist commands ---
  // AddToList (add_to_list.cpp): the source's items into the current playlist at InsertAt of
  // C_PlaylistFileLister; the archive tree's folders give every music file below them.
  static bool OnAddToList(engine::Control& control, const std::string& attribute,
                          const std::string& value);

  // --- Status poll and transport (status_polling.cpp) ---
  static bool OnCommand(engine::Control& control, base::event& record);
  static bool OnStop(engine::Control& control, const std::string& attribute,
                     const std::string& value);
  static bool OnCancel(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  static bool OnSeek(engine::Control& control, const std::string& attribute,
                     const std::string& value);
  static bool OnSetVolume(engine::Control& control, const std::string& attribute,
                          const std::string& value);
  static bool OnSetPitch(engine::Control& control, const std::string& attribute,
                         const std::string& value);
  static bool OnSetJog(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  static bool OnResetJog(engine::Control& control, const std::string& attribute,
                         const std::string& value);
  static bool OnSwitchAnimation(engine::Control& control, const std::string& attribute,
                                const std::string& value);
  // One tick of the status poll; false when the play status has not changed since the last.
  bool PollStatus();
  // Sets JobAwaited from the last job posted and the job the status lines carry.
  void AwaitPostedJob(const std::vector<std::string>& statusLines);

  // --- Grab commands (grab_commands.cpp) and conversions (encode_commands.cpp) ---
  static bool OnRecord(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  static bool OnGrab(engine::Control& control, const std::string& attribute,
                     const std::string& value);
  static bool OnGrabWav(engine::Control& control, const std::string& attribute,
                        const std::string& value);
  static bool OnGrabMp3(engine::Control& control, const std::string& attribute,
                        const std::string& value);
  static bool GrabAs(engine::Control& control, const std::string& attribute,
                     const std::string& value, const char* format);
  static bool OnEncode(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  static bool OnDecode(engine::Control& control, const std::string& attribute,
                       const std::string& value);

  // --- Burning and CD copy (burn_commands.cpp, burn_list.cpp, cd_copy_command.cpp) ---
  static bool OnBurn(engine::Control& control, const std::string& attribute,
                     const std::string& value);
  static bool OnBurnAudio(engine::Control& control, const std::string& attribute,
                          const std::string& value);
  static bool OnBurnIso(engine::Control& control, const std::string& attribute,
                        const std::string& value);
  static bool OnSetWriterFormat(engine::Control& control, const std::string& attribute,
                                const std::string& value);
  static bool OnArchivSize(engine::Control& control, const std::string& attribute,
                           const std::string& value);
  static bool OnCDCopy(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  // Empties the staging folder and lists in the burn list a target in it for every file of the
  // items (archive folders, or playlist files), up to limit bytes. True when there was more
  // than fits: the list then holds what fits. burnListFailed tells a list that cannot be made;
  // burnListRefused names a file whose name a list line cannot carry (the list stays empty).
  bool BuildBurnList(const std::vector<std::string>& items, std::vector<std::string>& targets,
                     uint64_t limit, std::string& stagingFolder);
  // --- Job progress dialog (job_progress.cpp) ---
  // Shows S_Progress for the job just posted and returns once it is over: the worker reported
  // it done or failed (9, 10, 11), Cancel, the worker went away (then a message says so), or the
  // program is quitting (then the job is stopped). Main thread; runs a nested loop.
  void ShowJobProgress(const std::string& title, const std::string& text,
                       const std::string& word);
  // One poll of the dialog's thread: reads the status, hands the bar and label to the main
  // thread, pauses 250 ms and decides whether the dialog ends. Polling thread only.
  void PollJobStatus(const std::string& word);
  // The Window control of a scene (found or made), and the window the dialog belongs to.
  ui::Window* SceneWindow(const std::string& scene);
  ui::Window* DialogParent();

  // --- File operations (file_operations.cpp) ---
  static bool OnDelete(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  static bool OnCopy(engine::Control& control, const std::string& attribute,
                     const std::string& value);
  static bool OnMove(engine::Control& control, const std::string& attribute,
                     const std::string& value);
  static bool OnRename(engine::Control& control, const std::string& attribute,
                       const std::string& value);
  static bool OnNewFolder(engine::Control& control, const std::string& attribute,
                          const std::string& value);
  static bool OnNewSubFolder(engine::Control& control, const std::string& attribute,
                             const std::string& value);
  // Asks for a name and makes the folder beside (NewFolder) or inside (NewSubFolder) the
  // source's; true when a creation was tried.
  static bool CreateFolder(PlayerCommand& self, const std::string& value);

  // --- Playlist and archive-folder commands (playlist_commands.cpp) ---
  static bool OnNewPlaylist(engine::Control& control, const std::string& attribute,
                            const std::string& value);
  static bool OnResetPlaylist(engine::Control& control, const std::string& attribute,
                              const std::string& value);
  static bool OnCheckSavePlaylist(engine::Control& control, const std::string& attribute,
                                  const std::string& value);
  // True when the playlist was written; the own SavePlaylist attribute then holds the path,
  // and is empty otherwise.
  static bool OnSavePlaylist(engine::Control& control, const std::string& attribute,
                             const std::string& value);
  static bool OnSetArchiv(engine::Control& control, const std::string& attribute,
                          const std::string& value);
  // The visualiser's pictures (picture_commands.cpp): true when a file was chosen.
  static bool OnAddPicture(engine::Control& control, const std::string& attribute,
                           const std::string& value);
  static bool OnResetPicture(engine::Control& control, const std::string& attribute,
                             const std::string& value);
  // Shows the file names of a list in the option's format in BM_PicList.
  static bool OnShowPictureList(engine::Control& control, const std::string& attribute,
                                const std::string& value);
  // Adds the music files of the last drop on a window to the current playlist.
  void ReloadPlaylistFiles();
  // The worker could not play the song of play job `job`: the title goes, and a box names the
  // file. Main thread only.
  void ReportUnplayableSong(int32_t job);
  // The worker could not open the sound output: one box says so, naming no song.
  void ReportNoSoundOutput();
  // A play status at 1000 with its error code: says why a song of the latest job did not play
  // and goes on to the next one while that makes sense. Main thread only.
  void SongEnded(const std::string& job, int32_t error);
  // The number of items of the focused play lister; 0 when no play lister has the focus.
  int32_t FocusedListSize();

  // After a played song ends, the status poll goes on to the next one.
  bool autoAdvance = true;
  // The job number (as the status text carries it) the poll last advanced for.
  std::string lastAdvancedJob;
  // The song the last play job was posted for, with its job number, so that a song the worker
  // cannot play can be named; and the job the poll last reported as unplayable.
  std::string playedItem;
  int32_t playedJob = -1;
  std::string lastUnplayableJob;
  // Songs found unplayable one after another since a song last sounded; a run as long as the
  // list has gone round it once.
  int32_t unplayableRun = 0;
  // The last job posted as the poll saw it, and the polls left to wait for the worker to show
  // it (one the worker never takes is given up after kAwaitPolls).
  int32_t awaitedJob = -1;
  int awaitPolls = 0;
  // The job number of the play status the poll last acted on; with LastPlayProgress it tells
  // an unchanged status from a new job that happens to report the same per mille.
  std::string lastPolledJob;
  // The grab format preset by GrabWav or GrabMp3.
  std::string presetFormat;
  // The folder command in progress makes a sub-folder.
  bool newSubFolder = false;
  // Ends the job progress dialog's loop and its polling thread (which reads it).
  std::atomic<bool> dialogDone{false};
  // The command word of the job the progress dialog follows.
  std::string jobWord;
  // The last progress dialog ended because the worker went away before the job did.
  std::atomic<bool> workerLost{false};
  // The dialog's own state: set before its thread starts, then the thread's alone.
  int32_t followedJob = -1;      // the job number the dialog follows
  std::string followedWorker;    // the worker process that reported on it
  int absentPolls = 0;           // polls in a row that found no worker
  std::string finishedWord;      // the word after the percentage
  int64_t dialogStartMs = 0;
  std::atomic<uint32_t> dialogRun{0};  // counts dialogs: updates posted for an older one are dropped
  // The staging folder and the list file of the last data-CD burn.
  std::string stagingFolder;
  std::string burnListPath;
  bool burnListFailed = false;
  std::string burnListRefused;

 private:
  bool ListArchiveFolders(const std::vector<std::string>& items, uint64_t limit,
                          const std::string& staging, BurnListWriter& list);
  bool ListPlaylistFiles(const std::vector<std::string>& items, uint64_t limit,
                         const std::string& staging, BurnListWriter& list);
};

// Whether Shift is held now (Delete: for good; Copy: move). Tests replace it.
extern bool (*ShiftKeyHeld)();
// The path a playlist is saved under: "m3u" added to a name without it.
std::string WithPlaylistExtension(std::string path);
// The target name of a file in the staging folder: its base name cut to 60 characters, and its
// extension ("name." without one).
std::string BurnTargetName(const std::string& fileName);
// The volume label of a data CD from the command's source and the playlist option.
std::string BurnVolumeLabel(const std::string& sourceName, const std::string& playlistOption);
// After a burn or copy: the message messagePrefix + code when the worker ended job number `job`
// with 9, 10 or 11.
void ShowJobError(engine::ControlEngine& engine, const std::string& messagePrefix, int32_t job);

// The program-wide playback state. Atomic: the progress dialog's polling thread and the
// visualiser's frame thread read it while the main thread writes.
extern std::atomic<int32_t> JobNumber;         // every job post takes it and counts it up
extern std::atomic<bool> JobDialogActive;      // a job's progress dialog is open
extern std::atomic<bool> CdTrackPlaying;       // what plays is an audio-CD track
extern std::atomic<bool> AnalogCdPlay;         // the CD plays through the drive's analog output
extern std::atomic<bool> SongPlaying;          // the worker reports a play job under way
extern std::atomic<bool> SeekPending;          // the user holds the position slider
extern std::atomic<bool> JobAwaited;           // a posted job the worker's status lacks yet
extern std::atomic<int32_t> LastPlayProgress;  // per mille, as the status poll last read it
extern std::atomic<bool> VisualiserEnabled;    // the visualiser is switched on

}  // namespace commands

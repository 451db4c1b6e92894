// The worker: one thread driven by a 200 ms tick that reads jobs from the channel, runs them
// through the device controllers and writes its status back. Everything here runs on the
// thread of the form loop; nothing is locked.
#pragma once

#include <functional>
#include <optional>
#include <random>
#include <string>

#include "platform/files/output_file.h"
#include "platform/process/form_loop.h"
#include "zazodur/kom_api.h"
#include "zazodur/staging_copy.h"
#include "zazodur/worker_state.h"

namespace zazodur {

// What the worker needs of its process.
class WorkerHost {
 public:
  virtual ~WorkerHost() = default;
  // Is the main program running (its presence "Wubo Tunegarden" held)?
  virtual bool MainProgramPresent() = 0;
  // Ends the process with code; does not return in the program (tests record it).
  virtual void EndProcess(int code) = 0;
  virtual int ProcessId() = 0;
};

// The temporary file of slot n in folder: "zrt_mp" and n in two digits; empty without folder.
std::string MakeTempFileName(const std::string& folder, int n);

// The status text's error codes of a job whose files could not all be made.
inline constexpr int kErrorWriteFailed = 10;  // an output could not be written (a full disk)
inline constexpr int kErrorNoSource = 11;     // a source could not be read
inline constexpr int kErrorNoOutput = 12;     // the sound output could not be opened
// What SoundPlay of libzrt_kom answers when no sound output opens.
inline constexpr int kSoundNoOutput = 3000;

// The most a running decode, grab or encode job reports; 1000 says it has ended.
inline constexpr int kLastRunningPerMille = 999;

// How making one output file of a job ended.
enum class FileResult { kWhole, kSkipped, kStopped, kSourceFailed, kWriteFailed };

// The error code a result stands for; 0 for whole, skipped and stopped.
int ErrorCodeOf(FileResult result);

// The code a job reports for all its files: a write failure outweighs an unreadable source.
inline int WorseError(int reported, int code) {
  return reported == kErrorWriteFailed || code == 0 ? reported : code;
}

// A command for a device controller: sub-command, value and three further arguments.
struct DeviceCommand {
  std::string command, value, arg4, arg5, arg6;
};
using DeviceController = std::function<void(const DeviceCommand&)>;

// The writer routines of the burn job; the writer controller provides them. Each answers true
// on success and fails at once when StatusWord no longer equals word.
// The disc a burn job writes; a copy knows it only once it has found its source.
enum class DiscKind { Audio, Data, Either };

class WriterRoutines {
 public:
  virtual ~WriterRoutines() = default;
  virtual bool DetectWriter(int attempt, const std::string& word) = 0;  // attempt 1..3
  // The writer that takes a disc of that kind holds one it can write.
  virtual bool SchreibeTest(const std::string& word, DiscKind kind) = 0;
  virtual bool SchreibeTrack(const std::string& word) = 0;  // BurnState::trackFile as next track
  virtual void DiscardDisc() = 0;  // a disc left unfinished: held tracks, a partial image go
};

class IsoServerLink;
class ParallelEncodings;

// The grab, writer and encoder devices come with the CD and encode jobs; until one is plugged
// in, the router ignores its commands and these hooks do nothing.
struct DeviceHooks {
  DeviceController grab, write, encode;
  std::function<void()> abortWriter;  // abort a write that has not reported progress
  std::function<void()> reloadGrab;   // re-initialise the grab control
  std::function<void()> unloadForms;  // unload the encoder at the end
  std::function<void()> unloadWriter;  // then the writer, discarding a disc left unfinished
  std::function<void()> unloadGrab;   // unload the grab control, after the others
  std::function<int()> encoderProgress;     // per mille of the running encoding
  ParallelEncodings* encodings = nullptr;    // none: a grab to MP3 makes no MP3
  WriterRoutines* writer = nullptr;          // none: no writer is ever found
  IsoServerLink* isoServer = nullptr;        // none: no data CD is ever written
};

class Worker {
 public:
  static constexpr platform::Millis kTickInterval = 200;
  // While nothing runs the tick rests: once per kRestInterval, from kRestAfter after the last
  // job, live control or wake.
  static constexpr platform::Millis kRestInterval = 2000;
  static constexpr platform::Millis kRestAfter = 2500;
  static constexpr int kMaxStatusDepth = 4;
  static constexpr int kFatalExitCode = 3;

  Worker(KomApi& kom, platform::FormLoop& loop, WorkerHost& host, WorkerPaths paths);

  WorkerState& state() { return state_; }
  DeviceHooks& devices() { return devices_; }
  KomApi& kom() { return kom_; }
  platform::FormLoop& loop() { return loop_; }
  // Called with every job text taken from the slot (empty when it was not framed).
  void OnJobRead(std::function<void(const std::string&)> observer) { onJobRead_ = std::move(observer); }
  // Called at the start of every tick, nested ones included: the worker's thread still moves.
  void OnTick(std::function<void()> observer) { onTick_ = std::move(observer); }

  // Life cycle.
  void Start();      // joins the channel and starts the tick
  void Tick();       // the 200 ms heartbeat: watchdog and one status cycle
  // Lets the tick rest while nothing runs; allowed only while every job and live control
  // written into the channel reaches Wake.
  void AllowRest(bool allowed);
  // A job or live control was written: a resting tick runs at once and the pace comes back.
  void Wake();
  bool Resting() const { return resting_; }
  // Hears the channel's job bell on a thread of its own, hands every ring to Wake on the loop,
  // and allows the rest; without a bell in the library the tick keeps its pace. The worker and
  // its loop must live until the process ends.
  void ListenToJobBell();
  void Unload();     // stop everything, leave the channel, delete the temporary file
  void FatalExit();  // after a decoder fault: empty job slot, "?" status, end with an error

  // Job reception.
  bool ReadJob();            // true when a new job or command has arrived
  void SkipJobTakenEarlier();  // at start: the slot's job, when a worker took it, counts as read
  std::string ReadJobSlot();  // the stable, framed job text, or empty

  // Dispatch and status.
  void WriteStatus();
  // Only rewrites the status text (no job is read): the beat of a worker inside one long step
  // of a job, such as the sync of a large file, which nothing may disturb. Safe anywhere.
  void BeatStatus();
  // Lists an output the job could not write, with the system's reason, for the main program's
  // box (the status text carries only the error code).
  void NoteWriteFailure(const platform::FileFailure& failure);
  // Lists a source the job could not read, with the reason, for the main program's box.
  void NoteReadFailure(const std::string& source, const std::string& reason);
  void ReportAndYield();
  void AktuellerStop();
  int ResetJobCounters();
  // Begins a job of source and target pairs under word: its entry count, with the pair count
  // and the progress set; -1 when a job of that word runs already.
  int BeginPairJob(const char* word);
  // Raises the running pair job's progress for step (0..1000) of its current pair, never to
  // 1000: only the job's end reports that, once every file has its name.
  void RaisePairProgress(int step);

  // Devices.
  void CommandRouter(const std::string& device, const std::string& command,
                     const std::string& value = "", const std::string& arg4 = "",
                     const std::string& arg5 = "", const std::string& arg6 = "");

  // Jobs.
  void PlayJob();
  void DecodeJob();
  // Decodes source into target as a WAV file while StatusWord stays word, handing onStep the
  // file's per mille after each pass. The file is written as a part beside target and takes
  // target's name only when whole; on any other outcome target stays as it was.
  FileResult DecodeFile(const std::string& source, const std::string& target,
                        const std::string& word,
                        const std::function<void(int stepProgress)>& onStep = {});
  // Where the parts of the job outputs being written are listed (see platform/files/output_file.h).
  std::string PartJournal() const { return state_.paths.windowsDir + "writing"; }
  // Is path the temporary file, or a track a grab to MP3 keeps for its encoder? Neither needs a
  // part: nobody takes them for whole, and a killed worker's temporary folder goes whole.
  bool IsTemporaryFile(const std::string& path) const;
  void GrabJob(bool mp3);
  void EncodeJob();
  // Reads track into BurnState::trackFile while StatusWord stays word. With mp3 the whole file
  // is handed to the parallel encodings to become mp3Target, and they are polled during the
  // read. False when no read could start or the read failed.
  bool GrabToFile(int track, const std::string& word, bool mp3, const std::string& mp3Target,
                  const std::string& bitRateText);
  // The write (copy false) and cdcopy (copy true) jobs.
  void BurnJob(bool copy);
  // Puts the job's file entry track - 1 into BurnState::trackFile as a CD-format WAV file.
  bool PrepareTrack(int track, const std::string& word);
  // Writes the staging folder (write) or the source drive (copy) as a data CD through the ISO
  // server. A burn list that cannot be trusted whole, or a listed file that cannot be copied,
  // ends the job with error 11 and nothing burned.
  void DataCdBurn(const std::string& word, bool copy, const std::string& copySource);

 private:
  void MainProgramCheck();
  void Pace();
  void MarkActivity() { lastActivity_ = loop_.clock().Now(); }
  void PostOwnJob(const char* number, const char* command);
  void ApplyLiveControls();
  void RestartPlayback(int jogFlag, int seekPercent);
  void DispatchCommand();
  void UpdateProgress();
  void StopCommand();
  void EndCommand();
  void EndWorker();
  void UnloadDeviceForms();
  void LeaveProcess(int code);
  void RemoveTempFolder();
  void RemoveEmptyPartJournal();
  void StopWrite();
  void DeleteTempFile();
  void PlayerController(const DeviceCommand& c);
  void PlayDigitalCdTrack(int track);
  void WriteJob() { BurnJob(false); }
  void CdCopyJob() { BurnJob(true); }
  bool RunBurnStart(const std::string& word, DiscKind kind);
  void AudioCdPath(const std::string& word, bool copy);
  void BurnCleanUp();
  bool ReadBurnList(std::vector<StagedFile>& files) const;
  bool CopyBurnList(const std::string& word, const std::vector<StagedFile>& files);
  bool WaitForBurnResult(const std::string& word, std::int32_t estimate, bool listCopied,
                         int entriesAdded);
  void GrabWavJob() { GrabJob(false); }
  void GrabMp3Job() { GrabJob(true); }
  bool WaitForGrabPass(const std::string& word);
  std::string NextTrackWav();
  void RaiseMp3GrabProgress(int readStep);
  void WaitForEncodings(int generation);
  int EncodingsGeneration() const;
  bool GrabReplaced(int generation) const;
  std::string ReadSlotText();
  std::string BufferText() const;

  KomApi& kom_;
  platform::FormLoop& loop_;
  WorkerHost& host_;
  WorkerState state_;
  DeviceHooks devices_;
  std::string slotBuffer_;
  std::mt19937 random_;
  std::function<void(const std::string&)> onJobRead_;
  std::function<void()> onTick_;
  platform::FormLoop::TimerId tickTimer_ = 0;
  bool restAllowed_ = false;
  bool resting_ = false;
  platform::Millis lastActivity_ = 0;  // the last job, live control or wake
};

// The burn list of the main program, and the ISO server's result after it, in the state folder.
inline constexpr const char* kBurnListName = "burnfertig.tmp";

// The writer speed for a job's speed code: 0 single speed, 2 to 7 as they are, any other 8.
int WriterSpeedFor(int jobSpeed);

// a / b rounded to the nearest whole number, halves to even (b > 0).
int RoundDiv(int a, int b);

// Raises progress to index x 1000 / count + step / count (rounded, halves to even) when that
// is more; progress never goes down. Nothing with count 0.
void RaiseProgress(int& progress, int index, int count, int step);

// The track number of a CD track name ("D:/Track03.cda" gives 3: the two characters before
// ".cda", letter case counting; 0 when they are no number); nullopt for a name not ending in
// ".cda".
std::optional<int> CdTrackNumber(const std::string& name);

// Is path a WAV file of CD format (44.1 kHz, 16 bits, stereo)? Judged by its length against its
// playing time; one whose time cannot be measured counts as CD format.
bool IsCdFormatWav(KomApi& kom, const std::string& path);

}  // namespace zazodur

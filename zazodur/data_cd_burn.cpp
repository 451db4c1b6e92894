// The data CD: the ISO server started and driven through automation calls, the main program's
// burn list copied into the staging folder, the burn started and followed by time against the
// server's estimate until its result file appears. Every wait has a limit, and a burn that
// leaves no verdict counts as failed. Nothing is written outside the staging folder.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "isoburn/data_cd_routines.h"
#include "jobs/burn_list.h"
#include "platform/files/text_file.h"
#include "zazodur/file_steps.h"
#include "zazodur/iso_server_link.h"
#include "zazodur/worker.h"

namespace zazodur {

namespace {

constexpr int kWriterFailed = 10;
// A burn list that names a place outside the staging folder, or a file that cannot be staged.
constexpr int kNotPrepared = 11;
constexpr int kServerTries = 140;
constexpr int kUnregisterTry = 35;
constexpr int kRestartTries[] = {45, 80};
constexpr int kServerCallTimeoutMs = 120 * 1000;  // the estimate grabs the drive
constexpr int kServerIdTimeoutMs = 2000;  // a server busy with another's burn is not waited for
constexpr int kMaxEntries = 998;
constexpr platform::Millis kPollInterval = 140;
// No verdict after three times the estimate and ten minutes more: the burn has hung.
constexpr platform::Millis kResultSlack = 10 * 60 * 1000;

using isoburn::AutomationObject;
using isoburn::RpcValue;

// The server's speed code for a job's speed: single, double, quadruple, or the writer's own.
std::int32_t ServerSpeedCode(int jobSpeed) {
  return jobSpeed == 0 ? 1 : (jobSpeed == 2 || jobSpeed == 4) ? jobSpeed : 0;
}

std::optional<std::int32_t> IntResult(const std::optional<RpcValue>& value) {
  if (value && std::holds_alternative<std::int32_t>(*value)) return std::get<std::int32_t>(*value);
  return std::nullopt;
}

// Calls a member with the given arguments; a failed call is skipped, as every step here.
std::optional<RpcValue> CallMember(AutomationObject& server, const std::string& member,
                                   std::vector<RpcValue> arguments = {}) {
  return server.Call(member, arguments);
}

// Starts the server and creates its object until it reports the process id of a program started
// here: every 100 ms, at most 140 times, unregistering it once and starting it again twice on
// the way.
std::unique_ptr<AutomationObject> StartIsoServer(IsoServerLink& link, platform::FormLoop& loop) {
  link.StartProgram(false);
  for (int tries = 1; tries <= kServerTries; ++tries) {
    loop.Sleep(100);
    if (tries == kUnregisterTry) link.StartProgram(true);
    for (int restart : kRestartTries)
      if (tries == restart) link.StartProgram(false);
    auto server = link.CreateObject();
    if (!server) continue;
    server->SetCallTimeout(kServerIdTimeoutMs);
    const std::optional<std::int32_t> id = IntResult(CallMember(*server, "AX_Exe_ID"));
    if (!id || *id == 0 || !link.Started(*id)) continue;
    server->SetCallTimeout(kServerCallTimeoutMs);
    return server;
  }
  return nullptr;
}

bool ResultIsOk(const std::string& path) { return platform::ReadFile(path) == "ok"; }

// The song behind a file the server could not read: the listed source of a staged copy, or
// the file itself (a folder or disc that was written as it is).
std::string SongOf(const std::string& unreadable, const std::string& staging,
                   const std::vector<StagedFile>& staged) {
  std::string folder = std::filesystem::path(staging).lexically_normal().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  for (const StagedFile& file : staged) {
    std::string path = folder;
    for (const std::string& part : file.below) path += "/" + part;
    if (path == unreadable) return file.source;
  }
  return unreadable;
}

}  // namespace

void Worker::DataCdBurn(const std::string& word, bool copy, const std::string& copySource) {
  BurnState& burn = state_.burn;
  const std::string resultFile = state_.paths.windowsDir + kBurnListName;
  std::vector<StagedFile> staged;
  if (!copy && !ReadBurnList(staged)) {
    kom_.SoundSetError(kNotPrepared);
    return;
  }
  std::unique_ptr<AutomationObject> server;
  if (devices_.isoServer) server = StartIsoServer(*devices_.isoServer, loop_);
  if (!server) {
    // Without a server nothing would ever end the wait for its verdict.
    kom_.SoundSetError(kWriterFailed);
    if (devices_.isoServer) devices_.isoServer->EndPrograms();
    return;
  }
  CallMember(*server, "IsoBurn_Init");
  CallMember(*server, "IsoBurn_Namen",
             {state_.currentJob.volume, ServerSpeedCode(state_.currentJob.speed)});
  bool listCopied = false;
  int entriesAdded = 0;
  if (copy) {
    CallMember(*server, "IsoBurn_AddFiles", {copySource, std::string()});
  } else {
    if (!CopyBurnList(word, staged)) {
      kom_.SoundSetError(kNotPrepared);
      server.reset();
      devices_.isoServer->EndPrograms();
      return;
    }
    listCopied = !staged.empty();
    for (int k = 0; state_.statusWord == word && k < kMaxEntries &&
                    !state_.currentJob.files[k].empty();
         ++k, ++entriesAdded)
      CallMember(*server, "IsoBurn_AddFiles", {state_.currentJob.files[k], std::string()});
  }
  const std::int32_t estimate =
      IntResult(CallMember(*server, "IsoBurn_Wielange", {std::int32_t(0)})).value_or(0);
  Delete(resultFile);  // the burn list: the server's verdict takes its name
  const std::string unreadableNote = state_.paths.windowsDir + isoburn::kUnreadableSourceFileName;
  Delete(unreadableNote);
  CallMember(*server, "IsoBurn_BurnStart", {std::int32_t(0)});
  const bool verdictAwaited = WaitForBurnResult(word, estimate, listCopied, entriesAdded);
  burn.progress = 1000;
  loop_.Sleep(200);
  server.reset();
  devices_.isoServer->EndPrograms();
  if (state_.statusWord != word) return;  // stopped: the user knows
  if (verdictAwaited && ResultIsOk(resultFile)) return;
  // A song that could not be read is no fault of the writer, and is named.
  const std::optional<std::string> unreadable = platform::ReadFile(unreadableNote);
  Delete(unreadableNote);
  if (verdictAwaited && unreadable && !unreadable->empty()) {
    NoteFileFailure({SongOf(*unreadable, copy ? "" : state_.currentJob.files[0], staged),
                     std::strerror(EIO)});
    kom_.SoundSetError(kNotPrepared);
    return;
  }
  kom_.SoundSetError(kWriterFailed);
}

// The files of the burn list, each target checked to lie inside the staging folder that the
// job names (its first entry). False when the list cannot be trusted whole: then nothing of it
// is copied, since one bad line shifts every pair after it. A missing list lists nothing.
bool Worker::ReadBurnList(std::vector<StagedFile>& files) const {
  const std::string path = state_.paths.windowsDir + kBurnListName;
  if (!Exists(path)) return true;
  const std::optional<std::string> text = platform::ReadFile(path);  // none for a FIFO
  const auto pairs = text ? jobs::ReadBurnList(*text) : std::nullopt;
  if (!pairs) return false;
  for (const jobs::BurnPair& pair : *pairs) {
    auto below = jobs::PathBelow(state_.currentJob.files[0], pair.target);
    if (!below) return false;
    files.push_back({pair.source, std::move(*below)});
  }
  return true;
}

// Copies each listed file into the staging folder; false when one could not be copied.
bool Worker::CopyBurnList(const std::string& word, const std::vector<StagedFile>& files) {
  const std::string& staging = state_.currentJob.files[0];
  const int n = static_cast<int>(files.size());
  for (int i = 0; state_.statusWord == word && i < n; ++i) {
    // A large file on a slow share is copied in chunks, with the status moving between them.
    const auto keepGoing = [&](std::int64_t) {
      ReportAndYield();
      return state_.statusWord == word;
    };
    // A stop in the middle of a file is no failure of the list; any other end names the song.
    if (!CopyIntoFolder(staging, files[i].below, files[i].source, keepGoing)) {
      const int error = errno != 0 ? errno : EIO;
      if (state_.statusWord != word) return true;
      NoteFileFailure({files[i].source, std::strerror(error)});
      return false;
    }
    state_.burn.progress = RoundDiv((i + 1) * 300, n);
    ReportAndYield();
    loop_.Sleep(1);
  }
  if (n > 0) loop_.Sleep(40);
  return true;
}

// Shows the burn's progress by time against the estimate until the verdict file appears; false
// when the wait gave up: no estimate (no writer), the server gone, or far past the estimate.
bool Worker::WaitForBurnResult(const std::string& word, std::int32_t estimate, bool listCopied,
                               int entriesAdded) {
  const std::string resultFile = state_.paths.windowsDir + kBurnListName;
  const platform::Millis start = loop_.clock().Now();
  const platform::Millis limit = 3 * platform::Millis(std::max(estimate, 0)) + kResultSlack;
  std::int64_t x = entriesAdded;
  while (state_.statusWord == word && estimate >= 0 && !Exists(resultFile)) {
    const platform::Millis elapsed = loop_.clock().Now() - start;
    if (elapsed > limit || !devices_.isoServer->ProgramRunning()) return Exists(resultFile);
    if (estimate > 0) x = static_cast<std::int64_t>(std::nearbyint(double(elapsed) * 1000.0 / estimate));
    x = std::clamp<std::int64_t>(x, 2, 990);
    state_.burn.progress =
        listCopied ? static_cast<int>(std::nearbyint(double(x) * 0.7 + 300)) : static_cast<int>(x);
    ReportAndYield();
    loop_.Sleep(kPollInterval);
  }
  return Exists(resultFile);
}

}  // namespace zazodur

/*
 * Answers the worker's channel, player and CD calls from plain fields, so a test sets the state
 * beforehand and reads the effects afterwards. Text passes through two slots, and player and CD
 * commands are logged in call order for Count to search. A decode is begun by SoundPlay, advanced
 * by SoundSchritt and explained by SoundDecodeFailure, all over the same decode fields.
 */
#include "zazodur/tests/fake_kom.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "jobs/job_texts.h"
#include "platform/files/output_file.h"

namespace zazodur::testing {

int FakeKom::KomInit() {
  // Only the first call after a close resets the jog variable, so a jog value set while unmapped
  // is lost at the next KomInit; the other variables and both slots survive a close.
  if (mapped == 0) vars[kVarJog] = kJogOff;
  mapped = 1;
  return 0;
}

int FakeKom::KomClose() {
  mapped = 0;
  calls.push_back("KomClose");
  return 0;
}

int FakeKom::KomSetString(const char* text, int slot) {
  KomInit();
  if (slot < 0 || slot > 1) return 1;
  slots[slot] = text;
  if (slot == 1) ++statusWrites;
  return 0;
}

int FakeKom::KomGetString(char* buffer, int slot) {
  KomInit();
  if (slot < 0 || slot > 1) return 1;
  if (slot == 0) {
    ++jobSlotReads;
    // The hook runs before the copy, so text it puts into the slot is what this very read returns.
    if (beforeJobSlotRead) beforeJobSlotRead();
  }
  std::memcpy(buffer, slots[slot].c_str(), slots[slot].size() + 1);
  return 0;
}

int FakeKom::KomSetVar(int index, int value) {
  if (index < 0 || index > 9) return 1;
  vars[index] = value;
  return 0;
}

int FakeKom::KomGetVar(int index) { return index >= 0 && index <= 9 ? vars[index] : 0; }

std::string FinalName(const std::string& path) {
  // Without a slash, npos + 1 wraps to 0: the folder is empty and the whole path is the name.
  const std::size_t slash = path.find_last_of('/') + 1;
  const std::string name = path.substr(slash);
  if (!platform::IsWorkingName(name)) return path;
  // A writer is handed its working file through the held folder: the folder as the user sees it.
  std::string folder = path.substr(0, slash);
  if (folder.starts_with("/proc/self/fd/")) {
    std::error_code ignored;
    // The trailing slash is cut off first, because with it the link would be followed and not
    // read.
    folder = std::filesystem::read_symlink(folder.substr(0, folder.size() - 1), ignored).string() + "/";
  }
  // Drops one leading and twelve trailing characters: an 18-character working name around "1.mp3"
  // gives those 5 back.
  return folder + name.substr(1, name.size() - 1 - 12);
}

int FakeKom::SoundPlay(const char* path, int number, const char* target) {
  calls.push_back("SoundPlay " + std::string(path) + "," + std::to_string(number) + "," +
                  FinalName(target));
  if (soundPlayResult == 0 || soundPlayResult == kSoundNoOutput) position = 1000;
  const std::string to = target;
  // Plain playback and "cdplay" write no file; any other target starts a decode and clears the
  // last failure.
  if (soundPlayResult == 1 && !to.empty() && to != "cdplay") {
    std::ofstream(to, std::ios::binary) << "RIFF";
    decoding = true;
    decoded = 0;
    decodeFailureSide = 0;
    decodeFailureReason.clear();
    decodeTarget = to;
  }
  return soundPlayResult;
}

int FakeKom::SoundSchritt(int n) {
  ++schrittCalls;
  if (!decoding) return 1000;
  decoded = std::min(1000, decoded + decodeStep);
  // Progress is capped at 1000, so the default failAt of 100000 is never reached.
  if (decoded >= failAt) {
    std::filesystem::remove(decodeTarget);
    decodeFailureSide = failSide;
    decodeFailureReason = failReason;
  }
  // Success and failure both answer 1000; only SoundDecodeFailure tells them apart. With
  // decodeStep 100 the tenth call ends the decode, while n = 1000 ends it at once.
  if (n == 1000 || decoded >= 1000 || decoded >= failAt) {
    decoding = false;
    return 1000;
  }
  return decoded;
}

int FakeKom::SoundDecodeFailure(char* reason, int size) {
  if (reason != nullptr && size > 0) {
    std::snprintf(reason, size_t(size), "%s", decodeFailureReason.c_str());
  }
  return decodeFailureSide;
}

int FakeKom::SoundClose() {
  calls.push_back("SoundClose");
  playTime = 0;
  return 1;
}

int FakeKom::SoundPitch(int rate) {
  calls.push_back("SoundPitch " + std::to_string(rate));
  return 1;
}

int FakeKom::SoundSetPosition(int value) {
  position = value;
  return 1;
}

int FakeKom::ASeek(int percent) {
  calls.push_back("ASeek " + std::to_string(percent));
  return 1;
}

int FakeKom::AJog(int flag) {
  calls.push_back("AJog " + std::to_string(flag));
  return 1;
}

int FakeKom::SoundSetError(int code) {
  errorCell = code;
  return 1;
}

int FakeKom::cdplay(int track) {
  calls.push_back("cdplay " + std::to_string(track));
  return 0;
}

int FakeKom::cdstop() {
  calls.push_back("cdstop");
  return -1;
}

int FakeKom::cdgettrackduration(int track) {
  calls.push_back("cdgettrackduration " + std::to_string(track));
  return cdTrackSeconds;
}

int FakeKom::cdsetposition(int perMille) {
  calls.push_back("cdsetposition " + std::to_string(perMille));
  return 0;
}

int FakeKom::Count(const std::string& prefix) const {
  int n = 0;
  for (const std::string& call : calls)
    if (call.starts_with(prefix)) ++n;
  return n;
}

std::string Job(int number, std::vector<std::pair<std::string, std::string>> entries) {
  jobs::JobTextBuilder job(number);
  for (const auto& [key, value] : entries) job.Add(key, value);
  return job.Close();
}

}  // namespace zazodur::testing

/*
 * Turns words typed on standard input into job texts in the job slot, and prints what comes back
 * in the status slot. A reading thread only collects words and posts each one to the form loop;
 * there Press looks up the sample, JobText builds its text and the slot is set. Start adds a timer
 * on the same loop that shows the status text. The reading thread thus never touches the slots,
 * the output or the random numbers itself.
 */
#include "zazodur/test_panel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <istream>
#include <ostream>
#include <thread>

#include "jobs/job_texts.h"
#include "zazodur/same_word.h"

namespace zazodur {

namespace {

// Lines end in CR alone; show them on one line.
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

}  // namespace

// Built once and the same vector on every call, which Press relies on when it compares iterators
// from separate calls. The caption is only printed; what gets posted comes from number and
// entries.
const std::vector<SampleJob>& SampleJobs() {
  static const std::vector<SampleJob> jobs = {
      {"CDCopy", "CD Copy", "", {{"speed", "2"}, {"command", "cdcopy"}}},
      {"Decode", "Decode c:\\test1.mp3 test1.wav", "12",
       {{"command", "decode"}, {"file000", "c:\\test1.mp3"}, {"file001", "c:\\test1.wav"}}},
      {"Grabi", "grabmp3 track01->c:\\t.wav", "",
       {{"command", "grabmp3"}, {"speed", "128"},
        {"file000", "Track01.cda"}, {"file001", "d:\\track001a.mp3"},
        {"file002", "Track02.cda"}, {"file003", "d:\\track002a.mp3"},
        {"file004", "Track03.cda"}, {"file005", "d:\\track003a.mp3"},
        {"file006", "Track04.cda"}, {"file007", "d:\\track004a.mp3"},
        {"file008", "Track05.cda"}, {"file009", "d:\\track005a.mp3"}}},
      {"ISO_Burn", "burn iso", "0",
       {{"Command", "write"}, {"speed", "2"}, {"iso", "1"}, {"Dir", "1"},
        {"volume", "mp3 CDROM"}, {"file000", "c:\\Wubo\\Neu"}}},
      {"Play1", "play44100 c:\\test.mp3", "111",
       {{"speed", "45"}, {"command", "play"}, {"file000", "g:\\test.mp3"}, {"pitch", "44100"},
        {"loopmode", "0"}}},
      {"play2", "playcd Track01.cda", "22",
       {{"speed", "46"}, {"analog", "0"}, {"command", "play"}, {"file000", "track03.cda"}}},
      {"Stop", "stop", "23", {{"command", "stop"}}},
      {"encode", "Encode c:\\test.wav c:\\test.mp3", "12",
       {{"command", "encode"}, {"speed", "128"},
        {"file000", "d:\\track01.wav"}, {"file001", "d:\\track01.mp3"},
        {"file002", "d:\\track02.wav"}, {"file003", "d:\\track02.mp3"},
        {"file004", "d:\\track03.wav"}, {"file005", "d:\\track03.mp3"},
        {"file006", "d:\\track04.wav"}, {"file007", "d:\\track04.mp3"},
        {"file008", "d:\\track05.wav"}, {"file009", "d:\\track05.mp3"}}},
      {"End", "End", "99", {{"command", "end"}}},
      {"Write", "Brennen c:\\test.mp3 c:\\test.wav", "122",
       {{"command", "write"}, {"speed", "2"}, {"file000", "c:\\test.mp3"},
        {"file001", "c:\\test.wav"}}},
  };
  return jobs;
}

std::string SampleValue(const std::string& folder, std::string_view value) {
  // The length is tested before the characters are indexed. With folder "samples", "c:\Wubo\Neu"
  // becomes "samples/Wubo/Neu"; the drive letter is dropped, so c: and d: paths land in the same
  // folder.
  const bool drivePath = value.size() >= 3 && std::isalpha(static_cast<unsigned char>(value[0])) &&
                         value[1] == ':' && value[2] == '\\';
  if (!drivePath) return std::string(value);
  std::string rest(value.substr(3));
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return (folder.empty() ? std::string(".") : folder) + "/" + rest;
}

TestPanel::TestPanel(KomApi& kom, platform::FormLoop& loop, std::string sampleFolder,
                     std::ostream& out)
    : kom_(kom), loop_(loop), sampleFolder_(std::move(sampleFolder)), out_(out) {}

void TestPanel::Start() {
  out_ << "Wubo_Kom test panel. Type a button name and Enter:\n";
  for (const SampleJob& job : SampleJobs()) out_ << "  " << job.button << "  (" << job.caption << ")\n";
  out_.flush();
  loop_.AddTimer(kStatusInterval, [this] { out_ << "Status: " << OneLine(ReadStatusSlot()) << std::endl; });
}

std::string TestPanel::JobText(const SampleJob& job) {
  std::string number(job.number);
  if (number.empty()) {
    // A fraction of 0.12346 gives 1235. Each call draws anew, so two texts built for the same
    // sample without a number usually differ.
    double fraction = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
    number = std::to_string(static_cast<long long>(std::nearbyint(fraction * 10000)));
  }
  // std::stoll throws on text that is not a number, so a sample's number must be digits or empty.
  jobs::JobTextBuilder text(std::stoll(number));
  for (const auto& [key, value] : job.entries) text.Add(key, SampleValue(sampleFolder_, value));
  return text.Close();
}

bool TestPanel::Press(std::string_view button) {
  auto job = std::find_if(SampleJobs().begin(), SampleJobs().end(),
                          [&](const SampleJob& j) { return SameWord(j.button, button); });
  if (job == SampleJobs().end()) return false;
  kom_.KomSetString(JobText(*job).c_str(), kJobSlot);
  // Compared with the table's spelling, not the typed word, so "play1" sets the pitch too.
  if (job->button == "Play1") kom_.SoundPitch(44100);
  return true;
}

std::string TestPanel::ReadStatusSlot() {
  // Room for any slot text, whatever another process has left in the slot.
  std::string buffer(kSlotBufferSize, '\0');
  kom_.KomGetString(buffer.data(), kStatusSlot);
  // Cuts the buffer at the first NUL; the marks at both ends are then checked, so that a partial
  // or foreign text comes out empty.
  std::string text(buffer.c_str());
  return text.starts_with(jobs::kBegin) && text.ends_with(jobs::kEnd) ? text : std::string();
}

void TestPanel::WatchInput(std::istream& in) {
  // Reading blocks, so it may not run on the loop's thread. Nothing joins this thread: the panel,
  // the loop and the stream must outlive it. word is captured by value because the next read
  // overwrites it.
  std::thread([this, &in] {
    std::string word;
    while (in >> word) {
      loop_.Post([this, word] {
        if (!Press(word)) out_ << "No button \"" << word << "\"" << std::endl;
      });
    }
  }).detach();
}

void TestPanel::ShowJobRead(const std::string& text) {
  out_ << "Befehl: " << OneLine(text) << std::endl;
}

}  // namespace zazodur

// The worker's test panel ("zazodur test [folder]"): each button of the panel becomes a word
// typed on standard input that posts a fixed sample job into the job slot, and the status
// text is printed every second. Sample files are looked for in the named folder.
#pragma once

#include <iosfwd>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process/form_loop.h"
#include "zazodur/kom_api.h"

namespace zazodur {

struct SampleJob {
  std::string_view button;
  std::string_view caption;
  std::string_view number;  // empty: a random number from 0 to 10000
  std::vector<std::pair<std::string_view, std::string_view>> entries;
};

const std::vector<SampleJob>& SampleJobs();

// A sample path such as "c:\test1.mp3" or "c:\Wubo\Neu" moved into folder; other values
// (numbers, words, "Track01.cda") stay as they are.
std::string SampleValue(const std::string& folder, std::string_view value);

class TestPanel {
 public:
  static constexpr platform::Millis kStatusInterval = 1000;

  TestPanel(KomApi& kom, platform::FormLoop& loop, std::string sampleFolder, std::ostream& out);

  // Prints the buttons and starts the status display.
  void Start();
  // Posts the sample job of the button (names compared without regard to case); false when
  // no button has that name.
  bool Press(std::string_view button);
  // The job text that Press posts for job.
  std::string JobText(const SampleJob& job);
  // The status text when it is complete, else empty.
  std::string ReadStatusSlot();
  // Reads words from in on a thread of its own and presses them on the loop's thread.
  void WatchInput(std::istream& in);
  // Shows a job text the worker has read.
  void ShowJobRead(const std::string& text);

 private:
  KomApi& kom_;
  platform::FormLoop& loop_;
  std::string sampleFolder_;
  std::ostream& out_;
  std::mt19937 random_;  // never seeded, as the panel's sample numbers have always been
};

}  // namespace zazodur

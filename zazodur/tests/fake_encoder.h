// An encoder whose progress the test scripts. Each start writes a partial MP3; the one encoding
// and each numbered one answer the next scripted progress per poll.
#pragma once

#include <algorithm>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zazodur/encoder_api.h"
#include "zazodur/tests/fake_kom.h"

namespace zazodur::testing {

class FakeEncoder final : public EncoderApi {
 public:
  std::vector<std::string> calls;
  std::vector<int> script = {250, 500, 750, 1000};
  std::deque<int> pending;
  std::map<int, std::deque<int>> jobs;  // the numbered encodings running, by number
  std::map<std::string, std::vector<int>> scriptFor;  // a numbered encoding's script by source
  std::map<std::string, std::string> sources;  // each numbered source's bytes when it started
  size_t mostAtOnce = 0;
  int loaded = 1;
  std::function<void()> onPoll;
  std::function<void()> onStartJob;   // called at each numbered start
  std::function<bool()> mayEnd;       // while false, numbered encodings answer 500

  int LoadEncoder() override { return Log("Load"), loaded; }
  int UnloadEncoder() override { return Log("Unload"), 0; }
  int StartFile(const char* wav, const char* mp3, int kbps) override {
    return Start("File", wav, mp3, kbps);
  }
  int StartStream(const char* wav, const char* mp3, int kbps) override {
    return Start("Stream", wav, mp3, kbps);
  }
  int StopStream() override { return Log("StopStream"), 0; }
  int Stop() override { return Log("Stop"), 0; }
  int GetProgress() override {
    if (onPoll) onPoll();
    if (!loaded) return -1;
    return Next(pending);
  }
  int StartFileJob(int job, const char* wav, const char* mp3, int kbps) override {
    Log("StartFileJob " + std::to_string(job) + " " + wav + "," + FinalName(mp3) + "," +
        std::to_string(kbps));
    if (onStartJob) onStartJob();
    if (!loaded) return -1;
    std::ifstream in(wav, std::ios::binary);
    if (!in) return -3;
    sources[wav] = std::string(std::istreambuf_iterator<char>(in), {});
    std::ofstream(mp3, std::ios::binary) << "ID3 " << wav;
    const auto s = scriptFor.find(wav);
    const std::vector<int>& steps = s != scriptFor.end() ? s->second : script;
    jobs[job].assign(steps.begin(), steps.end());
    mostAtOnce = std::max(mostAtOnce, jobs.size());
    return 0;
  }
  int GetProgressJob(int job) override {
    if (onPoll) onPoll();
    const auto j = jobs.find(job);
    if (j == jobs.end()) return -10;
    return mayEnd && !mayEnd() ? 500 : Next(j->second);
  }
  int StopJob(int job) override { return Log("StopJob " + std::to_string(job)), jobs.erase(job), 0; }
  std::map<int, Failure> failure;  // what GetFailure answers, by job (0: the one encoding)
  Failure GetFailure(int job) override { return failure[job]; }
  int Count(const std::string& prefix) const {
    return int(std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& c) { return c.starts_with(prefix); }));
  }

 private:
  void Log(const std::string& c) { calls.push_back(c); }
  static int Next(std::deque<int>& steps) {
    if (steps.empty()) return 1000;
    const int p = steps.front();
    if (steps.size() > 1) steps.pop_front();
    return p;
  }
  int Start(const std::string& mode, const char* wav, const char* mp3, int kbps) {
    Log("Start" + mode + " " + wav + "," + FinalName(mp3) + "," + std::to_string(kbps));
    if (!loaded) return -1;
    std::ofstream(mp3, std::ios::binary) << "ID3 partial";
    pending.assign(script.begin(), script.end());
    return 0;
  }
};

}  // namespace zazodur::testing

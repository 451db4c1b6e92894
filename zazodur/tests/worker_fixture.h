// A worker on the fake channel with a manual clock, ticked by hand, and a private folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "jobs/job_texts.h"
#include "zazodur/tests/fake_kom.h"
#include "zazodur/worker.h"

namespace zazodur::testing {

class WorkerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zazodur-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    worker_ = std::make_unique<Worker>(kom_, loop_, host_,
                                       WorkerPaths{MakeTempFileName(folder_, 0), folder_ + "/", ""});
    worker_->Start();
    kom_.vars[kVarPitch] = 44100;  // the main program's player writes it at its start
  }
  void TearDown() override {
    worker_.reset();
    std::filesystem::remove_all(folder_);
  }

  // Runs n ticks of 200 ms.
  void Ticks(int n) {
    for (int i = 0; i < n && host_.endCode < 0; ++i) {
      clock_.Advance(Worker::kTickInterval);
      loop_.PumpOnce();
    }
  }
  jobs::StatusRecord Status() const { return jobs::ParseStatusText(kom_.slots[kStatusSlot]); }
  void Post(const std::string& text) { kom_.slots[kJobSlot] = text; }
  void PostPlay(int number, const std::string& file) {
    Post(Job(number, {{"command", "play"}, {"analog", "0"}, {"file000", file}, {"loopmode", "0"}}));
  }
  WorkerState& State() { return worker_->state(); }

  platform::ManualClock clock_;
  platform::FormLoop loop_{clock_};
  FakeKom kom_;
  FakeHost host_;
  std::string folder_;
  std::unique_ptr<Worker> worker_;
};

}  // namespace zazodur::testing

// The job progress dialog: the bar's smoothing, what a status means for the dialog, and the
// dialog run against a scripted worker writing into the test's channel.
#include "commands/job_progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "command_fixture.h"
#include "commands/job_posting.h"
#include "engine/window_proc.h"
#include "platform/fakes/fake_window_backend.h"
#include "platform/fakes/scripted_message_box.h"
#include "platform/windows/window_system.h"
#include "ui/window.h"
#include "platform/fakes/eventually.h"

namespace {

using commands::EstimateJobProgress;
using commands::JobProgressEstimate;

TEST(EstimateJobProgress, CreepsWhileNothingIsReported) {
  JobProgressEstimate state;
  float previous = 0;
  for (int t = 250; t <= 1750; t += 250) {
    const float e = EstimateJobProgress(state, t, 0);
    EXPECT_GE(e, t * 0.0001f - 1e-4f) << t;
    EXPECT_GT(e, previous) << t;
    previous = e;
  }
}

TEST(EstimateJobProgress, SameTimeGivesTheSameEstimateAndAThousandIsFinal) {
  JobProgressEstimate state;
  const float first = EstimateJobProgress(state, 500, 100);
  EXPECT_FLOAT_EQ(first, 100.0f);
  EXPECT_FLOAT_EQ(EstimateJobProgress(state, 500, 700), first);
  EXPECT_FLOAT_EQ(EstimateJobProgress(state, 750, 1000), 1000.0f);
  EXPECT_FLOAT_EQ(state.estimate, first);  // 1000 leaves the memory alone
}

TEST(EstimateJobProgress, AJumpMovesAtMostHalfAgainAsFastAndAStallAtLeastHalvesTheRate) {
  JobProgressEstimate state;
  for (int t = 250; t <= 2000; t += 250) EstimateJobProgress(state, t, t / 20);  // 0.05 per ms
  const float rate = state.rate;
  const float before = state.estimate;
  const float jumped = EstimateJobProgress(state, 2250, 500);
  EXPECT_LE(jumped - before, 1.5f * rate * 250 + 1e-3f);
  const float rateAfterJump = state.rate;
  EstimateJobProgress(state, 2500, 500);  // stalls
  EXPECT_GE(state.rate, 0.5f * rateAfterJump - 1e-6f);
  EXPECT_LT(state.rate, rateAfterJump);
}

TEST(EstimateJobProgress, NeverReachesTheEndBeforeTheWorkerDoes) {
  JobProgressEstimate state;
  float previous = 0;
  for (int t = 250; t <= 200000; t += 250) {
    const float e = EstimateJobProgress(state, t, std::min(t / 10, 990));
    ASSERT_GE(e, previous);
    ASSERT_LE(e, 999.9f);
    previous = e;
  }
  EXPECT_GT(previous, 990.0f);
}

std::string Status(const std::string& word, int progress, int job, int error = 0,
                   const std::string& pid = "77") {
  jobs::StatusRecord status;
  status.word = word;
  status.progress = progress;
  status.jobNumber = job;
  status.error = error;
  status.processId = pid;
  return jobs::BuildStatusText(status);
}

TEST(ReadJobPoll, EndsOnlyForTheFollowedJob) {
  struct Case {
    const char* name;
    std::string status;
    bool readable, wordMatches, ends;
  };
  const Case cases[] = {
      {"done", Status("grab", 1000, 7), true, true, true},
      {"done under another word", Status("stop", 1000, 7), true, false, true},
      {"previous job done", Status("play", 1000, 6), true, false, false},
      {"writer failure", Status("write", 300, 7, 10), true, false, true},
      {"no source", Status("grab", 300, 7, 11), true, true, true},
      {"other code", Status("grab", 300, 7, 12), true, true, false},
      {"error of another job", Status("grab", 300, 6, 11), true, true, false},
      {"running", Status("grab", 300, 7), true, true, false},
      {"cleared slot", "", false, false, false},
  };
  for (const Case& c : cases) {
    JobProgressEstimate estimate;
    const commands::JobPollView view = commands::ReadJobPoll(c.status, "grab", 7, 500, "done", estimate);
    EXPECT_EQ(view.readable, c.readable) << c.name;
    EXPECT_EQ(view.wordMatches, c.wordMatches) << c.name;
    EXPECT_EQ(view.ends, c.ends) << c.name;
  }
}

TEST(ReadJobPoll, LabelAndBarFollowTheEstimate) {
  JobProgressEstimate estimate;
  const auto view = commands::ReadJobPoll(Status("grab", 1000, 3), "grab", 3, 800, "finished", estimate);
  EXPECT_EQ(view.label, "100.00 % finished");
  EXPECT_EQ(view.barStep, 1000);
  EXPECT_EQ(commands::ProgressLabel(99.99f, "x"), "99.99 % x");
}

// A job that ends with an error says so in its box; its bar is not shown full and finished.
TEST(ReadJobPoll, AFailedEndIsNotShownAsFinished) {
  for (int error : {10, 11}) {
    JobProgressEstimate estimate;
    const auto view =
        commands::ReadJobPoll(Status("write", 1000, 3, error), "write", 3, 800, "finished", estimate);
    EXPECT_TRUE(view.ends) << error;
    EXPECT_NE(view.label, "100.00 % finished") << error;
    EXPECT_LT(view.barStep, 1000) << error;
  }
}

// The dialog against a worker that a thread of the test plays.
class JobProgressDialogTest : public commandtest::CommandTest {
 protected:
  void SetUp() override {
    Start(R"(
(Szene (S_Progress
.Typ = Szene
))
(MultiBitmap (MBM_DialogProgress
.Typ = MultiBitmap
))
(Button (B_AbbrechenDialog
.Typ = Button
))
(Bitmap
(BM_TextPrint1
.Typ = Bitmap
)
(BM_TextPrint2
.Typ = Bitmap
)
(BM_DialTitl
.Typ = Bitmap
)
)
(Texte (T_Texte
.Typ = Texte
.ProgressFinished.Text = done
.JobWorkerLost.Type = Error
.JobWorkerLost.Header = Worker
.JobWorkerLost.Text = The worker stopped
))
)");
    engine::Shell().workerPresent = [] { return true; };
  }
  void TearDown() override {
    if (worker_.joinable()) worker_.join();
    engine::Shell().workerPresent = [] { return true; };
  }
  // Posts a job numbered as the dialog will see it.
  int PostGrab() {
    commands::JobPost post;
    post.Text().Add("command", "grabwav");
    post.Write(*engine_);
    return post.Number();
  }
  void Worker(std::function<void()> script) { worker_ = std::thread(std::move(script)); }
  static void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // Polls `condition` every 5 ms; false after a minute, which only a fault takes.
  static bool Until(const std::function<bool()>& condition) {
    return platform::fakes::Eventually(condition, platform::fakes::kGuard,
                                       std::chrono::milliseconds(5));
  }
  // The scripted worker's first status must come after the dialog emptied the slot.
  static void UntilTheDialogIsOpen() {
    Until([] { return commands::JobDialogActive.load(); });
  }
  // Each poll reads the status first and then asks, from the polling thread, whether the worker
  // is there: counted, the asks tell when a poll that began after a write has ended.
  void CountPolls() {
    const std::thread::id main = std::this_thread::get_id();
    engine::Shell().workerPresent = [this, main] {
      if (std::this_thread::get_id() != main) ++polls_;
      return present_.load();
    };
  }
  // Waits until a poll that began now has ended, or the dialog has closed.
  void UntilPolled() {
    const int before = polls_;
    Until([&] { return polls_ >= before + 2 || !commands::JobDialogActive; });
  }

  std::thread worker_;
  std::atomic<int> polls_{0};
  std::atomic<bool> present_{true};
};

// Each status stands until a poll has read it: the last song's end has had its chance to close
// the dialog before the job's own end comes.
TEST_F(JobProgressDialogTest, FollowsTheJobToItsEndAndCloses) {
  const int job = PostGrab();
  CountPolls();
  std::atomic<bool> ownEndWritten{false};
  Worker([this, job, &ownEndWritten] {
    UntilTheDialogIsOpen();
    KomSetString(Status("play", 1000, job - 1).c_str(), kom::kStatusSlot);  // the last song
    UntilPolled();
    KomSetString(Status("grab", 500, job).c_str(), kom::kStatusSlot);
    UntilPolled();
    ownEndWritten = true;
    KomSetString(Status("grab", 1000, job).c_str(), kom::kStatusSlot);
  });
  player_->ShowJobProgress("Grab", "Tracks to WAV", "grab");
  EXPECT_TRUE(ownEndWritten) << "the dialog closed before the job's own end";
  worker_.join();
  EXPECT_FALSE(commands::JobDialogActive);
  const auto bar = Logged("MBM_DialogProgress.StepTo=");
  ASSERT_GE(bar.size(), 3u);
  EXPECT_EQ(bar.front(), "MBM_DialogProgress.StepTo=0");
  EXPECT_EQ(bar.back(), "MBM_DialogProgress.StepTo=0");
  EXPECT_EQ(Logged("BM_DialTitl.SetText=").front(), "BM_DialTitl.SetText=Grab");
  EXPECT_EQ(Logged("BM_TextPrint2.SetText=").front(), "BM_TextPrint2.SetText=Tracks to WAV");
  EXPECT_EQ(Logged("BM_TextPrint1.SetText=").front(), "BM_TextPrint1.SetText=0.00 % done");
  EXPECT_EQ(Logged("S_Progress.Visible=").back(), "S_Progress.Visible=false");
}

TEST_F(JobProgressDialogTest, CancelStopsTheJobWithinOnePoll) {
  PostGrab();
  // Every poll asks, from the polling thread, whether the worker is there: the asks count them.
  std::atomic<int> polls{0}, pollsAtCancel{-1};
  const std::thread::id main = std::this_thread::get_id();
  engine::Shell().workerPresent = [&polls, main] {
    if (std::this_thread::get_id() != main) ++polls;
    return true;
  };
  Worker([this, &polls, &pollsAtCancel] {
    Until([&] { return polls > 0; });  // the dialog is open and polling
    commands::PlayerCommand::OnCancel(*player_, "Cancel", "true");
    pollsAtCancel = polls.load();
  });
  player_->ShowJobProgress("Grab", "Tracks", "grab");
  worker_.join();
  EXPECT_GE(pollsAtCancel.load(), 0);
  EXPECT_LE(polls - pollsAtCancel, 1) << "polls after the cancel";
  EXPECT_EQ(PostedJob().command, "stop");
  EXPECT_FALSE(player_->workerLost);
}

TEST_F(JobProgressDialogTest, QuittingDuringTheDialogStopsTheJobAndPassesTheQuitOn) {
  PostGrab();
  platform::SystemClock clock;
  platform::WindowSystem system(std::make_unique<platform::FakeWindowBackend>(clock), clock);
  platform::WindowSystem::SetCurrent(&system);
  Worker([&system] {
    UntilTheDialogIsOpen();
    system.PostQuit(0);
  });
  player_->ShowJobProgress("Grab", "Tracks", "grab");
  platform::WindowSystem::SetCurrent(nullptr);
  EXPECT_EQ(PostedJob().command, "stop");
  EXPECT_TRUE(system.QuitPending());  // the program's own loop ends next
  EXPECT_FALSE(commands::JobDialogActive);
  EXPECT_FALSE(player_->workerLost);
}

TEST_F(JobProgressDialogTest, AWorkerThatGoesAwayEndsTheDialogWithAMessage) {
  const int job = PostGrab();
  platform::ScriptedMessageBox boxes;
  CountPolls();
  Worker([this, job] {
    UntilTheDialogIsOpen();
    KomSetString(Status("grab", 200, job).c_str(), kom::kStatusSlot);
    UntilPolled();
    present_ = false;  // the status stays as the dead worker left it
  });
  player_->ShowJobProgress("Grab", "Tracks", "grab");
  EXPECT_TRUE(player_->workerLost);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "The worker stopped");
}

// The worker that took the job is replaced once the dialog has read its status: the dialog
// ends as lost. A dialog that misses it is cancelled after a minute, so the case fails instead
// of hanging.
TEST_F(JobProgressDialogTest, AReplacedWorkerCountsAsGone) {
  const int job = PostGrab();
  platform::ScriptedMessageBox boxes;
  // Each poll reads the status first and then asks, from the polling thread, whether the
  // worker is there: the second ask after a write ends a poll that began after it.
  std::atomic<int> polls{0};
  const std::thread::id main = std::this_thread::get_id();
  engine::Shell().workerPresent = [&polls, main] {
    if (std::this_thread::get_id() != main) ++polls;
    return true;
  };
  std::atomic<bool> ended{false};
  Worker([this, job, &polls, &ended] {
    const auto until = [&ended](const std::function<bool()>& condition) {
      for (int waited = 0; waited < 60000 && !ended && !condition(); waited += 5) Pause(5);
      return condition();
    };
    until([] { return commands::JobDialogActive.load(); });
    KomSetString(Status("grab", 200, job, 0, "100").c_str(), kom::kStatusSlot);
    const int before = polls;
    if (until([&] { return polls >= before + 2; }))
      KomSetString(Status("grab", 200, job, 0, "101").c_str(), kom::kStatusSlot);
    until([] { return false; });
    if (!ended) commands::PlayerCommand::OnCancel(*player_, "Cancel", "true");
  });
  player_->ShowJobProgress("Grab", "Tracks", "grab");
  ended = true;
  worker_.join();
  EXPECT_TRUE(player_->workerLost);
  EXPECT_EQ(boxes.Shown().size(), 1u);
}

// Whenever the worker that took the job is replaced or goes, the dialog ends as lost. A dialog
// that misses it is cancelled after a minute, so the case fails instead of hanging.
TEST_F(JobProgressDialogTest, AWorkerReplacedOrGoneAtAnyMomentEndsTheDialogAsLost) {
  struct Case {
    const char* name;
    std::string tookJob;  // the status written before the dialog opens; empty for none
    bool replaced;        // the replacement writes its own status once the first poll has ended
    bool presentAtAll;
  };
  const Case cases[] = {
      // The first worker's status is there when the dialog opens, but no poll ever reads it.
      {"replaced between the first polls", "100", true, true},
      {"gone before the dialog opens", "100", false, false},
      {"gone without ever writing", "", false, false},
  };
  for (const Case& c : cases) {
    const int job = PostGrab();
    platform::ScriptedMessageBox boxes;
    polls_ = 0;
    present_ = c.presentAtAll;
    CountPolls();
    if (!c.tookJob.empty())
      KomSetString(Status("grab", 200, job, 0, c.tookJob).c_str(), kom::kStatusSlot);
    std::atomic<bool> ended{false};
    Worker([this, job, &c, &ended] {
      if (c.replaced) {
        Until([&] { return polls_ >= 1 || ended; });
        KomSetString(Status("grab", 200, job, 0, "101").c_str(), kom::kStatusSlot);
      }
      Until([&ended] { return ended.load(); });
      if (!ended) commands::PlayerCommand::OnCancel(*player_, "Cancel", "true");
    });
    player_->ShowJobProgress("Grab", "Tracks", "grab");
    ended = true;
    worker_.join();
    EXPECT_TRUE(player_->workerLost) << c.name;
    EXPECT_EQ(boxes.Shown().size(), 1u) << c.name;
  }
}

// The dialog belongs to the record window while the record scene is open (a grab started
// there), and to the main window otherwise; the scene's placement then centres it over its own.
TEST_F(JobProgressDialogTest, TheDialogBelongsToTheRecordWindowWhileItIsOpen) {
  platform::SystemClock clock;
  platform::WindowSystem system(std::make_unique<platform::FakeWindowBackend>(clock), clock);
  platform::WindowSystem::SetCurrent(&system);
  engine::ClassRegistry registry;
  commandtest::RegisterPlayerAndProbes(registry, "Window");
  registry.Register("Window", &ui::Window::Create);
  for (const char* recordStatus : {"open", "closed"}) {
    SCOPED_TRACE(recordStatus);
    Start(std::string(R"(
(PlayerCommand (PC_PlayerCommand
.Window = W_MainScreen
))
(Texte (T_Texte
.Typ = Texte
.ProgressFinished.Text = done
))
(Szene
(S_Progress
.Typ = Szene
.Window = W_Progress
)
(S_Record
.Typ = Szene
.Window = W_Record
.Status = )") + recordStatus + R"(
))
(Window
(W_MainScreen
.Typ = Window
.Width = 750
.Height = 540
)
(W_Record
.Typ = Window
.Parent = W_MainScreen
.X = 9
.Y = 68
.Width = 732
.Height = 428
)
(W_Progress
.Typ = Window
.Parent = W_MainScreen
.Center = true
.Width = 340
.Height = 130
.Title = Progress
))
)", registry);
    auto window = [this](const char* name) {
      return static_cast<ui::Window*>(&engine_->FindOrCreate("Window", name));
    };
    window("W_MainScreen")->SetVisible("Visible", "create");
    window("W_Record")->SetVisible("Visible", "create");
    const int job = PostGrab();
    Worker([job] {
      UntilTheDialogIsOpen();
      KomSetString(Status("grab", 1000, job).c_str(), kom::kStatusSlot);
    });
    player_->ShowJobProgress("Grab", "Tracks", "grab");
    worker_.join();
    ui::Window& dialog = *window("W_Progress");
    const bool overRecord = std::string(recordStatus) == "open";
    ui::Window& owner = *window(overRecord ? "W_Record" : "W_MainScreen");
    EXPECT_EQ(system.Parent(dialog.native.handle), owner.native.handle);
    EXPECT_EQ(dialog.native.parent, &owner.native);
    dialog.SetVisible("Visible", "true");  // as the scene shows it
    const platform::Area centred = overRecord ? platform::Area{196, 149, 340, 130}
                                              : platform::Area{205, 205, 340, 130};
    EXPECT_EQ(system.Geometry(dialog.native.handle), centred);
  }
  engine_.reset();  // its windows go while their system is still there
  platform::WindowSystem::SetCurrent(nullptr);
}

}  // namespace

/*
 * Drives a FormLoop through its timers, posted events, nested pumps, quitting and signals. The
 * timing tests use a ManualClock, moving it by hand and pumping once per step, so their tick
 * counts are exact. The tests with a second thread or a real signal use the SystemClock and Run,
 * which returns once a handler has called Quit.
 */
#include "platform/process/form_loop.h"
#include "platform/fakes/eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

using platform::FormLoop;
using platform::ManualClock;

TEST(FormLoop, TimerFiresOnItsIntervalAndNeverInABurst) {
  ManualClock clock;
  FormLoop loop(clock);
  int ticks = 0;
  loop.AddTimer(200, [&] { ++ticks; });

  // The advances add up: ticks come at 200 and 400 ms, one late tick at 5400, and the next a full
  // interval after that, at 5600.
  const struct { platform::Millis advance; int ticks; } steps[] = {
      {199, 0}, {1, 1}, {100, 1}, {100, 2},
      {5000, 3},  // a long stall gives one late tick, not 25
      {199, 3}, {1, 4},
  };
  for (const auto& s : steps) {
    clock.Advance(s.advance);
    loop.PumpOnce();
    EXPECT_EQ(ticks, s.ticks) << "after advancing " << s.advance;
  }
}

TEST(FormLoop, ARetimedTimerTicksFirstAfterItsDelayThenOnItsNewInterval) {
  ManualClock clock;
  FormLoop loop(clock);
  int ticks = 0;
  FormLoop::TimerId id = loop.AddTimer(200, [&] { ++ticks; });
  clock.Advance(100);
  // Retimed at 100 ms, the timer is next due at 2100 and then at 4100, which the steps below
  // approach to within 1 ms.
  loop.RetimeTimer(id, 2000, 2000);  // rests: the tick due in 100 ms goes
  const struct { platform::Millis advance; int ticks; } steps[] = {
      {100, 0}, {1899, 0}, {1, 1}, {1999, 1}, {1, 2},
  };
  for (const auto& s : steps) {
    clock.Advance(s.advance);
    loop.PumpOnce();
    EXPECT_EQ(ticks, s.ticks) << "after advancing " << s.advance;
  }
  loop.RetimeTimer(id, 200, 0);  // woken: ticks at once, then at the pace again
  loop.PumpOnce();
  EXPECT_EQ(ticks, 3);
  clock.Advance(200);
  loop.PumpOnce();
  EXPECT_EQ(ticks, 4);
}

TEST(FormLoop, SleepDoesNotPumpButANestedPumpRunsTimersAndEvents) {
  ManualClock clock;
  FormLoop loop(clock);
  int depth = 0, maxDepth = 0, ticks = 0, posted = 0;
  // One outer pump gives three ticks: each of the first two posts an event, sleeps past the next
  // due time and pumps, which runs that event and then the next tick one level deeper. The third
  // only counts, which ends the recursion.
  loop.AddTimer(200, [&] {
    ++ticks;
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    if (depth < 3) {
      loop.Post([&] { ++posted; });
      loop.Sleep(250);  // no event runs during a sleep
      EXPECT_EQ(posted, depth - 1);
      loop.PumpOnce();  // the tick re-enters from its own wait
    }
    --depth;
  });
  clock.Advance(200);
  loop.PumpOnce();
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(maxDepth, 3);
  EXPECT_EQ(posted, 2);
}

TEST(FormLoop, TimerRemovedByItsOwnHandlerStops) {
  ManualClock clock;
  FormLoop loop(clock);
  int ticks = 0;
  // Declared before the handler, which captures it by reference and so reads the id that AddTimer
  // has returned by then.
  FormLoop::TimerId id = 0;
  id = loop.AddTimer(10, [&] {
    ++ticks;
    loop.RemoveTimer(id);
  });
  for (int i = 0; i < 5; ++i) {
    clock.Advance(10);
    loop.PumpOnce();
  }
  EXPECT_EQ(ticks, 1);
}

TEST(FormLoop, QuitEndsRunAndEveryNestedPump) {
  platform::SystemClock clock;
  FormLoop loop(clock);
  std::atomic<int> nestedPumps{0};
  bool innerSawQuit = false;
  std::thread other;
  loop.AddTimer(5, [&] {
    // The quit comes from another thread once the wait below has pumped, however late this
    // tick is (a minute is only a guard).
    if (!other.joinable()) {
      // The nested pump can run this same tick again; assigning a second thread over a joinable
      // one would terminate the process.
      other = std::thread([&] {
        platform::fakes::Eventually([&] { return nestedPumps != 0; });
        loop.Post([&] { loop.Quit(); });
      });
    }
    // A nested wait loop, as a job's waiting loop runs it.
    while (loop.PumpOnce()) ++nestedPumps;
    innerSawQuit = true;
  });
  loop.Run();
  other.join();
  EXPECT_TRUE(innerSawQuit);
  EXPECT_GT(nestedPumps, 0);
  // The quit lasts: a pump after Run has returned still answers false.
  EXPECT_FALSE(loop.PumpOnce());
}

TEST(FormLoop, PostedEventsRunInOrderOnTheLoopThread) {
  platform::SystemClock clock;
  FormLoop loop(clock);
  std::vector<int> order;
  std::thread::id loopThread = std::this_thread::get_id();
  std::atomic<bool> sameThread{true};
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i)
      loop.Post([&, i] {
        order.push_back(i);
        if (std::this_thread::get_id() != loopThread) sameThread = false;
      });
    // Posted last, so the 100 events before it have run when the loop quits.
    loop.Post([&] { loop.Quit(); });
  });
  loop.Run();
  poster.join();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
  EXPECT_TRUE(sameThread);
}

TEST(FormLoop, TerminationSignalIsDeliveredAsAnEvent) {
  platform::SystemClock clock;
  FormLoop loop(clock);
  // Unblocked, the SIGHUP sent below would end the test process by its default action.
  FormLoop::BlockTerminationSignals();
  bool handled = false;
  loop.WatchTerminationSignals([&] {
    handled = true;
    loop.Quit();
  });
  loop.AddTimer(20, [] { kill(getpid(), SIGHUP); });
  loop.Run();
  EXPECT_TRUE(handled);
}

}  // namespace

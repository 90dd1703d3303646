/*
 * Checks the real clock against real time with generous margins, and the manual one with exact
 * values. Both are used through the same Clock interface.
 */
#include "platform/clock.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace vl {
namespace {

TEST(Clock, RealClockMovesForward) {
  Clock c = realClock();
  int64_t a = c.monotonicMs();
  EXPECT_GE(c.monotonicMs(), a);
  EXPECT_GT(c.unixMs(), 1'600'000'000'000);
  LocalTime t = c.localTime(0);
  // West of UTC, time 0 still falls in 1969.
  EXPECT_GE(t.year, 1969);
}

TEST(Clock, ManualClockDrivesBothClocks) {
  test::ManualClock m(500, 10'000);
  Clock c = m.clock();
  m.advance(250);
  EXPECT_EQ(c.monotonicMs(), 750);
  EXPECT_EQ(c.unixMs(), 10'250);
}

TEST(Clock, RealMicrosecondsFollowTheMilliseconds) {
  Clock c = realClock();
  const int64_t ms = c.monotonicMs();
  const int64_t us = c.monotonicUs();
  // The milliseconds are read first, so the later reading can't be smaller; 50 ms allows for
  // scheduling delays.
  EXPECT_GE(us / 1000, ms);
  EXPECT_LE(us / 1000, ms + 50);
}

TEST(Clock, SleepUntilReachesItsDeadline) {
  Clock c = realClock();
  const int64_t past = c.monotonicUs() - 1'000'000;
  int64_t t0 = c.monotonicUs();
  c.sleepUntil(past); // already passed: at once
  EXPECT_LT(c.monotonicUs() - t0, 50'000);
  const int64_t deadline = c.monotonicUs() + 30'000;
  c.sleepUntil(deadline);
  EXPECT_GE(c.monotonicUs(), deadline);
}

// The handler must exist, since an ignored signal would not interrupt a sleep.
void ignoreSignal(int) {}

// A signal cuts the sleep short; it resumes toward the same deadline.
TEST(Clock, SleepUntilResumesAfterASignal) {
  struct sigaction sa {};
  struct sigaction old {};
  sa.sa_handler = &ignoreSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0; // no SA_RESTART: the sleep returns EINTR
  ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
  Clock c = realClock();
  const int64_t deadline = c.monotonicUs() + 300'000;
  std::atomic<bool> asleep{false};
  std::atomic<int64_t> woke{0};
  std::thread sleeper([&] {
    asleep = true;
    c.sleepUntil(deadline);
    woke = c.monotonicUs();
  });
  ASSERT_TRUE(test::waitFor([&] { return asleep.load(); }));
  // Five signals 20 ms apart take about 100 ms, well inside the 300 ms sleep.
  for (int i = 0; i < 5 && woke == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pthread_kill(sleeper.native_handle(), SIGUSR1);
  }
  // The handler stays installed until the thread has ended, because SIGUSR1 ends the process by
  // default.
  sleeper.join();
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_GE(woke.load(), deadline);
}

TEST(Clock, ManualClockSleepMovesItToTheDeadline) {
  test::ManualClock m(500, 10'000);
  Clock c = m.clock();
  c.sleepUntil(800'250);
  EXPECT_EQ(c.monotonicUs(), 800'250);
  EXPECT_EQ(c.monotonicMs(), 800);
  // The sleep covers 300.25 ms, and both millisecond readings drop the fraction.
  EXPECT_EQ(c.unixMs(), 10'300);
  c.sleepUntil(600'000); // a deadline behind it never moves it back
  EXPECT_EQ(c.monotonicUs(), 800'250);
  m.advance(1);
  EXPECT_EQ(c.steadyUs(), 801'250);
}

TEST(Clock, ClockMadeWithoutMicrosecondsFallsBack) {
  test::ManualClock m(2000);
  // Only the millisecond sources are supplied, so steadyUs multiplies by 1000: 2000 becomes
  // 2'000'000.
  Clock c{[&] { return m.monotonicMs(); }, [&] { return m.unixMs(); }, realClock().localTime};
  EXPECT_EQ(c.steadyUs(), 2'000'000);
  c.sleepUntil(0); // passed: returns at once
  EXPECT_EQ(c.steadyUs(), 2'000'000);
}

} // namespace
} // namespace vl

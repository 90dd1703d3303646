/*
 * Supplies the machine's own time and sleep functions as a Clock, and lets another thread end a
 * paced sleep through a WakeSignal. Deadlines are absolute microseconds on the monotonic clock. A
 * Clock built with other functions goes through the same two sleepUntil calls, which fall back to
 * what that clock offers.
 */
#include "platform/clock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

namespace vl {

namespace {

int64_t realMonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t realMonotonicUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1'000'000 + ts.tv_nsec / 1000;
}

int64_t realUnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// An absolute deadline, so a sleep cut short by a signal resumes toward the
// same instant instead of drifting by the time already slept.
void realSleepUntilUs(int64_t deadlineUs) {
  // A negative deadline has already passed, and could give a negative tv_nsec, which
  // clock_nanosleep rejects.
  if (deadlineUs < 0) return;
  timespec ts{};
  // 1,500,000 us becomes 1 s and 500,000,000 ns.
  ts.tv_sec = static_cast<time_t>(deadlineUs / 1'000'000);
  ts.tv_nsec = static_cast<long>(deadlineUs % 1'000'000) * 1000;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

LocalTime realLocalTime(int64_t unixMs) {
  std::time_t secs = static_cast<std::time_t>(unixMs / 1000);
  // Division rounds toward zero, so instants before the epoch need one step down: -1500 ms gives
  // -1, then -2.
  if (unixMs % 1000 < 0) --secs;
  std::tm tm{};
  LocalTime out;
  if (localtime_r(&secs, &tm) == nullptr) return out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.weekday = tm.tm_wday;
  out.yearDay = tm.tm_yday;
  return out;
}

} // namespace

void Clock::sleepUntil(int64_t deadlineUs) const {
  if (sleepUntilUs) {
    sleepUntilUs(deadlineUs);
    return;
  }
  // This clock's zero may differ from the machine's, so only the difference carries over: reading
  // 5,000 with deadline 8,000 sleeps 3,000 real microseconds.
  const int64_t left = deadlineUs - steadyUs();
  if (left > 0) realSleepUntilUs(realMonotonicUs() + left);
}

void WakeSignal::raise() {
  {
    // Setting the flag under the mutex keeps a raise from slipping between a sleeper's check and
    // its wait.
    std::lock_guard<std::mutex> lock(mutex_);
    raised_ = true;
  }
  cv_.notify_all();
}

void WakeSignal::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  raised_ = false;
}

bool WakeSignal::raised() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return raised_;
}

bool Clock::sleepUntil(int64_t deadlineUs, WakeSignal& wake) const {
  using Sleep = void (*)(int64_t);
  // target gives null unless a plain function pointer of this type is stored, so wrapped functions
  // and an empty member take the uncuttable path.
  const Sleep* sleep = sleepUntilUs ? sleepUntilUs.target<Sleep>() : nullptr;
  if (sleep == nullptr || *sleep != &realSleepUntilUs) {
    if (wake.raised()) return false;
    sleepUntil(deadlineUs);
    return !wake.raised();
  }
  // steady_clock is CLOCK_MONOTONIC here, the clock realSleepUntilUs sleeps on.
  const std::chrono::steady_clock::time_point at{std::chrono::microseconds(std::max<int64_t>(deadlineUs, 0))};
  std::unique_lock<std::mutex> lock(wake.mutex_);
  // The predicate is tested before waiting and after each wake-up, so an earlier raise returns at
  // once and a spurious wake-up does not end the sleep. The flag stays set for the caller to
  // clear.
  wake.cv_.wait_until(lock, at, [&] { return wake.raised_; });
  return !wake.raised_;
}

Clock realClock() {
  return Clock{&realMonotonicMs, &realUnixMs, &realLocalTime, &realMonotonicUs, &realSleepUntilUs};
}

} // namespace vl

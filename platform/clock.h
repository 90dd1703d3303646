#pragma once
// The one clock every part of the program reads. Code that needs the time
// takes a Clock (by value; copies share nothing but the functions) so tests
// can drive time instead of sleeping.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace vl {

struct LocalTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 4; // 0 Sunday .. 6 Saturday
  int yearDay = 0; // 0..365
};

// Cuts a paced loop's sleep short from another thread, so that stopping the
// loop does not wait out its tick. Raised stays raised until cleared: a
// raise that comes just before the sleep still ends it.
class WakeSignal {
public:
  void raise();
  void clear();
  bool raised() const;

private:
  friend struct Clock;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool raised_ = false; // mutex_
};

struct Clock {
  // Milliseconds of a clock that never goes back (time-outs, animation).
  std::function<int64_t()> monotonicMs;
  // Milliseconds since the Unix epoch (message times, save times, expiry).
  std::function<int64_t()> unixMs;
  // The local calendar time of a Unix-milliseconds instant.
  std::function<LocalTime(int64_t unixMs)> localTime;
  // Microseconds of the same monotonic clock (paced loops). These two may
  // be left out where a clock is built by hand; see steadyUs and sleepUntil.
  std::function<int64_t()> monotonicUs = nullptr;
  // Sleeps until the monotonic clock reads at least the deadline, in
  // microseconds; returns at once for a deadline already passed.
  std::function<void(int64_t deadlineUs)> sleepUntilUs = nullptr;

  int64_t steadyNow() const { return monotonicMs(); }
  int64_t systemNow() const { return unixMs(); }
  LocalTime localNow() const { return localTime(unixMs()); }
  // The microsecond reading, or the millisecond one scaled for a clock made
  // without it.
  int64_t steadyUs() const { return monotonicUs ? monotonicUs() : monotonicMs() * 1000; }
  // Sleeps through sleepUntilUs; a clock made without it sleeps for the
  // time left on its own reading.
  void sleepUntil(int64_t deadlineUs) const;
  // The same sleep, ended early by the signal; false when it was raised.
  // Only the machine's own sleep can be cut short in its middle; any other
  // (a test's clock) sleeps as it is, the signal looked at before and after.
  bool sleepUntil(int64_t deadlineUs, WakeSignal& wake) const;
};

// The real clocks of the machine.
Clock realClock();

} // namespace vl

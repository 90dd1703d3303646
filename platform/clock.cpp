#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace vl {

namespace {

int64_t realMonotonicMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t realUnixMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

LocalTime realLocalTime(int64_t unixMs) {
  std::time_t secs = static_cast<std::time_t>(unixMs / 1000);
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

Clock realClock() {
  return Clock{&realMonotonicMs, &realUnixMs, &realLocalTime};
}

} // namespace vl

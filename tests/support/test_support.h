#pragma once
// Small tools that every test suite shares.

#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vl::test {

// A fresh folder for one test, removed with everything in it at the end.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  std::string str() const { return path_.string(); }

private:
  std::filesystem::path path_;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

// A TCP port on 127.0.0.1 that was free a moment ago (bound to 0, read back).
uint16_t freeLoopbackPort();
// A port P such that P .. P+count-1 were all free for TCP and UDP.
uint16_t freeLoopbackPortRun(int count);

// Polls cond until it holds or the deadline passes; true when it held.
bool waitFor(const std::function<bool()>& cond,
             std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

std::string readFile(const std::filesystem::path& p);
void writeFile(const std::filesystem::path& p, const std::string& contents);

// What may stand where the program expects one of its files: a folder, a
// named pipe that nobody writes, a file whose every read fails (a link to
// /proc/self/mem, which even root cannot read at its start), an empty file.
enum class InTheWay { Folder, Pipe, Unreadable, Empty };
inline constexpr InTheWay kEveryInTheWay[] = {InTheWay::Folder, InTheWay::Pipe, InTheWay::Unreadable,
                                              InTheWay::Empty};
const char* nameOf(InTheWay kind);
void putInTheWay(const std::filesystem::path& p, InTheWay kind);
// Whether p is still what putInTheWay left there.
bool stillInTheWay(const std::filesystem::path& p, InTheWay kind);

// Lower-case hex of bytes, and bytes of a hex text (either case; a character
// that is not a hex digit throws, which fails the current test).
std::string hex(const uint8_t* p, size_t n);
std::vector<uint8_t> unhex(std::string_view s);

// A clock that moves only when the test says so. Its sleep moves it to the
// deadline at once, so paced loops run without waiting.
class ManualClock {
public:
  explicit ManualClock(int64_t monotonicMs = 1'000'000, int64_t unixMs = 1'767'225'600'000)
      : monoUs_(monotonicMs * 1000), unix_(unixMs) {}
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  // The Clock to hand to the code under test; it reads this object.
  Clock clock();
  void advance(int64_t ms) { advanceUs(ms * 1000); }
  void advanceUs(int64_t us) {
    monoUs_ += us;
    unixUs_ += us;
  }
  void setMonotonic(int64_t ms) { monoUs_ = ms * 1000; }
  void setUnix(int64_t ms) {
    unix_ = ms;
    unixUs_ = 0;
  }
  int64_t monotonicMs() const { return monoUs_ / 1000; }
  int64_t monotonicUs() const { return monoUs_; }
  int64_t unixMs() const { return unix_ + unixUs_ / 1000; }
  // Moves the monotonic clock (and the Unix one with it) to the deadline
  // when it lies ahead.
  void sleepUntilUs(int64_t deadlineUs);

private:
  std::atomic<int64_t> monoUs_;
  std::atomic<int64_t> unix_;
  std::atomic<int64_t> unixUs_{0};
};

} // namespace vl::test

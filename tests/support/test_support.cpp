/*
 * Gives test suites temporary folders, scoped environment variables, free loopback ports, polling,
 * file obstacles, hex conversion and a hand-driven clock. The objects undo their effect in their
 * destructors, so a test that leaves early still cleans up. Setup that cannot be done, such as a
 * folder or port that cannot be had, mostly throws and so fails the test. putInTheWay and
 * stillInTheWay form a pair: the second recognises exactly what the first created.
 */
#include "tests/support/test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vl::test {

TempDir::TempDir() {
  // mkdtemp writes the chosen name over the six X's in place, so base holds the real path only
  // after the call.
  std::string base = std::filesystem::temp_directory_path().string() + "/vltest-XXXXXX";
  if (mkdtemp(base.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = base;
}

TempDir::~TempDir() {
  // Errors go into ec because a destructor must not throw. The owner's rights are added back
  // first, since a test may have taken them from the folder and removal would then fail.
  std::error_code ec;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
  // The old value is copied before setenv, which may invalidate the pointer getenv returned.
  if (const char* v = std::getenv(name)) {
    had_ = true;
    old_ = v;
  }
  setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  // A variable that was unset is removed again rather than left empty, as programs can tell the
  // two apart.
  if (had_)
    setenv(name_.c_str(), old_.c_str(), 1);
  else
    unsetenv(name_.c_str());
}

namespace {

// Port 0 lets the system choose. Returns an open descriptor that the caller closes, or -1.
int bindLoopback(int type, uint16_t port) {
  int fd = socket(AF_INET, type, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

uint16_t boundPort(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

} // namespace

uint16_t freeLoopbackPort() {
  int fd = bindLoopback(SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("no free port");
  uint16_t p = boundPort(fd);
  // Closed before returning so that the caller can bind it; from here on another process could
  // take the port too.
  close(fd);
  return p;
}

uint16_t freeLoopbackPortRun(int count) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    uint16_t base = freeLoopbackPort();
    // Keeps base + i within 16 bits: with count 3, a base above 65532 is drawn again.
    if (base == 0 || base > 65535 - count) continue;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
      for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
        int fd = bindLoopback(type, static_cast<uint16_t>(base + i));
        if (fd < 0) {
          ok = false;
          break;
        }
        close(fd);
      }
    }
    if (ok) return base;
  }
  throw std::runtime_error("no free port run");
}

bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (cond()) return true;
    // One last check after the deadline, so a condition that came true during the final sleep
    // still counts. With a zero timeout cond is still tried.
    if (std::chrono::steady_clock::now() >= deadline) return cond();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::string readFile(const std::filesystem::path& p) {
  // A file that cannot be opened reads as an empty string, not as an error.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::filesystem::path& p, const std::string& contents) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << contents;
}

const char* nameOf(InTheWay kind) {
  switch (kind) {
  case InTheWay::Folder:
    return "a folder";
  case InTheWay::Pipe:
    return "a named pipe";
  case InTheWay::Unreadable:
    return "an unreadable file";
  case InTheWay::Empty:
    break;
  }
  return "an empty file";
}

void putInTheWay(const std::filesystem::path& p, InTheWay kind) {
  std::error_code ec;
  std::filesystem::remove_all(p, ec);
  switch (kind) {
  case InTheWay::Folder:
    std::filesystem::create_directory(p);
    // The file inside makes the folder non-empty, so a plain remove or rename over it fails, and
    // stillInTheWay can tell that the contents were left alone.
    writeFile(p / "dentro.txt", "x");
    break;
  case InTheWay::Pipe:
    if (::mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + p.string());
    break;
  case InTheWay::Unreadable:
    std::filesystem::create_symlink("/proc/self/mem", p);
    break;
  case InTheWay::Empty:
    writeFile(p, "");
    break;
  }
}

bool stillInTheWay(const std::filesystem::path& p, InTheWay kind) {
  // symlink_status looks at the entry itself without following links; otherwise the Unreadable
  // link would be judged by its target.
  std::error_code ec;
  switch (kind) {
  case InTheWay::Folder:
    return std::filesystem::is_directory(std::filesystem::symlink_status(p, ec)) &&
           readFile(p / "dentro.txt") == "x";
  case InTheWay::Pipe:
    return std::filesystem::is_fifo(std::filesystem::symlink_status(p, ec));
  case InTheWay::Unreadable:
    return std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec)) &&
           std::filesystem::read_symlink(p, ec) == "/proc/self/mem";
  case InTheWay::Empty:
    break;
  }
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(p, ec)) &&
         std::filesystem::file_size(p, ec) == 0;
}

std::string hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  s.reserve(2 * n);
  for (size_t i = 0; i < n; ++i) {
    // High nibble first: 0x4f gives "4f".
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

std::vector<uint8_t> unhex(std::string_view s) {
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument(std::string("not hex: ") + c);
  };
  std::vector<uint8_t> out;
  out.reserve(s.size() / 2);
  // Works in whole pairs, so a trailing odd digit is dropped unchecked: "abc" gives the single
  // byte 0xab.
  for (size_t i = 0; i + 1 < s.size(); i += 2)
    out.push_back(static_cast<uint8_t>(nib(s[i]) << 4 | nib(s[i + 1])));
  return out;
}

Clock ManualClock::clock() {
  // The functions capture this, so the ManualClock must outlive every copy of the Clock. Only
  // localTime comes from the real clock.
  return Clock{[this] { return monotonicMs(); }, [this] { return unixMs(); },
               realClock().localTime, [this] { return monotonicUs(); },
               [this](int64_t deadlineUs) { sleepUntilUs(deadlineUs); }};
}

void ManualClock::sleepUntilUs(int64_t deadlineUs) {
  int64_t now = monoUs_.load();
  while (deadlineUs > now) {
    // On failure the exchange reloads now, so a thread whose deadline another sleeper has already
    // passed leaves the loop without moving time back. The winner adds just its own step to Unix
    // time: from 1,000,000 to 1,005,000 us adds 5,000.
    if (monoUs_.compare_exchange_weak(now, deadlineUs)) {
      unixUs_ += deadlineUs - now;
      return;
    }
  }
}

} // namespace vl::test

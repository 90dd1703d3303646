#pragma once
// A desktop for the window tests of one process: a private Xvfb (XServer),
// a private session bus, no accessibility bus, the pinned fonts, and a
// system bus address that leads nowhere unless a test starts its own
// (MockSystemBus). GTK
// reads these once per process, so the desktop lives as long as the process.

#include "tests/support/test_support.h"
#include "tests/support/x_display.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vl::test {

// A child process stopped by its pid when the object goes.
class ChildProcess {
public:
  ChildProcess() = default;
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv (argv[0] looked up in PATH) with env entries replaced (or,
  // without a value, removed). With readLine, the child's descriptor 3 is a
  // pipe and the first line written there is returned in *line (waits up to
  // 20 s). Standard input is /dev/null; output goes to /dev/null unless
  // keepOutput.
  bool start(const std::vector<std::string>& argv,
             const std::map<std::string, std::optional<std::string>>& env = {},
             std::string* line = nullptr, bool keepOutput = false);
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0; }
  // Sends sig and waits up to timeout for the end; the exit code, -1 when
  // it did not exit normally, -2 when it was still running (then killed).
  int stop(int sig = 15, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
  // Waits for the end without a signal; as stop.
  int wait(std::chrono::milliseconds timeout);

private:
  pid_t pid_ = -1;
};

class TestDesktop {
public:
  // Started on first use; ok() is false when Xvfb or the bus cannot start.
  static TestDesktop& shared();
  bool ok() const { return ok_; }
  const std::string& display() const { return x_.display(); }
  // The folder of the desktop's sockets.
  const TempDir& dir() const { return dir_; }
  // A system bus address where nothing listens.
  std::string noSystemBus() const;

  TestDesktop(const TestDesktop&) = delete;
  TestDesktop& operator=(const TestDesktop&) = delete;
  ~TestDesktop();

private:
  TestDesktop();
  XServer x_;
  TempDir dir_;
  ChildProcess sessionBus_;
  bool ok_ = false;
};

// A private bus that stands for the system bus, with python-dbusmock
// templates ("logind", "upower") on it. DBUS_SYSTEM_BUS_ADDRESS points at it
// while it lives (then back at nowhere).
class MockSystemBus {
public:
  MockSystemBus();
  ~MockSystemBus();
  MockSystemBus(const MockSystemBus&) = delete;
  MockSystemBus& operator=(const MockSystemBus&) = delete;

  bool ok() const { return ok_; }
  const std::string& address() const { return address_; }
  // Starts the template with its parameters (a JSON object text) and waits
  // until its bus name answers; false when it does not.
  bool add(const std::string& templ, const std::string& busName, const std::string& params = "");
  // Calls a method with gdbus: the reply text, empty on failure.
  std::string call(const std::string& dest, const std::string& path, const std::string& method,
                   const std::vector<std::string>& args);

private:
  TempDir dir_;
  ChildProcess bus_;
  std::vector<std::unique_ptr<ChildProcess>> mocks_;
  std::string address_;
  bool ok_ = false;
};

} // namespace vl::test

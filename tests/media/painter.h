#pragma once
// The full-screen painter of the share tests and benchmarks
// (tests/media/helper/screen_painter.cpp), run on a test's X display.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace vl::test {

class Painter {
public:
  // Starts the painter with its arguments ("animate", "still", "counter MS")
  // and waits until its first picture is on the screen.
  Painter(const std::string& display, const std::vector<std::string>& args);
  // Ends it: it stops when its input closes, and is killed if it lingers.
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  bool ok() const { return ready_; }
  // The next line it printed; empty when none came within the limit.
  std::string nextLine(std::chrono::milliseconds limit);

private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffered_;
  bool ready_ = false;
};

} // namespace vl::test

#pragma once
// X displays for tests: a private Xvfb (1920 x 1080 x 24, no window
// manager), programs run against it, and the window helper that maps
// windows with known patterns and EWMH properties.

#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

namespace vl::test {

class XServer {
public:
  // extraArgs go after the screen, e.g. {"-extension", "Composite"}.
  explicit XServer(const std::vector<std::string>& extraArgs = {});
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return !display_.empty(); }
  // ":N", for DISPLAY or a display argument.
  const std::string& display() const { return display_; }

private:
  pid_t pid_ = -1;
  std::string display_;
};

// Runs argv[0] (looked up in PATH) with DISPLAY set and waits for it: its
// exit code, -1 when it could not run or ran past 20 s.
int runOnDisplay(const std::string& display, const std::vector<std::string>& argv);

// The window helper program. Commands, one line each, answer "ok ..." or
// "error ...":
//   new x=X y=Y w=W h=H pattern=N [title=T] [wmname=T] [pid=P] [type=T]
//       [transient=ID] [leader=ID] [desktop=D] [hidden=1] [extents=L,R,T,B] [map=0]
//                       -> "ok ID" once mapped and painted (values %XX-escaped)
//   paint ID N | move ID X Y | resize ID W H | raise ID | lower ID |
//   map ID | unmap ID | destroy ID | warp X Y | desktop D | stack ID...
//   (bottom to top, as a window manager writes it, into both client lists)
//   | active ID (0: none) | sync
// Each answer comes once the command, and the repaints of what it exposed,
// are done on the server.
class XWindows {
public:
  explicit XWindows(const std::string& display);
  ~XWindows();
  XWindows(const XWindows&) = delete;
  XWindows& operator=(const XWindows&) = delete;

  bool ok() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The reply line, or "" when the helper did not answer within 10 s.
  std::string command(const std::string& line);
  // "new" with the given options; the window id, 0 on failure.
  uint32_t create(const std::string& options);
  // Writes the stacking list, bottom first.
  bool stack(const std::vector<uint32_t>& bottomToTop);

private:
  pid_t pid_ = -1;
  int in_ = -1;  // the helper's standard input
  int out_ = -1; // its standard output
  std::string buffered_;
};

// %XX-escapes spaces, '%' and '=' so a text fits one option value.
std::string escapeValue(const std::string& text);

} // namespace vl::test

// The toast, set from any thread.
#include "shell/app_window.h"

namespace vl {

namespace {

// Long enough to read a file's name in it.
constexpr int64_t kNoticeMs = 7000;

} // namespace

void AppWindow::setToast(const std::string& text, int64_t forMs) {
  // No repaint asked: the frame timer draws it.
  std::lock_guard<std::mutex> lock(toastMutex);
  toast = text;
  toastUntilMs = clock.steadyNow() + forMs;
}

void AppWindow::showSessionNotices(int64_t now) {
  for (std::string& n : session.takeNotices()) pendingNotices.push_back(std::move(n));
  if (pendingNotices.empty()) return;
  {
    std::lock_guard<std::mutex> lock(toastMutex);
    if (now < toastUntilMs) return;
  }
  setToast(pendingNotices.front(), kNoticeMs);
  pendingNotices.erase(pendingNotices.begin());
}

} // namespace vl

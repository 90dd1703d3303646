// The toast, set from any thread.
#include "shell/app_window.h"

namespace vl {

void AppWindow::setToast(const std::string& text) {
  // No repaint asked: the frame timer draws it.
  std::lock_guard<std::mutex> lock(toastMutex);
  toast = text;
  toastUntilMs = clock.steadyNow() + 2600;
}

} // namespace vl

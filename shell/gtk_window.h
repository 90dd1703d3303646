#pragma once
// The desktop window on GTK 3 and X11: one GtkWindow holding one
// GtkDrawingArea that the program paints whole, the window thread's main
// loop, timers, the wake from worker threads, the tray icon, the global
// hotkeys and the system bus notices. Everything GTK stays behind this
// header, which includes none of it.

#include "shell/window_port.h"

#include <memory>

namespace vl {

class DesktopWindow {
public:
  // On the thread that becomes the window thread. Takes the default main
  // context for this thread until destruction, so no work handed to it from
  // another thread ever runs on that other thread.
  DesktopWindow();
  // Destroys a window still open without reporting anything more, and
  // drops wakes still queued.
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // The record the logic reaches this window through; events go to events.
  // Call once, before create.
  WindowPort port(WindowEvents events);

  // Runs the main loop until the window is destroyed (its close box,
  // SIGINT, SIGTERM or close()).
  void run();

  // For tests: runs pending main-loop work without waiting.
  void pump();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace vl

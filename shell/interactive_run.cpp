#include "shell/interactive_run.h"

#include "shell/app_window.h"
#include "shell/gtk_window.h"

namespace vl {

int runInteractive(const AppLaunchOptions& options) {
  // The desktop outlives the window object, so nothing reaches the object
  // once it is gone; its destructor has joined every worker by then.
  DesktopWindow desktop;
  AppWindow app;
  if (!app.create(options, desktop.port(app.events()))) return 1;
  desktop.run();
  return 0;
}

} // namespace vl

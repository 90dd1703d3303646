#pragma once
// The interactive run: the main window on the desktop until it is closed.

#include "shell/launch_options.h"

namespace vl {

// 1 when the window cannot be made (no display: one line on standard
// error says so); 0 when it was closed.
int runInteractive(const AppLaunchOptions& options);

} // namespace vl

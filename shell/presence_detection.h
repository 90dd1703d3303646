#pragma once
// The result of one presence detection (see shell/win_watcher.h), kept apart
// so the main window's header need not see the desktop's types.

#include <string>

namespace vl {

struct PresenceDetection {
  std::string label = "En casa";
  std::string music;
  std::string game;
  bool afk = false;
};

} // namespace vl

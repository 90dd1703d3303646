#pragma once
// System-wide key combinations grabbed on the X root window through GDK's
// own connection. A combination another program holds is simply not ours.

#include "shell/window_port.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vl {

class GlobalHotkeys {
public:
  // onPress runs on the window thread, once per press: a key held down
  // (auto-repeat) counts once.
  explicit GlobalHotkeys(std::function<void(int id)> onPress);
  ~GlobalHotkeys(); // ungrabs everything
  GlobalHotkeys(const GlobalHotkeys&) = delete;
  GlobalHotkeys& operator=(const GlobalHotkeys&) = delete;

  // Grabs each combination with every Caps Lock and Num Lock state; returns
  // the ids that could be grabbed.
  std::vector<int> grab(const std::vector<Hotkey>& keys);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace vl

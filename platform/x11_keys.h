#pragma once
// Whether a key or mouse button, named by its Windows virtual-key code, is
// held right now: the push-to-talk key. Keeps its own X connection; without
// a display nothing is ever pressed.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace vl {

class KeyState {
public:
  // display empty: $DISPLAY.
  explicit KeyState(const std::string& display = {});
  ~KeyState();
  KeyState(const KeyState&) = delete;
  KeyState& operator=(const KeyState&) = delete;

  // Keys through the core keymap (either side for SHIFT, CTRL and ALT); the
  // middle and side mouse buttons (codes 4, 5, 6) through XInput 2's pointer
  // state. An unknown code is never pressed.
  bool pressed(int32_t vk);

  struct Impl;

private:
  std::mutex mutex_;
  std::unique_ptr<Impl> impl_;
};

} // namespace vl

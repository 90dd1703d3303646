#pragma once
// Keys as the program names them (Windows virtual-key codes) from the X
// keysyms GDK reports, and back for the hotkey grabs.

#include <cstdint>

namespace vl {

// 0 when the key has no code of ours.
int32_t virtualKeyOf(uint32_t keysym);
// The keysym that names a code's key; 0 when there is none.
uint32_t keysymOf(int32_t vk);

} // namespace vl

#include "shell/key_input.h"

namespace vl {

int32_t virtualKeyOf(uint32_t k) {
  if (k >= 'a' && k <= 'z') return static_cast<int32_t>(k - 'a' + 'A');
  if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) return static_cast<int32_t>(k);
  if (k >= 0xFFBE && k <= 0xFFD5) return static_cast<int32_t>(k - 0xFFBE + 112); // F1..F24
  if (k >= 0xFFB0 && k <= 0xFFB9) return static_cast<int32_t>(k - 0xFFB0 + 96);  // keypad digits
  switch (k) {
  case 0xFF08: return 8;   // BackSpace
  case 0xFF09: return 9;   // Tab
  case 0xFE20: return 9;   // ISO_Left_Tab (Shift+Tab)
  case 0xFF0D: return 13;  // Return
  case 0xFF8D: return 13;  // KP_Enter
  case 0xFFE1: case 0xFFE2: return 16; // Shift
  case 0xFFE3: case 0xFFE4: return 17; // Control
  case 0xFFE9: case 0xFFEA: return 18; // Alt
  case 0xFF13: return 19;  // Pause
  case 0xFFE5: return 20;  // Caps_Lock
  case 0xFF1B: return 27;  // Escape
  case 0x0020: return 32;  // space
  case 0xFF55: return 33;  // Prior
  case 0xFF56: return 34;  // Next
  case 0xFF57: return 35;  // End
  case 0xFF50: return 36;  // Home
  case 0xFF51: return 37;  // Left
  case 0xFF52: return 38;  // Up
  case 0xFF53: return 39;  // Right
  case 0xFF54: return 40;  // Down
  case 0xFF63: return 45;  // Insert
  case 0xFFFF: return 46;  // Delete
  case 0xFF9C: return 35;  // KP_End
  case 0xFF95: return 36;  // KP_Home
  case 0xFF96: return 37;  // KP_Left
  case 0xFF97: return 38;  // KP_Up
  case 0xFF98: return 39;  // KP_Right
  case 0xFF99: return 40;  // KP_Down
  case 0xFF9A: return 33;  // KP_Prior
  case 0xFF9B: return 34;  // KP_Next
  case 0xFF9E: return 45;  // KP_Insert
  case 0xFF9F: return 46;  // KP_Delete
  case 0xFFAA: return 106; // KP_Multiply
  case 0xFFAB: return 107; // KP_Add
  case 0xFFAD: return 109; // KP_Subtract
  case 0xFFAE: return 110; // KP_Decimal
  case 0xFFAF: return 111; // KP_Divide
  case 0x0060: return 192; // grave
  default: return 0;
  }
}

uint32_t keysymOf(int32_t vk) {
  if (vk >= 'A' && vk <= 'Z') return static_cast<uint32_t>(vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9') return static_cast<uint32_t>(vk);
  if (vk >= 112 && vk <= 135) return static_cast<uint32_t>(0xFFBE + vk - 112);
  return 0;
}

} // namespace vl

#pragma once
// Push-to-talk key names as the profile stores them, and their key codes
// (the Windows virtual-key numbers, which stay the program's key codes).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vl {

struct NamedKey {
  std::string_view name;
  int32_t code;
};

// The keys whose name is a word rather than their own character.
inline constexpr std::array<NamedKey, 12> kNamedKeys{{
    {"MOUSE3", 4},
    {"MOUSE4", 5},
    {"MOUSE5", 6},
    {"CAPS", 20},
    {"SHIFT", 16},
    {"CTRL", 17},
    {"ALT", 18},
    {"ESPACIO", 32},
    {"INSERT", 45},
    {"INICIO", 36},
    {"FIN", 35},
    {"TILDE", 192},
}};

inline constexpr int32_t kDefaultPttVk = 86; // V

// A stored key name back to its code: one letter or digit (any case), a
// named key (exact), "F1" to "F24", else the V key.
int32_t pttKeyCode(std::string_view name);

// A key code's stored name: a named key, the digit or capital letter
// itself, "F1" to "F24"; "" for a key that cannot be the push-to-talk key.
std::string pttKeyName(int32_t code);

} // namespace vl

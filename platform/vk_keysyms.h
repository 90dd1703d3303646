#pragma once
// Windows virtual-key codes, the program's own key codes, and the X keysyms
// of the same keys. GDK key values are X keysyms, so the window maps its key
// events with this table too. A code may have several keysyms (both Shift
// keys, both cases of a letter); a keysym maps to its first row.

#include <cstdint>

namespace vl {

struct VkKeysym {
  int32_t vk;
  uint32_t keysym;
};

inline constexpr VkKeysym kVkKeysyms[] = {
    {8, 0xff08}, // BackSpace
    {9, 0xff09}, // Tab
    {9, 0xfe20}, // ISO_Left_Tab
    {13, 0xff0d}, // Return
    {13, 0xff8d}, // KP_Enter
    {16, 0xffe1}, // Shift_L
    {16, 0xffe2}, // Shift_R
    {17, 0xffe3}, // Control_L
    {17, 0xffe4}, // Control_R
    {18, 0xffe9}, // Alt_L
    {18, 0xffea}, // Alt_R
    {19, 0xff13}, // Pause
    {20, 0xffe5}, // Caps_Lock
    {27, 0xff1b}, // Escape
    {32, 0x0020}, // space
    {33, 0xff55}, // Prior
    {34, 0xff56}, // Next
    {35, 0xff57}, // End
    {36, 0xff50}, // Home
    {37, 0xff51}, // Left
    {38, 0xff52}, // Up
    {39, 0xff53}, // Right
    {40, 0xff54}, // Down
    {44, 0xff61}, // Print
    {45, 0xff63}, // Insert
    {46, 0xffff}, // Delete
    {48, 0x0030}, // 0
    {49, 0x0031}, // 1
    {50, 0x0032}, // 2
    {51, 0x0033}, // 3
    {52, 0x0034}, // 4
    {53, 0x0035}, // 5
    {54, 0x0036}, // 6
    {55, 0x0037}, // 7
    {56, 0x0038}, // 8
    {57, 0x0039}, // 9
    {65, 0x0061}, // a
    {66, 0x0062}, // b
    {67, 0x0063}, // c
    {68, 0x0064}, // d
    {69, 0x0065}, // e
    {70, 0x0066}, // f
    {71, 0x0067}, // g
    {72, 0x0068}, // h
    {73, 0x0069}, // i
    {74, 0x006a}, // j
    {75, 0x006b}, // k
    {76, 0x006c}, // l
    {77, 0x006d}, // m
    {78, 0x006e}, // n
    {79, 0x006f}, // o
    {80, 0x0070}, // p
    {81, 0x0071}, // q
    {82, 0x0072}, // r
    {83, 0x0073}, // s
    {84, 0x0074}, // t
    {85, 0x0075}, // u
    {86, 0x0076}, // v
    {87, 0x0077}, // w
    {88, 0x0078}, // x
    {89, 0x0079}, // y
    {90, 0x007a}, // z
    {65, 0x0041}, // A
    {66, 0x0042}, // B
    {67, 0x0043}, // C
    {68, 0x0044}, // D
    {69, 0x0045}, // E
    {70, 0x0046}, // F
    {71, 0x0047}, // G
    {72, 0x0048}, // H
    {73, 0x0049}, // I
    {74, 0x004a}, // J
    {75, 0x004b}, // K
    {76, 0x004c}, // L
    {77, 0x004d}, // M
    {78, 0x004e}, // N
    {79, 0x004f}, // O
    {80, 0x0050}, // P
    {81, 0x0051}, // Q
    {82, 0x0052}, // R
    {83, 0x0053}, // S
    {84, 0x0054}, // T
    {85, 0x0055}, // U
    {86, 0x0056}, // V
    {87, 0x0057}, // W
    {88, 0x0058}, // X
    {89, 0x0059}, // Y
    {90, 0x005a}, // Z
    {91, 0xffeb}, // Super_L
    {92, 0xffec}, // Super_R
    {93, 0xff67}, // Menu
    {96, 0xffb0}, // KP_0
    {97, 0xffb1}, // KP_1
    {98, 0xffb2}, // KP_2
    {99, 0xffb3}, // KP_3
    {100, 0xffb4}, // KP_4
    {101, 0xffb5}, // KP_5
    {102, 0xffb6}, // KP_6
    {103, 0xffb7}, // KP_7
    {104, 0xffb8}, // KP_8
    {105, 0xffb9}, // KP_9
    {106, 0xffaa}, // KP_Multiply
    {107, 0xffab}, // KP_Add
    {109, 0xffad}, // KP_Subtract
    {110, 0xffae}, // KP_Decimal
    {111, 0xffaf}, // KP_Divide
    {112, 0xffbe}, // F1
    {113, 0xffbf}, // F2
    {114, 0xffc0}, // F3
    {115, 0xffc1}, // F4
    {116, 0xffc2}, // F5
    {117, 0xffc3}, // F6
    {118, 0xffc4}, // F7
    {119, 0xffc5}, // F8
    {120, 0xffc6}, // F9
    {121, 0xffc7}, // F10
    {122, 0xffc8}, // F11
    {123, 0xffc9}, // F12
    {124, 0xffca}, // F13
    {125, 0xffcb}, // F14
    {126, 0xffcc}, // F15
    {127, 0xffcd}, // F16
    {128, 0xffce}, // F17
    {129, 0xffcf}, // F18
    {130, 0xffd0}, // F19
    {131, 0xffd1}, // F20
    {132, 0xffd2}, // F21
    {133, 0xffd3}, // F22
    {134, 0xffd4}, // F23
    {135, 0xffd5}, // F24
    {144, 0xff7f}, // Num_Lock
    {145, 0xff14}, // Scroll_Lock
    {186, 0x003b}, // semicolon
    {187, 0x003d}, // equal
    {188, 0x002c}, // comma
    {189, 0x002d}, // minus
    {190, 0x002e}, // period
    {191, 0x002f}, // slash
    {192, 0x0060}, // grave
    {192, 0x007e}, // asciitilde
    {219, 0x005b}, // bracketleft
    {220, 0x005c}, // backslash
    {221, 0x005d}, // bracketright
    {222, 0x0027}, // apostrophe
};

// The virtual-key code of a keysym; 0 when the table has none.
constexpr int32_t vkOfKeysym(uint32_t keysym) {
  for (const VkKeysym& k : kVkKeysyms)
    if (k.keysym == keysym) return k.vk;
  return 0;
}

// The mouse buttons that count as keys: the middle button and the two side
// buttons, X buttons 2, 8 and 9.
struct VkButton {
  int32_t vk;
  int32_t button;
};

inline constexpr VkButton kVkButtons[] = {{4, 2}, {5, 8}, {6, 9}};

} // namespace vl

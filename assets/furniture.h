#pragma once
// Furniture pictures: one drawer per catalogue kind. A picture is the
// footprint's width x 16 pixels wide and at least its depth x 16 high, the
// object standing on the bottom edge; switchable kinds are drawn a second
// time lit.

#include "assets/art.h"

#include <functional>
#include <map>
#include <string>

namespace vl::art {

// The palette the pieces share.
inline constexpr Rgb kWood = hex(0x9A6A40);
inline constexpr Rgb kWoodDark = hex(0x5E3E24);
inline constexpr Rgb kWoodLight = hex(0xC8965C);
inline constexpr Rgb kWhite = hex(0xF0EEE8);
inline constexpr Rgb kBlack = hex(0x2C2C36);
inline constexpr Rgb kSteel = hex(0xB8BCC8);
inline constexpr Rgb kGold = hex(0xE8B83A);
inline constexpr Rgb kLeaf = hex(0x4FA85A);
inline constexpr Rgb kFlame = hex(0xF08A3C);
inline constexpr Rgb kFlameCore = hex(0xF7D154);
inline constexpr Rgb kWater = hex(0x4AA8E0);

struct Piece {
  int height = 16; // pixels
  std::function<void(Canvas&, bool on)> draw;
};
using Pieces = std::map<std::string, Piece>;

void addIndoorPieces(Pieces& p);  // furniture, seats, gaming
void addKitchenPieces(Pieces& p); // stream gear, kitchen, small things on surfaces
void addDecorPieces(Pieces& p);   // decoration, rugs, wall items
void addOutdoorPieces(Pieces& p); // patio and party

// A filled rectangle with a darker bottom row and a lighter top row: the
// usual face of a piece of furniture.
void panel(Canvas& c, int x, int y, int w, int h, Rgb fill);
// Pixels that glow: a light colour when on, a dull one when off.
inline Rgb glow(bool on, Rgb lightColor, Rgb offColor) { return on ? lightColor : offColor; }

} // namespace vl::art

#pragma once
// What every part of the art generator shares: the fixed-seed random
// numbers, the outline colour and a few pixel-art shapes built on Canvas.

#include "assets/canvas.h"

#include <cstdint>
#include <map>
#include <string>

namespace vl::art {

// The dark line around every object.
inline constexpr Rgb kInk = hex(0x2A2238);

// Shading steps of a colour.
inline Rgb lit(Rgb c) { return scale(c, 310); }
inline Rgb shade(Rgb c) { return scale(c, 196); }
inline Rgb deep(Rgb c) { return scale(c, 140); }

// xorshift32 with a fixed seed: the same art every run.
class Rng {
public:
  explicit Rng(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
  uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }

private:
  uint32_t s_;
};

// A seed from a name, so each picture's noise is its own.
uint32_t seedOf(const std::string& name);

// A block seen from the front and a little above: a lighter top of `top`
// rows over a front of `front` rows, outlined in ink, its bottom on y0 + top
// + front.
void block(Canvas& c, int x, int y, int w, int top, int front, Rgb topColor, Rgb frontColor);

// Pictures by file name relative to the assets folder ("tiles/tileset.png").
using Files = std::map<std::string, std::string>;

void drawTiles(Files& out);
void drawFurniture(Files& out);
void drawPets(Files& out);
void drawCharacters(Files& out); // character parts and the ready-made walk sheets
void drawIcon(Files& out);

// An .ico of uncompressed 32-bit bitmaps, one entry per canvas.
std::string icoBytes(const std::vector<const Canvas*>& sizes);

} // namespace vl::art

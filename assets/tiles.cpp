// The tile strip: 41 cells of 16 x 16, cell i at x = 16 i. Cells 0 to 14 are
// the house's own floors, grass, deck, door and walls; the rest are the floor
// and wall styles a room can be given.

#include "assets/art.h"

#include <functional>

namespace vl::art {

namespace {

// Paints the 41 cells one by one and joins them into a single strip stored as a PNG. drawTiles
// gives each index a fresh canvas and passes it to cell, which picks a pattern helper and its
// colours. From index 23 on, the cells come in pairs out of wallStyles: the wall's top, then its
// face. The scattered details come from generators seeded with constants, so changing a seed, or
// the number or order of draws, changes the picture.
constexpr int kCells = 41;

// Each plank is plankH rows high and its last row is the seam, so plankH must be at least 2. With
// 4, the seams fall on rows 3, 7, 11 and 15, and the last one separates this tile from the one
// below.
void planks(Canvas& t, Rgb base, Rgb seam, int plankH, uint32_t seed) {
  Rng rng(seed);
  t.rect(0, 0, 16, 16, base);
  for (int row = 0; row * plankH < 16; ++row) {
    const int y = row * plankH;
    t.rect(0, y + plankH - 1, 16, 1, seam);
    // Shifts the end joint from plank to plank: x = 3, 10, 1 and 8 for rows 0 to 3.
    const int joint = (row * 7 + 3) % 16;
    t.rect(joint, y, 1, plankH - 1, seam);
    const Rgb tone = row % 2 ? scale(base, 244) : scale(base, 268);
    for (int x = 0; x < 16; ++x)
      if (x != joint) t.rect(x, y, 1, plankH - 1, x % 5 == row % 5 ? tone : base);
    for (int k = 0; k < 3; ++k) {
      const int gx = rng.below(16), gy = y + rng.below(plankH - 1);
      t.px(gx, gy, scale(base, 220));
    }
  }
}

// 16 / cell must be an even number, or equal colours meet where two tiles touch. The sizes used, 4
// and 8, give four and two squares a side.
void checker(Canvas& t, Rgb a, Rgb b, int cell) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) t.px(x, y, ((x / cell) + (y / cell)) % 2 ? b : a);
}

// count is the number of draws, not of visible specks: two draws may hit the same pixel.
void speckled(Canvas& t, Rgb base, Rgb speck, int count, uint32_t seed) {
  Rng rng(seed);
  t.rect(0, 0, 16, 16, base);
  for (int k = 0; k < count; ++k) {
    // Drawn one after the other: the order of a call's arguments is the
    // compiler's, and the art must not depend on it.
    const int x = rng.below(16), y = rng.below(16);
    t.px(x, y, speck);
  }
}

void stones(Canvas& t, Rgb base, Rgb mortar, uint32_t seed) {
  Rng rng(seed);
  // The mortar is simply what the stones leave uncovered.
  t.rect(0, 0, 16, 16, mortar);
  const int ys[4] = {0, 5, 10, 16};
  // Each list holds the mortar columns of one row and must end in 16, which closes the last stone.
  // Row 0 gives stones at x = 0 to 4, 6 to 10 and 12 to 15, with mortar at 5 and 11.
  const std::vector<int> joints[3] = {{5, 11, 16}, {2, 8, 13, 16}, {6, 12, 16}};
  for (int r = 0; r < 3; ++r) {
    int x0 = 0;
    for (int j : joints[r]) {
      // One draw per stone, so adding a stone also changes the shade of those after it.
      t.rect(x0, ys[r], j - x0, ys[r + 1] - ys[r] - 1, scale(base, 236 + rng.below(40)));
      x0 = j + 1;
    }
  }
}

void grass(Canvas& t, Rgb base, Rgb blade, bool flowers, uint32_t seed) {
  Rng rng(seed);
  t.rect(0, 0, 16, 16, base);
  for (int k = 0; k < 14; ++k) {
    // The smaller bound for y leaves room for the blade's lower pixel at y + 1.
    const int x = rng.below(16), y = rng.below(15);
    t.px(x, y, blade);
    t.px(x, y + 1, scale(blade, 220));
  }
  if (flowers) {
    const Rgb petals[3] = {hex(0xF5F0E8), hex(0xF7D154), hex(0xF07AB4)};
    for (int k = 0; k < 3; ++k) {
      // Keeps the centre at least two pixels from the edges, so the petals around it are not cut
      // off.
      const int x = 2 + rng.below(12), y = 2 + rng.below(12);
      const Rgb p = petals[k];
      t.px(x - 1, y, p);
      t.px(x + 1, y, p);
      t.px(x, y - 1, p);
      t.px(x, y + 1, p);
      t.px(x, y, hex(0xF2A03C));
    }
  }
}

void deck(Canvas& t) {
  const Rgb base = hex(0xB07A4A), seam = hex(0x6E4527);
  t.rect(0, 0, 16, 16, base);
  for (int x = 3; x < 16; x += 4) t.rect(x, 0, 1, 16, seam);
  for (int col = 0; col < 4; ++col) {
    // The board ends fall on rows 2, 7, 12 and 1, the last one wrapped round. The nail sits seven
    // rows further, wrapped as well: for row 12 it is row 3.
    const int y = (col * 5 + 2) % 16;
    t.rect(col * 4, y, 3, 1, seam);
    t.px(col * 4 + 1, (y + 7) % 16, hex(0x8F5C34));
  }
}

void door(Canvas& t) {
  t.rect(0, 0, 16, 16, hex(0x8A5A34));
  t.rect(0, 0, 16, 2, hex(0x5C3A22));
  t.rect(0, 14, 16, 2, hex(0x5C3A22));
  for (int y = 4; y < 14; y += 3) t.rect(1, y, 14, 1, hex(0x74492A));
  t.rect(0, 2, 1, 12, hex(0x5C3A22));
  t.rect(15, 2, 1, 12, hex(0x5C3A22));
}

// The cap of a wall seen from above.
void wallTop(Canvas& t, Rgb cap) {
  t.rect(0, 0, 16, 16, cap);
  t.rect(0, 0, 16, 1, scale(cap, 300));
  t.rect(0, 15, 16, 1, scale(cap, 170));
  t.rect(0, 14, 16, 1, scale(cap, 220));
}

// The side of a wall facing the room: a pattern over a baseboard.
void wallFace(Canvas& t, Rgb face, const std::function<void(Canvas&)>& pattern) {
  t.rect(0, 0, 16, 16, face);
  t.rect(0, 0, 16, 1, scale(face, 200));
  // An empty function means a plain wall. The pattern runs before the baseboard, which covers
  // whatever it paints on rows 13 to 15.
  if (pattern) pattern(t);
  t.rect(0, 13, 16, 3, scale(face, 150));
  t.rect(0, 13, 16, 1, scale(face, 120));
}

struct WallStyle {
  Rgb cap;
  Rgb face;
  std::function<void(Canvas&)> pattern;
};

// Covers rows 1 to 12, between the shaded top row and the baseboard.
void stripes(Canvas& t, Rgb c, int every) {
  for (int x = 1; x < 16; x += every) t.rect(x, 1, 1, 12, c);
}

// The position in this list fixes the tile index: entry n is drawn at 23 + 2n and 24 + 2n.
// Inserting or reordering entries would change the look of walls already chosen, and a new one at
// the end needs kCells raised by 2.
const std::vector<WallStyle>& wallStyles() {
  static const std::vector<WallStyle> styles = [] {
    std::vector<WallStyle> s;
    // Azul
    s.push_back({hex(0x2E4A78), hex(0x5C86C8), [](Canvas& t) { stripes(t, hex(0x5078B8), 4); }});
    // Rosa
    s.push_back({hex(0x8A4A6A), hex(0xE8A0C0), [](Canvas& t) {
                   // The dots lie on rows 3, 7 and 11 and start at x = 0, 2 and 0, so every other
                   // row is staggered.
                   for (int y = 3; y < 13; y += 4)
                     for (int x = (y / 4) % 2 * 2; x < 16; x += 4) t.px(x, y, hex(0xF6C8DC));
                 }});
    // Verde
    s.push_back({hex(0x2F5A3A), hex(0x6FAA78), [](Canvas& t) { stripes(t, hex(0x5E9868), 5); }});
    // Ladrillo
    s.push_back({hex(0x5A2E24), hex(0xB0583E), [](Canvas& t) {
                   const Rgb mortar = hex(0xD8B8A0);
                   for (int y = 4; y < 13; y += 4) t.rect(0, y, 16, 1, mortar);
                   // The upright joints sit at x = 0 and 8 in the outer courses and at 4 and 12 in
                   // the middle one, as in a real brick bond.
                   for (int row = 0; row < 3; ++row)
                     for (int x = (row % 2) * 4; x < 16; x += 8) t.rect(x, row * 4 + 1, 1, 3, mortar);
                 }});
    // Negra
    s.push_back({hex(0x101018), hex(0x2A2A34), [](Canvas& t) { t.rect(0, 6, 16, 1, hex(0x3A3A48)); }});
    // Noche estrellada
    s.push_back({hex(0x141238), hex(0x262060), [](Canvas& t) {
                   const int stars[][2] = {{2, 3}, {7, 2}, {12, 5}, {4, 8}, {10, 10}, {14, 2}, {1, 11}};
                   for (auto& st : stars) t.px(st[0], st[1], hex(0xF8F0C0));
                   t.px(7, 7, hex(0xFFFFFF));
                 }});
    // Madera
    s.push_back({hex(0x4A2E1A), hex(0x9A663E), [](Canvas& t) {
                   for (int x = 0; x < 16; x += 4) t.rect(x, 1, 1, 12, hex(0x7A4E2C));
                   t.px(2, 5, hex(0x86583A));
                   t.px(10, 9, hex(0x86583A));
                 }});
    // Rayada
    s.push_back({hex(0x5A4A6A), hex(0xE8E0D0), [](Canvas& t) {
                   for (int x = 0; x < 16; x += 4) t.rect(x, 1, 2, 12, hex(0xC8B8E0));
                 }});
    // Menta
    s.push_back({hex(0x2A6A5A), hex(0x9ADCC8), [](Canvas& t) { t.rect(0, 7, 16, 1, hex(0xF0FAF6)); }});
    return s;
  }();
  return styles;
}

void cell(Canvas& t, int i) {
  switch (i) {
  // The seeded cells use 100 plus their index, which gives each its own scatter.
  case 0: planks(t, hex(0xC08A56), hex(0x7C5330), 4, 100); break; // living room: wood
  case 1: planks(t, hex(0x7A5034), hex(0x4A2E1C), 4, 101); break; // study: walnut
  case 2: {                                                       // gaming room: gamer carpet
    speckled(t, hex(0x2E2450), hex(0x463A78), 18, 102);
    t.rect(0, 7, 16, 1, hex(0x5A3CA0));
    t.rect(7, 0, 1, 16, hex(0x5A3CA0));
    t.px(7, 7, hex(0x3DDCF0));
    break;
  }
  case 3: checker(t, hex(0xE8E4DA), hex(0x3A3A44), 4); break;     // kitchen: checker
  case 4: stones(t, hex(0x9A968E), hex(0x6A665E), 104); break;    // hall: stone
  case 5: planks(t, hex(0xD8B07A), hex(0x9A7448), 4, 105); break; // bedrooms: light oak
  case 6: grass(t, hex(0x5AA04A), hex(0x7CC45E), false, 106); break;
  case 7: grass(t, hex(0x5AA04A), hex(0x7CC45E), true, 107); break;
  case 8: deck(t); break;
  case 9: door(t); break;
  case 10: wallTop(t, hex(0x8A7A64)); break; // default wall (Crema)
  case 11: wallFace(t, hex(0xE8DCC0), [](Canvas& f) { stripes(f, hex(0xDCCEB0), 8); }); break;
  case 12:
    t.rect(0, 0, 16, 16, hex(0x3A3244));
    t.rect(0, 0, 16, 1, hex(0x4A4256));
    break;
  case 13: wallTop(t, hex(0x2A1E48)); break; // gaming room wall
  case 14:
    wallFace(t, hex(0x3E2E6E), [](Canvas& f) {
      f.rect(0, 5, 16, 1, hex(0x3DDCF0));
      f.rect(0, 9, 16, 1, hex(0xE040A0));
    });
    break;
  case 15: { // Mármol
    speckled(t, hex(0xECEAE6), hex(0xD4D0CC), 10, 115);
    t.line(0, 12, 9, 3, hex(0xC4C0BC));
    t.line(9, 3, 15, 6, hex(0xC4C0BC));
    // Only the right and bottom edges carry the joint, so adjoining tiles share a single line.
    t.rect(15, 0, 1, 16, hex(0xD8D4D0));
    t.rect(0, 15, 16, 1, hex(0xD8D4D0));
    break;
  }
  case 16: speckled(t, hex(0x8A8C94), hex(0x9EA0A8), 30, 116); break; // Alfombra gris
  case 17: speckled(t, hex(0xA83A3A), hex(0xC04A48), 30, 117); break; // Alfombra roja
  case 18: {                                                          // Cerámica azul
    t.rect(0, 0, 16, 16, hex(0x4A86C4));
    // Joints at 7 and 15 split the cell into four tiles of 7 x 7 pixels; two of them, on the
    // diagonal, get a highlight.
    t.rect(0, 7, 16, 1, hex(0xE8F0F8));
    t.rect(7, 0, 1, 16, hex(0xE8F0F8));
    t.rect(0, 15, 16, 1, hex(0xE8F0F8));
    t.rect(15, 0, 1, 16, hex(0xE8F0F8));
    t.px(3, 3, hex(0x78A8DC));
    t.px(11, 11, hex(0x78A8DC));
    break;
  }
  case 19: checker(t, hex(0xF0ECE0), hex(0x222228), 8); break; // Ajedrez
  case 20: {                                                   // Grilla neón
    t.rect(0, 0, 16, 16, hex(0x120E24));
    t.rect(0, 0, 16, 1, hex(0x3DDCF0));
    t.rect(0, 0, 1, 16, hex(0x3DDCF0));
    t.rect(8, 0, 1, 16, hex(0x6A3CC0));
    t.rect(0, 8, 16, 1, hex(0x6A3CC0));
    break;
  }
  case 21: { // Parquet: herringbone
    t.rect(0, 0, 16, 16, hex(0xB88450));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // The 16 keeps the second value from going negative: for x = 0, y = 15 it gives 1, where
        // -15 % 8 would be -7. The 4 x 4 blocks alternate between the two diagonals.
        const int a = (x + y) % 8, b = (x - y + 16) % 8;
        if (((x / 4 + y / 4) % 2 == 0 && a == 0) || ((x / 4 + y / 4) % 2 == 1 && b == 0))
          t.px(x, y, hex(0x7E5530));
      }
    break;
  }
  case 22: speckled(t, hex(0xE8D09A), hex(0xD0B47C), 26, 122); break; // Arena
  default: {
    // Index 23 is the top of style 0, 24 its face, and 40 the face of style 8, the last. The
    // lookup is unchecked, so kCells must stay at 23 plus twice the number of styles.
    const WallStyle& w = wallStyles()[static_cast<size_t>((i - 23) / 2)];
    if ((i - 23) % 2 == 0)
      wallTop(t, w.cap);
    else
      wallFace(t, w.face, w.pattern);
  }
  }
}

} // namespace

void drawTiles(Files& out) {
  Canvas strip(16 * kCells, 16);
  for (int i = 0; i < kCells; ++i) {
    Canvas t(16, 16);
    cell(t, i);
    strip.stamp(t, 16 * i, 0);
  }
  out["tiles/tileset.png"] = strip.png();
}

} // namespace vl::art

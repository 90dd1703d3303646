// The patio and the party pieces.

#include "assets/furniture.h"

#include <cmath>

namespace vl::art {

namespace {

void fire(Canvas& c, double cx, double base, double w, double h) {
  c.polygon({{cx - w, base},
             {cx + w, base},
             {cx + w * 0.6, base - h * 0.6},
             {cx, base - h},
             {cx - w * 0.6, base - h * 0.5}},
            kFlame);
  c.polygon({{cx - w * 0.5, base}, {cx + w * 0.5, base}, {cx, base - h * 0.6}}, kFlameCore);
}

// Shared by the four arbol pieces in this style, which differ only in their two colours and the
// pine flag, so a change here alters them all. The trunk is placed from the bottom of the canvas,
// while both kinds of crown use fixed rows from the top, so a change of height moves one against
// the other.
void tree(Canvas& c, Rgb crown, Rgb crownLight, bool pine) {
  const int W = c.width(), H = c.height();
  c.rect(W / 2 - 2, H - 16, 4, 14, hex(0x7A4E2C));
  c.rect(W / 2 - 2, H - 16, 1, 14, hex(0x9A6A40));
  if (pine) {
    for (int k = 0; k < 3; ++k) {
      // The tiers run from y 2 to 18, 12 to 28 and 22 to 38, with half widths 7, 10.5 and 14. Each
      // starts 6 rows above the foot of the one before and is painted over it, and the alternating
      // colour keeps the overlapping edges visible.
      const double top = 2 + k * 10, bottom = 18 + k * 10, half = 7 + k * 3.5;
      c.polygon({{W / 2.0, top}, {W / 2.0 + half, bottom}, {W / 2.0 - half, bottom}},
                k % 2 ? crownLight : crown);
    }
  } else {
    c.ellipse(W / 2.0, 17, W / 2.0 - 2, 15, crown);
    c.ellipse(W / 2.0 - 5, 12, 7, 6, crownLight);
    c.ellipse(W / 2.0 + 6, 22, 5, 4, shade(crown));
  }
  // The outline comes last here and in the other drawings, because it can only take account of
  // what is already on the canvas. A shape added after it would be left without its edge.
  c.outline(kInk);
}

// Only the length follows the canvas; the x positions are fixed. The lower cushion starts at row
// 14 and is H - 20 rows long, so H must be over 20. With H 36 it fills rows 14 to 29, the end bar
// lies on row 30 and the legs take rows 31 to 33.
void lounger(Canvas& c, Rgb cloth) {
  const int H = c.height();
  c.rect(2, 4, 12, 1, kWhite);
  panel(c, 3, 5, 10, 9, cloth);
  panel(c, 3, 14, 10, H - 20, cloth);
  for (int y = 8; y < H - 6; y += 4) c.rect(3, y, 10, 1, lit(cloth));
  c.rect(2, 14, 12, 1, kWhite);
  c.rect(2, H - 6, 12, 1, kWhite);
  c.rect(3, H - 5, 2, 3, kSteel);
  c.rect(11, H - 5, 2, 3, kSteel);
  c.outline(kInk);
}

} // namespace

// Nothing is drawn here: each entry stores a number and a function that paints when it is later
// handed a canvas and the on flag. The functions capture nothing, so a picture depends only on
// those two arguments. Names must stay unique, as a second assignment to a name replaces the
// first. Pieces that look the same in both states leave the flag unnamed.
void addOutdoorPieces(Pieces& p) {
  p["parrilla"] = {28, [](Canvas& c, bool on) {
                     const int W = c.width();
                     panel(c, 1, 6, W - 2, 10, hex(0xB0583E));
                     c.rect(3, 4, W - 6, 3, hex(0x2C2C36));
                     for (int x = 4; x < W - 4; x += 3) c.rect(x, 4, 1, 3, kSteel);
                     if (on) {
                       // Embers step by 4 from x 5 and the grate bars by 3 from x 4, so they
                       // sometimes meet, first at x 13. Painted after the bars, the ember wins
                       // there.
                       for (int x = 5; x < W - 5; x += 4) c.px(x, 5, kFlame);
                       c.line(10, 3, 8, 1, hex(0xD8D6D0));
                       c.line(20, 3, 22, 1, hex(0xD8D6D0));
                     }
                     for (int y = 9; y < 16; y += 3) c.rect(2, y, W - 4, 1, hex(0xD8B8A0));
                     c.rect(3, 16, W - 6, 10, hex(0x8A4030));
                     c.rect(8, 18, W - 16, 6, hex(0x3A2A20));
                     c.outline(kInk);
                   }};
  p["fogon"] = {22, [](Canvas& c, bool on) {
                  const int W = c.width();
                  c.ellipse(W / 2.0, 15, W / 2.0 - 2, 5, hex(0x8A8680));
                  c.ellipse(W / 2.0, 14, W / 2.0 - 5, 3, hex(0x2A1E18));
                  // The logs have fixed columns 10 to 21, which are centred only when W is 32,
                  // whereas the ring and the flame follow W. The flame is painted afterwards so
                  // that it rises in front of them.
                  c.rect(10, 13, 12, 2, hex(0x6E4527));
                  if (on) fire(c, W / 2.0, 15, 6, 13);
                  c.outline(kInk);
                }};
  p["mesa_picnic"] = {40, [](Canvas& c, bool) {
                        const int W = c.width();
                        panel(c, 1, 3, W - 2, 4, kWood);
                        panel(c, 3, 10, W - 6, 16, hex(0xB07A4A));
                        for (int y = 14; y < 26; y += 4) c.rect(3, y, W - 6, 1, kWoodDark);
                        c.rect(6, 14, 4, 1, hex(0xD8504A));
                        panel(c, 1, 29, W - 2, 4, kWood);
                        c.rect(4, 33, 3, 5, kWoodDark);
                        c.rect(W - 7, 33, 3, 5, kWoodDark);
                        // These legs fill rows 26 to 28, the gap between the table top, whose last
                        // row is 25, and the near bench, which starts at 29. Moving either one
                        // means changing this height too.
                        c.rect(5, 26, 2, 3, kWoodDark);
                        c.rect(W - 7, 26, 2, 3, kWoodDark);
                        c.outline(kInk);
                      }};
  p["sombrilla"] = {40, [](Canvas& c, bool) {
                      // The x positions are centred on 8 instead of W / 2, so this piece sits in
                      // the middle only of a canvas 16 wide. The white wedge shares the red one's
                      // tip and is painted over it, leaving a red strip on each side.
                      c.polygon({{1, 12}, {8, 2}, {15, 12}}, hex(0xD8504A));
                      c.polygon({{5, 12}, {8, 2}, {11, 12}}, kWhite);
                      c.rect(7, 12, 2, 24, kSteel);
                      c.ellipse(8, 37, 4, 1.5, hex(0x5A5A6A));
                      c.outline(kInk);
                    }};
  p["reposera"] = {36, [](Canvas& c, bool) { lounger(c, hex(0x4470C4)); }};
  p["reposera_roja"] = {36, [](Canvas& c, bool) { lounger(c, hex(0xD8504A)); }};
  p["hamaca"] = {30, [](Canvas& c, bool) {
                   const int W = c.width();
                   c.rect(2, 2, 3, 26, kWoodDark);
                   c.rect(W - 5, 2, 3, 26, kWoodDark);
                   for (int x = 5; x < W - 5; ++x) {
                     // Half a sine wave hangs the cloth between the posts: no drop at x 5 and the
                     // full 8 rows in the middle. With W 32, x 16 gives sin(pi / 2), so that
                     // column starts at row 14. When W is 10 or less the loop does not run, so the
                     // division never meets a zero.
                     const int sag =
                         static_cast<int>(std::lround(8 * std::sin((x - 5) * 3.14159 / (W - 10))));
                     // Dividing x by 3 before testing for odd gives stripes three columns wide.
                     // The first is cut short, because x 5 is the last column of its group.
                     c.rect(x, 6 + sag, 1, 5, (x / 3) % 2 ? hex(0xF2D06B) : hex(0xD8504A));
                   }
                   c.outline(kInk);
                 }};
  p["pileta"] = {64, [](Canvas& c, bool) {
                   const int W = c.width(), H = c.height();
                   c.rect(1, 1, W - 2, H - 2, hex(0xE8E4DA));
                   c.rect(4, 4, W - 8, H - 8, kWater);
                   c.rect(4, 4, W - 8, 3, shade(kWater));
                   // The generator is made afresh inside the drawing and seeded from a fixed name,
                   // so painting the pool again gives the same glints. Sharing one generator
                   // between pieces would make each picture depend on the order of drawing.
                   Rng rng(seedOf("pileta"));
                   for (int k = 0; k < 30; ++k) {
                     // One draw after the other: argument order is the compiler's.
                     const int x = 6 + rng.below(W - 16), y = 9 + rng.below(H - 16);
                     c.rect(x, y, 3, 1, hex(0x8AD0F4));
                   }
                   // The ladder rails go on after the glints so that none of them cuts across the
                   // steel. They start on the rim at row 2 and end in the water at row 9.
                   c.rect(W - 12, 2, 1, 8, kSteel);
                   c.rect(W - 9, 2, 1, 8, kSteel);
                   c.outline(kInk);
                 }};
  p["jacuzzi"] = {48, [](Canvas& c, bool on) {
                    const int W = c.width(), H = c.height();
                    c.ellipse(W / 2.0, H / 2.0, W / 2.0 - 1.5, H / 2.0 - 1.5, hex(0xE8E4DA));
                    c.ellipse(W / 2.0, H / 2.0, W / 2.0 - 5, H / 2.0 - 5, hex(0x5EC8D8));
                    if (on) {
                      Rng rng(seedOf("jacuzzi"));
                      for (int k = 0; k < 24; ++k) {
                        // The 12 pixel margin keeps the square area of the draws inside the round
                        // tub. On a 48 by 48 canvas its corner at (12, 12) is about 17 from the
                        // centre, while the water reaches 19. A smaller margin could put bubbles
                        // on the rim.
                        const int x = 12 + rng.below(W - 24), y = 12 + rng.below(H - 24);
                        c.px(x, y, kWhite);
                        c.px(x + 1, y, hex(0xC8F0F8));
                      }
                    }
                    c.outline(kInk);
                  }};
  p["fuente"] = {40, [](Canvas& c, bool) {
                   const int W = c.width();
                   // Painted from the basin up, each part over the one before. The column ends at
                   // row 27, inside the lower water, so it seems to stand in it, and the upper
                   // bowl then hides the column's top.
                   c.ellipse(W / 2.0, 30, W / 2.0 - 2, 7, hex(0xB8B6B0));
                   c.ellipse(W / 2.0, 29, W / 2.0 - 5, 4.5, kWater);
                   c.rect(W / 2 - 2, 10, 4, 18, hex(0xB8B6B0));
                   c.ellipse(W / 2.0, 11, 8, 2.5, hex(0xB8B6B0));
                   c.ellipse(W / 2.0, 10.5, 6, 1.5, kWater);
                   c.rect(W / 2 - 1, 2, 2, 8, hex(0x9AD4F0));
                   c.px(W / 2 - 3, 4, hex(0x9AD4F0));
                   c.px(W / 2 + 2, 4, hex(0x9AD4F0));
                   c.outline(kInk);
                 }};
  p["carpa"] = {40, [](Canvas& c, bool) {
                  const int W = c.width(), H = c.height();
                  // The points are written with 2.0 so that they are doubles: inside braces, a
                  // plain H - 2 would be an int variable narrowed to double, which C++ rejects.
                  // Bare constants such as 3 are allowed.
                  c.polygon({{2, H - 2.0}, {W / 2.0, 3}, {W - 2.0, H - 2.0}}, hex(0xF08A3C));
                  c.polygon({{W / 2.0 - 6, H - 2.0}, {W / 2.0, 12}, {W / 2.0 + 6, H - 2.0}}, hex(0x3A2418));
                  c.line(W / 2.0, 3, W / 2.0 - 4, H - 2.0, hex(0xC06A2A));
                  c.outline(kInk);
                }};
  p["arbol"] = {52, [](Canvas& c, bool) { tree(c, hex(0x3E8A48), hex(0x5EAA5A), false); }};
  p["arbol_rosa"] = {52, [](Canvas& c, bool) { tree(c, hex(0xE87AA8), hex(0xF8B0CC), false); }};
  p["arbol_otono"] = {52, [](Canvas& c, bool) { tree(c, hex(0xD0702A), hex(0xF0A040), false); }};
  p["arbol_pino"] = {52, [](Canvas& c, bool) { tree(c, hex(0x2A6A3A), hex(0x3E8A48), true); }};
  p["arbusto"] = {18, [](Canvas& c, bool) {
                    c.ellipse(8, 10, 7, 6, kLeaf);
                    c.ellipse(5, 8, 3.5, 3, lit(kLeaf));
                    c.ellipse(11, 12, 3, 2.5, shade(kLeaf));
                    c.outline(kInk);
                  }};
  p["cerca"] = {20, [](Canvas& c, bool) {
                  const int W = c.width();
                  c.rect(1, 7, W - 2, 2, kWhite);
                  c.rect(1, 13, W - 2, 2, kWhite);
                  // Pickets are 4 wide and repeat every 6 columns, so the rails painted first show
                  // only through the 2 column gaps. The two pixels on row 2 narrow the top, and
                  // the grey last column shades the right side.
                  for (int x = 2; x < W - 2; x += 6) {
                    c.rect(x, 3, 4, 15, kWhite);
                    c.px(x + 1, 2, kWhite);
                    c.px(x + 2, 2, kWhite);
                    c.rect(x + 3, 4, 1, 14, hex(0xC8C6C0));
                  }
                  c.outline(kInk);
                }};
  p["farol"] = {44, [](Canvas& c, bool on) {
                  c.rect(7, 10, 2, 30, kBlack);
                  c.rect(5, 40, 6, 2, kBlack);
                  panel(c, 4, 2, 8, 8, kBlack);
                  c.rect(5, 4, 6, 5, on ? hex(0xFFE9A0) : hex(0x6A6A5A));
                  c.polygon({{3, 3}, {13, 3}, {8, 0.5}}, kBlack);
                  c.outline(kInk);
                }};
  p["aro_basquet"] = {44, [](Canvas& c, bool) {
                        c.rect(7, 10, 2, 30, kSteel);
                        c.rect(4, 40, 8, 2, kSteel);
                        panel(c, 2, 1, 12, 8, kWhite);
                        c.rect(5, 3, 6, 4, hex(0xD8504A));
                        c.rect(6, 4, 4, 2, kWhite);
                        c.rect(5, 9, 6, 1, hex(0xF08A3C));
                        // Odd rows shift one pixel to the right, so the net zigzags between x 6
                        // and 7. It shares rows 10 to 13 with the pole and has to be painted after
                        // it to hang in front.
                        for (int y = 10; y < 14; ++y) c.rect(6 + (y % 2), y, 3, 1, kWhite);
                        c.outline(kInk);
                      }};
  p["arco_futbol"] = {32, [](Canvas& c, bool) {
                        const int W = c.width(), H = c.height();
                        c.rect(2, 2, W - 4, 2, kWhite);
                        c.rect(2, 2, 2, H - 4, kWhite);
                        c.rect(W - 4, 2, 2, H - 4, kWhite);
                        // The net starts below the bar and stays between the posts: the upright
                        // strands stop before W - 4 and the level ones end at W - 5. The frame,
                        // though painted first, is therefore never overwritten.
                        for (int x = 6; x < W - 4; x += 3) c.rect(x, 4, 1, H - 6, hex(0xD8D6D0));
                        for (int y = 6; y < H - 2; y += 3) c.rect(4, y, W - 8, 1, hex(0xD8D6D0));
                        c.outline(kInk);
                      }};
  p["cancha"] = {96, [](Canvas& c, bool) {
                   const int W = c.width(), H = c.height();
                   for (int y = 1; y < H - 1; ++y)
                     c.rect(1, y, W - 2, 1, (y / 8) % 2 ? hex(0x3E9A4A) : hex(0x48A854));
                   c.rect(4, 4, W - 8, 1, kWhite);
                   c.rect(4, H - 5, W - 8, 1, kWhite);
                   c.rect(4, 4, 1, H - 8, kWhite);
                   c.rect(W - 5, 4, 1, H - 8, kWhite);
                   c.rect(4, H / 2, W - 8, 1, kWhite);
                   // Draws the centre circle by testing the distance of each pixel from the
                   // middle. The 0.5 measures from the pixel's centre, which keeps the ring
                   // symmetrical, and the range from 11 up to but not including 12 makes it about
                   // one pixel thick. On a 96 by 96 canvas, (59, 48) lies at 11.51 and is painted,
                   // while (58, 48) at 10.51 is not.
                   for (int y = 0; y < H; ++y)
                     for (int x = 0; x < W; ++x) {
                       const double dx = x + 0.5 - W / 2.0, dy = y + 0.5 - H / 2.0,
                                    d = std::sqrt(dx * dx + dy * dy);
                       if (d >= 11 && d < 12) c.px(x, y, kWhite);
                     }
                   c.rect(W / 2 - 16, 4, 32, 1, kWhite);
                   c.rect(W / 2 - 16, 4, 1, 12, kWhite);
                   c.rect(W / 2 + 15, 4, 1, 12, kWhite);
                   c.rect(W / 2 - 16, 15, 32, 1, kWhite);
                   // The lower box mirrors the upper one, row 15 becoming H - 16. Its last side
                   // needs no line of its own, since the pitch's edge on row H - 5 already closes
                   // it.
                   c.rect(W / 2 - 16, H - 16, 32, 1, kWhite);
                   c.rect(W / 2 - 16, H - 16, 1, 12, kWhite);
                   c.rect(W / 2 + 15, H - 16, 1, 12, kWhite);
                   c.outline(kInk);
                 }};
  p["enano"] = {22, [](Canvas& c, bool) {
                  // The order hides the joins: the face covers the hat's brim, the beard covers
                  // the chin, and the body, from row 14, covers the beard's tip.
                  c.polygon({{4, 8}, {12, 8}, {8, 1}}, hex(0xD8504A));
                  c.ellipse(8, 10, 3, 2.5, hex(0xF0C09A));
                  c.polygon({{5, 11}, {11, 11}, {8, 16}}, kWhite);
                  panel(c, 4, 14, 8, 6, hex(0x4470C4));
                  c.outline(kInk);
                }};
  p["buzon"] = {26, [](Canvas& c, bool) {
                  c.rect(7, 12, 2, 12, kWoodDark);
                  // The ellipse gives the rounded top and the rectangle, from its middle row down,
                  // squares off the lower half. Both need the same colour to read as one box.
                  c.ellipse(8, 6, 6, 4, hex(0x4470C4));
                  c.rect(2, 6, 12, 6, hex(0x4470C4));
                  c.rect(3, 8, 5, 1, hex(0x2A3A6A));
                  c.rect(13, 2, 1, 6, hex(0xD8504A));
                  c.rect(13, 2, 2, 2, hex(0xD8504A));
                  c.outline(kInk);
                }};

  // Party.
  p["dj"] = {32, [](Canvas& c, bool on) {
               const int W = c.width();
               panel(c, 1, 4, W - 2, 8, kBlack);
               c.ellipse(10, 8, 5, 2.5, hex(0x44445A));
               c.ellipse(W - 11, 8, 5, 2.5, hex(0x44445A));
               c.px(10, 8, on ? hex(0x3DDCF0) : hex(0x5A5A6A));
               c.px(W - 11, 8, on ? hex(0xE040A0) : hex(0x5A5A6A));
               panel(c, 1, 12, W - 2, 18, hex(0x24242E));
               // Both x and y move in steps of 5, and 5 % 4 is 1, so each step to the right or
               // down takes the next colour and neighbours never match. The first light, at (4,
               // 15), has index 19 % 4 = 3 and the one beside it 24 % 4 = 0.
               const Rgb lights[] = {hex(0xE040A0), hex(0x3DDCF0), hex(0xF7D154), hex(0x3DDC84)};
               for (int x = 4; x < W - 4; x += 5)
                 for (int y = 15; y < 28; y += 5)
                   c.rect(x, y, 3, 3, on ? lights[(x + y) % 4] : hex(0x3A3A46));
               c.outline(kInk);
             }};
  p["bola_disco"] = {34, [](Canvas& c, bool on) {
                       c.rect(7, 1, 2, 3, kSteel);
                       c.ellipse(8, 9, 6, 6, hex(0xB8BCC8));
                       // Every second row starts one pixel further right, giving a chequered set
                       // of mirrors. The loops cover a square, so the opaque test is what keeps
                       // the corners empty; it reads the canvas and works only once the ball has
                       // been painted. When lit, a mirror is blue where x + y divides by 3, as at
                       // (5, 4), and white elsewhere.
                       for (int y = 4; y < 15; y += 2)
                         for (int x = 3 + (y / 2) % 2; x < 14; x += 2)
                           if (c.opaque(x, y))
                             c.px(x, y, on ? ((x + y) % 3 ? kWhite : hex(0x9AD4F0)) : hex(0x8A8C94));
                       c.rect(7, 15, 2, 16, kBlack);
                       c.rect(4, 31, 8, 2, kBlack);
                       c.outline(kInk);
                     }};
  p["karaoke"] = {34, [](Canvas& c, bool on) {
                    panel(c, 2, 2, 12, 30, hex(0x6A3CC0));
                    c.rect(4, 4, 8, 7, kBlack);
                    if (on) {
                      // Both branches fill the same 6 by 5 area, one pixel inside the black
                      // rectangle, so the frame around the screen stays the same whether it is on
                      // or off.
                      c.rect(5, 5, 6, 5, hex(0x2A1E48));
                      c.rect(5, 6, 5, 1, hex(0xF7D154));
                      c.rect(5, 8, 4, 1, kWhite);
                    } else {
                      c.rect(5, 5, 6, 5, hex(0x1C2030));
                    }
                    c.ellipse(8, 19, 3.5, 3.5, kBlack);
                    c.ellipse(8, 19, 2, 2, on ? hex(0xE040A0) : hex(0x44445A));
                    c.rect(12, 12, 2, 5, kSteel);
                    c.rect(4, 26, 8, 3, shade(hex(0x6A3CC0)));
                    c.outline(kInk);
                  }};
  p["mesa_dulces"] = {28, [](Canvas& c, bool) {
                        const int W = c.width();
                        panel(c, 1, 8, W - 2, 6, kWhite);
                        c.rect(1, 14, W - 2, 11, hex(0xF07AB4));
                        for (int x = 3; x < W - 2; x += 4) c.rect(x, 14, 2, 11, hex(0xF8B0CC));
                        // The sweets have fixed positions reaching about x 42, although the table
                        // follows W, so a narrower canvas would leave some beyond its edge. The
                        // cake's last row is the table's first, which makes it rest on top.
                        c.rect(6, 4, 6, 5, hex(0x8A4A2A));
                        c.rect(6, 4, 6, 1, hex(0xF8E8F0));
                        c.ellipse(24, 7, 3, 2, hex(0xF2D06B));
                        c.ellipse(36, 6, 2.5, 2.5, hex(0xD8504A));
                        c.ellipse(40, 7, 2, 2, hex(0x3DDC84));
                        c.outline(kInk);
                      }};
  p["globos"] = {34, [](Canvas& c, bool) {
                   // The strings are painted first and end just inside the balloons, which then
                   // cover their tips: the left one stops at y 12 and its balloon reaches 12.5.
                   // Moving a balloon means moving the end of its string.
                   c.line(8, 30, 4, 12, hex(0x8A8C94));
                   c.line(8, 30, 11, 10, hex(0x8A8C94));
                   c.line(8, 30, 8, 16, hex(0x8A8C94));
                   c.ellipse(4.5, 8, 3.5, 4.5, hex(0xD8504A));
                   c.ellipse(11.5, 6, 3.5, 4.5, hex(0x4470C4));
                   c.ellipse(8, 12, 3.5, 4.5, hex(0xF7D154));
                   c.px(3, 6, kWhite);
                   c.px(10, 4, kWhite);
                   c.rect(6, 30, 4, 2, kWoodDark);
                   c.outline(kInk);
                 }};
  p["arbol_navidad"] = {
      48, [](Canvas& c, bool on) {
        const int W = c.width();
        c.rect(W / 2 - 2, 38, 4, 8, hex(0x7A4E2C));
        for (int k = 0; k < 3; ++k) {
          const double top = 4 + k * 10, bottom = 20 + k * 10, half = 6 + k * 4;
          c.polygon({{W / 2.0, top}, {W / 2.0 + half, bottom}, {W / 2.0 - half, bottom}}, hex(0x2A7A3A));
        }
        const Rgb lights[] = {hex(0xFF4A6A), hex(0xF7D154), hex(0x3DDCF0)};
        // These are absolute pixels, while the tree is centred on W / 2, so they suit a canvas 32
        // wide. There (23, 36) is 7 columns right of the middle, where the lowest tier reaches
        // 10.5. The loop below counts to 8 and must change with the number of pairs.
        const int spots[][2] = {{15, 14}, {18, 18}, {12, 24}, {20, 27},
                                {9, 33},  {16, 31}, {23, 36}, {14, 37}};
        for (int k = 0; k < 8; ++k) c.px(spots[k][0], spots[k][1], on ? lights[k % 3] : hex(0x8A8C94));
        c.polygon({{W / 2.0, 1}, {W / 2.0 + 2, 5}, {W / 2.0 - 2, 5}}, on ? hex(0xFFE9A0) : kGold);
        c.outline(kInk);
      }};
  p["regalo"] = {16, [](Canvas& c, bool) {
                   panel(c, 2, 6, 12, 8, hex(0xD8504A));
                   panel(c, 1, 4, 14, 3, hex(0xE86A5A));
                   c.rect(7, 4, 2, 10, kGold);
                   c.rect(5, 2, 2, 2, kGold);
                   c.rect(9, 2, 2, 2, kGold);
                   c.outline(kInk);
                 }};
  p["muneco_nieve"] = {30, [](Canvas& c, bool) {
                         c.ellipse(8, 22, 6, 6, kWhite);
                         c.ellipse(8, 12, 4.5, 4.5, kWhite);
                         c.ellipse(8, 5, 3.5, 3.5, kWhite);
                         c.rect(5, 0, 6, 2, kBlack);
                         c.rect(4, 2, 8, 1, kBlack);
                         c.px(7, 4, kBlack);
                         c.px(9, 4, kBlack);
                         c.px(8, 6, hex(0xF08A3C));
                         // The scarf covers the neck, where the head ends at 8.5 and the middle
                         // ball begins at 7.5, so it has to follow both.
                         c.rect(4, 8, 8, 2, hex(0xD8504A));
                         c.px(8, 12, kBlack);
                         c.px(8, 14, kBlack);
                         c.outline(kInk);
                       }};
  p["calabaza"] = {16, [](Canvas& c, bool on) {
                     c.ellipse(8, 9, 6.5, 5, hex(0xE87A2A));
                     c.rect(7, 3, 2, 2, hex(0x4F7A3A));
                     c.rect(5, 5, 1, 8, hex(0xC0601A));
                     c.rect(10, 5, 1, 8, hex(0xC0601A));
                     // One colour serves the eyes and the mouth, so the whole face lights
                     // together. The eyes share columns 5 and 10 with the dark ribs and would
                     // vanish if the ribs were painted later.
                     const Rgb face = on ? hex(0xFFE070) : hex(0x3A2A1A);
                     c.px(5, 8, face);
                     c.px(10, 8, face);
                     c.rect(6, 11, 4, 1, face);
                     c.outline(kInk);
                   }};
  p["torta"] = {16, [](Canvas& c, bool) {
                  panel(c, 3, 8, 10, 6, hex(0xF8B0CC));
                  c.rect(3, 8, 10, 2, hex(0xFFF4F8));
                  // Two single pixels below the icing's edge make it drip. The flag is unused
                  // here, so the candle is lit in both states.
                  c.px(5, 10, hex(0xFFF4F8));
                  c.px(9, 10, hex(0xFFF4F8));
                  c.rect(7, 4, 2, 4, hex(0x5EC8D8));
                  c.px(7, 3, kFlame);
                  c.px(8, 2, kFlameCore);
                  c.outline(kInk);
                }};
}

} // namespace vl::art

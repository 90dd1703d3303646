// Stream gear, kitchen pieces and the small things that stand on surfaces.

#include "assets/furniture.h"

namespace vl::art {

namespace {

// Paints stream gear, kitchen furniture, small surface items and lamps, and registers them by
// string key in the caller's Pieces container. As with the indoor set, each painter gets a canvas
// and an on flag, layers its shapes back to front and applies the ink outline last. Shared helpers
// draw the tripod, counter, fridge and lamp; of these, tripod() and counter() leave the outline to
// the painter that calls them, so more detail can be added first.
constexpr Rgb kCounter = hex(0xE4E0D8);

// Draws the pole from row top to H - 5 and then feet that spread to columns 3 and 12 on row H - 2,
// keeping the last row free for the outline. The caller passes the row just below its equipment;
// top must stay above H - 4 for the pole to have any length.
void tripod(Canvas& c, int top) {
  const int H = c.height();
  c.rect(7, top, 2, H - 4 - top, kBlack);
  c.line(7, H - 4, 3, H - 2, kBlack);
  c.line(8, H - 4, 12, H - 2, kBlack);
  c.rect(7, H - 4, 2, 2, kBlack);
}

// Repeats one door per 16 columns of canvas, so a counter of any tile width works without an
// argument.
void counter(Canvas& c, Rgb doors) {
  const int W = c.width(), H = c.height();
  panel(c, 1, 3, W - 2, 6, kCounter);
  panel(c, 1, 9, W - 2, H - 12, doors);
  // Seams are drawn only between doors: W = 16 has none, W = 48 has them at 16 and 32. Handles sit
  // 12 columns into every full 16, so W = 48 gets 12, 28 and 44.
  for (int x = 16; x < W - 2; x += 16) c.rect(x, 10, 1, H - 14, shade(doors));
  for (int x = 0; x + 16 <= W; x += 16) c.rect(x + 12, 13, 1, 3, kSteel);
  c.rect(2, H - 3, W - 4, 1, deep(doors));
}

// The dark line at row 11 divides a small upper door from a tall lower one. Each door has its own
// handle on the right and highlight on the left, both stopping short of that line or starting
// below it.
void fridge(Canvas& c, Rgb body) {
  panel(c, 2, 1, 12, 31, body);
  c.rect(3, 11, 10, 1, shade(body));
  c.rect(11, 4, 1, 5, kSteel);
  c.rect(11, 14, 1, 8, kSteel);
  c.rect(4, 3, 1, 6, lit(body));
  c.rect(4, 14, 1, 12, lit(body));
  c.outline(kInk);
}

// A small lamp with a shade that lights up.
void tableLamp(Canvas& c, bool on, Rgb shadeOff) {
  // A trapezoid, 8 wide at the bottom and 5 at the top. The shadeOff colour matters only while the
  // lamp is off; lit, every lamp gets the same warm yellow.
  c.polygon({{4, 10}, {12, 10}, {10.5, 3}, {5.5, 3}}, on ? hex(0xFFE9A0) : shadeOff);
  if (on) c.rect(6, 4, 4, 2, hex(0xFFF8D8));
  // The stem starts where the shade ends, at row 10, and runs into the base ellipse.
  c.rect(7, 10, 2, 7, kWoodDark);
  c.ellipse(8, 18, 4, 1.5, kWoodDark);
  c.outline(kInk);
}

} // namespace

// Entries are assigned by key, so a caller that passes one container to several such functions
// needs distinct keys across all of them, or the later entry wins.
void addKitchenPieces(Pieces& p) {
  // Stream gear.
  p["aro_luz"] = {36, [](Canvas& c, bool on) {
                    // Paints its own ring because the indoor helper is private to its source file.
                    // Only the upper 18 rows are scanned, which is enough for the ring.
                    for (int y = 0; y < 18; ++y)
                      for (int x = 0; x < 16; ++x) {
                        const double dx = x + 0.5 - 8, dy = y + 0.5 - 8.5, d = dx * dx + dy * dy;
                        // The limits are squared radii, 4 and roughly 6.5. Pixel (12, 8) gives 4.5
                        // * 4.5 = 20.25 and is lit; (11, 8) gives 12.25 and stays open. The lowest
                        // ring row is 14, which is why the tripod starts at 15.
                        if (d >= 16 && d <= 42) c.px(x, y, on ? hex(0xFFF8E0) : hex(0x9A9AA8));
                      }
                    c.rect(7, 7, 2, 4, kBlack);
                    tripod(c, 15);
                    c.outline(kInk);
                  }};
  p["camara"] = {34, [](Canvas& c, bool on) {
                   panel(c, 3, 3, 10, 7, kBlack);
                   c.ellipse(5, 6.5, 2.5, 2.5, hex(0x44445A));
                   c.ellipse(5, 6.5, 1.2, 1.2, hex(0x5EC8D8));
                   c.rect(9, 1, 3, 2, kBlack);
                   // The recording light is the one part that follows the on flag.
                   c.px(11, 4, on ? hex(0xFF3A3A) : hex(0x5A2A2A));
                   tripod(c, 10);
                   c.outline(kInk);
                 }};
  p["reflector"] = {34, [](Canvas& c, bool on) {
                      panel(c, 2, 2, 12, 9, kBlack);
                      c.rect(3, 3, 10, 7, on ? hex(0xFFFBEA) : hex(0x8A8C94));
                      if (on) c.rect(4, 4, 3, 2, kWhite);
                      // Brackets take columns 1 and 14, directly outside the lamp housing.
                      c.rect(1, 5, 1, 4, kBlack);
                      c.rect(14, 5, 1, 4, kBlack);
                      tripod(c, 11);
                      c.outline(kInk);
                    }};
  p["panel_verde"] = {40, [](Canvas& c, bool) {
                        const int W = c.width();
                        c.rect(1, 1, W - 2, 3, kSteel);
                        c.rect(3, 4, W - 6, 28, hex(0x3DDC84));
                        c.rect(3, 4, W - 6, 1, shade(hex(0x3DDC84)));
                        // The posts come after the cloth and cover its outermost column on both
                        // sides, so it seems to hang between them. They end on row 36, above the
                        // feet on row 37.
                        for (int x : {2, W - 4}) c.rect(x, 1, 2, 36, kSteel);
                        c.rect(1, 37, 6, 1, kSteel);
                        c.rect(W - 7, 37, 6, 1, kSteel);
                        c.outline(kInk);
                      }};
  p["microfono"] = {20, [](Canvas& c, bool) {
                      c.ellipse(8, 5.5, 3, 4, hex(0x8A8C94));
                      // Dark bands across the head suggest a grille, so they must follow the
                      // ellipse.
                      c.rect(6, 3, 4, 1, hex(0x5A5A6A));
                      c.rect(6, 6, 4, 1, hex(0x5A5A6A));
                      c.rect(7, 10, 2, 7, kBlack);
                      c.ellipse(8, 17.5, 4, 1.2, kBlack);
                      c.outline(kInk);
                    }};
  p["laptop"] = {16, [](Canvas& c, bool) {
                   c.rect(3, 3, 10, 8, hex(0x8A8C94));
                   c.rect(4, 4, 8, 6, hex(0x4470C4));
                   c.rect(5, 5, 3, 1, lit(hex(0x4470C4)));
                   panel(c, 2, 11, 12, 3, hex(0xB8BCC8));
                   c.outline(kInk);
                 }};
  // Draws its own picture of two text lines, since screen() is private to the indoor source file.
  // The dark colour for the off state repeats the value used there, so a change to one needs the
  // same change in the other.
  p["monitor"] = {18, [](Canvas& c, bool on) {
                    c.rect(2, 2, 12, 9, kBlack);
                    if (on) {
                      c.rect(3, 3, 10, 7, hex(0x4470C4));
                      c.rect(4, 4, 5, 1, hex(0x9AD4F0));
                      c.rect(4, 6, 7, 1, hex(0x9AD4F0));
                    } else {
                      c.rect(3, 3, 10, 7, hex(0x1C2030));
                    }
                    c.rect(7, 11, 2, 3, kBlack);
                    c.rect(5, 14, 6, 2, kBlack);
                    c.outline(kInk);
                  }};
  p["auriculares"] = {16, [](Canvas& c, bool) {
                        c.rect(4, 4, 8, 1, kBlack);
                        c.rect(3, 5, 1, 4, kBlack);
                        c.rect(12, 5, 1, 4, kBlack);
                        c.rect(2, 8, 3, 5, hex(0xD8504A));
                        c.rect(11, 8, 3, 5, hex(0xD8504A));
                        c.outline(kInk);
                      }};
  p["consola_mezcla"] = {16, [](Canvas& c, bool) {
                           const int W = c.width();
                           panel(c, 2, 6, W - 4, 8, kBlack);
                           // One channel every 3 columns, repeated as far as the width allows. A
                           // step of 3 flips between even and odd, which makes the lights
                           // alternate between orange and cyan.
                           for (int x = 4; x < W - 4; x += 3) {
                             c.px(x, 8, x % 2 ? hex(0x3DDCF0) : hex(0xF08A3C));
                             c.rect(x, 10, 1, 3, hex(0x5A5A6A));
                             // The knob position comes from the column and stays on its 3-row
                             // slider: x = 4 gives row 11, x = 7 row 12 and x = 10 row 10.
                             c.px(x, 10 + (x / 3) % 3, kWhite);
                           }
                           c.outline(kInk);
                         }};

  // Kitchen.
  p["heladera"] = {34, [](Canvas& c, bool) { fridge(c, kWhite); }};
  p["heladera_roja"] = {34, [](Canvas& c, bool) { fridge(c, hex(0xD8504A)); }};
  p["heladera_negra"] = {34, [](Canvas& c, bool) { fridge(c, hex(0x3A3A46)); }};
  p["cocina"] = {28, [](Canvas& c, bool on) {
                   panel(c, 1, 2, 14, 7, kBlack);
                   // Four burners, one for each pair of x and y. Truncating the centre to whole
                   // pixels puts the bright cores at columns 4 and 11 on rows 4 and 7.
                   for (double x : {4.5, 11.5})
                     for (double y : {4.0, 7.0}) {
                       c.ellipse(x, y, 2.2, 1.3, on ? kFlame : hex(0x5A5A6A));
                       if (on) c.px(static_cast<int>(x), static_cast<int>(y), kFlameCore);
                     }
                   panel(c, 1, 9, 14, 17, kWhite);
                   for (int x = 3; x < 14; x += 3) c.px(x, 10, kBlack);
                   c.rect(3, 13, 10, 9, hex(0x2C2C36));
                   // A strip along the top of the oven window glows with the burners, as both read
                   // the same flag.
                   c.rect(4, 14, 8, 1, on ? hex(0xF08A3C) : hex(0x44445A));
                   c.rect(3, 12, 10, 1, kSteel);
                   c.outline(kInk);
                 }};
  p["mesada"] = {28, [](Canvas& c, bool) {
                   counter(c, kWood);
                   c.outline(kInk);
                 }};
  p["bacha"] = {28, [](Canvas& c, bool) {
                  counter(c, kWood);
                  // The basin lies within the counter top, rows 3 to 8, and the tap rises above
                  // it, so both are painted after counter().
                  c.rect(6, 4, 16, 4, kSteel);
                  c.rect(7, 5, 14, 2, hex(0x8A8C94));
                  c.rect(13, 1, 2, 4, kSteel);
                  c.rect(13, 1, 4, 1, kSteel);
                  c.outline(kInk);
                }};
  p["isla"] = {28, [](Canvas& c, bool) {
                 counter(c, hex(0x4470C4));
                 c.outline(kInk);
               }};
  p["barra"] = {30, [](Canvas& c, bool) {
                  const int W = c.width(), H = c.height();
                  panel(c, 1, 4, W - 2, 6, kWoodDark);
                  panel(c, 1, 10, W - 2, H - 12, kWood);
                  // Plank lines every 4 columns follow the width. The gold rail is painted after
                  // them so that it crosses in front.
                  for (int x = 5; x < W - 2; x += 4) c.rect(x, 11, 1, H - 15, shade(kWood));
                  c.rect(2, H - 6, W - 4, 1, hex(0xE8B83A));
                  c.outline(kInk);
                }};
  p["bodega"] = {38, [](Canvas& c, bool) {
                   const int W = c.width(), H = c.height();
                   panel(c, 1, 1, W - 2, H - 2, kWood);
                   c.rect(3, 3, W - 6, H - 6, kWoodDark);
                   const Rgb caps[] = {hex(0x8A2A3A), hex(0x3A6A3A), hex(0xE8D8A0)};
                   for (int r = 0; r < 5; ++r)
                     for (int k = 0; k < 4; ++k) {
                       // Bottle rows are 6.5 pixels apart, so their centres are fractional; the
                       // cast puts the caps on rows 7, 13, 20, 26 and 33. Cap colours shift by one
                       // per row and so run diagonally.
                       c.ellipse(7 + k * 6, 7 + r * 6.5, 2.2, 2.2, hex(0x1E2A1E));
                       c.px(7 + k * 6, static_cast<int>(7 + r * 6.5), caps[(r + k) % 3]);
                     }
                   c.outline(kInk);
                 }};
  p["barril"] = {24, [](Canvas& c, bool) {
                   // A straight body with an ellipse at each end gives the barrel its curved
                   // bottom and open-looking lid. The hoops go on last, across the body.
                   c.rect(2, 5, 12, 15, hex(0x8A5A34));
                   c.ellipse(8, 20, 6, 2, hex(0x8A5A34));
                   c.ellipse(8, 5, 6, 2.5, hex(0xB07A4A));
                   c.ellipse(8, 5, 4, 1.4, hex(0x6E4527));
                   for (int y : {9, 16}) c.rect(2, y, 12, 1, hex(0x3A3A46));
                   c.outline(kInk);
                 }};
  p["lavarropas"] = {26, [](Canvas& c, bool) {
                       panel(c, 1, 2, 14, 22, kWhite);
                       c.rect(2, 3, 12, 3, hex(0xC8CAD4));
                       c.px(11, 4, hex(0x3DDC84));
                       // Two nested ellipses form the door: the smaller blue one leaves a grey
                       // ring around the glass.
                       c.ellipse(8, 15, 5, 5, hex(0x8A8C94));
                       c.ellipse(8, 15, 3.5, 3.5, hex(0x5E9AD8));
                       c.px(6, 13, kWhite);
                       c.outline(kInk);
                     }};
  p["tacho"] = {20, [](Canvas& c, bool) {
                  c.polygon({{3, 5}, {13, 5}, {12, 18}, {4, 18}}, hex(0x8A8C94));
                  for (int x = 5; x < 12; x += 2) c.rect(x, 7, 1, 9, hex(0x6E707A));
                  // The lid is wider than the bin and is painted last to cover the straight top
                  // edge of the polygon.
                  c.ellipse(8, 4.5, 6, 2, hex(0xB8BCC8));
                  c.outline(kInk);
                }};
  p["termo"] = {16, [](Canvas& c, bool) {
                  panel(c, 3, 2, 4, 12, hex(0x3A8A5A));
                  c.rect(3, 2, 4, 2, kSteel);
                  c.ellipse(11, 11, 3, 2.6, hex(0x8A5A34));
                  c.ellipse(11, 9.5, 2, 0.8, hex(0x4F8A3A));
                  // The straw starts inside the green opening, so it has to follow that ellipse.
                  c.line(12, 9, 13, 5, kSteel);
                  c.outline(kInk);
                }};
  p["cafetera"] = {16, [](Canvas& c, bool) {
                     panel(c, 3, 2, 10, 3, kBlack);
                     c.rect(10, 5, 3, 9, kBlack);
                     c.rect(4, 7, 6, 7, hex(0xC8E4EC));
                     // Coffee fills the lower four rows of the jug, leaving three rows of clear
                     // glass above it.
                     c.rect(4, 10, 6, 4, hex(0x5A3A24));
                     c.rect(3, 14, 10, 1, kBlack);
                     c.outline(kInk);
                   }};
  p["microondas"] = {16, [](Canvas& c, bool) {
                       panel(c, 1, 4, 14, 10, kWhite);
                       c.rect(2, 6, 8, 6, hex(0x2C2C36));
                       c.rect(3, 7, 2, 1, hex(0x5A5A6A));
                       c.rect(11, 6, 3, 1, kBlack);
                       c.rect(11, 8, 3, 1, kBlack);
                       c.outline(kInk);
                     }};
  p["tostadora"] = {16, [](Canvas& c, bool) {
                      // The left slice starts one row higher than the right; both end on row 6,
                      // directly above the toaster's body.
                      c.rect(5, 4, 2, 3, hex(0xD8B07A));
                      c.rect(9, 5, 2, 2, hex(0xD8B07A));
                      panel(c, 3, 7, 10, 7, kSteel);
                      c.rect(4, 9, 8, 1, lit(kSteel));
                      c.outline(kInk);
                    }};
  p["pizza"] = {16, [](Canvas& c, bool) {
                  c.ellipse(8, 10, 6.5, 4, hex(0xD8A05A));
                  c.ellipse(8, 10, 5, 3, hex(0xF2D06B));
                  c.px(6, 9, hex(0xC03A3A));
                  c.px(10, 10, hex(0xC03A3A));
                  c.px(8, 12, hex(0xC03A3A));
                  c.px(9, 8, hex(0x4FA85A));
                  c.outline(kInk);
                }};
  p["frutera"] = {16, [](Canvas& c, bool) {
                    c.ellipse(6, 8, 2.5, 2.5, hex(0xD8504A));
                    c.ellipse(10, 8, 2.5, 2.5, hex(0xF08A3C));
                    c.ellipse(8, 6.5, 2.2, 2, hex(0x4FA85A));
                    // The bowl is painted over the fruit, hiding its lower part so that it appears
                    // to lie inside.
                    c.ellipse(8, 11, 6, 2.5, hex(0xB07A4A));
                    c.rect(2, 10, 12, 1, hex(0xB07A4A));
                    c.outline(kInk);
                  }};
  p["botellas"] = {16, [](Canvas& c, bool) {
                     const Rgb glass[] = {hex(0x3A8A4A), hex(0x8A4A2A), hex(0xB8DCEC)};
                     for (int k = 0; k < 3; ++k) {
                       const int x = 3 + k * 4;
                       // The middle bottle is set one row lower, and its body is one row shorter
                       // to match, so all three stand on row 13.
                       c.rect(x, 7 + (k % 2), 3, 7 - (k % 2), glass[k]);
                       c.rect(x + 1, 3 + (k % 2), 1, 4, glass[k]);
                     }
                     c.outline(kInk);
                   }};

  // Lights that stand on a surface.
  p["velador"] = {22, [](Canvas& c, bool on) { tableLamp(c, on, hex(0xE8D8B8)); }};
  p["lampara_lava"] = {22, [](Canvas& c, bool on) {
                         c.polygon({{5, 5}, {11, 5}, {9.5, 2}, {6.5, 2}}, kSteel);
                         c.rect(5, 5, 6, 10, on ? hex(0xF07AB4) : hex(0x5A3A6A));
                         // The blobs stay visible when the lamp is off, only in a duller colour
                         // against the dim liquid.
                         c.ellipse(7, 8, 1.5, 1.5, on ? hex(0xF7D154) : hex(0x7A5A6A));
                         c.ellipse(9, 12, 1.2, 1.5, on ? hex(0xF7D154) : hex(0x7A5A6A));
                         c.polygon({{5, 15}, {11, 15}, {12.5, 19}, {3.5, 19}}, kSteel);
                         c.outline(kInk);
                       }};
  p["vela"] = {16, [](Canvas& c, bool on) {
                 c.rect(6, 7, 4, 7, hex(0xF4ECD8));
                 c.rect(6, 7, 1, 7, kWhite);
                 c.px(8, 6, kBlack);
                 // The wick is drawn in both states. Lighting the candle adds a flame above it
                 // from row 2 to 5, with one brighter pixel that must follow the flame colour.
                 if (on) {
                   c.rect(7, 3, 2, 3, kFlame);
                   c.px(8, 2, kFlame);
                   c.px(7, 4, kFlameCore);
                 }
                 c.outline(kInk);
               }};
}

} // namespace vl::art

// Plants, lamps, instruments and other decoration; rugs; things that hang
// on a wall.

#include "assets/furniture.h"

#include <cmath>

namespace vl::art {

namespace {

constexpr Rgb kLeafDark = hex(0x2F7A3E);
// Shared by pot(), the flower box and the wall shelf, so a change here recolours all three.
constexpr Rgb kPot = hex(0xC0603A);

// Draws a pot that narrows from the row top down to the last row of the canvas, so its height
// follows the canvas while its columns are fixed for a 16-pixel width. The casts are needed
// because a braced point of doubles rejects a non-constant int. The rim goes on last and is wider
// than the body, covering columns 3 to 12.
void pot(Canvas& c, int top) {
  const int H = c.height();
  c.polygon({{4, static_cast<double>(top)}, {12, static_cast<double>(top)}, {11, H - 1.0}, {5, H - 1.0}},
            kPot);
  c.rect(3, top, 10, 2, lit(kPot));
}

// The shade sits at fixed rows and the pole takes up the remaining height: with H = 38 it runs
// from row 11 to row 34, where it meets the foot centred on row 35.5. When on is true the shade
// colour is a fixed light yellow and shadeOff is ignored, which a caller wanting another lit
// colour has to handle itself.
void floorLamp(Canvas& c, bool on, Rgb shadeOff) {
  const int H = c.height();
  c.polygon({{3, 11}, {13, 11}, {11, 2}, {5, 2}}, on ? hex(0xFFE9A0) : shadeOff);
  if (on) c.rect(6, 3, 4, 3, hex(0xFFF8D8));
  c.rect(7, 11, 2, H - 14, kWoodDark);
  c.ellipse(8, H - 2.5, 4.5, 1.3, kWoodDark);
  c.outline(kInk);
}

// A flat rug: a border, a fill and a simple pattern inside.
void rug(Canvas& c, Rgb fill, Rgb border, int pattern) {
  // The border covers the canvas up to one pixel from the edge and the fill starts two pixels
  // further in, so two pixels of border stay visible all round. A pattern number other than 1, 2
  // or 3 leaves the rug plain.
  const int W = c.width(), H = c.height();
  c.rect(1, 1, W - 2, H - 2, border);
  c.rect(3, 3, W - 6, H - 6, fill);
  if (pattern == 1) { // stripes
    // With H = 32 the stripes fall on rows 6, 11, 16, 21 and 26. Each stops one pixel short of the
    // border on both sides, so it reads as a separate line.
    for (int y = 6; y < H - 5; y += 5) c.rect(4, y, W - 8, 1, border);
  } else if (pattern == 2) { // diamonds
    // Each diamond is four pixels around an open centre. Rows alternate by half a step: y = 6
    // gives 6 / 6 % 2 = 1 and starts at x = 10, while y = 12 gives 0 and starts at x = 7. The loop
    // limits keep even the outer pixels of a diamond inside the fill.
    for (int y = 6; y < H - 5; y += 6)
      for (int x = 7 + (y / 6 % 2) * 3; x < W - 5; x += 6) {
        c.px(x, y - 1, border);
        c.px(x - 1, y, border);
        c.px(x + 1, y, border);
        c.px(x, y + 1, border);
      }
  } else if (pattern == 3) { // neon frame
    // The four lines lie five pixels in from each edge, so the far ones are at W - 6 and H - 6.
    // The vertical pair is drawn second and therefore owns the corner pixels.
    c.rect(5, 5, W - 10, 1, hex(0x3DDCF0));
    c.rect(5, H - 6, W - 10, 1, hex(0x3DDCF0));
    c.rect(5, 5, 1, H - 10, hex(0xE040A0));
    c.rect(W - 6, 5, 1, H - 10, hex(0xE040A0));
  }
  c.outline(kInk);
}

// Paints from the outside in, each ellipse covering the middle of the one before, which leaves an
// outer ring two pixels wide and a thin inner ring one pixel wide. The horizontal and vertical
// radii come from the width and height separately, so a canvas that isn't square gives an oval.
// Both sides must be over 18 pixels for the smallest radii to stay positive.
void roundRug(Canvas& c, Rgb fill, Rgb ringColor) {
  const double cx = c.width() / 2.0, cy = c.height() / 2.0;
  c.ellipse(cx, cy, cx - 1, cy - 1, ringColor);
  c.ellipse(cx, cy, cx - 3, cy - 3, fill);
  c.ellipse(cx, cy, cx - 8, cy - 8, ringColor);
  c.ellipse(cx, cy, cx - 9, cy - 9, fill);
  c.outline(kInk);
}

// A framed picture hanging on a wall.
void frame(Canvas& c, Rgb border, const std::function<void(Canvas&, int x, int y, int w, int h)>& art) {
  // The art callback receives the area inside a border two pixels wide. On a 16 x 16 canvas that
  // is x = 3, y = 4, w = 10, h = 8, the numbers to use when checking the pictures below. Nothing
  // here clips the callback, so it has to keep within that rectangle or it paints over the border.
  const int W = c.width(), H = c.height();
  c.rect(1, 2, W - 2, H - 4, border);
  art(c, 3, 4, W - 6, H - 8);
  c.outline(kInk);
}

// A neon sign: tube pixels that glow when on.
void neon(Canvas& c, bool on, Rgb tube, const std::vector<std::pair<int, int>>& pixels) {
  constexpr Rgb board = hex(0x1E1A2E);
  const int W = c.width(), H = c.height();
  c.rect(1, 2, W - 2, H - 4, board);
  // An unlit tube is its own colour shaded twice, so the sign stays readable when off.
  for (auto [x, y] : pixels) c.px(x, y, on ? tube : shade(shade(tube)));
  // Only pixels that still have the exact board colour are tinted. That keeps the tubes at full
  // colour, stops a pixel between two tubes from being mixed twice, and keeps the halo from
  // spilling off the board.
  if (on) // a faint halo on the board around a lit tube
    for (auto [x, y] : pixels)
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        if (c.at(x + dx, y + dy) == board) c.px(x + dx, y + dy, mix(board, tube, 90));
  c.outline(kInk);
}

// Turns rows of text into pixel positions, with '#' as a tube pixel and other characters as gaps.
// The inner loop stops at the end of each string, so rows may differ in length, but n must not
// exceed the number of rows because the pointer carries no size. For example, ".##" as the first
// row with ox = 4 and oy = 4 gives (5, 4) and (6, 4).
std::vector<std::pair<int, int>> glyphs(const char* rows[], int n, int ox, int oy) {
  std::vector<std::pair<int, int>> px;
  for (int y = 0; y < n; ++y)
    for (int x = 0; rows[y][x]; ++x)
      if (rows[y][x] == '#') px.push_back({ox + x, oy + y});
  return px;
}

// The leaves are drawn before the pot so that the rim hides the lower ends of stems and trunks.
// The callback paints on the same canvas and should finish at about row potTop, or a gap shows
// between plant and pot.
void plant(Canvas& c, int potTop, const std::function<void(Canvas&)>& leaves) {
  leaves(c);
  pot(c, potTop);
  c.outline(kInk);
}

} // namespace

// Registers a height and a drawer under each kind; nothing is painted until drawFurniture calls
// the drawer. The keys have to match the catalogue's kinds exactly, since that is how
// drawFurniture finds them, and assigning a key twice would replace the earlier piece. A drawer
// that leaves its bool unnamed gives the same picture lit or unlit. The height is a minimum,
// because a deeper footprint makes the canvas taller, and the width comes from the catalogue
// alone.
void addDecorPieces(Pieces& p) {
  // Plants.
  p["planta"] = {26, [](Canvas& c, bool) {
                   plant(c, 16, [](Canvas& k) {
                     // The crown reaches down to row 16 (centre 9 plus radius 7), exactly where
                     // the pot begins.
                     k.ellipse(8, 9, 6, 7, kLeaf);
                     k.ellipse(5, 7, 3, 3, lit(kLeaf));
                     k.ellipse(11, 11, 3, 3, kLeafDark);
                   });
                 }};
  p["planta_alta"] = {40, [](Canvas& c, bool) {
                        plant(c, 30, [](Canvas& k) {
                          // The trunk covers rows 10 to 30, one row into the pot, whose rim is
                          // painted over its end.
                          k.rect(7, 10, 2, 21, hex(0x8A6A40));
                          for (int y = 13; y < 30; y += 4) k.rect(7, y, 2, 1, hex(0x6A4A2A));
                          // Four fronds share the point (8, 8), and the small ellipse drawn after
                          // them covers the joint.
                          k.polygon({{8, 8}, {1, 13}, {2, 9}}, kLeaf);
                          k.polygon({{8, 8}, {15, 13}, {14, 9}}, kLeaf);
                          k.polygon({{8, 8}, {3, 3}, {7, 2}}, lit(kLeaf));
                          k.polygon({{8, 8}, {13, 3}, {9, 2}}, kLeafDark);
                          k.ellipse(8, 8, 2, 2, kLeafDark);
                        });
                      }};
  p["monstera"] = {28, [](Canvas& c, bool) {
                     plant(c, 18, [](Canvas& k) {
                       k.ellipse(5, 9, 4.5, 5, kLeafDark);
                       k.ellipse(11, 8, 4.5, 5, kLeaf);
                       k.ellipse(8, 12, 4, 4, lit(kLeaf));
                       // One pixel of the opposite green marks each of the two upper leaves, so
                       // they must be painted before it.
                       k.px(11, 8, kLeafDark);
                       k.px(5, 10, kLeaf);
                       k.rect(7, 14, 2, 4, kLeafDark);
                     });
                   }};
  p["cactus"] = {26, [](Canvas& c, bool) {
                   plant(c, 18, [](Canvas& k) {
                     k.rect(6, 3, 4, 15, kLeaf);
                     k.rect(6, 3, 1, 15, lit(kLeaf));
                     // Each arm is an upright piece plus an elbow that touches the trunk. The left
                     // elbow ends at column 5 and the right one starts at column 10, on either
                     // side of the trunk's columns 6 to 9.
                     k.rect(2, 8, 2, 5, kLeaf);
                     k.rect(2, 12, 4, 2, kLeaf);
                     k.rect(12, 6, 2, 5, kLeaf);
                     k.rect(10, 10, 4, 2, kLeaf);
                     k.px(8, 2, hex(0xF07AB4));
                   });
                 }};
  p["maceta_flores"] = {20, [](Canvas& c, bool) {
                          const int W = c.width();
                          // One flower every three pixels for as wide as the box is. The colour
                          // alternates with x / 3: x = 3 gives 1 and pink, x = 6 gives 2 and
                          // yellow.
                          for (int x = 3; x < W - 3; x += 3) {
                            c.rect(x, 5, 1, 5, kLeafDark);
                            c.px(x, 4, (x / 3) % 2 ? hex(0xF07AB4) : hex(0xF7D154));
                            c.px(x + 1, 6, kLeaf);
                          }
                          // Painted after the flowers because the stems reach row 9, the top row
                          // of the box, and should vanish behind it.
                          panel(c, 2, 9, W - 4, 9, kPot);
                          c.outline(kInk);
                        }};
  p["bonsai"] = {16, [](Canvas& c, bool) {
                   c.ellipse(6, 5, 4, 2.5, kLeaf);
                   c.ellipse(11, 6, 3, 2, kLeafDark);
                   // The trunk and its branch go over the foliage, and the tray drawn next covers
                   // the trunk's last pixel on row 11.
                   c.line(8, 7, 8, 11, hex(0x6A4A2A));
                   c.line(8, 8, 10, 6, hex(0x6A4A2A));
                   panel(c, 3, 11, 10, 3, hex(0x3A5A8A));
                   c.outline(kInk);
                 }};
  p["flores"] = {16, [](Canvas& c, bool) {
                   // The three stems converge on columns 7 to 9 at row 9, where the vase, drawn
                   // last, hides their ends.
                   c.line(6, 5, 7, 9, kLeafDark);
                   c.line(10, 5, 9, 9, kLeafDark);
                   c.line(8, 4, 8, 9, kLeafDark);
                   c.px(6, 4, hex(0xD8504A));
                   c.px(10, 4, hex(0xF7D154));
                   c.px(8, 3, hex(0xF07AB4));
                   c.px(5, 5, hex(0xD8504A));
                   c.px(11, 5, hex(0xF7D154));
                   panel(c, 6, 9, 4, 5, hex(0x5E9AD8));
                   c.outline(kInk);
                 }};

  // Lamps, fire and furniture-sized decoration.
  p["lampara"] = {38, [](Canvas& c, bool on) { floorLamp(c, on, hex(0xE8D8B8)); }};
  p["lampara_roja"] = {38, [](Canvas& c, bool on) {
                         floorLamp(c, on, hex(0xB0303A));
                         // Depends on floorLamp using this same 0xFFE9A0 for a lit shade, so the
                         // two constants must change together. The brighter centre has a different
                         // colour and is not named here. Unlit, the red passed in is already the
                         // shade's colour.
                         if (on) c.recolor(hex(0xFFE9A0), hex(0xFF7A6A));
                       }};
  p["pizarra"] = {30, [](Canvas& c, bool) {
                    c.rect(1, 2, 14, 16, kWoodDark);
                    c.rect(2, 3, 12, 14, kWhite);
                    c.line(3, 22, 5, 17, kWoodDark);
                    c.line(12, 22, 10, 17, kWoodDark);
                    c.rect(3, 22, 1, 6, kWoodDark);
                    c.rect(12, 22, 1, 6, kWoodDark);
                    // Comes after the legs because it lies on row 17 and covers their top pixels
                    // at columns 5 and 10.
                    c.rect(4, 17, 8, 1, kSteel);
                    c.outline(kInk);
                  }};
  p["pecera"] = {28, [](Canvas& c, bool) {
                   const int W = c.width();
                   // The tank and its stand stretch with W, but what is inside sits at fixed
                   // columns as far as 22, so a footprint one tile wide would lose part of it.
                   c.rect(2, 2, W - 4, 14, hex(0x9AD4F0));
                   c.rect(2, 2, W - 4, 2, hex(0xD8F0FA));
                   c.rect(3, 13, W - 6, 3, hex(0xE8D09A));
                   // Both plants end on row 12, directly on the gravel that starts at row 13.
                   c.rect(8, 9, 1, 4, kLeaf);
                   c.rect(22, 8, 1, 5, kLeaf);
                   c.rect(12, 7, 3, 2, hex(0xF08A3C));
                   c.px(11, 8, hex(0xF08A3C));
                   c.rect(19, 10, 2, 1, hex(0xF7D154));
                   panel(c, 1, 16, W - 2, 10, kWoodDark);
                   c.outline(kInk);
                 }};
  p["hogar"] = {36, [](Canvas& c, bool on) {
                  const int W = c.width();
                  panel(c, 1, 3, W - 2, 4, hex(0xE8DCC8));
                  c.rect(3, 7, W - 6, 27, hex(0xB0583E));
                  // The mortar lines run across the full brick face, and the dark opening drawn
                  // next erases them where the fire goes. Swapping the two would leave lines
                  // across the hole.
                  for (int y = 10; y < 34; y += 4) c.rect(3, y, W - 6, 1, hex(0xD8B8A0));
                  c.rect(12, 12, W - 24, 22, hex(0x1A1418));
                  if (on) {
                    // The flames are centred on column 24, the middle of a 48-pixel canvas, while
                    // the opening is measured from W. At W = 48 the opening spans columns 12 to 35
                    // and the fire fits inside it.
                    c.polygon({{15, 34}, {33, 34}, {29, 22}, {24, 16}, {19, 23}}, kFlame);
                    c.polygon({{19, 34}, {29, 34}, {26, 25}, {24, 21}, {21, 26}}, kFlameCore);
                  }
                  // Drawn whether or not the fire burns, and after the flames so that it lies in
                  // front of their base.
                  c.rect(14, 32, W - 28, 2, hex(0x6E4527));
                  c.outline(kInk);
                }};
  p["espejo"] = {34, [](Canvas& c, bool) {
                   c.ellipse(8, 14, 6, 12, kGold);
                   // The glass radii are 1.5 smaller than the gold ones, and that difference is
                   // the visible frame.
                   c.ellipse(8, 14, 4.5, 10.5, hex(0xC8E4F0));
                   c.line(6, 8, 9, 4, kWhite);
                   c.rect(4, 26, 2, 6, kGold);
                   c.rect(10, 26, 2, 6, kGold);
                   c.outline(kInk);
                 }};
  p["estatua"] = {34, [](Canvas& c, bool) {
                    const Rgb stone = hex(0xD8D6D0);
                    c.ellipse(8, 5, 3.5, 4, stone);
                    c.polygon({{3, 18}, {13, 18}, {11, 10}, {5, 10}}, stone);
                    // The neck bridges the head, which ends at row 9, and the shoulders, which
                    // start at row 10. It is painted over both in a darker tone so that it can be
                    // told apart.
                    c.rect(6, 8, 4, 3, shade(stone));
                    panel(c, 2, 19, 12, 13, hex(0xB8B6B0));
                    c.outline(kInk);
                  }};
  p["reloj_pie"] = {38, [](Canvas& c, bool) {
                      panel(c, 3, 2, 10, 34, kWoodDark);
                      c.ellipse(8, 7, 3.5, 3.5, hex(0xF4ECD8));
                      c.px(8, 5, kBlack);
                      c.px(8, 6, kBlack);
                      c.px(9, 7, kBlack);
                      c.rect(5, 13, 6, 15, hex(0x3A2418));
                      // Rod and bob must stay within the dark window, columns 5 to 10 and rows 13
                      // to 27. The bob's centre at row 24 with radius 2 leaves it just clear of
                      // the lower edge.
                      c.rect(7, 14, 2, 9, kGold);
                      c.ellipse(8, 24, 2, 2, kGold);
                      c.outline(kInk);
                    }};
  p["telescopio"] = {30, [](Canvas& c, bool) {
                       c.polygon({{2, 8}, {4, 5}, {14, 1}, {15, 4}}, hex(0x4470C4));
                       c.rect(13, 1, 2, 4, kSteel);
                       c.line(8, 6, 8, 17, kBlack);
                       // The three legs spread from the end of the post at (8, 17) to row 27, so
                       // moving that joint means changing all of these lines.
                       c.line(8, 17, 3, 27, kBlack);
                       c.line(8, 17, 13, 27, kBlack);
                       c.line(8, 17, 8, 27, kBlack);
                       c.outline(kInk);
                     }};
  p["robot"] = {28, [](Canvas& c, bool on) {
                  panel(c, 3, 3, 10, 8, kSteel);
                  c.rect(7, 1, 2, 2, kSteel);
                  // The on flag changes colours only, here and for the eyes and chest below. Both
                  // states paint the same pixels, so the robot keeps its shape and position when
                  // switched.
                  c.px(8, 0, on ? hex(0xFF3A3A) : hex(0x6A3A3A));
                  c.rect(5, 5, 2, 2, on ? hex(0x3DDCF0) : hex(0x2A3A4A));
                  c.rect(9, 5, 2, 2, on ? hex(0x3DDCF0) : hex(0x2A3A4A));
                  c.rect(6, 8, 4, 1, hex(0x5A5A6A));
                  panel(c, 4, 12, 8, 8, hex(0x8A8C94));
                  c.rect(6, 14, 4, 2, on ? hex(0x3DDC84) : hex(0x3A4A3A));
                  c.rect(2, 12, 2, 6, kSteel);
                  c.rect(12, 12, 2, 6, kSteel);
                  c.rect(5, 20, 2, 6, kSteel);
                  c.rect(9, 20, 2, 6, kSteel);
                  c.outline(kInk);
                }};
  // Builds a guitar piece that differs only in body colour. The colour is captured by value
  // because the drawer runs long after this call has returned, when a reference to the parameter
  // would dangle.
  auto guitar = [](Rgb body) {
    return Piece{28, [body](Canvas& c, bool) {
                   c.rect(7, 1, 2, 13, kWoodDark);
                   c.rect(6, 1, 4, 2, kBlack);
                   // The upper body reaches up to row 12 and so covers the end of the neck, which
                   // runs down to row 13.
                   c.ellipse(8, 15, 3.5, 3, body);
                   c.ellipse(8, 20, 4.5, 4, body);
                   c.ellipse(8, 18, 1.2, 1.2, kBlack);
                   c.rect(3, 25, 10, 1, kBlack);
                   c.outline(kInk);
                 }};
  };
  p["guitarra"] = guitar(hex(0xD8A05A));
  p["guitarra_electrica"] = guitar(hex(0xC03A3A));
  p["bateria"] = {36, [](Canvas& c, bool) {
                    // The whole kit uses fixed coordinates around column 16: the left cymbal
                    // starts at column 1 and the right one ends at column 31, which takes a canvas
                    // 32 pixels wide.
                    c.ellipse(5, 8, 4, 1.5, kGold);
                    c.rect(5, 9, 1, 14, kSteel);
                    c.ellipse(27, 7, 4, 1.5, kGold);
                    c.rect(27, 8, 1, 14, kSteel);
                    c.rect(9, 12, 7, 6, hex(0xC03A3A));
                    c.ellipse(12.5, 12, 3.5, 1.2, kWhite);
                    c.rect(17, 12, 7, 6, hex(0xC03A3A));
                    c.ellipse(20.5, 12, 3.5, 1.2, kWhite);
                    c.ellipse(16, 26, 7, 7, hex(0xC03A3A));
                    c.ellipse(16, 26, 5, 5, kWhite);
                    c.ellipse(16, 26, 2, 2, hex(0xC03A3A));
                    c.outline(kInk);
                  }};
  p["piano"] = {34, [](Canvas& c, bool) {
                  const int W = c.width();
                  panel(c, 1, 2, W - 2, 18, hex(0x24242C));
                  c.rect(3, 5, W - 6, 4, hex(0x3A3A46));
                  panel(c, 1, 20, W - 2, 5, kWhite);
                  // Black keys take the top three of the five keyboard rows, every third column,
                  // and have to follow the white panel they lie on.
                  for (int x = 4; x < W - 3; x += 3) c.rect(x, 20, 1, 3, kBlack);
                  c.rect(1, 25, W - 2, 3, hex(0x24242C));
                  c.rect(3, 28, 2, 4, hex(0x24242C));
                  c.rect(W - 5, 28, 2, 4, hex(0x24242C));
                  c.outline(kInk);
                }};
  p["gato"] = {16, [](Canvas& c, bool) {
                 const Rgb fur = hex(0xF08A3C);
                 c.ellipse(8, 10.5, 4.5, 3.5, fur);
                 c.ellipse(8, 5.5, 3.5, 3, fur);
                 c.px(5, 2, fur);
                 c.px(11, 2, fur);
                 c.px(7, 5, kBlack);
                 c.px(10, 5, kBlack);
                 // The tail is two strokes, out from the body along row 11 and then up column 14.
                 c.rect(12, 11, 3, 1, fur);
                 c.rect(14, 8, 1, 3, fur);
                 c.outline(kInk);
               }};
  p["perro"] = {18, [](Canvas& c, bool) {
                  const Rgb fur = hex(0xC8965C);
                  c.ellipse(9, 12, 5, 3.5, fur);
                  c.ellipse(5, 7, 3.5, 3, fur);
                  c.rect(1, 6, 2, 4, shade(fur));
                  c.px(4, 6, kBlack);
                  // Lies on the shaded patch drawn above, which would hide it if the order were
                  // reversed.
                  c.px(2, 8, kBlack);
                  c.rect(5, 14, 2, 2, fur);
                  c.rect(11, 14, 2, 2, fur);
                  c.px(14, 10, fur);
                  c.outline(kInk);
                }};
  p["cucha"] = {30, [](Canvas& c, bool) {
                  const int W = c.width();
                  // The fractional literals make the corners doubles, as the braced points
                  // require, and keep the ridge centred for an odd width. The roof's base is on
                  // row 12, where the wall panel begins.
                  c.polygon({{1, 12}, {W / 2.0, 2}, {W - 1.0, 12}}, hex(0xB03A3A));
                  panel(c, 3, 12, W - 6, 16, hex(0xD8A05A));
                  // The ellipse gives the doorway its arched top, and the rectangle fills out its
                  // lower half to a straight-sided opening that ends on row 27, the wall's last
                  // row.
                  c.ellipse(W / 2.0, 22, 5, 6, hex(0x2A1A14));
                  c.rect(W / 2 - 5, 22, 10, 6, hex(0x2A1A14));
                  c.outline(kInk);
                }};
  p["rascador"] = {34, [](Canvas& c, bool) {
                     const Rgb carpet = hex(0xE8DCC8);
                     panel(c, 2, 2, 12, 4, carpet);
                     c.rect(7, 6, 2, 20, hex(0xC8A878));
                     for (int y = 7; y < 26; y += 2) c.rect(7, y, 2, 1, hex(0xA88858));
                     // The middle platform is painted after the post so that it covers the rope
                     // rings on rows 15 to 17. The base starts at row 26, right below the post's
                     // end.
                     panel(c, 1, 15, 8, 3, carpet);
                     panel(c, 1, 26, 14, 6, carpet);
                     c.outline(kInk);
                   }};
  p["globo"] = {16, [](Canvas& c, bool) {
                  c.ellipse(8, 6, 5, 5, hex(0x4470C4));
                  c.rect(5, 4, 3, 2, kLeaf);
                  c.rect(9, 7, 2, 2, kLeaf);
                  c.line(3, 6, 8, 12, kGold);
                  // Placed over the end of the gold line so that the bracket seems to enter the
                  // stand.
                  c.rect(7, 11, 2, 2, kWoodDark);
                  c.rect(5, 13, 6, 1, kWoodDark);
                  c.outline(kInk);
                }};
  p["tocadiscos"] = {16, [](Canvas& c, bool) {
                       panel(c, 1, 6, 14, 8, kWood);
                       c.ellipse(7, 9.5, 4.5, 2.5, hex(0x1A1A22));
                       c.px(7, 9, hex(0xD8504A));
                       // The arm goes last, since it crosses the edge of the record.
                       c.line(12, 7, 10, 10, kSteel);
                       c.outline(kInk);
                     }};
  p["peluche"] = {16, [](Canvas& c, bool) {
                    const Rgb fur = hex(0xB07A4A);
                    c.ellipse(8, 11, 4, 3.5, fur);
                    c.ellipse(8, 5.5, 3.5, 3, fur);
                    c.ellipse(5, 3, 1.5, 1.5, fur);
                    c.ellipse(11, 3, 1.5, 1.5, fur);
                    c.px(7, 5, kBlack);
                    c.px(9, 5, kBlack);
                    c.px(8, 7, hex(0x5A3A24));
                    c.ellipse(8, 11, 2, 1.5, hex(0xE8C8A0));
                    c.outline(kInk);
                  }};
  p["libros"] = {16, [](Canvas& c, bool) {
                   // The books are three rows each and touch, at rows 11, 8 and 5. Three is the
                   // least height for which panel adds its light and dark rows, leaving one row of
                   // plain colour, and the white page line fills that row on the bottom book.
                   panel(c, 2, 11, 12, 3, hex(0x4470C4));
                   panel(c, 3, 8, 10, 3, hex(0xD8504A));
                   panel(c, 2, 5, 11, 3, hex(0x4FA85A));
                   c.rect(3, 12, 10, 1, kWhite);
                   c.outline(kInk);
                 }};

  // Rugs.
  p["alfombra"] = {64, [](Canvas& c, bool) { rug(c, hex(0xB03A3A), hex(0xE8C878), 2); }};
  // The last argument picks the pattern in rug(): 1 for stripes, 2 for diamonds, 3 for the neon
  // frame.
  p["alfombra_azul"] = {64, [](Canvas& c, bool) { rug(c, hex(0x3A5AB0), hex(0xD8E0F0), 2); }};
  p["alfombra_verde"] = {64, [](Canvas& c, bool) { rug(c, hex(0x3A8A4A), hex(0xE8E0B8), 1); }};
  p["alfombra_violeta"] = {64, [](Canvas& c, bool) { rug(c, hex(0x6A3CA0), hex(0xE8C8F0), 2); }};
  p["alfombra_negra"] = {64, [](Canvas& c, bool) { rug(c, hex(0x1A1628), hex(0x2A2440), 3); }};
  p["alfombra_chica"] = {32, [](Canvas& c, bool) { rug(c, hex(0x4470C4), hex(0xE8E6EE), 1); }};
  p["alfombra_chica_roja"] = {32, [](Canvas& c, bool) { rug(c, hex(0xC03A3A), hex(0xE8E6EE), 1); }};
  p["alfombra_chica_verde"] = {32, [](Canvas& c, bool) { rug(c, hex(0x4FA85A), hex(0xE8E6EE), 1); }};
  // At height 48 the vertical radii in roundRug are 23, 21, 16 and 15.
  p["alfombra_redonda"] = {48, [](Canvas& c, bool) { roundRug(c, hex(0x5E9AD8), hex(0xE8E6EE)); }};
  p["alfombra_redonda_rosa"] = {48, [](Canvas& c, bool) { roundRug(c, hex(0xF07AB4), hex(0xFAD8E8)); }};
  p["alfombra_redonda_amarilla"] = {48, [](Canvas& c, bool) { roundRug(c, hex(0xF2D06B), hex(0xFFF4C8)); }};
  p["alfombra_damero"] = {64, [](Canvas& c, bool) {
                            const int W = c.width(), H = c.height();
                            // Squares of eight pixels counted from (1, 1), so the first one is
                            // whole. Pixel (1, 1) sums to 0 and is light, (9, 1) sums to 1 and is
                            // dark, (9, 9) sums to 2 and is light again. At H = 64 the painted
                            // part is 62 rows, so the last row of squares is only six pixels high.
                            for (int y = 1; y < H - 1; ++y)
                              for (int x = 1; x < W - 1; ++x)
                                c.px(x, y, ((x - 1) / 8 + (y - 1) / 8) % 2 ? hex(0x2C2C36) : hex(0xE8E4DA));
                            c.outline(kInk);
                          }};
  p["alfombra_oso"] = {48, [](Canvas& c, bool) {
                         const Rgb fur = hex(0xE8E0D0);
                         c.ellipse(24, 27, 12, 15, fur);
                         c.ellipse(24, 9, 6, 6, fur);
                         // The paws mirror each other around column 24, the middle of a 48-pixel
                         // canvas. Only the first pair names its type; it fixes the element type
                         // of the list, and the bare braces after it convert to that.
                         for (auto [x, y] : {std::pair{10.0, 16.0}, {38.0, 16.0}, {11.0, 39.0}, {37.0, 39.0}})
                           c.ellipse(x, y, 5, 4, fur);
                         c.ellipse(19, 4, 2, 2, fur);
                         c.ellipse(29, 4, 2, 2, fur);
                         c.px(22, 8, kBlack);
                         c.px(26, 8, kBlack);
                         c.rect(23, 11, 2, 1, kBlack);
                         c.outline(kInk);
                       }};
  p["alfombra_joystick"] = {48, [](Canvas& c, bool) {
                              const Rgb body = hex(0x3A3A46);
                              // Two grips joined by a block from centre to centre, symmetrical
                              // about column 32, so the picture is laid out for a width of 64.
                              c.ellipse(14, 26, 12, 18, body);
                              c.ellipse(50, 26, 12, 18, body);
                              c.rect(14, 10, 36, 24, body);
                              // Both bars of the cross are centred on (14, 22); move them
                              // together.
                              c.rect(10, 21, 9, 3, kWhite);
                              c.rect(13, 18, 3, 9, kWhite);
                              // The four buttons surround (48, 23), five pixels above and below it
                              // and six to each side.
                              c.ellipse(48, 18, 2.5, 2.5, hex(0xD8504A));
                              c.ellipse(54, 23, 2.5, 2.5, hex(0x4470C4));
                              c.ellipse(42, 23, 2.5, 2.5, hex(0xF2D06B));
                              c.ellipse(48, 28, 2.5, 2.5, hex(0x4FA85A));
                              c.outline(kInk);
                            }};
  p["camino"] = {32, [](Canvas& c, bool) { rug(c, hex(0x8A3A3A), hex(0xD8B878), 1); }};
  p["felpudo"] = {16, [](Canvas& c, bool) {
                    const int W = c.width();
                    c.rect(1, 2, W - 2, 12, hex(0x8A6A40));
                    // The bristles stop two rows short of the mat's top and bottom, which leaves a
                    // plain edge there.
                    for (int x = 3; x < W - 3; x += 2) c.rect(x, 4, 1, 8, hex(0x6E5030));
                    c.outline(kInk);
                  }};

  // On a wall.
  p["cuadro"] = {
      16, [](Canvas& c, bool) {
        frame(c, kGold, [](Canvas& k, int x, int y, int w, int h) {
          k.rect(x, y, w, h, hex(0x9AD4F0));
          k.rect(x, y + h - 3, w, 3, kLeaf);
          // In the 10 x 8 area of a one-tile picture the peak is at (8, 5) and the base runs from
          // column 4 to column 12 on row 9, the first green row. Column 12 is also the last one
          // inside the frame.
          k.polygon({{x + 1.0, y + h - 3.0}, {x + 5.0, y + 1.0}, {x + 9.0, y + h - 3.0}}, hex(0x8A8C94));
        });
      }};
  p["cuadro_noche"] = {16, [](Canvas& c, bool) {
                         frame(c, kWoodDark, [](Canvas& k, int x, int y, int w, int h) {
                           k.rect(x, y, w, h, hex(0x1E2A5A));
                           // The moon is measured from the right edge and the stars from the left,
                           // so they stay in their corners if the picture gets wider.
                           k.px(x + w - 3, y + 1, hex(0xF7D154));
                           k.px(x + w - 2, y + 1, hex(0xF7D154));
                           k.px(x + 1, y + 2, kWhite);
                           k.px(x + 4, y + 1, kWhite);
                           k.rect(x, y + h - 2, w, 2, hex(0x14183A));
                         });
                       }};
  p["cuadro_abstracto"] = {16, [](Canvas& c, bool) {
                             frame(c, kWhite, [](Canvas& k, int x, int y, int w, int h) {
                               k.rect(x, y, w, h, hex(0xF2D06B));
                               k.rect(x, y, w / 2, h / 2, hex(0xD8504A));
                               // Takes w - w / 2 and h - h / 2 instead of plain halves, so with an
                               // odd size the block still reaches the far edge.
                               k.rect(x + w / 2, y + h / 2, w - w / 2, h - h / 2, hex(0x4470C4));
                               k.rect(x + w / 2, y, 1, h, kBlack);
                             });
                           }};
  // Wraps a piece of art in a white frame over a plain background, so each poster below supplies
  // only its details. The background and the art are captured by copy because the returned drawer
  // outlives this call. The art has to come after the background fill, which covers the whole
  // inner area.
  auto poster = [](Rgb bg, std::function<void(Canvas&, int, int, int, int)> art) {
    return Piece{16, [bg, art](Canvas& c, bool) {
                   frame(c, kWhite, [bg, art](Canvas& k, int x, int y, int w, int h) {
                     k.rect(x, y, w, h, bg);
                     art(k, x, y, w, h);
                   });
                 }};
  };
  p["poster_espada"] = poster(hex(0x3A2A5A), [](Canvas& k, int x, int y, int, int h) {
    // The blade runs from the lowest art row up to the first, (5, 11) to (11, 4) on a one-tile
    // poster. The width isn't needed, so that parameter has no name.
    k.line(x + 2, y + h - 1, x + 8, y, kSteel);
    k.rect(x + 2, y + h - 3, 3, 1, kGold);
  });
  p["poster_nave"] = poster(hex(0x141238), [](Canvas& k, int x, int y, int w, int) {
    // Adding 0.0 turns y into a double for the braced point. On a one-tile poster the hull is (8,
    // 4), (11, 11), (5, 11), and the orange pixel lands on the middle of its base.
    k.polygon({{x + w / 2.0, y + 0.0}, {x + w / 2.0 + 3, y + 7.0}, {x + w / 2.0 - 3, y + 7.0}}, kSteel);
    k.px(x + w / 2, y + 7, hex(0xF08A3C));
    k.px(x + 1, y + 1, kWhite);
  });
  p["poster_calavera"] = poster(hex(0x2C2C36), [](Canvas& k, int x, int y, int w, int) {
    k.ellipse(x + w / 2.0, y + 3.5, 3, 3, kWhite);
    k.px(x + w / 2 - 1, y + 3, kBlack);
    k.px(x + w / 2 + 1, y + 3, kBlack);
    // The jaw uses rows y + 6 and y + 7, the last two of an area eight rows high.
    k.rect(x + w / 2 - 1, y + 6, 3, 2, kWhite);
  });
  // Day or night is fixed when the piece is registered, as two separate kinds, and has nothing to
  // do with the on flag, which the drawer ignores.
  auto window = [](bool night) {
    return Piece{16, [night](Canvas& c, bool) {
                   const int W = c.width();
                   c.rect(1, 1, W - 2, 14, kWhite);
                   c.rect(3, 3, W - 6, 10, night ? hex(0x1E2A5A) : hex(0x9AD4F0));
                   if (night) {
                     c.px(6, 5, hex(0xF7D154));
                     c.px(20, 4, kWhite);
                     c.px(24, 8, kWhite);
                   } else {
                     c.rect(6, 5, 4, 1, kWhite);
                     c.rect(20, 8, 5, 1, kWhite);
                   }
                   // The crossbars follow the sky so that they run unbroken over it. The stars and
                   // clouds above have fixed columns up to 24, so they suit a window 32 pixels
                   // wide.
                   c.rect(W / 2 - 1, 3, 2, 10, kWhite);
                   c.rect(3, 7, W - 6, 1, kWhite);
                   c.outline(kInk);
                 }};
  };
  p["ventana"] = window(false);
  p["ventana_noche"] = window(true);
  p["cortina"] = {16, [](Canvas& c, bool) {
                    const int W = c.width();
                    c.rect(1, 1, W - 2, 2, kWoodDark);
                    c.rect(6, 3, W - 12, 11, hex(0x9AD4F0));
                    // Each curtain is six columns, 2 to 7 on the left and W - 8 to W - 3 on the
                    // right, with folds made by alternating two tones. They overlap the glass by
                    // two columns and hang one row below it, so they must be painted after it.
                    for (int x = 2; x < 8; ++x) c.rect(x, 3, 1, 12, x % 2 ? hex(0xB03A5A) : hex(0xD0506E));
                    for (int x = W - 8; x < W - 2; ++x)
                      c.rect(x, 3, 1, 12, x % 2 ? hex(0xB03A5A) : hex(0xD0506E));
                    c.outline(kInk);
                  }};
  p["neon"] = {16, [](Canvas& c, bool on) {
                 const char* rows[] = {".###..###.", "#....#....", "#.##.#.##.", "#..#.#..#.", ".###..###."};
                 // Ten columns starting at 11 leave 11 free on either side of a 32-pixel board.
                 // The count 5 has to match the rows above.
                 neon(c, on, hex(0xE040A0), glyphs(rows, 5, 11, 5));
               }};
  p["neon_verde"] = {16, [](Canvas& c, bool on) {
                       std::vector<std::pair<int, int>> px;
                       // A wave around row 8 that stays between rows 6 and 10. Rounding to the
                       // nearest row matters: a plain cast would cut towards zero and flatten the
                       // wave near its middle. At x = 4 the offset is about 0.67, which becomes 1
                       // and gives row 9.
                       for (int x = 4; x < 28; ++x)
                         px.push_back({x, 8 + static_cast<int>(std::lround(2 * std::sin(x * 0.7)))});
                       neon(c, on, hex(0x3DDC84), px);
                     }};
  p["neon_corazon"] = {16, [](Canvas& c, bool on) {
                         const char* rows[] = {".##.##.", "#..#..#", "#.....#",
                                               ".#...#.", "..#.#..", "...#..."};
                         neon(c, on, hex(0xFF4A6A), glyphs(rows, 6, 4, 4));
                       }};
  p["neon_play"] = {16, [](Canvas& c, bool on) {
                      const char* rows[] = {"#...", "##..", "#.#.", "#..#", "#.#.", "##..", "#..."};
                      // Four columns from 6 are centred on a 16-pixel board. The gaps inside the
                      // shape that touch a tube take the halo when lit.
                      neon(c, on, hex(0x3DDCF0), glyphs(rows, 7, 6, 4));
                    }};
  p["neon_luna"] = {16, [](Canvas& c, bool on) {
                      const char* rows[] = {"..##.", ".#...", "#....", "#....", ".#...", "..##."};
                      neon(c, on, hex(0xF7D154), glyphs(rows, 6, 5, 4));
                    }};
  p["tira_led"] = {
      16, [](Canvas& c, bool on) {
        const int W = c.width();
        c.rect(1, 6, W - 2, 3, hex(0x3A3A46));
        const Rgb leds[] = {hex(0xFF4A6A), hex(0xF7D154), hex(0x3DDC84), hex(0x3DDCF0), hex(0x8A56C8)};
        // The colour index is x / 2 modulo 5, so the strip begins with the second entry: x = 2
        // gives 1, and x = 10 is the first to give 0.
        for (int x = 2; x < W - 2; x += 2) c.px(x, 7, on ? leds[(x / 2) % 5] : hex(0x5A5A6A));
        c.outline(kInk);
      }};
  p["guirnalda"] = {16, [](Canvas& c, bool on) {
                      const int W = c.width();
                      // The wire is a sine with a period of 32 pixels, between row 0 and row 6:
                      // lowest on the picture at x = 9, highest at x = 25.
                      for (int x = 1; x < W - 1; ++x)
                        c.px(x, 3 + static_cast<int>(std::lround(3 * std::sin((x - 1) * 3.14159 / 16))),
                             kBlack);
                      const Rgb bulbs[] = {hex(0xF7D154), hex(0xFF7A6A), hex(0x9AF0B8)};
                      for (int k = 0; k < 6; ++k) {
                        const int x = 4 + k * 8;
                        // Must stay the same curve as the wire's, one row further down, so that
                        // each bulb hangs from it. For k = 0, x is 4, the wire is on row 5 and the
                        // bulb starts on row 6. The six bulbs reach column 45, which needs a
                        // canvas 48 pixels wide.
                        const int y = 4 + static_cast<int>(std::lround(3 * std::sin((x - 1) * 3.14159 / 16)));
                        c.rect(x, y, 2, 3, on ? bulbs[k % 3] : hex(0x8A8C94));
                      }
                      c.outline(kInk);
                    }};
  p["banderines"] = {16, [](Canvas& c, bool) {
                       const int W = c.width();
                       c.rect(1, 2, W - 2, 1, kBlack);
                       const Rgb flags[] = {hex(0xD8504A), hex(0xF7D154), hex(0x4470C4), hex(0x4FA85A)};
                       for (int k = 0; k < 8; ++k) {
                         // A double because the step is 5.5, giving flags four pixels wide with a
                         // gap of 1.5. The eighth starts at 40.5 and ends at 44.5.
                         const double x = 2 + k * 5.5;
                         c.polygon({{x, 3}, {x + 4, 3}, {x + 2, 9}}, flags[k % 4]);
                       }
                       c.outline(kInk);
                     }};
  p["bandera"] = {16, [](Canvas& c, bool) {
                    const int W = c.width();
                    c.rect(2, 2, W - 4, 4, hex(0x74ACDF));
                    c.rect(2, 6, W - 4, 4, kWhite);
                    c.rect(2, 10, W - 4, 4, hex(0x74ACDF));
                    // Row 8 is the middle of the white band, which covers rows 6 to 9.
                    c.ellipse(W / 2.0, 8, 1.6, 1.6, hex(0xF6B40E));
                    c.outline(kInk);
                  }};
  p["mapa"] = {16, [](Canvas& c, bool) {
                 const int W = c.width();
                 c.rect(1, 2, W - 2, 12, hex(0xE8D8A8));
                 c.ellipse(9, 7, 4, 3, hex(0x8AB86A));
                 c.ellipse(21, 9, 5, 3, hex(0x8AB86A));
                 c.line(9, 8, 21, 10, hex(0xD8504A));
                 c.px(21, 10, hex(0xD8504A));
                 c.outline(kInk);
               }};
  p["reloj"] = {16, [](Canvas& c, bool) {
                  c.ellipse(8, 8, 6, 6, kWhite);
                  // The hands meet at (8, 8), the centre of the dial.
                  c.rect(8, 4, 1, 4, kBlack);
                  c.rect(8, 8, 3, 1, kBlack);
                  c.px(8, 3, hex(0xD8504A));
                  c.outline(kInk);
                }};
  p["estante"] = {16, [](Canvas& c, bool) {
                    const int W = c.width();
                    panel(c, 1, 11, W - 2, 3, kWood);
                    // Everything on the shelf ends at row 11, where the board starts, so y plus
                    // height must stay 11: 5 + 6, 6 + 5, 4 + 7, and 8 + 3 for the pot. Here the
                    // leaves go over the pot, the reverse of plant().
                    panel(c, 3, 5, 3, 6, hex(0xD8504A));
                    panel(c, 6, 6, 2, 5, hex(0x4470C4));
                    panel(c, 8, 4, 3, 7, hex(0x4FA85A));
                    c.rect(20, 8, 5, 3, kPot);
                    c.ellipse(22.5, 6, 3, 2.5, kLeaf);
                    c.outline(kInk);
                  }};
  p["estante_trofeos"] = {16, [](Canvas& c, bool) {
                            const int W = c.width();
                            panel(c, 1, 11, W - 2, 3, kWoodDark);
                            // Each trophy is a bowl, a stem on rows 7 and 8, and a base on rows 9
                            // and 10, resting on the shelf at row 11.
                            for (int x : {6, 16, 26}) {
                              c.ellipse(x, 5, 2.5, 2, kGold);
                              c.rect(x - 1, 7, 2, 2, kGold);
                              c.rect(x - 2, 9, 4, 2, shade(kGold));
                            }
                            c.outline(kInk);
                          }};
  p["espejo_pared"] = {16, [](Canvas& c, bool) {
                         c.ellipse(8, 8, 5, 6.5, kGold);
                         c.ellipse(8, 8, 3.8, 5.2, hex(0xC8E4F0));
                         c.line(6, 7, 8, 4, kWhite);
                         c.outline(kInk);
                       }};
  p["dardos"] = {16, [](Canvas& c, bool) {
                   // The rings are drawn from largest to smallest, since each one covers the
                   // middle of the last.
                   c.ellipse(8, 8, 6, 6, kBlack);
                   c.ellipse(8, 8, 4.5, 4.5, hex(0xD8504A));
                   c.ellipse(8, 8, 3, 3, hex(0xF4ECD8));
                   c.ellipse(8, 8, 1.5, 1.5, hex(0x4FA85A));
                   c.line(10, 6, 13, 3, hex(0xF7D154));
                   c.outline(kInk);
                 }};
  p["aire"] = {16, [](Canvas& c, bool) {
                 const int W = c.width();
                 panel(c, 1, 3, W - 2, 10, kWhite);
                 for (int x = 3; x < W - 3; ++x) c.px(x, 10, x % 2 ? hex(0xB8BCC8) : kWhite);
                 c.rect(3, 11, W - 6, 1, hex(0x8A8C94));
                 c.px(W - 5, 5, hex(0x3DDC84));
                 c.outline(kInk);
               }};
  p["pantalla_gigante"] = {32, [](Canvas& c, bool on) {
                             const int W = c.width(), H = c.height();
                             // The casing shows two pixels wide around the screen in both states,
                             // because the lit and unlit screens fill the same rectangle.
                             c.rect(1, 1, W - 2, H - 3, kBlack);
                             if (on) {
                               c.rect(3, 3, W - 6, H - 7, hex(0x2A1E48));
                               // The windows on the lit screen have fixed positions ending at
                               // column 57, so they belong to a canvas 64 pixels wide.
                               c.rect(6, 6, 22, 14, hex(0x4470C4));
                               c.rect(8, 8, 10, 2, kWhite);
                               c.rect(8, 12, 16, 1, hex(0x9AD4F0));
                               c.rect(32, 6, 26, 6, hex(0xE040A0));
                               c.rect(32, 14, 20, 6, hex(0x3DDC84));
                             } else {
                               c.rect(3, 3, W - 6, H - 7, hex(0x1C2030));
                               c.line(6, 20, 16, 5, hex(0x2A3248));
                             }
                             c.outline(kInk);
                           }};
  p["alacena"] = {16, [](Canvas& c, bool) {
                    const int W = c.width();
                    panel(c, 1, 1, W - 2, 13, kWood);
                    // The door seam stays between the panel's light top row and dark bottom row.
                    // The knobs are two columns to either side of it, so all three positions have
                    // to move together.
                    c.rect(W / 2 - 1, 2, 1, 11, shade(kWood));
                    c.px(W / 2 - 3, 9, hex(0xE8B83A));
                    c.px(W / 2 + 1, 9, hex(0xE8B83A));
                    c.outline(kInk);
                  }};
}

} // namespace vl::art

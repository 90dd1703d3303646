// Beds, tables, storage, seats, gaming, stream and kitchen pieces.

#include "assets/furniture.h"

#include <cmath>

namespace vl::art {

namespace {

// Paints the indoor furniture as small pixel sprites and registers each one by string key in the
// caller's Pieces container. An entry pairs a number with a painter that receives a canvas and an
// on flag; painters that leave the flag unnamed look the same lit or unlit. Most entries call a
// shared shape helper with other colours, so a change to a helper reaches all its variants.
// Painting runs back to front, later calls covering earlier ones, and every registered painter
// finishes with the ink outline. The canvas is the only state the helpers share, so the order of
// calls inside a painter is what decides the picture.
constexpr Rgb kSheet = hex(0xF4F2EC);
constexpr Rgb kScreenOff = hex(0x1C2030);
constexpr Rgb kCyan = hex(0x3DDCF0);
constexpr Rgb kPink = hex(0xE040A0);

// A picture on a screen: sky, hills and a sun when lit, a dark glass when off.
void screen(Canvas& c, int x, int y, int w, int h, bool on, Rgb tint) {
  // The tint plays no part when the screen is off. The glint needs room around it, so glass of 3
  // columns or fewer, or 2 rows or fewer, stays plain.
  if (!on) {
    c.rect(x, y, w, h, kScreenOff);
    if (w > 3 && h > 2) c.px(x + 1, y + 1, hex(0x3A4258));
    return;
  }
  c.rect(x, y, w, h, mix(hex(0x5EC8F0), tint, 70));
  // Multiplying before dividing keeps the two-thirds split usable on tiny screens: h = 7 gives 14
  // / 3 = 4 rows of sky and 3 of ground. The ground height is taken as the remainder, so rounding
  // never leaves a bare row at the bottom.
  const int ground = y + h * 2 / 3;
  c.rect(x, ground, w, y + h - ground, hex(0x4FA85A));
  // The sun and the hill crest are added only from 6 by 4 pixels up, where the crest (a third of
  // the width) is at least 2 columns wide. The crest sits one row above the ground so the horizon
  // isn't flat.
  if (w >= 6 && h >= 4) {
    c.rect(x + w - 3, y + 1, 2, 1, hex(0xF7D154));
    c.rect(x + 1, ground - 1, w / 3, 1, hex(0x3E8A48));
  }
}

// A ring of pixels between two radii.
void ring(Canvas& c, double cx, double cy, double rIn, double rOut, Rgb col) {
  // Scans the whole canvas, so a ring that reaches past an edge is simply cut off there.
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      // Distances are measured from pixel centres, hence the 0.5, and compared squared to avoid a
      // root. Both radii are inclusive. For centre (8, 8) and radii 3 to 4.6, pixel (11, 7) gives
      // 12.25 + 0.25 = 12.5, between 9 and 21.16, and is painted; pixel (10, 7) gives 6.5 and is
      // left alone.
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = dx * dx + dy * dy;
      if (d >= rIn * rIn && d <= rOut * rOut) c.px(x, y, col);
    }
}

// Draws a mirrored pair of legs from row y down to row H - 2, leaving the last row free for the
// outline. With W = 48, inset 2 and width 3 they take columns 2 to 4 and 43 to 45. The caller must
// pass a y above H - 1, or no height remains.
void legs(Canvas& c, int y, int inset, int width, Rgb col) {
  const int H = c.height(), W = c.width();
  c.rect(inset, y, width, H - 1 - y, col);
  c.rect(W - inset - width, y, width, H - 1 - y, col);
}

// Lays the bed out from headboard at the top to footboard at the bottom. The head end uses fixed
// rows, and only the sheet, blanket and footboard follow the canvas height, so a longer canvas
// stretches the blanket and not the pillows.
void bed(Canvas& c, Rgb frame, Rgb blanket, Rgb pillow, bool neon) {
  const int W = c.width(), H = c.height();
  panel(c, 1, 1, W - 2, 10, frame);
  // The sheet overlaps the headboard by two rows and runs one row under the footboard, which is
  // painted later, so no gap can show at either end. For H = 56 it covers rows 9 to 49 and the
  // footboard starts at 49.
  c.rect(2, 9, W - 4, H - 15, kSheet);
  // Canvas width alone decides between one and two pillows. At W = 48 each is (48 - 8 - 2) / 2 =
  // 19 wide, at columns 4 to 22 and 25 to 43; at W = 32 a single one takes columns 4 to 27. Both
  // cases keep a margin of 4 on each side.
  const int pillows = W >= 48 ? 2 : 1;
  const int pw = (W - 8 - (pillows - 1) * 2) / pillows;
  for (int k = 0; k < pillows; ++k) panel(c, 4 + k * (pw + 2), 11, pw, 6, pillow);
  // Ends at row H - 8, directly above the footboard. The light and dark strips that follow must
  // come after this panel, since they lie on its top three rows as a folded edge.
  panel(c, 2, 20, W - 4, H - 27, blanket);
  c.rect(2, 20, W - 4, 2, lit(blanket));
  c.rect(2, 22, W - 4, 1, shade(blanket));
  panel(c, 1, H - 7, W - 2, 6, frame);
  // The strips lie on the headboard and the footboard, so both boards have to be painted first.
  if (neon) {
    c.rect(3, 4, W - 6, 1, kCyan);
    c.rect(3, H - 4, W - 6, 1, kPink);
  }
  c.outline(kInk);
}

// The upper bunk occupies fixed rows down to 24; the lower mattress and blanket absorb any change
// in canvas height. The side posts are painted first, and the two full-width boards then cross
// over them.
void bunk(Canvas& c) {
  const int W = c.width(), H = c.height();
  c.rect(1, 1, 2, H - 2, kWood);
  c.rect(W - 3, 1, 2, H - 2, kWood);
  panel(c, 3, 3, W - 6, 5, kWoodLight);
  c.rect(3, 8, W - 6, 14, kSheet);
  panel(c, 5, 9, W - 10, 4, kWhite);
  panel(c, 3, 14, W - 6, 8, hex(0xD8504A));
  panel(c, 1, 22, W - 2, 3, kWood);
  // Three dark rows separate the bunks and read as the shadow beneath the upper one.
  c.rect(3, 25, W - 6, 3, hex(0x3A2A20));
  c.rect(3, 28, W - 6, H - 35, kSheet);
  panel(c, 5, 29, W - 10, 4, kWhite);
  panel(c, 3, 36, W - 6, H - 43, hex(0x4470C4));
  panel(c, 1, H - 7, W - 2, 6, kWood);
  // Rungs fall on rows 26, 29, 32 and 35. They are painted after the lower bed so that they stand
  // in front of its pillow and sheet.
  for (int y = 26; y < 36; y += 3) c.rect(W - 9, y, 5, 1, kWoodLight);
  c.outline(kInk);
}

// A desk: top, apron, two legs and a drawer block on the right. The top
// starts at `y`; returns nothing, outlines nothing (the caller may add).
void deskBody(Canvas& c, int y, Rgb top, Rgb front) {
  // Only the width is kept in a local; the height is needed just for the legs and the drawer
  // block, which both run towards the bottom of the canvas whatever y is.
  const int W = c.width();
  panel(c, 1, y, W - 2, 8, top);
  panel(c, 1, y + 8, W - 2, 3, front);
  legs(c, y + 11, 2, 3, shade(front));
  // Painted after the legs because it covers the inner column of the right leg, W - 5. It stops
  // one row above the feet: with y = 6 and H = 26 the block ends at row 23 and the legs at row 24.
  panel(c, W - 16, y + 8, 12, c.height() - 2 - (y + 8), front);
  c.rect(W - 15, y + 13, 10, 1, shade(front));
  // The block spans columns W - 16 to W - 5, so a 2-pixel handle at W - 11 sits exactly in its
  // middle.
  c.rect(W - 11, y + 10, 2, 1, kGold);
}

void table(Canvas& c, Rgb top) {
  const int W = c.width(), H = c.height();
  // The front edge is measured from the bottom, which keeps leg length constant and lets the top
  // take up the rest. For H = 40 the top fills rows 5 to 31, the edge 32 to 34 and the legs 35 to
  // 38.
  const int apron = H - 8;
  panel(c, 1, 5, W - 2, apron - 5, top);
  c.rect(3, 7, W - 6, 1, lit(top));
  panel(c, 1, apron, W - 2, 3, shade(top));
  legs(c, apron + 3, 2, 3, deep(top));
  c.outline(kInk);
}

void roundTable(Canvas& c, Rgb top) {
  const int W = c.width(), H = c.height();
  const double cx = W / 2.0;
  // The darker ellipse lies two rows below the top's ellipse of the same size, so only a crescent
  // stays visible along the front and gives the table its thickness.
  c.ellipse(cx, 19, W / 2.0 - 2, 12, shade(top));
  c.ellipse(cx, 17, W / 2.0 - 2, 12, top);
  c.ellipse(cx - 3, 14, W / 4.0, 5, lit(top));
  c.ellipse(cx, 17, W / 2.0 - 5, 9, top);
  // The pedestal starts at row 30 while the rim reaches down to 31, an overlap that joins the two.
  // Its lower end follows the canvas height and meets the foot.
  c.rect(cx - 2, 30, 4, H - 34, deep(top));
  c.ellipse(cx, H - 3, 6, 1.5, deep(top));
  c.outline(kInk);
}

// Same idea as table() with thinner parts: edge and legs are tied to the bottom, so a lower canvas
// only makes the top shallower. H = 22 gives a top of 10 rows and H = 18 one of 6.
void smallTable(Canvas& c, Rgb top) {
  const int W = c.width(), H = c.height();
  panel(c, 1, 3, W - 2, H - 12, top);
  panel(c, 1, H - 9, W - 2, 2, shade(top));
  legs(c, H - 7, 2, 2, deep(top));
  c.outline(kInk);
}

void bookcase(Canvas& c, Rgb wood) {
  const int W = c.width(), H = c.height();
  panel(c, 1, 1, W - 2, H - 2, wood);
  c.rect(3, 3, W - 6, H - 6, deep(wood));
  // The seed depends only on a fixed word and the wood's red value, so a given wood gets the same
  // books on every paint, and woods with different reds start from different seeds. Adding,
  // removing or reordering a draw below rearranges all the books after it.
  Rng rng(seedOf("books") + static_cast<uint32_t>(wood.r));
  const Rgb spines[] = {hex(0xD8504A), hex(0x4470C4), hex(0x4FA85A), hex(0xF2D06B),
                        hex(0x8A56C8), hex(0xE8E6EE), hex(0xF08A3C)};
  for (int shelf = 0; shelf < 4; ++shelf) {
    // Each base marks the row below a shelf board. For H = 42 the bases are 12, 21, 30 and 39, a
    // pitch of 9 rows, which leaves room for the tallest book of 6.
    const int base = 3 + (shelf + 1) * (H - 6) / 4;
    c.rect(2, base - 1, W - 4, 1, wood);
    int x = 3;
    while (x < W - 4) {
      // Size is drawn before the gap test, so a skipped slot uses up random numbers too. Books are
      // 1 or 2 wide and 4 to 6 high, and about one slot in six becomes a 2-column gap.
      const int bw = 1 + rng.below(2), bh = 4 + rng.below(3);
      if (rng.below(6) == 0) {
        x += 2;
        continue;
      }
      // A book starts at column W - 5 at the latest, so even one 2 wide ends at W - 4, the last
      // column of the back board. Its lowest row rests directly on the shelf board.
      c.rect(x, base - 1 - bh, std::min(bw, W - 3 - x), bh, spines[rng.below(7)]);
      x += bw + 1;
    }
  }
  c.outline(kInk);
}

void wardrobe(Canvas& c, Rgb wood) {
  const int W = c.width(), H = c.height();
  panel(c, 1, 1, W - 2, H - 2, wood);
  c.rect(1, 1, W - 2, 3, lit(wood));
  // The line between the doors stops at row H - 5, just above the dark base strip.
  c.rect(W / 2 - 1, 5, 1, H - 9, shade(wood));
  c.rect(3, 5, 1, H - 9, shade(wood));
  c.rect(W - 4, 5, 1, H - 9, shade(wood));
  // The knobs sit two columns either side of the door line: at W = 32 the line is column 15 and
  // the knobs are 13 and 17.
  c.px(W / 2 - 3, H / 2, kGold);
  c.px(W / 2 + 1, H / 2, kGold);
  c.rect(1, H - 4, W - 2, 2, deep(wood));
  c.outline(kInk);
}

void dresser(Canvas& c, Rgb wood) {
  const int W = c.width(), H = c.height();
  panel(c, 1, 3, W - 2, 5, lit(wood));
  panel(c, 1, 8, W - 2, H - 10, wood);
  for (int k = 0; k < 3; ++k) {
    // Splits the front into three drawers. For H = 28 they start at rows 9, 14 and 19, with
    // dividing lines at 13, 18 and 23 and handles two rows below each start.
    const int y = 9 + k * (H - 12) / 3;
    c.rect(3, y + (H - 12) / 3 - 1, W - 6, 1, shade(wood));
    c.rect(W / 2 - 2, y + 2, 4, 1, kGold);
  }
  c.outline(kInk);
}

// Uses fixed coordinates that are symmetrical on a 16-pixel canvas; neither width nor height is
// read, so a wider canvas would leave the chair at the left.
void chair(Canvas& c, Rgb wood) {
  panel(c, 3, 1, 10, 10, wood);
  c.rect(5, 3, 6, 6, shade(wood));
  panel(c, 2, 11, 12, 5, lit(wood));
  c.rect(3, 16, 2, 7, deep(wood));
  c.rect(11, 16, 2, 7, deep(wood));
  c.outline(kInk);
}

void gamerChair(Canvas& c, Rgb body, Rgb accent) {
  panel(c, 3, 1, 10, 15, body);
  c.rect(6, 2, 4, 12, accent);
  c.rect(4, 3, 2, 3, lit(body));
  c.rect(1, 13, 2, 5, shade(body));
  c.rect(13, 13, 2, 5, shade(body));
  // The seat comes after the armrests and covers their inner columns, 2 and 13, on rows 16 and 17,
  // so the arms appear to run down behind it.
  panel(c, 2, 16, 12, 4, body);
  c.rect(7, 20, 2, 4, kSteel);
  c.rect(3, 24, 10, 1, kSteel);
  c.rect(2, 25, 2, 2, kBlack);
  c.rect(7, 25, 2, 2, kBlack);
  c.rect(12, 25, 2, 2, kBlack);
  c.outline(kInk);
}

// Two equal ellipses one row apart make the cushion and its darker rim. The legs begin within that
// rim so that seat and frame stay joined.
void stool(Canvas& c, Rgb seat) {
  c.ellipse(8, 6, 6, 3, shade(seat));
  c.ellipse(8, 5, 6, 3, seat);
  c.rect(4, 8, 2, 10, kWoodDark);
  c.rect(10, 8, 2, 10, kWoodDark);
  c.rect(5, 13, 6, 1, kWoodDark);
  c.outline(kInk);
}

// Three ellipses, each higher than the last, model the roundness: shadow below, body over it, and
// a small highlight towards the upper left.
void puff(Canvas& c, Rgb col) {
  c.ellipse(8, 9.5, 7, 5, shade(col));
  c.ellipse(8, 8.5, 7, 4.5, col);
  c.ellipse(6.5, 7, 3.5, 1.6, lit(col));
  c.outline(kInk);
}

void armchair(Canvas& c, Rgb col) {
  panel(c, 2, 1, 12, 10, col);
  panel(c, 2, 10, 12, 7, lit(col));
  // The arms go on after back and cushion because they overlap the sides of both. Painted earlier,
  // they would be partly hidden.
  panel(c, 1, 6, 3, 12, shade(col));
  panel(c, 12, 6, 3, 12, shade(col));
  c.rect(2, 18, 2, 3, kWoodDark);
  c.rect(12, 18, 2, 3, kWoodDark);
  c.outline(kInk);
}

void sofa(Canvas& c, Rgb col) {
  const int W = c.width();
  panel(c, 1, 1, W - 2, 12, shade(col));
  c.rect(3, 3, W - 6, 1, col);
  // The right cushion takes whatever the division leaves over, so it always ends where the right
  // arm begins. At W = 48 the cushions are 17 and 18 wide, at columns 6 to 22 and 24 to 41, and
  // the arm starts at 42.
  const int seatW = (W - 14) / 2;
  panel(c, 6, 12, seatW, 8, lit(col));
  panel(c, 7 + seatW, 12, W - 13 - seatW, 8, lit(col));
  panel(c, 1, 6, 5, 18, col);
  panel(c, W - 6, 6, 5, 18, col);
  panel(c, 6, 20, W - 12, 4, shade(col));
  c.rect(2, 24, 2, 2, kWoodDark);
  c.rect(W - 4, 24, 2, 2, kWoodDark);
  c.outline(kInk);
}

void setup(Canvas& c, bool on, Rgb desk, Rgb accent, int monitors) {
  const int W = c.width(), H = c.height();
  // Desk.
  panel(c, 1, 14, W - 2, 8, desk);
  panel(c, 1, 22, W - 2, 3, shade(desk));
  // The desk stacks on fixed rows: top from 14, front edge from 22, legs from 25. Whatever stands
  // on it is painted later.
  legs(c, 25, 2, 3, deep(desk));
  // Monitors.
  const int mw = monitors == 1 ? 18 : 14;
  // Counts one free column between neighbours: two monitors of 14 need 29 columns. At W = 48 the
  // row then starts at (48 - 29) / 2 = 9, giving columns 9 to 22 and 24 to 37.
  const int total = monitors * mw + (monitors - 1) * 1;
  int x = (W - total) / 2 - (monitors == 1 ? 4 : 0);
  for (int k = 0; k < monitors; ++k, x += mw + 1) {
    c.rect(x, 3, mw, 10, kBlack);
    // The picture sits inside the black case with a thicker border at the bottom. Monitors with an
    // odd index take the accent tint, so neighbours differ; three come out blue, accent, blue.
    screen(c, x + 1, 4, mw - 2, 7, on, k % 2 ? accent : hex(0x4470C4));
    c.rect(x + mw / 2 - 1, 13, 2, 2, kBlack);
  }
  // Keyboard, mouse, tower.
  c.rect(W / 2 - 7, 17, 12, 2, hex(0xD8DAE4));
  c.rect(W / 2 + 7, 17, 2, 2, hex(0xD8DAE4));
  // Ends on row 13, so it stands on the desk top, which starts at row 14.
  panel(c, W - 9, 4, 6, 10, kBlack);
  c.rect(W - 8, 6, 4, 1, on ? accent : hex(0x44445A));
  c.rect(W - 8, 9, 4, 1, on ? accent : hex(0x44445A));
  (void)H;
  c.outline(kInk);
}

void arcade(Canvas& c, bool on, Rgb body) {
  panel(c, 2, 1, 12, 31, body);
  c.rect(3, 2, 10, 4, on ? hex(0xF7D154) : hex(0x8A7A4A));
  c.rect(3, 7, 10, 9, kBlack);
  // An 8 by 7 picture in a 10 by 9 black frame leaves a border of one pixel. The two figures below
  // are drawn over the picture and must follow this call.
  screen(c, 4, 8, 8, 7, on, hex(0x8A56C8));
  if (on) {
    c.px(6, 10, hex(0xF07AB4));
    c.px(9, 9, hex(0xF2D06B));
  }
  // One column wider on each side than the cabinet, so the controls stand out from it. The stick
  // and buttons go on top afterwards.
  panel(c, 1, 16, 14, 4, shade(body));
  c.px(4, 17, kBlack);
  c.px(4, 16, hex(0xD8504A));
  c.px(9, 17, hex(0xD8504A));
  c.px(11, 17, hex(0x4470C4));
  c.rect(3, 21, 10, 10, deep(body));
  c.rect(7, 24, 2, 3, on ? hex(0xF7D154) : hex(0x6A5A3A));
  c.outline(kInk);
}

} // namespace

// Fills the container by assignment, so a key used twice keeps the later painter. Apart from the
// pool tables the painters capture nothing; their colours are written into the calls.
void addIndoorPieces(Pieces& p) {
  // Beds and bedroom furniture.
  p["cama"] = {56, [](Canvas& c, bool) { bed(c, kWood, hex(0x4470C4), kWhite, false); }};
  p["cama_roja"] = {56, [](Canvas& c, bool) { bed(c, kWood, hex(0xD8504A), kWhite, false); }};
  p["cama_verde"] = {56, [](Canvas& c, bool) { bed(c, kWoodLight, hex(0x4FA85A), kWhite, false); }};
  // The one bed that asks for the neon strips.
  p["cama_gamer"] = {56, [](Canvas& c, bool) { bed(c, kBlack, hex(0x6A3CC0), hex(0x8D90B3), true); }};
  // The double beds use the same helper as the single ones. Their second pillow comes from a
  // canvas at least 48 wide, not from an argument here.
  p["cama_doble"] = {56, [](Canvas& c, bool) { bed(c, kWood, hex(0xE8D8B8), kWhite, false); }};
  p["cama_doble_roja"] = {56, [](Canvas& c, bool) { bed(c, kWoodDark, hex(0xB0303A), kWhite, false); }};
  p["litera"] = {64, [](Canvas& c, bool) { bunk(c); }};
  // deskBody() leaves the outline to its caller, so each desk has to add it after the body.
  p["escritorio"] = {26, [](Canvas& c, bool) {
                       deskBody(c, 6, kWoodLight, kWood);
                       c.outline(kInk);
                     }};
  p["escritorio_blanco"] = {26, [](Canvas& c, bool) {
                              deskBody(c, 6, kWhite, hex(0xD4D2CC));
                              c.outline(kInk);
                            }};
  p["mesa"] = {40, [](Canvas& c, bool) { table(c, kWood); }};
  p["mesa_blanca"] = {40, [](Canvas& c, bool) { table(c, kWhite); }};
  p["mesa_oscura"] = {40, [](Canvas& c, bool) { table(c, kWoodDark); }};
  p["mesa_redonda"] = {40, [](Canvas& c, bool) { roundTable(c, kWood); }};
  p["mesita"] = {22, [](Canvas& c, bool) { smallTable(c, kWood); }};
  p["mesita_blanca"] = {22, [](Canvas& c, bool) { smallTable(c, kWhite); }};
  p["mesa_ratona"] = {18, [](Canvas& c, bool) { smallTable(c, kWoodDark); }};
  p["biblioteca"] = {42, [](Canvas& c, bool) { bookcase(c, kWood); }};
  p["biblioteca_blanca"] = {42, [](Canvas& c, bool) { bookcase(c, hex(0xE4E2DA)); }};
  p["biblioteca_oscura"] = {42, [](Canvas& c, bool) { bookcase(c, kWoodDark); }};
  p["ropero"] = {44, [](Canvas& c, bool) { wardrobe(c, kWood); }};
  p["ropero_blanco"] = {44, [](Canvas& c, bool) { wardrobe(c, hex(0xE4E2DA)); }};
  p["comoda"] = {28, [](Canvas& c, bool) { dresser(c, kWood); }};
  p["comoda_blanca"] = {28, [](Canvas& c, bool) { dresser(c, hex(0xE4E2DA)); }};
  p["vitrina"] = {42, [](Canvas& c, bool) {
                    const int W = c.width(), H = c.height();
                    panel(c, 1, 1, W - 2, H - 2, kWoodDark);
                    c.rect(3, 3, W - 6, 22, hex(0xB8DCEC));
                    c.rect(W / 2 - 1, 3, 1, 22, kWoodDark);
                    c.rect(3, 13, W - 6, 1, kWoodDark);
                    // Four cups and four plates stand 6 columns apart, each plate centred under
                    // its cup. At W = 32 the cups start at 5, 11, 17 and 23, clear of the middle
                    // bar at column 15.
                    for (int k = 0; k < 4; ++k) {
                      c.rect(5 + k * 6, 9, 3, 3, kWhite);
                      c.ellipse(6.5 + k * 6, 21, 2, 1.5, hex(0xE8E6EE));
                    }
                    c.rect(3, 27, W - 6, H - 31, kWood);
                    c.rect(W / 2 - 1, 27, 1, H - 31, kWoodDark);
                    c.outline(kInk);
                  }};
  p["perchero"] = {34, [](Canvas& c, bool) {
                     c.rect(7, 3, 2, 27, kWoodDark);
                     c.rect(3, 4, 10, 1, kWoodDark);
                     c.ellipse(8, 31, 5, 1.5, kWoodDark);
                     c.rect(2, 5, 4, 11, hex(0x4470C4));
                     c.rect(2, 5, 4, 1, lit(hex(0x4470C4)));
                     c.ellipse(11, 6, 2.5, 2, hex(0xD8504A));
                     c.outline(kInk);
                   }};
  p["biombo"] = {34, [](Canvas& c, bool) {
                   for (int k = 0; k < 3; ++k) {
                     // The panels start at columns 1, 17 and 32. The middle one begins a row lower
                     // and is a row shorter, so all three still end on row 31 while the top edge
                     // looks folded.
                     const int x = 1 + k * 15 + (k > 0 ? 1 : 0);
                     panel(c, x, 2 + (k % 2), 14, 30 - (k % 2), hex(0xE8DCC0));
                     c.rect(x, 2 + (k % 2), 1, 30 - (k % 2), kWood);
                     c.rect(x + 13, 2 + (k % 2), 1, 30 - (k % 2), kWood);
                     c.px(x + 5, 10, hex(0xD8504A));
                     c.px(x + 8, 16, hex(0xF07AB4));
                     c.px(x + 4, 22, hex(0xD8504A));
                     c.rect(x + 6, 11, 1, 6, hex(0x4FA85A));
                   }
                   c.outline(kInk);
                 }};
  p["caja"] = {16, [](Canvas& c, bool) {
                 panel(c, 1, 2, 14, 5, hex(0xD8B07A));
                 panel(c, 1, 7, 14, 8, hex(0xB88A56));
                 // The tape follows both panels because it crosses the seam between lid and box at
                 // row 7.
                 c.rect(7, 2, 2, 13, hex(0xE8D0A0));
                 c.outline(kInk);
               }};
  p["cofre"] = {16, [](Canvas& c, bool) {
                  panel(c, 1, 2, 14, 6, hex(0x8A4A2A));
                  panel(c, 1, 8, 14, 7, hex(0x6E3A20));
                  c.rect(3, 2, 1, 13, kGold);
                  c.rect(12, 2, 1, 13, kGold);
                  // The lock straddles the seam: row 7 belongs to the lid, rows 8 and 9 to the
                  // chest.
                  c.rect(7, 7, 2, 3, kGold);
                  c.outline(kInk);
                }};

  // Seats.
  p["silla"] = {24, [](Canvas& c, bool) { chair(c, kWood); }};
  p["silla_blanca"] = {24, [](Canvas& c, bool) { chair(c, hex(0xE4E2DA)); }};
  p["silla_oscura"] = {24, [](Canvas& c, bool) { chair(c, kWoodDark); }};
  p["silla_gamer"] = {28, [](Canvas& c, bool) { gamerChair(c, kBlack, hex(0xD8504A)); }};
  p["silla_gamer_azul"] = {28, [](Canvas& c, bool) { gamerChair(c, kBlack, hex(0x4470C4)); }};
  p["silla_gamer_rosa"] = {28, [](Canvas& c, bool) { gamerChair(c, hex(0xF07AB4), kWhite); }};
  p["silla_gamer_verde"] = {28, [](Canvas& c, bool) { gamerChair(c, kBlack, hex(0x3DDC84)); }};
  p["banqueta"] = {20, [](Canvas& c, bool) { stool(c, kWoodLight); }};
  p["banqueta_azul"] = {20, [](Canvas& c, bool) { stool(c, hex(0x4470C4)); }};
  // This key draws the same low round seat as the puff entries; the shape with arms is registered
  // under the butaca keys.
  p["sillon"] = {16, [](Canvas& c, bool) { puff(c, hex(0x8A56C8)); }};
  p["puff_rojo"] = {16, [](Canvas& c, bool) { puff(c, hex(0xD8504A)); }};
  p["puff_azul"] = {16, [](Canvas& c, bool) { puff(c, hex(0x4470C4)); }};
  p["puff_verde"] = {16, [](Canvas& c, bool) { puff(c, hex(0x4FA85A)); }};
  p["butaca"] = {22, [](Canvas& c, bool) { armchair(c, hex(0xB0703C)); }};
  p["butaca_verde"] = {22, [](Canvas& c, bool) { armchair(c, hex(0x4FA85A)); }};
  p["trono"] = {34, [](Canvas& c, bool) {
                  panel(c, 2, 3, 12, 19, kGold);
                  c.px(2, 2, kGold);
                  c.px(7, 1, kGold);
                  c.px(8, 1, kGold);
                  c.px(13, 2, kGold);
                  // Inset by two columns from the gold panel, which stays visible around it as a
                  // frame.
                  c.rect(4, 5, 8, 15, hex(0xB0303A));
                  c.rect(5, 6, 2, 3, lit(hex(0xB0303A)));
                  panel(c, 1, 21, 14, 5, hex(0xB0303A));
                  c.rect(2, 26, 3, 6, kGold);
                  c.rect(11, 26, 3, 6, kGold);
                  c.outline(kInk);
                }};
  // The fixed columns suit a canvas 32 wide, where the legs at 3 to 5 and 26 to 28 mirror each
  // other.
  p["banco"] = {20, [](Canvas& c, bool) {
                  panel(c, 1, 5, 30, 3, kWoodLight);
                  panel(c, 1, 8, 30, 3, kWood);
                  c.rect(3, 11, 3, 7, kWoodDark);
                  c.rect(26, 11, 3, 7, kWoodDark);
                  c.outline(kInk);
                }};
  p["sofa"] = {28, [](Canvas& c, bool) { sofa(c, hex(0xB0703C)); }};
  p["sofa_azul"] = {28, [](Canvas& c, bool) { sofa(c, hex(0x4470C4)); }};
  p["sofa_verde"] = {28, [](Canvas& c, bool) { sofa(c, hex(0x4FA85A)); }};
  p["sofa_gris"] = {28, [](Canvas& c, bool) { sofa(c, hex(0x8D90B3)); }};
  p["sofa_violeta"] = {28, [](Canvas& c, bool) { sofa(c, hex(0x8A56C8)); }};

  // Gaming.
  p["setup"] = {34, [](Canvas& c, bool on) { setup(c, on, kBlack, hex(0xD8504A), 2); }};
  p["setup_blanco"] = {34, [](Canvas& c, bool on) { setup(c, on, kWhite, kCyan, 2); }};
  p["setup_rosa"] = {34, [](Canvas& c, bool on) { setup(c, on, hex(0xF0A8C8), kPink, 2); }};
  p["setup_triple"] = {34, [](Canvas& c, bool on) { setup(c, on, kBlack, kCyan, 3); }};
  // This key draws a full arcade cabinet, like the arcade entries; the small console for a surface
  // is consola_mesa.
  p["consola"] = {34, [](Canvas& c, bool on) { arcade(c, on, hex(0x6A3CC0)); }};
  p["arcade_rojo"] = {34, [](Canvas& c, bool on) { arcade(c, on, hex(0xC03A3A)); }};
  p["arcade_azul"] = {34, [](Canvas& c, bool on) { arcade(c, on, hex(0x3A5AC0)); }};
  p["arcade_verde"] = {34, [](Canvas& c, bool on) { arcade(c, on, hex(0x3A9A4A)); }};
  p["pinball"] = {30, [](Canvas& c, bool on) {
                    panel(c, 3, 1, 10, 9, kBlack);
                    c.rect(4, 2, 8, 7, on ? hex(0xF07AB4) : hex(0x5A3A5A));
                    if (on) c.rect(6, 4, 4, 2, hex(0xF7D154));
                    panel(c, 2, 10, 12, 14, hex(0x3A5AC0));
                    c.rect(4, 11, 8, 11, on ? hex(0x5EC8D8) : hex(0x2F6A7A));
                    c.px(6, 14, hex(0xD8504A));
                    c.px(9, 16, hex(0xF2D06B));
                    c.rect(5, 20, 2, 1, kWhite);
                    c.rect(9, 20, 2, 1, kWhite);
                    c.rect(3, 24, 2, 5, kBlack);
                    c.rect(11, 24, 2, 5, kBlack);
                    c.outline(kInk);
                  }};
  p["simulador"] = {40, [](Canvas& c, bool on) {
                      c.rect(4, 1, 24, 12, kBlack);
                      screen(c, 5, 2, 22, 10, on, hex(0x8D90B3));
                      // The road covers exactly the ground part of the picture: the screen starts
                      // at row 2 and is 10 high, so the ground begins at 2 + 20 / 3 = 8 and ends
                      // at row 11.
                      if (on) c.rect(15, 8, 2, 4, hex(0x8A8C94));
                      c.rect(15, 13, 2, 6, kBlack);
                      c.ellipse(16, 18, 4.5, 2.5, kBlack);
                      c.ellipse(16, 18, 2.5, 1, hex(0x5A5A6A));
                      panel(c, 9, 21, 14, 12, hex(0xC03A3A));
                      c.rect(11, 22, 10, 6, lit(hex(0xC03A3A)));
                      c.rect(3, 34, 26, 3, kSteel);
                      c.outline(kInk);
                    }};
  p["tele"] = {34, [](Canvas& c, bool on) {
                 c.rect(2, 1, 44, 21, kBlack);
                 screen(c, 4, 3, 40, 17, on, hex(0x4470C4));
                 panel(c, 4, 23, 40, 8, kWood);
                 c.rect(23, 24, 2, 6, kWoodDark);
                 c.rect(5, 31, 2, 2, kWoodDark);
                 c.rect(41, 31, 2, 2, kWoodDark);
                 c.outline(kInk);
               }};
  p["parlante"] = {26, [](Canvas& c, bool on) {
                     panel(c, 2, 1, 12, 24, kBlack);
                     // Only the rings change with the on flag. Each dark cone has a radius half a
                     // pixel smaller than the inner edge of its ring, so the two don't cover each
                     // other.
                     ring(c, 8, 8, 3, 4.6, on ? kCyan : hex(0x5A5A6A));
                     c.ellipse(8, 8, 2.5, 2.5, hex(0x1A1A22));
                     ring(c, 8, 18, 2, 3.4, on ? kPink : hex(0x5A5A6A));
                     c.ellipse(8, 18, 1.5, 1.5, hex(0x1A1A22));
                     c.outline(kInk);
                   }};
  p["servidor"] = {34, [](Canvas& c, bool) {
                     panel(c, 2, 1, 12, 31, hex(0x3A3A46));
                     // Seven units of 3 rows with one row between them, from row 4 to row 30. The
                     // first light is orange where y / 4 is a multiple of 3, which happens at rows
                     // 12 and 24, and green elsewhere.
                     for (int y = 4; y < 30; y += 4) {
                       c.rect(3, y, 10, 3, hex(0x24242E));
                       c.px(4, y + 1, (y / 4) % 3 ? hex(0x3DDC84) : hex(0xF08A3C));
                       c.px(6, y + 1, hex(0x3DDC84));
                     }
                     c.outline(kInk);
                   }};
  p["expendedora"] = {34, [](Canvas& c, bool on) {
                        panel(c, 1, 1, 14, 31, hex(0xC03A3A));
                        c.rect(3, 3, 8, 20, on ? hex(0xE8F4FA) : hex(0x4A5A6A));
                        const Rgb snacks[] = {hex(0xF2D06B), hex(0x4470C4), hex(0x4FA85A), hex(0xF08A3C)};
                        // Products stand at columns 4, 6 and 9 on rows starting at 5, 10, 15 and
                        // 20. Colour follows (r + k) % 4, so each shelf begins one colour further
                        // on and the colours run diagonally. Unlit, they are shaded along with the
                        // window.
                        for (int r = 0; r < 4; ++r)
                          for (int k = 0; k < 3; ++k)
                            c.rect(4 + k * 2 + (k > 0 ? k - 1 : 0), 5 + r * 5, 1, 3,
                                   on ? snacks[(r + k) % 4] : shade(snacks[(r + k) % 4]));
                        c.rect(12, 5, 2, 8, kBlack);
                        c.px(12, 6, on ? hex(0x3DDC84) : hex(0x3A4A3A));
                        c.rect(3, 25, 8, 4, kBlack);
                        c.outline(kInk);
                      }};
  p["metegol"] = {36, [](Canvas& c, bool) {
                    panel(c, 2, 5, 44, 18, kWood);
                    c.rect(5, 7, 38, 14, hex(0x3E9A4A));
                    c.rect(23, 7, 2, 14, kWhite);
                    c.rect(5, 12, 1, 4, kWhite);
                    c.rect(42, 12, 1, 4, kWhite);
                    for (int k = 0; k < 8; ++k) {
                      // The extra column from the fifth rod on keeps the white centre line free:
                      // the rods are at 8, 12, 16, 20, 25, 29, 33 and 37, and the line takes 23
                      // and 24.
                      const int x = 8 + k * 4 + (k >= 4 ? 1 : 0);
                      // Rods run from row 3 to 23, past both edges of the table, and come before
                      // the players fixed to them.
                      c.rect(x, 3, 1, 21, kSteel);
                      c.rect(x, 10, 1, 2, k % 2 ? hex(0xD8504A) : hex(0x4470C4));
                      c.rect(x, 16, 1, 2, k % 2 ? hex(0xD8504A) : hex(0x4470C4));
                    }
                    legs(c, 23, 4, 3, kWoodDark);
                    c.outline(kInk);
                  }};
  // Builds one pool table entry per felt colour. The painter runs after this lambda has returned,
  // so felt must be captured by value; a reference would point to a parameter that no longer
  // exists.
  auto pool = [](Rgb felt) {
    return Piece{40, [felt](Canvas& c, bool) {
                   const int W = c.width();
                   panel(c, 1, 3, W - 2, 26, kWoodDark);
                   c.rect(4, 6, W - 8, 20, felt);
                   c.rect(4, 6, W - 8, 1, lit(felt));
                   // Six pockets: both ends and the middle, on the upper and lower rail. At W = 64
                   // they start at columns 3, 31 and 59. They overlap the corners of the felt, so
                   // they come after it.
                   for (int x : {3, W / 2 - 1, W - 5})
                     for (int y : {5, 25}) c.rect(x, y, 2, 2, hex(0x14141A));
                   c.px(20, 14, kWhite);
                   c.px(40, 12, hex(0xD8504A));
                   c.px(42, 14, hex(0xF2D06B));
                   c.px(41, 16, hex(0x4470C4));
                   legs(c, 29, 3, 4, kWoodDark);
                   c.outline(kInk);
                 }};
  };
  p["pool"] = pool(hex(0x2F8A4A));
  p["pool_azul"] = pool(hex(0x2F6AB0));
  p["pool_rojo"] = pool(hex(0xB03A3A));
  p["ping_pong"] = {38, [](Canvas& c, bool) {
                      const int W = c.width();
                      panel(c, 1, 4, W - 2, 22, hex(0x2F6AB0));
                      c.rect(2, 5, W - 4, 1, kWhite);
                      c.rect(2, 24, W - 4, 1, kWhite);
                      c.rect(2, 5, 1, 20, kWhite);
                      c.rect(W - 3, 5, 1, 20, kWhite);
                      c.rect(3, 14, W - 6, 1, kWhite);
                      // The net is painted over the court lines and starts two rows above the
                      // table, which makes it look upright.
                      c.rect(W / 2 - 1, 2, 2, 24, hex(0xD4D6E0));
                      c.rect(W / 2 - 1, 2, 2, 1, kWhite);
                      legs(c, 26, 4, 3, kBlack);
                      c.outline(kInk);
                    }};
  p["air_hockey"] = {38, [](Canvas& c, bool) {
                       const int W = c.width();
                       panel(c, 1, 4, W - 2, 22, hex(0xC03A3A));
                       c.rect(4, 7, W - 8, 16, hex(0xE8F4FA));
                       // Air holes lie on rows 9, 12, 15, 18 and 21. Odd rows begin at column 7
                       // and even rows at 6, which staggers the pattern.
                       for (int y = 9; y < 22; y += 3)
                         for (int x = 6 + (y % 2); x < W - 6; x += 4) c.px(x, y, hex(0xB8D4E4));
                       c.rect(W / 2, 7, 1, 16, hex(0xD8504A));
                       c.rect(4, 12, 1, 6, kBlack);
                       c.rect(W - 5, 12, 1, 6, kBlack);
                       c.ellipse(14, 15, 2, 2, hex(0x4470C4));
                       c.ellipse(W - 14, 15, 2, 2, hex(0xD8504A));
                       legs(c, 26, 4, 3, kBlack);
                       c.outline(kInk);
                     }};
  p["mesa_poker"] = {36, [](Canvas& c, bool) {
                       c.ellipse(24, 16, 22, 12, kWoodDark);
                       // The felt is centred one row higher than the wooden ellipse, so the rim
                       // comes out thicker at the front than at the back.
                       c.ellipse(24, 15, 19, 9.5, hex(0x2F8A4A));
                       c.rect(14, 13, 2, 1, kWhite);
                       c.rect(30, 17, 2, 1, hex(0xD8504A));
                       c.rect(24, 11, 2, 1, hex(0x4470C4));
                       c.rect(10, 27, 3, 7, kWoodDark);
                       c.rect(35, 27, 3, 7, kWoodDark);
                       c.outline(kInk);
                     }};
  // Small things that stand on a surface.
  p["consola_mesa"] = {16, [](Canvas& c, bool) {
                         panel(c, 2, 7, 10, 6, kBlack);
                         c.rect(3, 9, 3, 1, hex(0x3DDCF0));
                         c.ellipse(12.5, 12, 2.5, 1.6, hex(0x44445A));
                         c.outline(kInk);
                       }};
  p["joystick"] = {16, [](Canvas& c, bool) {
                     c.rect(3, 8, 10, 4, hex(0x3A3A46));
                     c.rect(2, 10, 3, 4, hex(0x3A3A46));
                     c.rect(11, 10, 3, 4, hex(0x3A3A46));
                     c.px(5, 9, kWhite);
                     c.px(10, 9, hex(0xD8504A));
                     c.px(11, 10, hex(0x4470C4));
                     c.outline(kInk);
                   }};
  p["vr"] = {16, [](Canvas& c, bool) {
               // The strap runs the full width and the headset then covers its middle, leaving two
               // columns visible on each side.
               c.rect(1, 9, 14, 1, kBlack);
               panel(c, 3, 7, 10, 6, kWhite);
               c.rect(4, 9, 8, 2, hex(0x2C2C36));
               c.px(5, 9, hex(0x5EC8D8));
               c.outline(kInk);
             }};
  p["trofeo"] = {16, [](Canvas& c, bool) {
                   c.ellipse(8, 5, 4, 3.2, kGold);
                   // Single pixels beside the cup, which spans columns 4 to 11, act as its
                   // handles.
                   c.px(3, 4, kGold);
                   c.px(12, 4, kGold);
                   c.px(7, 3, lit(kGold));
                   c.rect(7, 8, 2, 3, shade(kGold));
                   panel(c, 5, 11, 6, 3, kWoodDark);
                   c.outline(kInk);
                 }};
}

} // namespace vl::art

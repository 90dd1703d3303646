// Character layers and the ready-made walk sheets.
//
// Every layer is 80 x 112: four columns of walk frames (0 and 2 standing, 1
// and 3 stepping) by four rows of facings (0 toward the viewer, 1 left, 2
// right, 3 away), 20 x 28 pixels a cell with the feet at (10, 25). The head
// fills (1, 0)-(19, 18) of a cell. Zones the look tints are pure red: 208 is
// the tint itself, 160 and 240 its shade and its light; every other pixel
// keeps its colour (outline, eyes, shoes, lenses). Pixels are fully opaque or
// fully clear, and no kept colour has green and blue both 0.
//
// The ready-made sheets are ten looks composed from these same layers the
// way the program composes a member's own look.

#include "assets/art.h"

#include "model/catalog.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace vl::art {

namespace {

constexpr Rgb M = {208, 0, 0}; // the tint
constexpr Rgb S = {160, 0, 0}; // its shade
constexpr Rgb L = {240, 0, 0}; // its light

constexpr Rgb kEyeColor = hex(0x1E1A2A);
constexpr Rgb kMouth = hex(0xA84850);
constexpr Rgb kBlush = hex(0xE88C8C);
constexpr Rgb kShoe = hex(0x3A3246);
constexpr Rgb kSole = hex(0x221E2C);
constexpr Rgb kShirtWhite = hex(0xECECF0);
constexpr Rgb kLens = hex(0xC8E6FA);
constexpr Rgb kDarkLens = hex(0x28283C);
constexpr Rgb kGoldTrim = hex(0xE8B83A);
constexpr Rgb kJewel = hex(0xDC3C50);
constexpr Rgb kPollen = hex(0xF0C83C);

// Which drawing a cell gets: facing 0 front, 1 side (left), 3 back. The
// right-facing row is the left one mirrored.
struct Pose {
  int facing = 0;
  int frame = 0;
  bool front() const { return facing == 0; }
  bool side() const { return facing == 1; }
  bool back() const { return facing == 3; }
  // Front and back: which leg is lifted (0 the picture's left, 1 its right, -1 none).
  int lifted() const { return frame == 1 ? 0 : frame == 3 ? 1 : -1; }
  // Side: the arm swings back (+1) or forward (-1).
  int swing() const { return frame == 1 ? 1 : frame == 3 ? -1 : 0; }
  // Front and back: the last row of an arm (0 left, 1 right).
  int armBottom(int arm) const { return lifted() == arm ? 20 : 21; }
  int sideArmX() const { return 9 + swing(); }
};

// Draws one cell of a layer; called again after the outline is drawn with
// `afterOutline` set, for what must not be outlined.
using Layer = std::function<void(Canvas&, const Pose&, bool afterOutline)>;

// ---- Body ---------------------------------------------------------------

void drawPants(Canvas& c, const Pose& p) {
  if (!p.side()) {
    c.rect(6, 22, 8, 1, M);
    for (int leg = 0; leg < 2; ++leg) {
      const int x = leg == 0 ? 6 : 11;
      const int up = p.lifted() == leg ? 1 : 0;
      c.rect(x, 23, 3, 2 - up, M);
      c.px(leg == 0 ? 8 : 11, 23, S);
      c.rect(x - (leg == 0 ? 1 : 0), 25 - up, 4, 1, kShoe);
      if (!up) c.px(leg == 0 ? 5 : 14, 25, kSole);
    }
    return;
  }
  c.rect(7, 22, 6, 1, M);
  if (p.swing() == 0) {
    c.rect(8, 23, 4, 2, M);
    c.rect(10, 23, 1, 2, S);
    c.rect(7, 25, 5, 1, kShoe);
    c.px(7, 25, kSole);
    return;
  }
  // A stride: the near leg forward (toward x = 6) in frame 1, back in frame 3.
  const bool nearForward = p.frame == 1;
  c.rect(11, 23, 2, 2, nearForward ? S : M);
  c.rect(6, 23, 2, 2, nearForward ? M : S);
  c.rect(5, 25, 3, 1, kShoe);
  c.rect(10, 25, 3, 1, kShoe);
}

void drawArms(Canvas& c, const Pose& p) {
  if (!p.side()) {
    for (int arm = 0; arm < 2; ++arm) {
      const int x = arm == 0 ? 3 : 15;
      c.rect(x, 17, 2, p.armBottom(arm) - 16, M);
      c.rect(arm == 0 ? 3 : 16, 17, 1, p.armBottom(arm) - 16, S);
    }
    return;
  }
  c.rect(p.sideArmX(), 17, 2, 5, M);
  c.rect(p.sideArmX() + 1, 17, 1, 5, S);
}

// The torso of every top; `sleeves` 0 none, 1 short, 2 long.
void torso(Canvas& c, const Pose& p, int sleeves, bool narrowShoulders) {
  if (!p.side()) {
    c.rect(6, 17, 8, 5, M);
    c.rect(6, 18, 1, 4, S);
    c.rect(13, 18, 1, 4, S);
    c.rect(7, 21, 6, 1, S);
    if (narrowShoulders) {
      c.clearPx(6, 17);
      c.clearPx(13, 17);
      c.clearPx(9, 17);
      c.clearPx(10, 17);
    }
    for (int arm = 0; arm < 2 && sleeves > 0; ++arm) {
      const int x = arm == 0 ? 3 : 15;
      const int rows = sleeves == 1 ? 2 : p.armBottom(arm) - 16;
      c.rect(x, 17, 2, rows, M);
      c.rect(arm == 0 ? 3 : 16, 17, 1, rows, S);
      if (sleeves == 2) c.rect(x, 16 + rows, 2, 1, L);
    }
    return;
  }
  c.rect(7, 17, 6, 5, M);
  c.rect(12, 18, 1, 4, S);
  c.rect(7, 21, 6, 1, S);
  if (sleeves == 2) {
    const int ax = p.sideArmX();
    c.rect(ax + 1, 17, 1, 5, S);
    c.rect(ax, 21, 2, 1, L);
  }
}

// After the outline: the bare part of the arm shows through the top, with
// no outline of the top's own drawn over it.
void armHole(Canvas& c, const Pose& p, int sleeves) {
  if (!p.side() || sleeves == 2) return;
  c.clearRect(p.sideArmX(), sleeves == 1 ? 19 : 17, 2, sleeves == 1 ? 3 : 5);
}

void drawTop(Canvas& c, const Pose& p, int style, bool afterOutline) {
  if (afterOutline) {
    armHole(c, p, style == 0 ? 1 : style == 4 ? 0 : 2);
    return;
  }
  switch (style) {
  case 0: // t-shirt
    torso(c, p, 1, false);
    if (p.front()) c.rect(8, 17, 4, 1, S);
    break;
  case 1: // shirt with a collar and buttons
    torso(c, p, 2, false);
    if (p.front()) {
      c.px(7, 17, L);
      c.px(12, 17, L);
      c.px(9, 19, kShirtWhite);
      c.px(9, 21, kShirtWhite);
    }
    break;
  case 2: // hoodie
    torso(c, p, 2, false);
    if (p.front()) {
      c.rect(7, 17, 6, 1, S);
      c.px(8, 18, kShirtWhite);
      c.px(11, 18, kShirtWhite);
      c.rect(7, 20, 6, 1, S);
    } else if (p.back()) {
      c.rect(7, 17, 6, 2, S);
    } else {
      c.rect(11, 17, 2, 2, S);
    }
    break;
  case 3: // open jacket over a white shirt
    torso(c, p, 2, false);
    if (p.front()) {
      c.rect(9, 17, 2, 5, kShirtWhite);
      c.rect(8, 17, 1, 5, S);
      c.rect(11, 17, 1, 5, S);
    } else if (p.side()) {
      c.rect(7, 18, 1, 4, kShirtWhite);
    } else {
      c.rect(9, 17, 2, 1, S);
    }
    break;
  default: // tank top
    torso(c, p, 0, true);
    if (p.front()) c.rect(8, 18, 4, 1, S);
    break;
  }
}

// Where the hands are: one or two, each two pixels wide.
std::vector<std::pair<int, int>> hands(const Pose& p) {
  if (p.side()) return {{p.sideArmX(), 22}};
  return {{3, p.armBottom(0) + 1}, {15, p.armBottom(1) + 1}};
}

void drawSkin(Canvas& c, const Pose& p, bool afterOutline) {
  if (afterOutline) {
    // A hand joins its arm or sleeve without a line between them.
    for (auto [x, y] : hands(p)) c.clearRect(x, y - 1, 2, 1);
    return;
  }
  c.ellipse(10, 9.5, 7, 7, M);
  c.rect(9, 17, 2, 1, S); // neck
  if (p.front()) {
    c.rect(2, 9, 1, 3, M);
    c.rect(17, 9, 1, 3, M);
    c.rect(4, 13, 1, 2, S);
    c.rect(15, 13, 1, 2, S);
    c.rect(7, 10, 1, 2, kEyeColor);
    c.rect(12, 10, 1, 2, kEyeColor);
    c.px(5, 12, kBlush);
    c.px(14, 12, kBlush);
    c.rect(9, 13, 2, 1, kMouth);
  } else if (p.side()) {
    c.px(2, 11, M); // nose
    c.rect(4, 10, 1, 2, kEyeColor);
    c.px(5, 12, kBlush);
    c.px(4, 13, kMouth);
    c.rect(11, 9, 2, 3, S); // ear
    c.rect(14, 12, 2, 2, S);
  } else {
    c.rect(2, 9, 1, 3, M);
    c.rect(17, 9, 1, 3, M);
    c.rect(5, 13, 10, 2, S);
  }
  for (auto [x, y] : hands(p)) c.rect(x, y, 2, 1, M);
}

// ---- Hair ---------------------------------------------------------------

void hairCap(Canvas& c, const Pose& p, double ry) {
  if (p.back()) {
    c.ellipse(10, 8.5, 8, ry + 1.5, M);
    c.rect(4, 12, 12, 2, S);
    c.rect(6, 2, 3, 1, L);
    return;
  }
  if (p.side()) {
    c.ellipse(11, 7.5, 7.5, ry, M);
    c.clearRect(2, 8, 8, 10);
    c.rect(10, 8, 2, 3, M); // sideburn reaching the ear
    c.rect(10, 11, 1, 1, S);
    c.rect(7, 2, 3, 1, L);
    return;
  }
  c.ellipse(10, 7.5, 8, ry, M);
  c.clearRect(5, 8, 10, 10);
  c.rect(6, 2, 3, 1, L);
  c.rect(3, 9, 2, 3, S);
  c.rect(15, 9, 2, 3, S);
}

void drawHair(Canvas& c, const Pose& p, int style, bool afterOutline) {
  if (afterOutline) {
    // No outline of the hair runs down the face.
    if (p.back()) return;
    const int x0 = p.side() ? 2 : 5, x1 = p.side() ? 9 : 14;
    for (int y = 10; y < 18; ++y)
      for (int x = x0; x <= x1; ++x) {
        if (c.opaque(x, y) && c.at(x, y) == kInk) c.clearPx(x, y);
      }
    return;
  }
  switch (style) {
  case 0: // short
    hairCap(c, p, 6);
    if (p.front()) c.rect(5, 8, 4, 1, M);
    if (p.side()) c.rect(4, 7, 3, 1, M);
    break;
  case 1: // long
    hairCap(c, p, 6.5);
    if (p.front()) {
      c.rect(2, 8, 3, 12, M);
      c.rect(15, 8, 3, 12, M);
      c.rect(2, 19, 3, 1, S);
      c.rect(15, 19, 3, 1, S);
      c.rect(6, 8, 8, 1, M);
    } else if (p.back()) {
      c.rect(3, 12, 14, 8, M);
      c.rect(3, 19, 14, 1, S);
    } else {
      c.rect(11, 8, 5, 12, M);
      c.rect(11, 19, 5, 1, S);
    }
    break;
  case 2: // spiky
    hairCap(c, p, 6);
    for (int k = 0; k < 4; ++k) {
      const double x = 4 + k * 4 + (p.side() ? 1 : 0);
      c.polygon({{x - 2, 4}, {x + 2, 4}, {x + (p.side() ? 2 : 0), 0}}, M);
    }
    if (p.front()) {
      c.polygon({{5, 8}, {9, 8}, {6, 10}}, M);
      c.polygon({{10, 8}, {14, 8}, {13, 10}}, M);
    }
    break;
  case 3: // curls
    if (p.back()) {
      c.ellipse(10, 8, 9.5, 8, M);
    } else {
      c.ellipse(p.side() ? 11 : 10, 7, 9, 7, M);
      c.clearRect(p.side() ? 2 : 5, 8, p.side() ? 8 : 10, 10);
    }
    for (int k = 0; k < 6; ++k) c.px(3 + k * 3, 2 + (k % 2) * 2, S);
    c.px(6, 1, L);
    c.px(7, 1, L);
    break;
  case 4: // ponytail
    hairCap(c, p, 6);
    if (p.front()) {
      c.rect(16, 6, 3, 9, M);
      c.rect(18, 9, 1, 6, S);
      c.rect(5, 8, 5, 1, M);
    } else if (p.back()) {
      c.rect(8, 12, 4, 8, M);
      c.rect(8, 19, 4, 1, S);
      c.rect(8, 12, 4, 1, S);
    } else {
      c.rect(16, 7, 3, 9, M);
      c.rect(16, 15, 3, 1, S);
    }
    break;
  case 5: // bob
    hairCap(c, p, 6.5);
    if (p.front()) {
      c.rect(2, 8, 3, 7, M);
      c.rect(15, 8, 3, 7, M);
      c.rect(5, 8, 10, 1, M);
      c.rect(2, 14, 3, 1, S);
      c.rect(15, 14, 3, 1, S);
    } else if (p.back()) {
      c.rect(3, 12, 14, 3, M);
      c.rect(3, 14, 14, 1, S);
    } else {
      c.rect(10, 8, 7, 7, M);
      c.rect(10, 14, 7, 1, S);
      c.rect(3, 8, 3, 1, M);
    }
    break;
  case 6: // mohawk over shaved sides
    if (p.side()) {
      c.rect(5, 0, 10, 4, M);
      c.rect(8, 4, 7, 3, S);
    } else {
      c.rect(8, 0, 4, 5, M);
      c.rect(8, 0, 1, 5, L);
      c.ellipse(10, 6.5, 7, 3.5, S);
      if (p.front()) c.clearRect(5, 8, 10, 3);
      c.rect(8, 0, 4, 4, M);
    }
    break;
  case 7: // buzz cut
    if (p.back()) {
      c.ellipse(10, 8.5, 7.5, 7.5, S);
      c.rect(7, 3, 4, 1, M);
    } else {
      c.ellipse(p.side() ? 11 : 10, 6.5, 7.5, 4.5, S);
      c.rect(7, 3, 4, 1, M);
      if (p.front()) c.clearRect(5, 8, 10, 3);
      if (p.side()) c.clearRect(2, 8, 8, 3);
    }
    break;
  default: // two buns
    hairCap(c, p, 6);
    if (p.side()) {
      c.ellipse(15, 3, 2.5, 2.5, M);
      c.px(15, 2, L);
    } else {
      c.ellipse(4, 3, 2.5, 2.5, M);
      c.ellipse(16, 3, 2.5, 2.5, M);
      c.px(4, 2, L);
      c.px(16, 2, L);
    }
    if (p.front()) c.rect(5, 8, 10, 1, M);
    break;
  }
}

// ---- Head and face items -------------------------------------------------

void drawHeadItem(Canvas& c, const Pose& p, int item) {
  const bool f = p.front(), s = p.side(), b = p.back();
  switch (item) {
  case 0: break; // none: a clear layer
  case 1:        // cap with a visor
    c.ellipse(s ? 11 : 10, 5, 8, 4.5, M);
    c.clearRect(0, 6, 20, 6);
    c.rect(3, 5, 14, 2, M);
    if (f) c.rect(4, 7, 12, 1, S);
    if (s) c.rect(0, 6, 5, 1, S);
    if (b) c.rect(8, 5, 4, 1, S);
    c.px(7, 1, L);
    break;
  case 2: // beanie with a pompom
    c.ellipse(10, 5, 8, 5, M);
    c.clearRect(0, 6, 20, 6);
    c.rect(2, 5, 16, 2, S);
    c.rect(9, 0, 2, 1, L);
    break;
  case 3: // glasses
  case 4: // sunglasses
    if (b) {
      c.rect(2, 10, 1, 1, M);
      c.rect(17, 10, 1, 1, M);
    } else if (f) {
      const Rgb lens = item == 3 ? kLens : kDarkLens;
      for (int x : {4, 11}) {
        c.rect(x, 9, 5, 4, M);
        c.rect(x + 1, 10, 3, 2, lens);
      }
      c.rect(9, 10, 2, 1, M);
      c.rect(2, 10, 2, 1, M);
      c.rect(16, 10, 2, 1, M);
    } else {
      c.rect(3, 9, 4, 4, M);
      c.rect(4, 10, 2, 2, item == 3 ? kLens : kDarkLens);
      c.rect(7, 10, 5, 1, M);
    }
    break;
  case 5: // headphones
    c.rect(4, 1, 12, 1, M);
    if (s) {
      c.rect(10, 1, 2, 8, M);
      c.rect(10, 8, 3, 5, M);
      c.rect(11, 9, 1, 3, S);
    } else {
      c.rect(2, 2, 2, 6, M);
      c.rect(16, 2, 2, 6, M);
      c.rect(1, 8, 3, 5, M);
      c.rect(16, 8, 3, 5, M);
      c.rect(1, 12, 3, 1, S);
      c.rect(16, 12, 3, 1, S);
    }
    break;
  case 6: // crown
    c.rect(5, 2, 10, 2, M);
    for (int x : {5, 9, 13}) c.rect(x, 0, 2, 2, M);
    c.rect(5, 3, 10, 1, S);
    if (!b) c.px(10, 2, kJewel);
    c.px(6, 0, L);
    break;
  case 7: // headband
    c.rect(3, 4, 14, 2, M);
    c.rect(3, 5, 14, 1, S);
    break;
  case 8: // bow
    c.polygon({{10, 1}, {14, -1}, {14, 4}}, M);
    c.polygon({{14, 1.5}, {18, -1}, {18, 4}}, M);
    c.rect(13, 0, 2, 3, S);
    break;
  case 9: // hat with a brim
    c.rect(1, 5, 18, 2, M);
    c.rect(5, 0, 10, 5, M);
    c.rect(5, 3, 10, 2, S);
    c.rect(6, 0, 2, 1, L);
    break;
  case 10: // helmet with a visor
    c.ellipse(10, 7, 8.5, 7, M);
    c.clearRect(0, 13, 20, 6);
    c.px(8, 1, L);
    if (f) {
      c.clearRect(4, 8, 12, 5);
      c.rect(4, 8, 12, 3, kDarkLens);
    } else if (s) {
      c.clearRect(2, 8, 7, 5);
      c.rect(2, 8, 6, 3, kDarkLens);
    }
    break;
  case 11: // horns
    c.polygon({{3, 4}, {6, 3}, {2, -1}}, M);
    c.polygon({{14, 3}, {17, 4}, {18, -1}}, M);
    c.px(3, 1, L);
    break;
  case 12: // cat ears
    c.polygon({{3, 5}, {8, 3}, {3, -1}}, M);
    c.polygon({{12, 3}, {17, 5}, {17, -1}}, M);
    c.px(4, 2, L);
    c.px(16, 2, L);
    break;
  case 13: // face mask
    if (f) {
      c.rect(5, 11, 10, 4, M);
      c.rect(5, 11, 10, 1, L);
      c.rect(3, 11, 2, 1, S);
      c.rect(15, 11, 2, 1, S);
    } else if (s) {
      c.rect(2, 11, 6, 4, M);
      c.rect(8, 11, 4, 1, S);
    } else {
      c.rect(3, 11, 14, 1, S);
    }
    break;
  case 14: // eye patch
    c.rect(3, 6, 14, 1, S);
    if (f) c.rect(12, 9, 3, 3, M);
    if (s) c.rect(3, 9, 3, 3, M);
    break;
  case 15: // halo
    for (int x = 5; x < 15; ++x) {
      c.px(x, 0, (x == 5 || x == 14) ? S : L);
    }
    c.rect(4, 1, 12, 1, M);
    break;
  default: // flower in the hair
    c.rect(14, 2, 4, 4, M);
    c.clearPx(14, 2);
    c.clearPx(17, 2);
    c.clearPx(14, 5);
    c.clearPx(17, 5);
    c.rect(15, 3, 2, 2, kPollen);
    break;
  }
}

// ---- Neck and back items: what shows behind the body and over it ---------

void drawBehind(Canvas& c, const Pose& p, int item) {
  const bool f = p.front(), s = p.side();
  switch (item) {
  case 2: // cape
    if (f) c.polygon({{5, 17}, {15, 17}, {18, 26}, {2, 26}}, M);
    if (s) c.polygon({{10, 17}, {13, 17}, {17, 26}, {10, 26}}, M);
    if (f) {
      c.rect(2, 25, 16, 1, S);
    }
    break;
  case 3: // backpack
    if (s) {
      c.rect(12, 16, 4, 7, M);
      c.rect(15, 17, 1, 6, S);
    }
    break;
  case 4: // wings
    if (f) {
      c.polygon({{6, 18}, {0, 12}, {1, 23}}, M);
      c.polygon({{14, 18}, {20, 12}, {19, 23}}, M);
      c.px(1, 14, L);
      c.px(18, 14, L);
    }
    if (s) c.polygon({{11, 18}, {19, 10}, {18, 23}}, M);
    break;
  case 7: // guitar on the back
    if (f) {
      c.line(16, 10, 13, 17, M);
      c.line(17, 10, 14, 17, S);
      c.ellipse(4.5, 22, 3, 3, M);
    }
    if (s) {
      c.ellipse(14, 21, 3.5, 3, M);
      c.line(14, 18, 15, 10, S);
    }
    break;
  case 8: // tail
    if (f) {
      c.rect(16, 21, 2, 3, M);
      c.rect(17, 18, 2, 4, M);
      c.px(18, 18, L);
    }
    if (s) {
      c.rect(13, 22, 3, 2, M);
      c.rect(15, 18, 2, 5, M);
      c.px(16, 18, L);
    }
    break;
  default: // scarf, necklace and tie show nothing behind
    break;
  }
}

void drawOverBack(Canvas& c, const Pose& p, int item) {
  const bool f = p.front(), s = p.side(), b = p.back();
  switch (item) {
  case 1: // scarf
    c.rect(s ? 6 : 5, 16, s ? 8 : 10, 2, M);
    c.rect(s ? 6 : 5, 17, s ? 8 : 10, 1, S);
    if (f) c.rect(11, 18, 2, 3, M);
    if (s) c.rect(12, 18, 2, 3, M);
    if (b) c.rect(7, 18, 2, 3, M);
    break;
  case 2: // cape
    if (b) {
      c.polygon({{5, 16}, {15, 16}, {18, 26}, {2, 26}}, M);
      c.rect(2, 25, 16, 1, S);
      c.rect(9, 18, 2, 7, S);
    } else {
      c.rect(f ? 6 : 7, 16, f ? 8 : 6, 1, M);
      c.px(f ? 8 : 8, 17, kGoldTrim);
      if (f) c.px(11, 17, kGoldTrim);
    }
    break;
  case 3: // backpack
    if (b) {
      c.rect(5, 16, 10, 8, M);
      c.rect(6, 20, 8, 3, S);
      c.rect(5, 16, 10, 1, L);
    } else if (f) {
      c.rect(6, 17, 1, 5, S);
      c.rect(13, 17, 1, 5, S);
    } else {
      c.rect(11, 17, 1, 4, S);
    }
    break;
  case 4: // wings
    if (b) {
      c.polygon({{9, 18}, {1, 11}, {2, 24}}, M);
      c.polygon({{11, 18}, {19, 11}, {18, 24}}, M);
      c.px(3, 14, L);
      c.px(16, 14, L);
    } else {
      c.rect(f ? 7 : 10, 17, 1, 1, S);
      if (f) c.px(12, 17, S);
    }
    break;
  case 5: // necklace
    if (f) {
      c.rect(7, 18, 6, 1, M);
      c.rect(9, 19, 2, 1, L);
    } else if (s) {
      c.rect(6, 18, 4, 1, M);
    } else {
      c.rect(7, 17, 6, 1, M);
    }
    break;
  case 6: // tie
    if (f) {
      c.rect(9, 17, 2, 1, S);
      c.rect(9, 18, 2, 4, M);
      c.px(9, 21, S);
    } else if (s) {
      c.rect(7, 17, 1, 4, M);
    } else {
      c.rect(9, 16, 2, 1, S);
    }
    break;
  case 7: // guitar
    if (b) {
      c.ellipse(12, 21, 4, 3.5, M);
      c.ellipse(12, 21, 1.2, 1.2, S);
      c.line(11, 18, 6, 8, S);
    } else if (f) {
      c.line(7, 17, 12, 21, S);
    } else {
      c.rect(9, 17, 1, 4, S);
    }
    break;
  case 8: // tail
    if (b) {
      c.rect(9, 21, 2, 3, M);
      c.rect(10, 18, 2, 4, M);
      c.px(11, 18, L);
    } else {
      c.px(8, 24, S); // a hint of it between the legs
    }
    break;
  default: break;
  }
}

// ---- Sheets -------------------------------------------------------------

Canvas sheet(const Layer& layer) {
  Canvas s(80, 112);
  for (int facing = 0; facing < 4; ++facing)
    for (int frame = 0; frame < 4; ++frame) {
      Canvas cell(20, 28);
      const Pose pose{facing == 2 ? 1 : facing, frame};
      layer(cell, pose, false);
      cell.outline(kInk);
      layer(cell, pose, true);
      s.stamp(cell, frame * 20, facing * 28, facing == 2);
    }
  return s;
}

struct Part {
  std::string name;
  Canvas pixels;
};

std::vector<Part> parts() {
  std::vector<Part> out;
  auto add = [&out](std::string name, Layer layer) { out.push_back({std::move(name), sheet(layer)}); };
  // Most layers draw everything before their outline.
  using Plain = std::function<void(Canvas&, const Pose&)>;
  auto plain = [](Plain draw) {
    return [draw](Canvas& c, const Pose& p, bool afterOutline) {
      if (!afterOutline) draw(c, p);
    };
  };
  for (int i = 1; i <= 8; ++i)
    add("behind_" + std::to_string(i), plain([i](Canvas& c, const Pose& p) { drawBehind(c, p, i); }));
  add("pants_0", plain(drawPants));
  add("arms_0", plain(drawArms));
  for (int i = 0; i <= 4; ++i)
    add("top_" + std::to_string(i), [i](Canvas& c, const Pose& p, bool after) { drawTop(c, p, i, after); });
  add("skin_0", drawSkin);
  for (int i = 1; i <= 8; ++i)
    add("back_" + std::to_string(i), plain([i](Canvas& c, const Pose& p) { drawOverBack(c, p, i); }));
  for (int i = 0; i <= 8; ++i)
    add("hair_" + std::to_string(i), [i](Canvas& c, const Pose& p, bool after) { drawHair(c, p, i, after); });
  for (int i = 0; i <= 16; ++i)
    add("acc_" + std::to_string(i), plain([i](Canvas& c, const Pose& p) { drawHeadItem(c, p, i); }));
  return out;
}

const Canvas& find(const std::vector<Part>& all, const std::string& name) {
  for (const Part& p : all)
    if (p.name == name) return p.pixels;
  std::fprintf(stderr, "velmora_art: no character part %s\n", name.c_str());
  std::exit(1);
}

// The layers must stay what the program's tinting expects.
void check(const Part& part) {
  for (uint32_t v : part.pixels.pixels()) {
    const uint32_t a = v >> 24, r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
    const bool ok =
        a == 0 ? v == 0 : a == 255 && (g != 0 || b != 0 || r == 0 || r == 208 || r == 160 || r == 240);
    if (!ok) {
      std::fprintf(stderr, "velmora_art: character part %s has the pixel %08x\n", part.name.c_str(), v);
      std::exit(1);
    }
  }
}

// A look composed as the program does it: each layer replaces what lies
// under it, a red pixel becomes the tint scaled by red / 208.
Canvas compose(const std::vector<Part>& all, const std::array<int, 10>& look) {
  const auto& colors = kLookColors();
  const auto& skins = kSkinColors();
  std::vector<std::pair<std::string, uint32_t>> layers;
  if (look[8] > 0) layers.push_back({"behind_" + std::to_string(look[8]), colors[look[9]]});
  layers.push_back({"pants_0", colors[look[5]]});
  if (look[3] == 0 || look[3] == 4) layers.push_back({"arms_0", skins[look[0]]});
  layers.push_back({"top_" + std::to_string(look[3]), colors[look[4]]});
  layers.push_back({"skin_0", skins[look[0]]});
  if (look[8] > 0) layers.push_back({"back_" + std::to_string(look[8]), colors[look[9]]});
  layers.push_back({"hair_" + std::to_string(look[1]), colors[look[2]]});
  layers.push_back({"acc_" + std::to_string(look[6]), colors[look[7]]});
  Canvas out(80, 112);
  for (const auto& [name, tint] : layers) {
    const Canvas& layer = find(all, name);
    for (size_t i = 0; i < layer.pixels().size(); ++i) {
      const uint32_t v = layer.pixels()[i];
      if ((v >> 24) == 0) continue;
      const uint32_t r = (v >> 16) & 0xFF;
      if ((v & 0xFFFF) == 0 && r > 0) {
        auto ch = [r](uint32_t t) { return std::min<uint32_t>(255, t * r / 208); };
        out.pixels()[i] =
            0xFF000000u | (ch((tint >> 16) & 0xFF) << 16) | (ch((tint >> 8) & 0xFF) << 8) | ch(tint & 0xFF);
      } else {
        out.pixels()[i] = v;
      }
    }
  }
  return out;
}

// The ten ready-made members: skin, hair, hair colour, clothes, clothes
// colour, trousers, head item, its colour, back item, its colour.
constexpr std::array<std::array<int, 10>, 10> kReadyLooks{{
    {1, 0, 1, 0, 11, 0, 0, 0, 0, 0},
    {3, 1, 1, 2, 10, 5, 3, 0, 0, 0},
    {0, 5, 3, 1, 8, 0, 0, 0, 1, 6},
    {5, 2, 0, 3, 4, 11, 1, 6, 0, 0},
    {2, 4, 2, 4, 12, 0, 12, 13, 0, 0},
    {6, 3, 0, 0, 7, 1, 0, 0, 3, 9},
    {4, 8, 13, 2, 10, 0, 6, 3, 0, 0},
    {1, 6, 9, 3, 0, 5, 4, 0, 5, 3},
    {7, 7, 1, 1, 9, 0, 9, 1, 0, 0},
    {3, 1, 12, 4, 13, 4, 16, 13, 4, 4},
}};

} // namespace

void drawCharacters(Files& out) {
  const std::vector<Part> all = parts();
  for (const Part& part : all) {
    check(part);
    out["character/" + part.name + ".png"] = part.pixels.png();
  }
  for (size_t n = 0; n < kReadyLooks.size(); ++n)
    out["avatars/walk_" + std::to_string(n) + ".png"] = compose(all, kReadyLooks[n]).png();
}

} // namespace vl::art

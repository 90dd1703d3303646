// Pet sheets: three frames of 20 x 18 side by side (60 x 18), frames 0 and 1
// walking, 2 resting. The pet faces right (the world view mirrors it) and
// stands on row 17 around x = 10 of each frame.

#include "assets/art.h"

#include "model/catalog.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

namespace vl::art {

namespace {

// Builds one PNG sheet per catalog pet and stores it in the output map. drawPets looks the pet's
// id up in petArt, runs the drawing function it finds there for frames 0, 1 and 2, outlines each
// frame and stamps it into the sheet. fourLegs and bird draw several animals from a small struct
// of colours and shape choices, while turtle, frog and slime each draw a single one and dragon
// adds parts around fourLegs. Later shapes paint over earlier ones, so the order of calls inside a
// drawing function is its depth order.
constexpr Rgb kEye = hex(0x1E1A2A);

enum class Ears { Pointy, Floppy, Round, Long, None };
enum class Tail { Short, Long, Bushy, None };

// petArt and dragon fill this by position, so a new field belongs at the end, with a default.
struct FourLegs {
  Rgb fur;
  Rgb belly;
  Ears ears;
  Tail tail;
  // Each unit adds half a pixel to the body's radius, and head, tail and legs move with it.
  // Negative values shorten the animal: -1 gives a radius of 5 instead of 5.5.
  int length = 0; // extra body length
  // All three channels at zero mean "not given", and the nose then takes the eye colour.
  Rgb accent{};   // nose or markings
};

void eye(Canvas& c, int x, int y, bool asleep) {
  if (asleep)
    c.rect(x, y, 2, 1, kEye);
  else
    c.px(x, y, kEye);
}

void fourLegs(Canvas& c, const FourLegs& p, int frame) {
  const bool rest = frame == 2;
  // Lying down lowers the body's centre from row 11 to row 14, where it reaches the ground without
  // legs.
  const int lift = rest ? 3 : 0;
  const double bx = 8.5, by = 11 + lift;
  const double rx = 5.5 + p.length * 0.5;
  // Tail behind the body.
  switch (p.tail) {
  case Tail::Short: c.rect(static_cast<int>(bx - rx) - 1, static_cast<int>(by) - 3, 2, 2, p.fur); break;
  case Tail::Long: c.line(bx - rx, by - 1, bx - rx - 2, by - 5 + (frame == 1 ? 1 : 0), p.fur); break;
  case Tail::Bushy:
    c.ellipse(bx - rx - 1, by - 3, 2.5, 3, p.fur);
    c.px(static_cast<int>(bx - rx) - 2, static_cast<int>(by) - 5, p.belly);
    break;
  case Tail::None: break;
  }
  // Legs, stepping in turn.
  if (!rest) {
    // With length 0, front is 11 and back is 4. Frame 0 then puts the legs at x = 4, 7, 10 and 14,
    // and frame 1 at 3, 6, 11 and 13, so the gaps open and close as the pet walks.
    const int front = static_cast<int>(bx + rx) - 3, back = static_cast<int>(bx - rx) + 1;
    const int a = frame == 0 ? 0 : 1, b = 1 - a;
    c.rect(back - a, 14, 2, 3, shade(p.fur));
    c.rect(back + 2 + b, 14, 2, 3, p.fur);
    c.rect(front - b, 14, 2, 3, shade(p.fur));
    c.rect(front + 2 - a + 1, 14, 2, 3, p.fur);
  }
  // Drawn after the tail and legs so that the body hides where they join it.
  c.ellipse(bx, by, rx, 3.5, p.fur);
  c.ellipse(bx + 0.5, by + 1.5, rx - 2, 1.6, p.belly);
  // Head.
  const double hx = bx + rx + 1, hy = rest ? 11.5 : 7.5;
  c.ellipse(hx, hy, 3.5, 3.2, p.fur);
  c.rect(static_cast<int>(hx) + 2, static_cast<int>(hy), 2, 2, p.belly);
  c.px(static_cast<int>(hx) + 3, static_cast<int>(hy),
       p.accent.r || p.accent.g || p.accent.b ? p.accent : kEye);
  eye(c, static_cast<int>(hx) + 1, static_cast<int>(hy) - 1, rest);
  // The ears hang from this point. For a walking pet ey is 4, so long ears, which begin at ey - 4,
  // already start on row 0 and leave no room to raise the head.
  const int ex = static_cast<int>(hx) - 1, ey = static_cast<int>(hy) - 3;
  switch (p.ears) {
  case Ears::Pointy:
    c.polygon({{ex - 1.0, ey + 1.0}, {ex + 2.0, ey + 1.0}, {ex + 0.0, ey - 2.0}}, p.fur);
    c.px(ex + 2, ey, p.fur);
    break;
  case Ears::Floppy: c.rect(ex - 1, ey + 1, 2, 4, shade(p.fur)); break;
  case Ears::Round: c.ellipse(ex, ey + 0.5, 1.5, 1.5, p.fur); break;
  case Ears::Long:
    c.rect(ex - 1, ey - 4, 2, 5, p.fur);
    c.rect(ex + 1, ey - 3, 1, 4, p.belly);
    break;
  case Ears::None: break;
  }
}

struct Bird {
  Rgb body;
  Rgb belly;
  Rgb beak;
  bool upright = false; // a penguin stands up
  // Drawn only when its red channel is not zero, so the default means no crest.
  Rgb crest{};
};

void bird(Canvas& c, const Bird& p, int frame) {
  const bool rest = frame == 2;
  if (!rest) {
    // The feet stand at x = 8 and 11 in frame 0 and close up to 9 and 10 in frame 1.
    c.rect(8 + (frame == 0 ? 0 : 1), 14, 1, 3, p.beak);
    c.rect(11 - (frame == 0 ? 0 : 1), 14, 1, 3, p.beak);
  }
  const double by = rest ? 13 : 11;
  if (p.upright) {
    c.ellipse(10, by - 2, 4.5, rest ? 4 : 6, p.body);
    c.ellipse(11, by - 1, 2.8, rest ? 3 : 4.5, p.belly);
    c.ellipse(11, by - (rest ? 6 : 8), 3, 3, p.body);
    c.rect(13, static_cast<int>(by) - (rest ? 6 : 8), 2, 1, p.beak);
    eye(c, 12, static_cast<int>(by) - (rest ? 7 : 9), rest);
    c.rect(6, static_cast<int>(by) - 3, 1, 4, shade(p.body));
    // An upright bird is complete here; the lying oval body, the raised head and the crest below
    // belong to the other birds.
    return;
  }
  c.ellipse(9, by, 5.5, 3.8, p.body);
  c.ellipse(8.5, by - 0.5, 3, 2, shade(p.body));
  c.ellipse(10, by + 1.5, 3.5, 1.5, p.belly);
  c.px(3, static_cast<int>(by) - 2, p.body);
  const double hy = rest ? by - 3 : by - 5;
  c.ellipse(14, hy, 3, 3, p.body);
  c.rect(16, static_cast<int>(hy), 3, 1, p.beak);
  eye(c, 15, static_cast<int>(hy) - 1, rest);
  if (p.crest.r) {
    c.px(13, static_cast<int>(hy) - 3, p.crest);
    c.px(14, static_cast<int>(hy) - 4, p.crest);
  }
}

void turtle(Canvas& c, int frame) {
  const bool rest = frame == 2;
  const Rgb skin = hex(0x8AB86A), shell = hex(0x5A8A3A);
  // At rest the head and legs are left out, which reads as a turtle drawn into its shell.
  if (!rest) {
    c.rect(5 + (frame ? 1 : 0), 14, 2, 3, skin);
    c.rect(12 - (frame ? 1 : 0), 14, 2, 3, skin);
    c.ellipse(16, 11, 2.5, 2, skin);
    c.px(17, 10, kEye);
  }
  c.ellipse(9.5, 12, 6.5, 4.5, shell);
  c.rect(4, 13, 12, 2, hex(0xC8B878));
  c.px(7, 10, lit(shell));
  c.px(11, 9, lit(shell));
  c.px(10, 12, hex(0x3E6A2A));
}

void frog(Canvas& c, int frame) {
  const bool rest = frame == 2;
  const Rgb skin = hex(0x5AB84A);
  // Frame 1 is a hop: each part subtracts the same two rows, so a part added here must subtract
  // them too.
  const int up = frame == 1 ? 2 : 0;
  c.ellipse(4, 15 - up, 3, 1.8, shade(skin));
  c.ellipse(15, 15 - up, 3, 1.8, shade(skin));
  c.ellipse(10, 12 - up, 6, rest ? 3.5 : 4, skin);
  c.ellipse(10, 14 - up, 3.5, 1.5, hex(0xD8E8A0));
  c.ellipse(7, 8 - up, 2, 2, skin);
  c.ellipse(13, 8 - up, 2, 2, skin);
  eye(c, 7, 8 - up, rest);
  eye(c, 13, 8 - up, rest);
  c.rect(8, 12 - up, 4, 1, shade(skin));
}

void dragon(Canvas& c, int frame) {
  FourLegs p{hex(0x6A3CC0), hex(0xF2D06B), Ears::None, Tail::Long, 1, hex(0xF08A3C)};
  const Rgb wing = hex(0x8A5AD8);
  const bool rest = frame == 2;
  // The wing goes down before fourLegs so that the body covers its base. Its tip is on row 1 in
  // frame 0, row 3 in frame 1 and row 6 at rest, which makes it beat.
  c.polygon(
      {{7, 9.0 + (rest ? 3 : 0)}, {12, 9.0 + (rest ? 3 : 0)}, {9, frame == 1 ? 3.0 : 1.0 + (rest ? 5 : 0)}},
      wing);
  fourLegs(c, p, frame);
  // Repeats the head height used in fourLegs; the two must change together or the horns leave the
  // head.
  const double hy = rest ? 11.5 : 7.5;
  c.px(14, static_cast<int>(hy) - 4, hex(0xF2D06B));
  c.px(16, static_cast<int>(hy) - 4, hex(0xF2D06B));
  for (int x = 5; x < 12; x += 3) c.px(x, (rest ? 10 : 7), hex(0xF2D06B));
}

void slime(Canvas& c, int frame) {
  const Rgb goo = hex(0x5EC8D8);
  // The slime squashes instead of stepping: wider when lower. Its centre is 17 - ry, so the bottom
  // stays at 17 whatever the height.
  const double rx = frame == 1 ? 7 : frame == 2 ? 7.5 : 5.5, ry = frame == 1 ? 4 : frame == 2 ? 3 : 6;
  c.ellipse(10, 17 - ry, rx, ry, goo);
  c.ellipse(8, 17 - ry * 1.5, 2, 1, lit(goo));
  const int ey = static_cast<int>(17 - ry);
  eye(c, 9, ey, frame == 2);
  eye(c, 12, ey, frame == 2);
}

using PetDraw = std::function<void(Canvas&, int frame)>;

// Built on the first call and kept. The keys must equal the catalog's pet ids, because drawPets
// searches by them.
const std::map<std::string, PetDraw>& petArt() {
  static const std::map<std::string, PetDraw> t = [] {
    std::map<std::string, PetDraw> m;
    // The closure holds its own copy of p, since it outlives the argument it was made from.
    auto quad = [](FourLegs p) { return [p](Canvas& c, int f) { fourLegs(c, p, f); }; };
    m["perro"] = quad({hex(0xC8965C), hex(0xF0D8B0), Ears::Floppy, Tail::Short, 0, {}});
    m["salchicha"] = quad({hex(0x8A4A2A), hex(0xB8784A), Ears::Floppy, Tail::Long, 4, {}});
    m["gato"] = quad({hex(0xF08A3C), hex(0xF8D0A0), Ears::Pointy, Tail::Long, 0, hex(0xF07AB4)});
    m["gato_negro"] = quad({hex(0x2E2A3A), hex(0x4A4458), Ears::Pointy, Tail::Long, 0, hex(0xF07AB4)});
    m["carpincho"] = quad({hex(0x9A6A40), hex(0xB88A5A), Ears::Round, Tail::None, 2, {}});
    m["conejo"] = quad({hex(0xE8E4E0), hex(0xFFFFFF), Ears::Long, Tail::Short, -1, hex(0xF07AB4)});
    m["zorro"] = quad({hex(0xE06A2A), hex(0xF8F0E8), Ears::Pointy, Tail::Bushy, 1, {}});
    m["pato"] = [](Canvas& c, int f) { bird(c, {hex(0xF2E060), hex(0xFFF4A0), hex(0xF08A3C)}, f); };
    m["pinguino"] = [](Canvas& c, int f) { bird(c, {hex(0x2C2C3A), hex(0xF4F2EC), hex(0xF2A03C), true}, f); };
    m["gallina"] = [](Canvas& c, int f) {
      bird(c, {hex(0xF4F0E8), hex(0xFFFFFF), hex(0xF2A03C), false, hex(0xD8403A)}, f);
    };
    m["tortuga"] = turtle;
    m["rana"] = frog;
    m["dragon"] = dragon;
    m["slime"] = slime;
    return m;
  }();
  return t;
}

} // namespace

void drawPets(Files& out) {
  for (const PetDef& pet : kPets()) {
    const std::string id(pet.id);
    const auto it = petArt().find(id);
    // A catalog pet without a drawing ends the whole run with status 1, rather than leaving a
    // sheet out.
    if (it == petArt().end()) {
      std::fprintf(stderr, "velmora_art: no picture for the pet %s\n", id.c_str());
      std::exit(1);
    }
    Canvas sheet(60, 18);
    for (int f = 0; f < 3; ++f) {
      // Each frame gets its own canvas, so neither its shapes nor its outline can reach the
      // neighbouring frame.
      Canvas frame(20, 18);
      it->second(frame, f);
      // Nothing below the ground row: the outline takes row 17.
      frame.clearRect(0, 17, 20, 1);
      frame.outline(kInk);
      sheet.stamp(frame, f * 20, 0);
    }
    out["pets/" + id + ".png"] = sheet.png();
  }
}

} // namespace vl::art

#pragma once
// The world view on an image target with the built-in sheet, pinned fonts,
// a manual clock and the canvas's recording; a fixture house of members
// like the screenshot dump's; small pictures of known colours for probes.

#include "drawing/builtin_sheet.h"
#include "drawing/hit_areas.h"
#include "drawing/render_model.h"
#include "drawing/world_view.h"
#include "model/text.h"
#include "tests/drawing/canvas_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vl::test {

// A picture of one colour, or of a colour per pixel.
inline Picture picture(int32_t w, int32_t h, const std::function<Rgba(int32_t, int32_t)>& pixel) {
  Picture p;
  p.width = w;
  p.height = h;
  p.bytes.reserve(static_cast<size_t>(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const Rgba c = pixel(x, y);
      // Premultiplied, and these are opaque or fully clear.
      p.bytes.insert(p.bytes.end(), {static_cast<uint8_t>(c.b * c.a / 255), static_cast<uint8_t>(c.g * c.a / 255),
                                     static_cast<uint8_t>(c.r * c.a / 255), static_cast<uint8_t>(c.a)});
    }
  return p;
}

inline Bitmap solid(int32_t w, int32_t h, Rgba c) {
  return bitmapFromPicture(picture(w, h, [c](int32_t, int32_t) { return c; }));
}

// Colours of the probe art.
inline Rgba tileColour(int index) { return {10 + 5 * index, 120, 60, 255}; }
inline Rgba cellColour(int frame, int facing) { return {30 + 50 * frame, 30 + 50 * facing, 250, 255}; }
// A pet frame is two colours, its left half brighter.
inline Rgba petColour(int frame, bool left = true) { return {left ? 250 : 120, 40 + 100 * frame, 10, 255}; }
inline constexpr Rgba kItemLeft{230, 20, 20, 255};
inline constexpr Rgba kItemRight{20, 20, 230, 255};

// A walk sheet of 80 x 112 whose 20 x 28 cells each have their own colour.
inline Bitmap probeSheet() {
  return bitmapFromPicture(picture(80, 112, [](int32_t x, int32_t y) { return cellColour(x / 20, y / 28); }));
}

// Probe art for every kind: furniture w x 16 wide and h x 16 + 8 high, red
// on its left half and blue on its right; a tile strip of 41 cells.
inline void fillProbePack(WorldView::SpritePack& pack) {
  pack.tileset = bitmapFromPicture(picture(41 * 16, 16, [](int32_t x, int32_t) { return tileColour(x / 16); }));
  for (const FurnitureDef& d : kFurniture()) {
    const int32_t w = d.w * 16, h = d.h * 16 + 8;
    Bitmap b = bitmapFromPicture(picture(w, h, [w](int32_t x, int32_t) { return x < w / 2 ? kItemLeft : kItemRight; }));
    pack.furniture[std::string(d.kind)] = b;
    if (d.switchable) pack.furniture[std::string(d.kind) + "_on"] = b;
  }
  for (const PetDef& p : kPets())
    pack.pets[std::string(p.id)] =
        bitmapFromPicture(picture(60, 18, [](int32_t x, int32_t) { return petColour(x / 20, x % 20 < 10); }));
  for (Bitmap& s : pack.walkSheets) s = probeSheet();
}

// A member standing where it is drawn.
inline UserState member(std::string id, std::string name, float x, float y) {
  UserState u;
  u.id = std::move(id);
  u.name = std::move(name);
  u.x = u.drawX = x;
  u.y = u.drawY = y;
  u.drawValid = true;
  u.petX = x - 20;
  u.petY = y + 6;
  return u;
}

// The fixture house: the default furnishing, bedrooms 6 and 7 owned, and
// members like the dump's: the speaking host "u_norte" (me) playing a game
// with a pet, "u_sur" with a bubble facing left, the muted "u_este", the
// deafened and speaking "u_oeste", two composed looks ("u_7" dancing), the
// bot, and one gesture for me.
inline RenderModel fixtureModel(const ManualClock& clock) {
  RenderModel m;
  m.myId = "u_norte";
  m.zoom = 2;
  HouseState& h = m.house;
  h.furnishDefault();
  h.roomOwners[6] = {"u_norte", "Norte"};
  h.roomOwners[7] = {"u_sur", "Sur"};
  const int64_t now = clock.unixMs(), steady = clock.monotonicMs();
  UserState norte = member("u_norte", "Norte", 170, 690);
  norte.sessionId = 1;
  norte.avatarIdx = 0;
  norte.room = RoomId::Gaming;
  norte.speaking = norte.isHost = true;
  norte.game = "Counter-Strike 2";
  norte.gameSince = now - 4'320'000;
  norte.pet = "carpincho";
  UserState sur = member("u_sur", "Sur", 1370, 570);
  sur.avatarIdx = 1;
  sur.room = RoomId::Kitchen;
  sur.bubbleText = "Estoy calentando el agua";
  sur.facing = 1;
  sur.typingUntilMs = steady + 60'000;
  sur.pet = "gato_negro";
  UserState este = member("u_este", "Este", 1370, 810);
  este.avatarIdx = 2;
  este.room = RoomId::Study;
  este.label = "Programando";
  este.muted = true;
  este.status = UserStatus::Dnd;
  UserState oeste = member("u_oeste", "Oeste", 830, 690);
  oeste.avatarIdx = 3;
  oeste.deafened = oeste.speaking = true;
  oeste.status = UserStatus::Away;
  oeste.nowPlaying = "Soda Stereo - De música ligera";
  UserState bot = member("bot:1", "Portero", 950, 690);
  bot.avatarIdx = 3;
  bot.label = "Bot";
  bot.bot = true;
  for (UserState* u : {&norte, &sur, &este, &oeste, &bot}) h.users[u->id] = *u;
  for (int k : {5, 7}) {
    UserState u = member("u_" + std::to_string(k), "Amigo " + std::to_string(k), 230 + 60.0f * (k - 5), 690);
    u.avatarIdx = k - 1;
    u.room = RoomId::Gaming;
    Look look;
    for (size_t i = 0; i < 10; ++i)
      look.slots[i] = (25 + 5 * (k - 5) + 3 * static_cast<int>(i)) % Look::kOptions()[i];
    u.look = look.toString();
    if (k == 7) {
      u.emote = "breakdance";
      u.emoteStartMs = steady - 150;
    }
    h.users[u.id] = u;
  }
  m.nudges.push_back({"u_sur", "u_norte", "Sur", "mate", steady - 500});
  return m;
}

class WorldTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(view.initText(sourceDir() / "config" / "fonts.conf"));
    sheet.add(css::builtinSheet(), "interno");
    view.sheet = &sheet;
    view.clock = manual.clock();
    view.recorder = [this](const DrawOp& op) { ops.push_back(op); };
  }
  void TearDown() override { view.endFrame(); }

  void begin(int32_t w, int32_t h, float dpi = 96) {
    view.endFrame();
    target = makeImageTarget(w, h, dpi);
    view.beginFrame(target);
    ops.clear();
    areas = UiHitAreas{};
  }

  // One whole map into a fresh target.
  void drawFrame(const RenderModel& m, int32_t w, int32_t h, const RectF& viewport, bool night = false,
                 bool dusk = false, float dpi = 96) {
    begin(w, h, dpi);
    view.drawWorld(m, pack, viewport, night, dusk, areas);
    view.endFrame();
  }

  Rgba at(int x, int y) const {
    const Picture p = targetPixels(target);
    Rgba c;
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return c;
    const uint8_t* px = &p.bytes[(static_cast<size_t>(y) * p.width + x) * 4];
    c.a = px[3];
    if (c.a == 0) return c;
    c.r = (px[2] * 255 + c.a / 2) / c.a;
    c.g = (px[1] * 255 + c.a / 2) / c.a;
    c.b = (px[0] * 255 + c.a / 2) / c.a;
    return c;
  }

  std::vector<DrawOp> opsOf(DrawKind kind, std::string_view key = {}) const {
    std::vector<DrawOp> out;
    for (const DrawOp& op : ops)
      if (op.kind == kind && (key.empty() || op.key == key)) out.push_back(op);
    return out;
  }

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const DrawOp& op : ops)
      if ((op.kind == DrawKind::Text || op.kind == DrawKind::Layout) && !op.text.empty()) out.push_back(op.text);
    return out;
  }

  ManualClock manual;
  css::Sheet sheet;
  WorldView view;
  WorldView::SpritePack pack;
  CanvasTarget target;
  UiHitAreas areas;
  std::vector<DrawOp> ops;
};

inline bool near(const Rgba& c, const Rgba& want, int tol = 2) {
  return std::abs(c.r - want.r) <= tol && std::abs(c.g - want.g) <= tol && std::abs(c.b - want.b) <= tol &&
         std::abs(c.a - want.a) <= tol;
}

inline bool sameColour(const css::Color& a, const css::Color& b) {
  return std::fabs(a.r - b.r) < 1e-5f && std::fabs(a.g - b.g) < 1e-5f && std::fabs(a.b - b.b) < 1e-5f &&
         std::fabs(a.a - b.a) < 1e-5f;
}

inline css::Color hex(uint32_t rgb) {
  return {static_cast<float>((rgb >> 16) & 0xff) / 255, static_cast<float>((rgb >> 8) & 0xff) / 255,
          static_cast<float>(rgb & 0xff) / 255, 1};
}

inline std::ostream& operator<<(std::ostream& o, const Rgba& c) {
  return o << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

} // namespace vl::test

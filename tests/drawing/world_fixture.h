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
#include "tests/drawing/world_house.h"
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

inline RenderModel fixtureModel(const ManualClock& clock) {
  return fixtureHouse(clock.unixMs(), clock.monotonicMs());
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

  Rgba at(int x, int y) const { return pixelAt(targetPixels(target), x, y); }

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

// The window keeps the map's still parts as a picture between frames and
// draws only what moves anew: after every change a user can make, each
// window frame must be, pixel for pixel and area for area, the frame a
// whole redraw gives, and the picture must be made again only when
// something it shows changed.

#include "tests/screens/screens_fixture.h"

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

namespace vl::test {
namespace {

// The areas the input routines read, as one comparable text.
std::string areasText(const UiHitAreas& a) {
  std::ostringstream s;
  auto rect = [&](const RectF& r) { s << r.x << ',' << r.y << ',' << r.w << ',' << r.h << ' '; };
  rect(a.worldRect);
  rect(a.minimapRect);
  s << a.worldOrigin.x << ',' << a.worldOrigin.y << ',' << a.worldScale << '\n';
  for (const HitArea& h : a.actions) {
    s << h.id << ' ';
    rect(h.rect);
  }
  s << '\n';
  for (const PropArea& p : a.props) {
    s << p.propId << ' ';
    rect(p.rect);
  }
  s << '\n';
  for (const AvatarArea& v : a.avatars) s << v.userId << ' ' << v.x << ',' << v.y << ',' << v.r << ' ';
  return s.str();
}

// How many pixels differ, and where the first one is.
std::string pixelDiff(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  size_t count = 0, first = 0;
  for (size_t i = 0; i + 3 < a.bytes.size(); i += 4)
    if (std::memcmp(&a.bytes[i], &b.bytes[i], 4) != 0 && count++ == 0) first = i / 4;
  if (count == 0) return {};
  return std::to_string(count) + " pixels differ, the first at (" + std::to_string(first % a.width) + ", " +
         std::to_string(first / a.width) + ")";
}

class StillMapTest : public ScreenTest {
protected:
  // The window's renderer, and the whole redraw to compare with: a renderer
  // of its own on the same clock, so the window's keeps its picture.
  std::unique_ptr<ScreenRenderer> window;
  std::unique_ptr<ScreenRenderer> whole;
};

struct Step {
  const char* what;
  bool changesStill; // the kept picture has to be made again
  std::function<void(RenderModel&)> apply;
};

TEST_F(StillMapTest, EveryWindowFrameIsTheWholeRedraw) {
  for (float dpi : {96.0f, 144.0f}) {
    SCOPED_TRACE(dpi);
    window = std::make_unique<ScreenRenderer>(clock.clock());
    whole = std::make_unique<ScreenRenderer>(clock.clock());
    ASSERT_TRUE(window->ready() && whole->ready());
    int32_t width = static_cast<int32_t>(1120 * dpi / 96), height = static_cast<int32_t>(740 * dpi / 96);
    FakeWindow fake(width, height, dpi);
    ASSERT_TRUE((*window)->init(fake.window()));
    RenderModel model = houseModel();
    model.lightMode = 0; // by the hour
    clock.setUnix(kMidday);

    const std::vector<Step> steps = {
        {"nothing changes", true, [](RenderModel&) {}},
        {"time passes: the emote, the halos and the gesture notice move", false,
         [this](RenderModel&) { clock.advance(700); }},
        {"a member walks", false,
         [](RenderModel& m) {
           UserState& u = m.house.users.at("u_5");
           u.drawX += 26;
           u.drawY -= 9;
           u.moving = true;
           u.walkPhase = 1.5f;
         }},
        {"a bubble and a hovered member", false,
         [](RenderModel& m) {
           m.house.users.at("u_7").bubbleText = "¡Miren esto!";
           m.hoverUser = "u_5";
         }},
        {"the camera moves", true,
         [](RenderModel& m) {
           UserState& me = m.house.users.at("u_norte");
           me.drawX += 140;
           me.drawY -= 60;
         }},
        {"a lamp is added", true,
         [](RenderModel& m) {
           HouseProp p;
           p.id = "p_nueva";
           p.kind = "lampara";
           p.x = 330;
           p.y = 610;
           p.counter = 1;
           m.house.props.push_back(p);
         }},
        {"the lamp is switched off", true,
         [](RenderModel& m) { m.house.props.back().counter = 2; }},
        {"an item is hovered", true, [](RenderModel& m) { m.hoverProp = "p_nueva"; }},
        {"a poster changes", true,
         [](RenderModel& m) {
           WallPoster p;
           p.slotId = "gaming";
           p.title = "TORNEO HOY";
           p.subtitle = "a las 21";
           p.presetIdx = 3;
           m.house.posters.push_back(p);
         }},
        {"a room changes its floor", true,
         [](RenderModel& m) { m.house.roomStyles[0] = {2, 1}; }},
        {"the theme changes", true,
         [this](RenderModel&) {
           // As a theme change does: new rules, the sheet's pictures dropped.
           for (ScreenRenderer* r : {window.get(), whole.get()}) {
             r->sheet().add(".room-title { background: #b91c1c; } .poster .title { color: #fde047; }", "t.css");
             (**r).clearBackgroundBitmaps();
           }
         }},
        {"evening comes", true, [this](RenderModel&) { clock.setUnix(kMidday + 7 * 3'600'000); }},
        {"night falls", true, [this](RenderModel&) { clock.setUnix(kMidday + 10 * 3'600'000); }},
        {"decorating: the ghost follows the cursor", false,
         [](RenderModel& m) {
           m.decorMode = true;
           m.decorKind = "sillon";
           m.cursorOverWorld = true;
           m.cursor = {520, 380};
         }},
        // Last: while it is missing no picture is kept at all.
        {"a member's piece whose picture never arrives: drawn whole, nothing kept", false,
         [](RenderModel& m) {
           HouseProp p;
           p.id = "p_ajena";
           p.kind = "u2x2f:00112233445566778899aabbccddeeff";
           p.x = 260;
           p.y = 520;
           m.house.props.push_back(p);
         }},
    };

    for (const Step& step : steps) {
      SCOPED_TRACE(step.what);
      step.apply(model);
      const uint64_t before = (*window)->stillLayerBuilds();
      for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        UiHitAreas areas;
        ASSERT_TRUE(fake.paint(**window, model, areas));
        const Shot full = shoot(**whole, model, width, height, dpi);
        ASSERT_TRUE(full.ok());
        EXPECT_EQ(pixelDiff(fake.pixels(), full.pixels()), "");
        EXPECT_EQ(areasText(areas), areasText(full.areas));
      }
      EXPECT_EQ((*window)->stillLayerBuilds() - before, step.changesStill ? 1u : 0u);
    }

    // A new window size: a new picture of the new size.
    width -= 160;
    height -= 40;
    fake.resize(**window, width, height);
    for (int frame = 0; frame < 3; ++frame) {
      UiHitAreas areas;
      ASSERT_TRUE(fake.paint(**window, model, areas));
      const Shot full = shoot(**whole, model, width, height, dpi);
      EXPECT_EQ(pixelDiff(fake.pixels(), full.pixels()), "") << "resized, frame " << frame;
    }
  }
}

} // namespace
} // namespace vl::test

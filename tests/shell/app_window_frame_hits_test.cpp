// The house routines on the hit areas of a real frame: the window's model
// drawn headless by the interface renderer into an image surface with the
// pinned fonts and the generated art, then the window's own clicks on what
// that frame left clickable. A hosts, B joins, on loopback.

#include "tests/shell/house_fixture.h"

#include "drawing/builtin_sheet.h"
#include "drawing/stylesheet.h"
#include "screens/renderer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vl {
namespace {

using test::LoopbackHouse;

// A renderer as the program sets one up, drawing offscreen.
struct Frames {
  explicit Frames(const Clock& clock) {
    sheet.add(css::builtinSheet(), "interno");
    renderer.sheet = &sheet;
    renderer.clock = clock;
#ifdef VL_ASSET_HOME
    renderer.assetHome = VL_ASSET_HOME;
#endif
    ready = renderer.init();
  }
  // One frame of the window's own model; its areas become the window's.
  void paint(AppWindow& app) {
    app.onAnimTick(); // the drawn positions, as the frame timer keeps them
    UiHitAreas areas;
    drawn = renderer.renderFrame(app.buildModel(), 1120, 740, 96, areas).valid();
    app.hits = std::move(areas);
  }
  css::Sheet sheet;
  Renderer2D renderer;
  bool ready = false;
  bool drawn = false;
};

HouseState livingRoom() {
  HouseState h;
  h.props = {test::prop("lamp", "lampara", 44, 26, 1), test::prop("sofa", "sofa", 40, 34)};
  h.mapCurrent = true;
  return h;
}

const HouseProp* findProp(const HouseState& h, const std::string& id) {
  for (const HouseProp& p : h.props)
    if (p.id == id) return &p;
  return nullptr;
}

Vec2 centre(const RectF& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

// A window point that shows a world point, checked to be free map.
Vec2 onFloor(AppWindow& app, Vec2 world) {
  const UiHitAreas& h = app.hits;
  const Vec2 p{h.worldOrigin.x + world.x * h.worldScale, h.worldOrigin.y + world.y * h.worldScale};
  EXPECT_TRUE(app.overWorld(p)) << p.x << "," << p.y;
  EXPECT_EQ(h.actionAt(p), nullptr) << h.actionAt(p)->id;
  EXPECT_EQ(h.propAt(p), nullptr);
  EXPECT_EQ(h.avatarAt(p), nullptr);
  return p;
}

UserState member(test::Member& m, const std::string& id) {
  std::lock_guard<std::mutex> lock(m.app.session.stateMutex);
  return m.app.session.replica.users[id];
}

void click(AppWindow& app, Vec2 p) { app.onButtonDown(1, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))); }
void rightClick(AppWindow& app, Vec2 p) {
  app.onButtonDown(3, static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
}

TEST(FrameHits, ClicksOnADrawnHouse) {
  const HouseState house = livingRoom();
  LoopbackHouse t(&house);
  ASSERT_TRUE(t.ok);
  AppWindow& a = t.a.app;
  Frames frames(a.clock);
  ASSERT_TRUE(frames.ready);
  t.b.app.session.teleport(1000, 600);
  a.session.teleport(900, 560);
  ASSERT_TRUE(test::waitFor([&] { return member(t.a, LoopbackHouse::kB).x == 1000; }, test::kSettle));
  frames.paint(a);
  ASSERT_TRUE(frames.drawn);
  ASSERT_GT(a.hits.worldRect.w, 0);
  ASSERT_GT(a.hits.minimapRect.w, 0);

  // The floor gives a path to the point.
  click(a, onFloor(a, {960, 640}));
  EXPECT_TRUE(member(t.a, LoopbackHouse::kA).moving);
  ASSERT_FALSE(member(t.a, LoopbackHouse::kA).path.empty());
  EXPECT_NEAR(member(t.a, LoopbackHouse::kA).path.back().x, 960, 1);

  // B's avatar opens B's card.
  const AvatarArea* b = nullptr;
  for (const AvatarArea& c : a.hits.avatars)
    if (c.userId == LoopbackHouse::kB) b = &c;
  ASSERT_NE(b, nullptr);
  const Vec2 onB{b->x, b->y};
  click(a, onB);
  EXPECT_EQ(a.modal, ModalKind::Card);
  EXPECT_EQ(a.cardUserId, LoopbackHouse::kB);
  a.modal = ModalKind::None;
  frames.paint(a);

  // The lamp goes off at the host and in B's replica.
  const PropArea* lamp = nullptr;
  for (const PropArea& p : a.hits.props)
    if (p.propId == "lamp") lamp = &p;
  ASSERT_NE(lamp, nullptr);
  ASSERT_EQ(a.hits.actionAt(centre(lamp->rect)), nullptr);
  click(a, centre(lamp->rect));
  ASSERT_TRUE(test::waitFor([&] {
    return t.b.sees([](const HouseState& h) { return findProp(h, "lamp")->counter == 0; });
  }, test::kSettle));
  EXPECT_EQ(readString(t.got("PROP_INTERACT", LoopbackHouse::kA).at(0), "propId"), "lamp");

  // A right click on B sends the mate; on A's own avatar, nothing.
  rightClick(a, onB);
  ASSERT_TRUE(test::waitFor([&] {
    std::lock_guard<std::mutex> lock(t.b.app.toastMutex);
    return t.b.app.toast == "Ana te mandó un mate";
  }, test::kSettle));
  EXPECT_TRUE(test::toastIs(a, "Mandaste un mate"));
  for (const AvatarArea& c : a.hits.avatars)
    if (c.userId == LoopbackHouse::kA) rightClick(a, {c.x, c.y});
  ASSERT_TRUE(t.settled(t.a));
  EXPECT_EQ(t.got("NUDGE").size(), 1u);

  // In decor mode the minimap still walks: one scale from its width.
  a.setDecorMode(true);
  frames.paint(a);
  const RectF mm = a.hits.minimapRect;
  ASSERT_GT(mm.w, 0);
  const float g = mm.w / 1920;
  a.session.teleport(900, 560);
  click(a, {mm.x + 1300 * g, mm.y + 820 * g});
  const UserState own = member(t.a, LoopbackHouse::kA);
  ASSERT_FALSE(own.path.empty());
  EXPECT_NEAR(own.path.back().x, 1300, 20 / g);
  EXPECT_NEAR(own.path.back().y, 820, 20 / g);
  a.setDecorMode(false);

  // A sheet that hides the minimap leaves its rectangle empty: a click on
  // its corner walks nowhere.
  frames.sheet.add(".minimap { display: none; }", "prueba");
  a.session.teleport(900, 560);
  frames.paint(a);
  EXPECT_EQ(a.hits.minimapRect, RectF{});
  a.onWorldClick({0, 0});
  EXPECT_TRUE(member(t.a, LoopbackHouse::kA).path.empty());
}

TEST(FrameHits, DecorPlacesUnderTheMouseAndPicksUpWhatWasDrawn) {
  LoopbackHouse t(&test::bareHouse());
  ASSERT_TRUE(t.ok);
  AppWindow& a = t.a.app;
  Frames frames(a.clock);
  ASSERT_TRUE(frames.ready);
  a.session.teleport(900, 560);
  a.setDecorMode(true);
  a.decorKind = "mesa";
  frames.paint(a);

  // The mouse on tile (48, 30): a 3 x 2 table from (47, 29).
  const Vec2 at = onFloor(a, MapGrid::tileCenter(48, 30));
  a.mousePos = at;
  EXPECT_EQ(a.buildModel().placementError, "");
  click(a, at);
  ASSERT_TRUE(test::waitFor([&] {
    return t.b.sees([](const HouseState& h) { return !h.props.empty(); });
  }, test::kSettle));
  const HouseProp placed = t.host().props.at(0);
  EXPECT_EQ(placed.kind, "mesa");
  EXPECT_EQ(placed.tiles(), (TileRect{47, 29, 3, 2}));

  // Drawn, it is picked up by a click on its picture.
  ASSERT_TRUE(test::waitFor([&] { return t.a.sees([](const HouseState& h) { return !h.props.empty(); }); },
                            test::kSettle));
  a.decorKind.clear();
  frames.paint(a);
  ASSERT_EQ(a.hits.props.size(), 1u);
  click(a, centre(a.hits.props[0].rect));
  EXPECT_EQ(a.decorKind, "mesa");
  EXPECT_EQ(a.decorMoveId, placed.id);
}

} // namespace
} // namespace vl

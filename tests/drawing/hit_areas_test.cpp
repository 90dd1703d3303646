#include "drawing/hit_areas.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

// Two overlapping buttons over a member row; two overlapping avatars over two
// overlapping items.
UiHitAreas fixture() {
  UiHitAreas a;
  a.add("user:u_norte", {0, 0, 100, 20});
  a.add("mute", {10, 0, 20, 20});
  a.add("deafen", {20, 0, 20, 20}); // overlaps "mute" from x 20 to 30
  a.props = {{"p_back", {200, 200, 40, 40}}, {"p_front", {220, 220, 40, 40}}};
  a.avatars = {{"u_first", 230, 230, 10}, {"u_second", 235, 230, 10}};
  return a;
}

TEST(HitAreas, ResolveTable) {
  const UiHitAreas a = fixture();
  struct Case {
    Vec2 p;
    bool overWorld;
    Hover want;
  };
  const Case cases[] = {
      {{25, 10}, true, {"deafen", "", ""}}, // the later of two overlapping
      {{15, 10}, true, {"mute", "", ""}},
      {{10, 20}, false, {"mute", "", ""}},              // left and bottom edges are inside
      {{40, 20}, false, {"deafen", "", ""}},            // so is the right edge
      {{0, 0}, false, {"user:u_norte", "u_norte", ""}}, // top-left corner; the id names the member
      {{100.5f, 10}, true, {}},
      {{232, 230}, true, {"", "u_first", ""}}, // the first avatar of two, over an item
      {{244, 230}, true, {"", "u_second", ""}},
      {{245, 230}, true, {"", "u_second", ""}}, // on the circle itself
      {{232, 230}, false, {}},                  // not over the map: no avatar, no item
      {{225, 250}, true, {"", "", "p_front"}},  // the later of two items
      {{205, 205}, true, {"", "", "p_back"}},
      {{260, 260}, true, {"", "", "p_front"}},
      {{261, 260}, true, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Hover h = resolveHover(a, cases[i].p, cases[i].overWorld);
    EXPECT_EQ(h.action, cases[i].want.action) << "case " << i;
    EXPECT_EQ(h.user, cases[i].want.user) << "case " << i;
    EXPECT_EQ(h.prop, cases[i].want.prop) << "case " << i;
  }
}

TEST(HitAreas, ActionsWinOverTheMapAndLookupsReturnTheRecord) {
  UiHitAreas a = fixture();
  a.add("poster:gaming", {228, 228, 4, 4});
  EXPECT_EQ(resolveHover(a, {230, 230}, true), (Hover{"poster:gaming", "", ""}));
  ASSERT_NE(a.avatarAt({230, 230}), nullptr);
  EXPECT_EQ(a.avatarAt({230, 230}), &a.avatars[0]);
  EXPECT_EQ(a.propAt({230, 230}), &a.props[1]);
  EXPECT_EQ(a.actionAt({230, 230}), &a.actions.back());
  EXPECT_EQ(UiHitAreas{}.actionAt({0, 0}), nullptr);
}

TEST(HitAreas, FreshAreasAndWorldPoints) {
  UiHitAreas a;
  EXPECT_EQ(a.worldScale, 1);
  EXPECT_EQ(a.worldRect, RectF{});
  EXPECT_TRUE(a.actions.empty() && a.props.empty() && a.avatars.empty());
  a.worldOrigin = {-100, 40};
  a.worldScale = 1.6f;
  const Vec2 w = a.toWorld({60, 200});
  EXPECT_FLOAT_EQ(w.x, 100);
  EXPECT_FLOAT_EQ(w.y, 100);
}

} // namespace
} // namespace vl

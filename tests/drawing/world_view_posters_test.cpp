// The wall posters (their actions, cards and texts) and the minimap (its
// size, rooms and dots, and the hidden style that leaves its area alone).

#include "tests/drawing/world_fixture.h"

namespace vl::test {
namespace {

class WorldPosterTest : public WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    // Zoom 2 at 96 dpi, world 0 at the screen's 0 less 200 on both axes: the
    // gaming poster is at (88, 446.4).
    v.viewport = {0, 0, 1600, 700};
    v.unit = 2;
    v.worldScale = 1.6f;
    v.originX = -200;
    v.originY = -200;
    model.house.posters.clear();
    begin(1600, 700);
  }

  void posters() { view.drawWallPosters(model, v, areas); }

  WorldView::View v;
  RenderModel model;
};

TEST_F(WorldPosterTest, PostersRecordTheirActionAndDrawTheLastRecordOfTheirSlot) {
  model.house.posters = {{"gaming", "Viejo", "", 1, ""}, {"living", "Sala", "de estar", 3, ""},
                         {"gaming", "Torneo", "sábado 22 h", 2, ""}};
  posters();
  ASSERT_EQ(areas.actions.size(), 2u);
  EXPECT_EQ(areas.actions[0].id, "poster:gaming");
  const RectF g{180 * 1.6f - 200, 404 * 1.6f - 200, 153.6f, 48};
  expectRect(areas.actions[0].rect, g);
  EXPECT_EQ(areas.actions[1].id, "poster:living");
  expectRect(areas.actions[1].rect, {1002 * 1.6f - 200, 404 * 1.6f - 200, 89.6f, 48});
  // The card, the stripe of the preset, then the title and subtitle bands.
  const auto cards = opsOf(DrawKind::FillRoundRect);
  ASSERT_EQ(cards.size(), 2u);
  expectRect(cards[0].rect, g);
  EXPECT_TRUE(sameColour(cards[0].color, {11 / 255.0f, 17 / 255.0f, 32 / 255.0f, 0.95f}));
  const auto stripes = opsOf(DrawKind::FillRect);
  ASSERT_EQ(stripes.size(), 2u);
  expectRect(stripes[0].rect, {g.x + 2, g.y + 2, g.w - 4, 3});
  EXPECT_TRUE(sameColour(stripes[0].color, hex(0x0284C7)));
  EXPECT_TRUE(sameColour(stripes[1].color, hex(0xF59E0B)));
  const auto titles = opsOf(DrawKind::Text, ".poster .title");
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0].text, "Torneo");
  expectRect(titles[0].rect, {g.x + 3, g.y + 5, g.w - 6, 22.55f});
  const auto subtitles = opsOf(DrawKind::Text, ".poster .subtitle");
  ASSERT_EQ(subtitles.size(), 2u);
  EXPECT_EQ(subtitles[0].text, "sábado 22 h");
  expectRect(subtitles[0].rect, {g.x + 3, g.y + 5 + 0.52f * 41, g.w - 6, 0.4f * 41});
  EXPECT_TRUE(opsOf(DrawKind::Box, ".selected").empty());
}

TEST_F(WorldPosterTest, AnEmptySlotShowsTheFirstPresetAndAHoveredOneIsOutlined) {
  model.hoverId = "poster:living";
  posters();
  ASSERT_EQ(areas.actions.size(), 2u);
  const auto stripes = opsOf(DrawKind::FillRect);
  ASSERT_EQ(stripes.size(), 2u);
  EXPECT_TRUE(sameColour(stripes[0].color, hex(0x7C3AED)));
  EXPECT_TRUE(opsOf(DrawKind::Text).empty());
  const auto selected = opsOf(DrawKind::Box, ".selected");
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].rect, areas.actions[1].rect);
  // A slot out of view is neither drawn nor clickable.
  begin(1600, 700);
  areas = UiHitAreas{};
  model.hoverId.clear();
  v.originX = -1200;
  posters();
  ASSERT_EQ(areas.actions.size(), 1u);
  EXPECT_EQ(areas.actions[0].id, "poster:living");
  EXPECT_EQ(opsOf(DrawKind::FillRoundRect).size(), 1u);
}

TEST_F(WorldPosterTest, PresetColoursWrapBothWays) {
  struct Case {
    int32_t index;
    uint32_t rgb;
  };
  const Case cases[] = {{0, 0x7C3AED}, {4, 0xEF4444}, {5, 0x7C3AED}, {7, 0x0284C7}, {-1, 0xEF4444},
                        {-5, 0x7C3AED}, {-6, 0xEF4444}, {2147483647, 0x0284C7}, {-2147483647 - 1, 0x0284C7}};
  for (const Case& c : cases) EXPECT_TRUE(sameColour(WorldView::posterPresetColor(c.index), hex(c.rgb))) << c.index;
}

TEST_F(WorldPosterTest, MinimapShowsRoomsHallAndADotPerMember) {
  const RectF vp{60, 0, 1000, 740};
  model.myId = "b";
  model.house.users["a"] = member("a", "A", 960, 800);
  model.house.users["b"] = member("b", "B", 100, 200);
  model.house.users["c"] = member("c", "C", 1900, 1500);
  model.house.users["c"].speaking = true;
  view.drawMinimap(model, vp, areas);
  const RectF m{60 + 1000 - 130 - 18, 18, 130, 1600 * 130 / 1920.0f};
  expectRect(areas.minimapRect, m);
  const auto frame = opsOf(DrawKind::Box, ".minimap");
  ASSERT_EQ(frame.size(), 1u);
  expectRect(frame[0].rect, {m.x - 5, m.y - 5, m.w + 10, m.h + 10});
  const float g = 130 / 1920.0f;
  const auto fills = opsOf(DrawKind::FillRect);
  ASSERT_EQ(fills.size(), 17u);
  // The gaming room, the first bedroom, the last bedroom, the hall's band.
  expectRect(fills[0].rect, {m.x + 4 * 20 * g, m.y + 22 * 20 * g, 28 * 20 * g, 20 * 20 * g});
  EXPECT_TRUE(sameColour(fills[0].color, hex(0x5A5488)));
  EXPECT_TRUE(sameColour(fills[4].color, hex(0x5B9E58)));
  EXPECT_TRUE(sameColour(fills[6].color, hex(0x9C7355)));
  EXPECT_TRUE(sameColour(fills[15].color, hex(0x9C7355)));
  expectRect(fills[16].rect, {m.x + 80 * g, m.y + 900 * g, 1760 * g, 80 * g});
  EXPECT_TRUE(sameColour(fills[16].color, hex(0x6B6680)));
  // Dots in member-id order: a yellow one, mine, a speaking one.
  const auto dots = opsOf(DrawKind::FillEllipse);
  ASSERT_EQ(dots.size(), 3u);
  expectRect(dots[0].rect, {m.x + 960 * g - 2.8f, m.y + 800 * g - 2.8f, 5.6f, 5.6f});
  EXPECT_TRUE(sameColour(dots[0].color, hex(0xFDE047)));
  expectRect(dots[1].rect, {m.x + 100 * g - 4, m.y + 200 * g - 4, 8, 8});
  EXPECT_TRUE(sameColour(dots[1].color, sheet.style(".button.active").background));
  EXPECT_TRUE(sameColour(dots[2].color, sheet.style(".status-available").background));
  EXPECT_FLOAT_EQ(dots[2].rect.w, 5.6f);
}

TEST_F(WorldPosterTest, AHiddenMinimapDrawsNothingAndLeavesItsAreaAsItWas) {
  sheet.add(".minimap { display: none }", "tema");
  areas.minimapRect = {1, 2, 3, 4};
  model.house.users["a"] = member("a", "A", 960, 800);
  view.drawMinimap(model, {60, 0, 1000, 740}, areas);
  EXPECT_TRUE(ops.empty());
  EXPECT_EQ(areas.minimapRect, (RectF{1, 2, 3, 4}));
}

} // namespace
} // namespace vl::test

// The house map drawn whole: the areas it records for input, the texts it
// lays out, and probe pixels of tiles, items, lights, the clip and the
// placement ghost.

#include "tests/drawing/world_fixture.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace vl::test {
namespace {

bool overlapsRect(const RectF& a, const RectF& b) {
  return a.x < b.x + b.w && a.x + a.w > b.x && a.y < b.y + b.h && a.y + a.h > b.y;
}

// Where the probe art of an item goes: its pictures are as wide as the
// footprint and half a tile taller, so they start on the footprint's column
// and half a tile above its row (less the lift).
RectF probeItemRect(const HouseProp& p, const UiHitAreas& a, float unit, float lift, float dpiScale = 1) {
  const FurnitureDef& d = p.def();
  const TileCoord t = MapGrid::worldToTile(p.x, p.y);
  const float tile = 16 * unit;
  return {world::snap(static_cast<float>(t.x) * tile + a.worldOrigin.x, dpiScale),
          world::snap((static_cast<float>(t.y) - 0.5f) * tile + a.worldOrigin.y - lift * unit, dpiScale),
          static_cast<float>(d.w) * tile, (static_cast<float>(d.h) + 0.5f) * tile};
}

// The item areas a frame must record: every visible rug and wall item in
// list order, then the visible standing and surface items back to front.
std::vector<PropArea> expectedItems(const HouseState& h, const UiHitAreas& a, float unit) {
  std::vector<PropArea> out;
  for (const HouseProp& p : h.props) {
    const uint8_t layer = p.def().layer;
    if (layer != 0 && layer != 3) continue;
    const RectF r = probeItemRect(p, a, unit, 0);
    if (overlapsRect(r, a.worldRect)) out.push_back({p.id, r});
  }
  for (const world::Entity& e : world::depthOrder(h)) {
    if (!e.prop) continue;
    const RectF r = probeItemRect(*e.prop, a, unit, e.lift);
    if (overlapsRect(r, a.worldRect)) out.push_back({e.prop->id, r});
  }
  return out;
}

void expectItems(const UiHitAreas& got, const std::vector<PropArea>& want) {
  ASSERT_EQ(got.props.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got.props[i].propId, want[i].propId) << i;
    expectRect(got.props[i].rect, want[i].rect);
  }
}

const HitArea* action(const UiHitAreas& a, std::string_view id) {
  for (const HitArea& h : a.actions)
    if (h.id == id) return &h;
  return nullptr;
}

bool has(const std::vector<std::string>& all, std::string_view s) {
  return std::find(all.begin(), all.end(), s) != all.end();
}

class WorldMapTest : public WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    fillProbePack(pack);
  }
};

TEST_F(WorldMapTest, FixtureAtZoomTwoRecordsItsCameraMembersAndItems) {
  const RenderModel m = fixtureModel(manual);
  ASSERT_EQ(m.house.props.size(), 232u);
  const RectF vp{60, 0, 1060, 740};
  drawFrame(m, 1120, 740, vp);
  EXPECT_EQ(areas.worldRect, vp);
  EXPECT_FLOAT_EQ(areas.worldScale, 1.6f);
  // My avatar (drawn 170, 690) is centred 12 units above its feet, held
  // inside the map on the left.
  EXPECT_FLOAT_EQ(areas.worldOrigin.x, 60);
  EXPECT_FLOAT_EQ(areas.worldOrigin.y, 370 - 1084);
  // Members on screen, in depth order (equal depth: member-id order); the
  // ones to the right of the viewport have no circle.
  ASSERT_EQ(areas.avatars.size(), 3u);
  const char* ids[] = {"u_5", "u_7", "u_norte"};
  const float xs[] = {230, 350, 170};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(areas.avatars[i].userId, ids[i]);
    EXPECT_FLOAT_EQ(areas.avatars[i].x, xs[i] * 1.6f + 60);
    EXPECT_FLOAT_EQ(areas.avatars[i].y, 690 * 1.6f - 714 - 24);
    EXPECT_FLOAT_EQ(areas.avatars[i].r, 28);
  }
  expectItems(areas, expectedItems(m.house, areas, 2));
  EXPECT_GT(areas.props.size(), 20u);
  EXPECT_LT(areas.props.size(), 150u);
  // Neither poster is in view: no action for them.
  EXPECT_FALSE(action(areas, "poster:gaming"));
  EXPECT_FALSE(action(areas, "poster:living"));
  expectRect(areas.minimapRect, {1120 - 137.8f - 18, 18, 137.8f, 1600 * 137.8f / 1920});
}

TEST_F(WorldMapTest, FixtureAtZoomOneLaysOutTitlesTagsPillsBubbleAndNotice) {
  RenderModel m = fixtureModel(manual);
  m.zoom = 1;
  m.hoverUser = "u_oeste";
  const RectF vp{60, 0, 1500, 1400};
  drawFrame(m, 1560, 1400, vp, true);
  EXPECT_FLOAT_EQ(areas.worldScale, 0.8f);
  // Taller than the map: centred; narrower: following me inside the map.
  EXPECT_FLOAT_EQ(areas.worldOrigin.x, 60);
  EXPECT_FLOAT_EQ(areas.worldOrigin.y, 60);
  EXPECT_EQ(areas.avatars.size(), m.house.users.size());
  expectItems(areas, expectedItems(m.house, areas, 1));
  const HitArea* gaming = action(areas, "poster:gaming");
  const HitArea* living = action(areas, "poster:living");
  ASSERT_TRUE(gaming && living);
  expectRect(gaming->rect, {180 * 0.8f + 60, 404 * 0.8f + 60, 76.8f, 24});
  expectRect(living->rect, {1002 * 0.8f + 60, 404 * 0.8f + 60, 44.8f, 24});
  expectRect(areas.minimapRect, {1560 - 150 - 18, 18, 150, 125});

  const std::vector<std::string> t = texts();
  for (const char* title : {"Gaming Room", "Cocina", "Estudio", "Living", "Patio", "Cuarto de Norte", "Cuarto de Sur",
                            "Cuarto 3", "Cuarto 10"})
    EXPECT_TRUE(has(t, title)) << title;
  EXPECT_FALSE(has(t, "Pasillo"));
  for (const char* name : {"Norte", "Sur", "Este", "Oeste", "Portero", "Amigo 5", "Amigo 7"})
    EXPECT_TRUE(has(t, name)) << name;
  // My game by its name alone; the hovered member's music in full; nobody
  // else's label.
  EXPECT_TRUE(has(t, "Counter-Strike 2"));
  EXPECT_TRUE(has(t, "Escuchando Soda Stereo - De música ligera"));
  EXPECT_FALSE(has(t, "Programando"));
  EXPECT_FALSE(has(t, "En casa"));
  EXPECT_TRUE(has(t, "Estoy calentando el agua"));
  EXPECT_TRUE(has(t, "Sur te mandó un mate"));
  // The bubble sits over Sur, the notice rises over me (500 ms: 9 DIPs).
  const auto layouts = opsOf(DrawKind::Layout);
  ASSERT_EQ(layouts.size(), 1u);
  const float surX = 1370 * 0.8f + 60;
  EXPECT_NEAR(layouts[0].rect.x + layouts[0].rect.w / 2, surX, 1);
  const auto notices = opsOf(DrawKind::Box, ".button.ok");
  ASSERT_EQ(notices.size(), 1u);
  expectRect(notices[0].rect, {170 * 0.8f + 60 + 12, 690 * 0.8f + 60 - 26 - 9, 190, 22});
  // Titles: the owner's bedroom, centred over the room's top wall.
  for (const DrawOp& op : opsOf(DrawKind::Text, ".room-title"))
    if (op.text == "Cuarto de Norte") {
      EXPECT_NEAR(op.rect.x + op.rect.w / 2, (4 + 8) * 16 + 60, 0.01);
      EXPECT_NEAR(op.rect.y, 4 * 16 + 60 - 40 * 0.8f - 11, 0.01);
      EXPECT_FLOAT_EQ(op.rect.h, 21);
    }
}

TEST_F(WorldMapTest, FramesAreDrawnInLayersAndOnlyInsideTheViewport) {
  RenderModel m = fixtureModel(manual);
  const RectF vp{60, 0, 1060, 740};
  drawFrame(m, 1120, 740, vp, true);
  // Tiles, then (under the clip) everything else; the clip ends before the
  // minimap, the last thing drawn.
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.front().kind, DrawKind::Clip);
  expectRect(ops.front().rect, vp);
  size_t unclip = 0;
  for (size_t i = 0; i < ops.size(); ++i)
    if (ops[i].kind == DrawKind::Unclip) unclip = i;
  ASSERT_GT(unclip, 0u);
  EXPECT_EQ(ops[unclip + 1].kind, DrawKind::Box);
  EXPECT_EQ(ops[unclip + 1].key, ".minimap");
  // Only the tiles in view: 1060 x 740 DIPs of 32-DIP tiles.
  size_t tiles = 0;
  for (const DrawOp& op : opsOf(DrawKind::Bitmap))
    tiles += op.rect.w == 32 && op.rect.h == 32;
  EXPECT_LE(tiles, 35u * 25u);
  EXPECT_GE(tiles, 34u * 24u);
  // Nothing left of the viewport; the night tint covers it exactly.
  for (int y : {0, 300, 739}) EXPECT_EQ(at(59, y).a, 0) << y;
  const auto tint = opsOf(DrawKind::FillRect);
  ASSERT_TRUE(std::any_of(tint.begin(), tint.end(), [&](const DrawOp& op) { return op.rect == vp; }));
}

TEST_F(WorldMapTest, ProbesShowTilesItemsAndTheirPlaceholders) {
  // I stand in the living room near the gaming room's wall, so both rooms'
  // floors are in view.
  RenderModel m;
  m.myId = "me";
  m.house.users["me"] = member("me", "Yo", 800, 700);
  const HouseProp table = placed("t", "mesa", 40, 30);
  HouseProp flipped = placed("f", "mesa", 44, 30);
  flipped.flip = true;
  const HouseProp missing = placed("m", "biblioteca", 48, 30);
  m.house.props = {table, flipped, missing};
  pack.furniture.erase("biblioteca");
  const RectF vp{0, 0, 1000, 700};
  drawFrame(m, 1000, 700, vp);
  ASSERT_EQ(areas.props.size(), 3u);
  std::map<std::string, RectF> rects;
  for (const PropArea& a : areas.props) rects[a.propId] = a.rect;
  const auto inItem = [&](const char* id, float fx, float fy) {
    const RectF& r = rects[id];
    return at(static_cast<int>(r.x + r.w * fx), static_cast<int>(r.y + r.h * fy));
  };
  EXPECT_TRUE(near(inItem("t", 0.2f, 0.5f), kItemLeft)) << inItem("t", 0.2f, 0.5f);
  EXPECT_TRUE(near(inItem("t", 0.8f, 0.5f), kItemRight));
  // Mirrored: the right half shows on the left.
  EXPECT_TRUE(near(inItem("f", 0.2f, 0.5f), kItemRight)) << inItem("f", 0.2f, 0.5f);
  EXPECT_TRUE(near(inItem("f", 0.8f, 0.5f), kItemLeft));
  // No picture: a purple box of the footprint's size.
  const RectF& gap = rects["m"];
  const FurnitureDef& shelf = missing.def();
  EXPECT_FLOAT_EQ(gap.w, static_cast<float>(shelf.w) * 32);
  EXPECT_FLOAT_EQ(gap.h, static_cast<float>(shelf.h) * 32);
  EXPECT_TRUE(near(inItem("m", 0.5f, 0.5f), {0x7A, 0x4F, 0xB0, 255})) << inItem("m", 0.5f, 0.5f);
  // Floor tiles take their room's cell of the strip; without a strip, the
  // brown of a missing one.
  const auto tileAt = [&](int col, int row) {
    return at(static_cast<int>(areas.worldOrigin.x + (static_cast<float>(col) + 0.5f) * 32),
              static_cast<int>(areas.worldOrigin.y + (static_cast<float>(row) + 0.5f) * 32));
  };
  EXPECT_TRUE(near(tileAt(36, 36), tileColour(0))) << tileAt(36, 36);
  EXPECT_TRUE(near(tileAt(30, 36), tileColour(2))) << tileAt(30, 36);
  pack.tileset = Bitmap();
  drawFrame(m, 1000, 700, vp);
  EXPECT_TRUE(near(tileAt(36, 36), {0x8A, 0x6A, 0x50, 255})) << tileAt(36, 36);
  EXPECT_TRUE(near(tileAt(30, 36), {0x8A, 0x6A, 0x50, 255}));
}

TEST_F(WorldMapTest, LampsGlowWarmOrColdOnlyAtDuskAndNight) {
  // One lamp alone; the probe beside it lies inside all three glows.
  const auto probe = [&](std::string kind, int32_t counter, bool night, bool dusk) {
    RenderModel m;
    m.house.props = {placed("l", std::move(kind), 48, 34, counter)};
    drawFrame(m, 1000, 700, {0, 0, 1000, 700}, night, dusk);
    const float cx = areas.worldOrigin.x + 48.5f * 32, cy = areas.worldOrigin.y + 34 * 32;
    return at(static_cast<int>(cx + 30), static_cast<int>(cy + 4));
  };
  const Rgba floor = tileColour(0);
  // By day nothing changes the floor, lamp on or off.
  EXPECT_TRUE(near(probe("lampara", 1, false, false), floor, 0));
  const Rgba nightOff = probe("lampara", 0, true, false);
  const Rgba warm = probe("lampara", 1, true, false);
  const Rgba cold = probe("lampara_lava", 1, true, false);
  const Rgba duskOff = probe("lampara", 0, false, true);
  // Night darkens more than dusk.
  EXPECT_LT(nightOff.g, duskOff.g);
  EXPECT_LT(duskOff.g, floor.g);
  // Warm light adds most red, cold light most blue.
  EXPECT_GT(warm.r - nightOff.r, warm.b - nightOff.b);
  EXPECT_GT(warm.r - nightOff.r, 10);
  EXPECT_GT(cold.b - nightOff.b, cold.r - nightOff.r);
  EXPECT_GT(cold.b - nightOff.b, 3);
  // A negative odd counter is on too.
  EXPECT_TRUE(near(probe("lampara", -1, true, false), warm, 0));
  // Glows are three ellipses of decreasing size, stopping at the first
  // outside the viewport: a lamp far from the view draws none.
  RenderModel m;
  m.house.props = {placed("far", "lampara", 5, 75, 1), placed("close", "lampara", 48, 34, 1)};
  drawFrame(m, 1000, 700, {0, 0, 1000, 700}, true);
  const auto glows = opsOf(DrawKind::FillEllipse);
  ASSERT_EQ(glows.size(), 3u);
  EXPECT_FLOAT_EQ(glows[0].rect.w, 2 * 90 * 1.6f);
  EXPECT_FLOAT_EQ(glows[0].rect.h, 2 * 72 * 1.6f);
  EXPECT_FLOAT_EQ(glows[2].rect.w, 2 * 32 * 1.6f);
}

TEST_F(WorldMapTest, ItemsOnSurfacesAndAtTheViewportEdges) {
  RenderModel m;
  const HouseProp table = placed("table", "mesa", 40, 30); // two tiles high: what stands on it is raised by 4
  const HouseProp side = placed("side", "mesita", 50, 30);  // one tile high: 13
  const HouseProp onTable = placed("on-table", "lampara_lava", 41, 31);
  const HouseProp onSide = placed("on-side", "lampara_lava", 50, 30);
  const HouseProp onFloor = placed("on-floor", "lampara_lava", 44, 31);
  m.house.props = {table, side, onTable, onSide, onFloor};
  drawFrame(m, 1000, 700, {0, 0, 1000, 700});
  std::map<std::string, RectF> r;
  for (const PropArea& a : areas.props) r[a.propId] = a.rect;
  ASSERT_EQ(r.size(), 5u);
  expectRect(r["on-floor"], probeItemRect(onFloor, areas, 2, 0));
  expectRect(r["on-table"], probeItemRect(onTable, areas, 2, 4));
  expectRect(r["on-side"], probeItemRect(onSide, areas, 2, 13));
  // Each surface item comes just after its surface.
  std::vector<std::string> order;
  for (const PropArea& a : areas.props) order.push_back(a.propId);
  EXPECT_EQ(order, (std::vector<std::string>{"side", "on-side", "on-floor", "table", "on-table"}));

  // The whiteboard shows its counter; the hovered item is outlined, the
  // moving one drawn faint.
  const HouseProp board = placed("board", "pizarra", 40, 30, -42);
  m.house.props = {board, side};
  m.hoverProp = "board";
  m.movingPropId = "side";
  drawFrame(m, 1000, 700, {0, 0, 1000, 700});
  const auto boards = opsOf(DrawKind::Text, ".board");
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0].text, "-42");
  ASSERT_EQ(areas.props.size(), 2u);
  ASSERT_EQ(areas.props[0].propId, "board");
  const RectF b = areas.props[0].rect;
  expectRect(boards[0].rect, {b.x, b.y + 8, b.w, 26});
  const auto selected = opsOf(DrawKind::Box, ".selected");
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].rect, b);
  const auto bitmaps = opsOf(DrawKind::Bitmap);
  EXPECT_TRUE(std::any_of(bitmaps.begin(), bitmaps.end(),
                          [&](const DrawOp& op) { return op.rect == areas.props[1].rect && op.color.a == 0.35f; }));
  EXPECT_TRUE(std::any_of(bitmaps.begin(), bitmaps.end(),
                          [&](const DrawOp& op) { return op.rect == b && op.color.a == 1; }));
}

TEST_F(WorldMapTest, AnItemTouchingTheViewportFromOutsideIsNeitherDrawnNorRecorded) {
  // World 0 at the screen's 0: the table's picture spans x 1280 to 1376.
  const HouseProp table = placed("t", "mesa", 40, 30);
  const RenderModel m;
  for (float left : {1376.0f, 1375.0f, 1180.0f, 1181.0f}) {
    WorldView::View v;
    v.viewport = {left, 0, 100, 2000};
    v.unit = 2;
    v.worldScale = 1.6f;
    begin(1600, 1100);
    UiHitAreas a;
    view.drawProp(table, pack, m, v, 0, a);
    const bool inside = left < 1376 && left + 100 > 1280;
    EXPECT_EQ(a.props.size(), inside ? 1u : 0u) << left;
    EXPECT_EQ(opsOf(DrawKind::Bitmap).size(), inside ? 1u : 0u) << left;
  }
}

TEST_F(WorldMapTest, ThePlacementGhostMarksItsFootprintAndRecordsNothing) {
  // An empty house: the camera is on (960, 640), world 0 at (-1036, -674).
  // The minimap, drawn last, is hidden so the ghost's shapes come last.
  sheet.add(".minimap { display: none }", "tema");
  RenderModel m;
  m.decorMode = true;
  m.cursorOverWorld = true;
  m.decorKind = "mesa"; // 3 x 2
  const auto cursorOn = [&](int col, int row) {
    m.cursor = {-1036 + (static_cast<float>(col) * 20 + 10) * 1.6f, -674 + (static_cast<float>(row) * 20 + 10) * 1.6f};
  };
  cursorOn(40, 30);
  drawFrame(m, 1000, 700, {0, 0, 1000, 700});
  EXPECT_TRUE(areas.props.empty());
  // Columns 39 to 41, rows 29 and 30.
  const RectF area{39 * 32 - 1036, 29 * 32 - 674, 96, 64};
  const auto fills = opsOf(DrawKind::FillRect);
  ASSERT_FALSE(fills.empty());
  expectRect(fills.back().rect, area);
  EXPECT_TRUE(sameColour(fills.back().color, {52 / 255.0f, 211 / 255.0f, 153 / 255.0f, 0.35f}));
  const auto outline = opsOf(DrawKind::DrawRoundRect);
  ASSERT_EQ(outline.size(), 1u);
  expectRect(outline[0].rect, area);
  EXPECT_EQ(outline[0].color.a, 1);
  // The picture is placed as the item would be, translucent.
  std::vector<DrawOp> ghost;
  for (const DrawOp& op : opsOf(DrawKind::Bitmap))
    if (op.color.a == 0.75f) ghost.push_back(op);
  ASSERT_EQ(ghost.size(), 1u);
  expectRect(ghost[0].rect, {area.x, area.y - 16, 96, 80});
  const Rgba left = at(static_cast<int>(area.x + 10), static_cast<int>(area.y + 30));
  // Mirrored when asked, and red where it cannot go.
  m.ghostFlip = true;
  m.placementError = "No entra ahí";
  drawFrame(m, 1000, 700, {0, 0, 1000, 700});
  EXPECT_TRUE(sameColour(opsOf(DrawKind::FillRect).back().color, {239 / 255.0f, 68 / 255.0f, 68 / 255.0f, 0.35f}));
  const Rgba flipped = at(static_cast<int>(area.x + 10), static_cast<int>(area.y + 30));
  EXPECT_GT(left.r, left.b);
  EXPECT_GT(flipped.b, flipped.r);
  // A switchable kind shows its lit picture; a 2-wide kind covers the
  // cursor's column and the next.
  pack.furniture["lampara_on"] = solid(16, 24, {10, 240, 10, 255});
  m = RenderModel();
  m.decorMode = m.cursorOverWorld = true;
  m.decorKind = "lampara";
  cursorOn(40, 30);
  drawFrame(m, 1000, 700, {0, 0, 1000, 700});
  EXPECT_GT(at(40 * 32 - 1036 + 16, 30 * 32 - 674 + 10).g, 150);
  m.decorKind = "mesa_ratona"; // 2 x 1
  drawFrame(m, 1000, 700, {0, 0, 1000, 700});
  expectRect(opsOf(DrawKind::DrawRoundRect).at(0).rect, {40 * 32 - 1036, 30 * 32 - 674, 64, 32});
  // Own pictures take their custom row.
  m.decorKind = "u3x2w:0123456789abcdef0123456789abcdef";
  drawFrame(m, 1000, 700, {0, 0, 1000, 700});
  expectRect(opsOf(DrawKind::DrawRoundRect).at(0).rect, {39 * 32 - 1036, 29 * 32 - 674, 96, 64});
  // No ghost for a kind of no catalogue, no kind, or a pointer off the map.
  for (const char* kind : {"", "nada", "U3x2w:0123456789abcdef0123456789abcdef"}) {
    m.decorKind = kind;
    drawFrame(m, 1000, 700, {0, 0, 1000, 700});
    EXPECT_TRUE(opsOf(DrawKind::DrawRoundRect).empty()) << kind;
  }
  m.decorKind = "mesa";
  m.cursorOverWorld = false;
  drawFrame(m, 1000, 700, {0, 0, 1000, 700});
  EXPECT_TRUE(opsOf(DrawKind::DrawRoundRect).empty());
}

TEST_F(WorldMapTest, BubblesStayInsideTheViewportAndNoticesRise) {
  // The camera on (960, 640); viewports at x 100.
  RenderModel m;
  m.zoom = 2;
  const auto bubbleLeft = [&](float width, float screenX, std::string text) -> float {
    const RectF vp{100, 0, width, 700};
    const float origin = WorldView::viewFor(vp, 1, 2, {960, 640}).originX;
    m.house.users.clear();
    UserState u = member("u", "U", 0, 640);
    u.drawX = (screenX - origin) / 1.6f;
    u.bubbleText = std::move(text);
    m.house.users["u"] = u;
    drawFrame(m, 500, 700, vp);
    EXPECT_FLOAT_EQ(areas.worldOrigin.x, origin);
    const auto layouts = opsOf(DrawKind::Layout);
    if (layouts.empty()) return -1;
    const auto boxes = opsOf(DrawKind::Box, ".bubble");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FLOAT_EQ(layouts[0].rect.x, boxes[0].rect.x + 10);
    return boxes[0].rect.x;
  };
  // Centred over the member, pushed in at either edge; a bubble wider than
  // the view keeps to its left edge.
  const float mid = bubbleLeft(300, 250, "Hola");
  const float w = opsOf(DrawKind::Box, ".bubble").at(0).rect.w;
  EXPECT_NEAR(mid, 250 - w / 2, 0.01);
  EXPECT_NEAR(bubbleLeft(300, 105, "Hola"), 104, 0.01);
  EXPECT_NEAR(bubbleLeft(300, 395, "Hola") + w, 396, 0.01);
  const std::string wide = "una frase bastante larga que no entra en una vista tan angosta como esta";
  EXPECT_NEAR(bubbleLeft(120, 160, wide), 104, 0.01);
  EXPECT_GT(opsOf(DrawKind::Box, ".bubble").at(0).rect.w, 120);
  // Its top stays 4 below the view's; a member far outside has no bubble.
  EXPECT_GE(opsOf(DrawKind::Box, ".bubble").at(0).rect.y, 4);
  EXPECT_EQ(bubbleLeft(300, -41, "Hola"), -1);
  EXPECT_NE(bubbleLeft(300, -39, "Hola"), -1);

  // Notices: rising 18 DIPs a second, not before their arrival; a kind with
  // no gesture reads "te llama"; a target not in the house shows none.
  m = RenderModel();
  m.myId = "me";
  m.house.users["me"] = member("me", "Yo", 960, 652);
  const int64_t now = manual.monotonicMs();
  m.nudges = {{"x", "me", "Ana", "cinco", now - 1000}, {"x", "me", "Beto", "silbido", now + 5000},
              {"x", "nadie", "Caro", "mate", now}};
  drawFrame(m, 1000, 700, {0, 0, 1000, 700});
  const auto notices = opsOf(DrawKind::Box, ".button.ok");
  ASSERT_EQ(notices.size(), 2u);
  const float ax = 960 * 1.6f + areas.worldOrigin.x, ay = 652 * 1.6f + areas.worldOrigin.y;
  expectRect(notices[0].rect, {ax + 24, ay - 52 - 18, 190, 22});
  expectRect(notices[1].rect, {ax + 24, ay - 52, 190, 22});
  const auto lines = opsOf(DrawKind::Text, ".button.ok");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Ana te chocó los cinco");
  EXPECT_EQ(lines[1].text, "Beto te llama");
  expectRect(lines[0].rect, {ax + 30, ay - 70, 178, 22});
}

TEST_F(WorldMapTest, AtOneHundredTwentyDpiTilesAreWholeDevicePixels) {
  const RenderModel m = fixtureModel(manual);
  drawFrame(m, 1325, 925, {60, 0, 1000, 740}, false, false, 120);
  EXPECT_FLOAT_EQ(areas.worldScale, 1.92f);
  const float ox = areas.worldOrigin.x * 1.25f, oy = areas.worldOrigin.y * 1.25f;
  EXPECT_NEAR(ox, std::round(ox), 1e-3);
  EXPECT_NEAR(oy, std::round(oy), 1e-3);
  size_t tiles = 0;
  for (const DrawOp& op : opsOf(DrawKind::Bitmap))
    if (std::fabs(op.rect.w - 38.4f) < 1e-4 && std::fabs(op.rect.h - 38.4f) < 1e-4) ++tiles;
  EXPECT_GT(tiles, 400u);
  // Every item starts on a device pixel.
  for (const PropArea& p : areas.props) {
    EXPECT_NEAR(p.rect.x * 1.25f, std::round(p.rect.x * 1.25f), 2e-3) << p.propId;
    EXPECT_NEAR(p.rect.y * 1.25f, std::round(p.rect.y * 1.25f), 2e-3) << p.propId;
  }
}

} // namespace
} // namespace vl::test

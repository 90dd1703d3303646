// The fixture house drawn with the generated art at zoom 2 and 1, by day and
// by night: every frame is kept as a PNG beside the test, its items and
// members are checked against their footprints and positions, and two of
// them are compared with golden pictures within a tolerance.

#include "tests/drawing/world_fixture.h"
#include "tests/screens/golden.h"

#include <cstdlib>
#include <filesystem>
#include <set>

namespace vl::test {
namespace {

namespace fs = std::filesystem;

struct WorldShot {
  const char* name;
  int32_t zoom;
  int32_t width, height;
  RectF viewport;
  bool night;
};

constexpr WorldShot kZoom2Day{"world_zoom2_day", 2, 1120, 740, {60, 0, 1060, 740}, false};
constexpr WorldShot kZoom2Night{"world_zoom2_night", 2, 1120, 740, {60, 0, 1060, 740}, true};
constexpr WorldShot kZoom1Day{"world_zoom1_day", 1, 1560, 1400, {60, 0, 1500, 1400}, false};
constexpr WorldShot kZoom1Night{"world_zoom1_night", 1, 1560, 1400, {60, 0, 1500, 1400}, true};

// Frames are kept for a person to look at: VL_TEST_ARTIFACTS, else
// "artifacts" in the test's working folder.
fs::path artifactDir() {
  const char* dir = std::getenv("VL_TEST_ARTIFACTS");
  fs::path p = dir && *dir ? fs::path(dir) : fs::path("artifacts");
  p /= "world";
  // Every test runs in a process of its own, in parallel with the others:
  // each keeps its frames in a folder of its own, so two writers never race.
  const char* locale = std::getenv("LC_ALL");
  if (locale && *locale) p /= locale;
  if (const auto* info = testing::UnitTest::GetInstance()->current_test_info()) p /= info->name();
  std::error_code ec;
  fs::create_directories(p, ec);
  return p;
}

class WorldGoldenTest : public WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    view.assetHome = VL_ASSET_HOME;
    view.loadSprites(pack);
    ASSERT_FALSE(pack.tileset.empty()) << "no generated art under " << VL_ASSET_HOME;
  }

  void draw(const WorldShot& s) {
    RenderModel m = fixtureModel(manual);
    m.zoom = s.zoom;
    drawFrame(m, s.width, s.height, s.viewport, s.night);
    EXPECT_TRUE(writePng(target, artifactDir() / (std::string(s.name) + ".png")));
    model = std::move(m);
  }

  void matchGolden(const WorldShot& s) {
    draw(s);
    SCOPED_TRACE(testing::Message() << "the frame is in " << artifactDir());
    expectGolden(target, s.name);
    if (updatingGoldens()) GTEST_SKIP() << "golden written";
  }

  RenderModel model;
};

TEST_F(WorldGoldenTest, ItemsStandOnTheirFootprintsAndEveryVisibleOneIsRecorded) {
  for (const WorldShot& s : {kZoom2Day, kZoom2Night, kZoom1Day, kZoom1Night}) {
    SCOPED_TRACE(s.name);
    draw(s);
    const float unit = static_cast<float>(s.zoom), tile = 16 * unit;
    std::map<std::string, const HouseProp*> byId;
    for (const HouseProp& p : model.house.props) byId[p.id] = &p;
    std::map<std::string, float> lifts;
    for (const world::Entity& e : world::depthOrder(model.house))
      if (e.prop) lifts[e.prop->id] = e.lift;
    std::set<std::string> seen;
    bool flatDone = false;
    for (const PropArea& a : areas.props) {
      ASSERT_TRUE(byId.count(a.propId)) << a.propId;
      EXPECT_TRUE(seen.insert(a.propId).second) << a.propId << " recorded twice";
      const HouseProp& p = *byId[a.propId];
      const FurnitureDef& d = p.def();
      // Rugs and wall items come first.
      const bool flat = d.layer == 0 || d.layer == 3;
      if (!flat) flatDone = true;
      EXPECT_FALSE(flat && flatDone) << a.propId << " after the sorted items";
      const Bitmap image = view.furnitureSprite(pack, p.kind, world::isOn(p, d));
      ASSERT_FALSE(image.empty()) << p.kind;
      // Drawn at its art's size, centred on the footprint, standing on its
      // bottom edge (raised on a surface), to within the snap.
      const TileRect f = p.tiles();
      EXPECT_FLOAT_EQ(a.rect.w, static_cast<float>(image.width()) * unit) << a.propId;
      EXPECT_FLOAT_EQ(a.rect.h, static_cast<float>(image.height()) * unit) << a.propId;
      const float cx = areas.worldOrigin.x + (static_cast<float>(f.x) + static_cast<float>(f.w) / 2) * tile;
      const float bottom = areas.worldOrigin.y + static_cast<float>(f.y + f.h) * tile - lifts[a.propId] * unit;
      EXPECT_NEAR(a.rect.x + a.rect.w / 2, cx, 1.0f) << a.propId;
      EXPECT_NEAR(a.rect.y + a.rect.h, bottom, 1.0f) << a.propId;
    }
    // Every item whose footprint lies inside the viewport is there.
    const RectF& vp = s.viewport;
    for (const HouseProp& p : model.house.props) {
      const TileRect f = p.tiles();
      const float x = areas.worldOrigin.x + static_cast<float>(f.x) * tile;
      const float y = areas.worldOrigin.y + static_cast<float>(f.y) * tile;
      const bool inside = x >= vp.x && y >= vp.y && x + static_cast<float>(f.w) * tile <= vp.x + vp.w &&
                          y + static_cast<float>(f.h) * tile <= vp.y + vp.h;
      if (inside) {
        EXPECT_TRUE(seen.count(p.id)) << p.id << " (" << p.kind << ") is in view but not recorded";
      }
    }
    EXPECT_GT(seen.size(), s.zoom == 1 ? 200u : 20u);
  }
}

TEST_F(WorldGoldenTest, ZoomTwoByDayMatchesItsGolden) { matchGolden(kZoom2Day); }

TEST_F(WorldGoldenTest, ZoomOneByNightMatchesItsGolden) { matchGolden(kZoom1Night); }

} // namespace
} // namespace vl::test

// Whole frames: PNG files at three densities with the same layout, the
// frames of a closed room and a small window, the dialog's backdrop, the
// light of the hour, the tooltip and the toast, the stream window, the
// window's device resources through a stand-in window, and the goldens.

#include "tests/screens/golden.h"
#include "tests/screens/screens_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace vl::test {
namespace {

namespace fs = std::filesystem;

// A NaN in either rectangle makes its comparison false, so a broken rectangle is near nothing.
bool near(const RectF& a, const RectF& b, float tol) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.w - b.w) <= tol &&
         std::fabs(a.h - b.h) <= tol;
}

// The pixel size a PNG file's header gives, or -1, -1.
std::pair<int, int> pngSize(const fs::path& path) {
  const std::string bytes = readFile(path);
  // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type, then
  // the width at 16 and the height at 20. The comparison starts at 1 because the signature's first
  // byte is not a letter.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {-1, -1};
  // PNG stores the high byte first: 00 00 04 60 is 4 * 256 + 96 = 1120. The casts matter where
  // char is signed, since a byte of 0x80 or more would widen to a negative number and spoil the
  // higher bits.
  auto be32 = [&](size_t at) {
    return (uint8_t(bytes[at]) << 24) | (uint8_t(bytes[at + 1]) << 16) | (uint8_t(bytes[at + 2]) << 8) |
           uint8_t(bytes[at + 3]);
  };
  return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
}

bool isMapArea(const std::string& id) { return id.rfind("poster:", 0) == 0; }

class FrameTest : public ScreenTest {};

TEST_F(FrameTest, TheHouseAtThreeDensitiesHasOneLayout) {
  struct Density {
    int32_t w, h;
    float dpi;
  };
  // All three are 1120 x 740 DIPs: 1400 * 96 / 120 = 1120 and 1680 * 96 / 144 = 1120.
  const Density densities[] = {{1120, 740, 96}, {1400, 925, 120}, {1680, 1110, 144}};
  const RenderModel model = houseModel();
  TempDir dir;
  std::vector<Shot> shots;
  for (const Density& d : densities) {
    SCOPED_TRACE(d.dpi);
    const fs::path file = dir / ("house_" + std::to_string(int(d.dpi)) + ".png");
    ASSERT_TRUE(renderer->renderToPng(model, d.w, d.h, file, d.dpi));
    EXPECT_EQ(pngSize(file), std::make_pair(int(d.w), int(d.h)));
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    // renderToPng reports only success or failure, so the areas come from drawing the same model a
    // second time.
    shots.push_back(shot(model, d.w, d.h, d.dpi));
    ASSERT_TRUE(shots.back().ok());
    expectRect(shots.back().areas.worldRect, {60, 0, 1060, 740});
  }
  const Shot& base = shots[0];
  ASSERT_FALSE(base.areas.actions.empty());
  for (size_t k = 1; k < shots.size(); ++k) {
    const Shot& s = shots[k];
    SCOPED_TRACE(s.dpi);
    const float pixel = 96 / s.dpi + 0.01f; // one device pixel, and float rounding
    // The counts must agree before one list is indexed by the other's length. Ids are compared
    // place by place, so a changed order fails too.
    ASSERT_EQ(s.areas.actions.size(), base.areas.actions.size());
    for (size_t i = 0; i < base.areas.actions.size(); ++i) {
      const HitArea& a = s.areas.actions[i];
      EXPECT_EQ(a.id, base.areas.actions[i].id);
      // At 120 dpi the map has its own unit (2.4 DIPs an art pixel): its
      // posters move with it.
      if (s.dpi == 120 && isMapArea(a.id)) continue;
      EXPECT_TRUE(sameLayout(a.rect, base.areas.actions[i].rect, pixel)) << a.id;
    }
  }
  // The map's own areas: the same at 96 and 144, another scale at 120.
  const Shot& fine = shots[2];
  const float finePixel = 96 / 144.0f + 0.01f;
  EXPECT_FLOAT_EQ(base.areas.worldScale, 1.6f);
  EXPECT_FLOAT_EQ(fine.areas.worldScale, base.areas.worldScale);
  EXPECT_NE(shots[1].areas.worldScale, base.areas.worldScale);
  ASSERT_EQ(fine.areas.props.size(), base.areas.props.size());
  ASSERT_FALSE(base.areas.props.empty());
  for (size_t i = 0; i < base.areas.props.size(); ++i) {
    EXPECT_EQ(fine.areas.props[i].propId, base.areas.props[i].propId);
    EXPECT_TRUE(near(fine.areas.props[i].rect, base.areas.props[i].rect, finePixel)) << i;
  }
  ASSERT_EQ(fine.areas.avatars.size(), base.areas.avatars.size());
  for (size_t i = 0; i < base.areas.avatars.size(); ++i) {
    EXPECT_EQ(fine.areas.avatars[i].userId, base.areas.avatars[i].userId);
    EXPECT_NEAR(fine.areas.avatars[i].x, base.areas.avatars[i].x, finePixel);
    EXPECT_NEAR(fine.areas.avatars[i].y, base.areas.avatars[i].y, finePixel);
    EXPECT_FLOAT_EQ(fine.areas.avatars[i].r, base.areas.avatars[i].r);
  }
}

TEST_F(FrameTest, AFailedPngLeavesNoFile) {
  TempDir dir;
  const RenderModel model = houseModel();
  writeFile(dir / "plain", "x");
  // The first path fails because its folder doesn't exist, the second because its parent is an
  // ordinary file and can't hold another.
  const fs::path paths[] = {dir / "missing" / "house.png", dir / "plain" / "house.png"};
  for (const fs::path& p : paths) {
    EXPECT_FALSE(renderer->renderToPng(model, 200, 100, p, 96)) << p;
    EXPECT_FALSE(fs::exists(p));
    EXPECT_FALSE(fs::exists(p.string() + ".tmp"));
  }
  // Sizes and densities no target can have.
  EXPECT_FALSE(renderer->renderToPng(model, 0, 740, dir / "a.png", 96));
  EXPECT_FALSE(renderer->renderToPng(model, 1120, 740, dir / "b.png", 0));
  // NAN needs its own case, because a check such as dpi <= 0 is false for it.
  EXPECT_FALSE(renderer->renderToPng(model, 1120, 740, dir / "c.png", NAN));
  // Nothing but the plain file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(FrameTest, AClosedRoomAndASmallWindow) {
  RenderModel closed = houseModel();
  closed.hosting = false;
  closed.connected = false;
  closed.role = 2;
  const Shot room = shot(closed);
  ASSERT_TRUE(room.ok());
  // The card: 420 x 170 centred in the content.
  ASSERT_TRUE(room.action("room:make"));
  // The card is centred on x 60 + 1060 / 2 = 590 and y 370, so it spans 380 to 800 and 285 to 455.
  // The first button starts 22 in from its left edge, and the second at 402 + 150 + 10 = 562.
  expectRect(room.action("room:make")->rect, {402, 393, 150, 38});
  ASSERT_TRUE(room.action("settings:7"));
  expectRect(room.action("settings:7")->rect, {562, 393, 150, 38});
  EXPECT_FALSE(room.action("dock"));
  EXPECT_FALSE(room.action("mic"));
  EXPECT_TRUE(room.textOf(u"La sala está cerrada"));
  EXPECT_TRUE(room.textOf(u"Esperando a que abran la sala"));

  const Shot small = shot(houseModel(), 560, 420);
  ASSERT_TRUE(small.ok());
  expectRect(small.areas.worldRect, {60, 0, 500, 420});
  ASSERT_TRUE(small.action("dock"));
  // Centred on 60 + 500 / 2 = 310 and ending at 354 + 52 = 406, 14 above the bottom edge.
  expectRect(small.action("dock")->rect, {128, 354, 364, 52});
  ASSERT_TRUE(small.action("settings:0"));
  expectRect(small.action("settings:0")->rect, {10, 314, 40, 40});
  ASSERT_TRUE(small.action("panel:status"));
  expectRect(small.action("panel:status")->rect, {8, 362, 44, 44});
  EXPECT_EQ(small.pixels().width, 560);
}

TEST_F(FrameTest, ADialogLiesOverABackdropThatCloses) {
  // None of these values puts a dialog on the backdrop, so "close" stays the last area registered
  // and, covering the window, takes every click.
  for (int32_t modal : {8, -1, 100}) {
    SCOPED_TRACE(modal);
    RenderModel m = houseModel();
    m.modal = modal;
    const Shot s = shot(m);
    ASSERT_TRUE(s.ok());
    ASSERT_FALSE(s.areas.actions.empty());
    // The backdrop alone: its "close" is the last area, over the whole window.
    EXPECT_EQ(s.areas.actions.back().id, "close");
    expectRect(s.areas.actions.back().rect, {0, 0, 1120, 740});
    EXPECT_EQ(s.actionCount("close"), 1u);
    ASSERT_TRUE(s.boxWithKey(".backdrop"));
    expectRect(s.boxWithKey(".backdrop")->rect, {0, 0, 1120, 740});
  }
  // Without a dialog there is no backdrop; the house and the rail stay under one.
  const Shot plain = shot(houseModel());
  EXPECT_FALSE(plain.action("close"));
  EXPECT_FALSE(plain.boxWithKey(".backdrop"));
  // A real dialog leaves the areas beneath it registered; the "close" that comes after them is
  // what keeps clicks from reaching them.
  RenderModel search = houseModel();
  search.modal = ModalKind::Search;
  const Shot s = shot(search);
  EXPECT_TRUE(s.action("dock"));
  EXPECT_TRUE(s.action("view:house"));
  EXPECT_TRUE(s.boxWithKey(".rail .icon-button.active")); // the search item
}

TEST_F(FrameTest, TheLightFollowsTheLocalHour) {
  struct Case {
    int32_t mode;
    int hour, minute;
    float tint; // 0: none
  };
  // In mode 0, 5:59 against 6:00 and 19:59 against 20:00 show that a limit belongs to the span it
  // opens: 0.28 at night, 0.14 from 6:00, none at 8:00, 0.14 again at 18:00 and 0.28 from 20:00.
  // Mode 1 has no tint even at 23:00, mode 2 has the full one even at noon, and 7 gives what mode
  // 0 gives at 20:00.
  const Case cases[] = {
      {0, 5, 59, 0.28f}, {0, 6, 0, 0.14f},  {0, 8, 0, 0},     {0, 18, 0, 0.14f}, {0, 19, 59, 0.14f},
      {0, 20, 0, 0.28f}, {1, 23, 0, 0},     {2, 12, 0, 0.28f}, {7, 20, 0, 0.28f},
  };
  // Twelve hours before midday is midnight, so the hour and minute can simply be added: 5:59 is (5
  // * 60 + 59) * 60,000 = 21,540,000 ms later.
  const int64_t dayStart = kMidday - 12 * 3'600'000LL;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.hour << ":" << c.minute);
    // Set before houseModel is given the clock's time, so the model and the clock name the same
    // moment.
    clock.setUnix(dayStart + (c.hour * 60LL + c.minute) * 60'000);
    RenderModel m = houseModel(clock.unixMs());
    m.lightMode = c.mode;
    const Shot s = shot(m);
    // Stays 0 when no fill matches, as the cases without a tint expect. The fill is known by the
    // map's rectangle and by its colour, rounded to whole channels because the stored floats need
    // not compare equal.
    float tint = 0;
    for (const DrawOp* op : s.opsOf(DrawKind::FillRect)) {
      const css::Color& k = op->color;
      if (near(op->rect, {60, 0, 1060, 740}, 0.01f) && std::lround(k.r * 255) == 11 &&
          std::lround(k.g * 255) == 10 && std::lround(k.b * 255) == 42)
        tint = k.a;
    }
    EXPECT_NEAR(tint, c.tint, 0.001f);
  }
}

TEST_F(FrameTest, TooltipAndToastComeLastAndOnlyWhileTheyLast) {
  RenderModel m = houseModel();
  m.hoverId = "view:chat";
  m.toast = "Se copió el código";
  // The end time itself is not included: one millisecond ahead of it the toast is drawn, and at
  // the exact time, further down, it is gone.
  m.toastUntil = clock.monotonicMs() + 1;
  Shot s = shot(m);
  const DrawOp* tip = s.boxWithKey(".tooltip");
  ASSERT_TRUE(tip);
  const float tw = renderer->textWidth(u"Chat", ".tooltip") + 20;
  expectRect(tip->rect, {58, 65, tw, 26}); // beside the rail, centred on the icon
  ASSERT_TRUE(s.textOf(u"Chat"));
  const DrawOp* toast = s.boxWithKey(".toast");
  ASSERT_TRUE(toast);
  EXPECT_FLOAT_EQ(toast->rect.y, 16);
  EXPECT_FLOAT_EQ(toast->rect.x, (1120 - toast->rect.w) / 2);
  EXPECT_TRUE(s.textOf(u"Se copió el código"));
  EXPECT_GT(toast, tip); // drawn after the tooltip, over everything
  // The tooltip is used up by the frame that draws it; left in place, it could show again with
  // nothing hovered.
  EXPECT_TRUE(renderer->tooltipText.empty());
  EXPECT_EQ(renderer->tooltipAnchor, RectF{});

  // A dock button's tooltip goes above it; an expired toast is not drawn.
  m.hoverId = "mic";
  m.toastUntil = clock.monotonicMs();
  s = shot(m);
  ASSERT_TRUE(s.boxWithKey(".tooltip"));
  EXPECT_FLOAT_EQ(s.boxWithKey(".tooltip")->rect.y, 680 - 32);
  EXPECT_TRUE(s.textOf(u"Silenciarte"));
  EXPECT_FALSE(s.boxWithKey(".toast"));
  // A toast wider than the window is cut to W - 32.
  m.toast = std::string(400, 'x');
  m.toastUntil = clock.monotonicMs() + 5000;
  s = shot(m, 560, 420);
  ASSERT_TRUE(s.boxWithKey(".toast"));
  expectRect(s.boxWithKey(".toast")->rect, {16, 16, 528, 36});
}

TEST_F(FrameTest, TheStreamWindowDocksWithAnyFrame) {
  RenderModel m = houseModel();
  m.watchedId = "u_sur";
  struct Case {
    const char* what;
    int32_t w, h;
    size_t bytes;
  };
  // The size may be zero and the byte count may not fit it, yet the window must keep its place and
  // shape. With a zero side, an aspect ratio taken from the frame would be infinite or NaN, and
  // the isfinite checks below would catch that in a drawn rectangle.
  const Case cases[] = {
      {"no picture yet", 0, 0, 0},
      {"a zero side with bytes", 0, 720, 1280 * 720 * 4},
      {"bytes of another size", 1280, 720, 100},
      {"a 16:9 picture", 64, 36, 64 * 36 * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    renderer->setStreamFrame(c.w, c.h, std::vector<uint8_t>(c.bytes, 0x80));
    const Shot s = shot(m);
    ASSERT_TRUE(s.ok());
    // The stream's "dock" comes after the house dock's.
    ASSERT_EQ(s.actionCount("dock"), 2u);
    // With two "dock" areas the lookup gives the later one, the stream's. Its 16:9 picture is 420
    // * 9 / 16 = 236.25 high, with 34 above and 2 below: 272.25. The panel box is 4 larger on
    // every side.
    expectRect(s.action("dock")->rect, {686, 379.75f, 420, 272.25f});
    ASSERT_TRUE(s.boxWithKey(".panel"));
    expectRect(s.boxWithKey(".panel")->rect, {682, 375.75f, 428, 280.25f});
    bool black = false;
    for (const DrawOp* op : s.opsOf(DrawKind::FillRect))
      black |= near(op->rect, {686, 413.75f, 420, 236.25f}, 0.01f) && op->color.a == 1 && op->color.r == 0;
    EXPECT_TRUE(black);
    for (const DrawOp& op : s.ops)
      EXPECT_TRUE(std::isfinite(op.rect.x) && std::isfinite(op.rect.y) && std::isfinite(op.rect.w) &&
                  std::isfinite(op.rect.h));
  }
  // An empty frame drops the old pixels and still counts as a change, so a bitmap made from them
  // is not kept as current.
  renderer->setStreamFrame(0, 0, {});
  EXPECT_TRUE(renderer->framePixels.empty());
  EXPECT_TRUE(renderer->frameDirty);

  // Nobody by that id: no window.
  m.watchedId = "u_nadie";
  EXPECT_EQ(shot(m).actionCount("dock"), 1u);
  // Full screen under a dialog is the big window, under the backdrop.
  m.watchedId = "u_sur";
  m.streamSize = StreamSize::Full;
  m.modal = ModalKind::Search;
  Shot s = shot(m);
  ASSERT_EQ(s.actionCount("dock"), 2u);
  // The same proportions at 1020 wide: 573.75 of picture plus 36 make 609.75, centred on (590,
  // 370).
  expectRect(s.action("dock")->rect, {80, 65.125f, 1020, 609.75f});
  // The backdrop's "close" lies over the stream window.
  const auto closeAt = std::find_if(s.areas.actions.begin(), s.areas.actions.end(),
                                    [](const HitArea& a) { return a.id == "close"; });
  ASSERT_NE(closeAt, s.areas.actions.end());
  EXPECT_TRUE(std::none_of(closeAt, s.areas.actions.end(), [](const HitArea& a) { return a.id == "dock"; }));
  // Full screen alone replaces the frame: no rail, no house, one "dock"
  // over the whole window.
  m.modal = ModalKind::None;
  s = shot(m);
  EXPECT_FALSE(s.action("view:house"));
  ASSERT_EQ(s.actionCount("dock"), 1u);
  EXPECT_EQ(s.action("dock")->rect, (RectF{0, 0, 1120, 740}));
  EXPECT_EQ(s.areas.worldRect, RectF{});
}

TEST_F(FrameTest, TheWizardReplacesTheWholeFrame) {
  RenderModel m = houseModel();
  // In an ordinary frame the dialog would bring its backdrop and the hover a tooltip; the wizard
  // must suppress both.
  m.wizard = true;
  m.modal = ModalKind::Settings;
  m.hoverId = "view:chat";
  const Shot s = shot(m);
  ASSERT_TRUE(s.ok());
  EXPECT_FALSE(s.action("view:house"));
  EXPECT_FALSE(s.action("close"));
  EXPECT_FALSE(s.boxWithKey(".tooltip"));
  ASSERT_TRUE(s.boxWithKey("body"));
  expectRect(s.boxWithKey("body")->rect, {0, 0, 1120, 740});
}

// A background picture on the rail, so the frames fill the canvas's cache.
class DeviceTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    Picture p;
    p.width = p.height = 8;
    p.bytes.assign(8 * 8 * 4, 0xff);
    CanvasTarget t = makeImageTarget(8, 8, 96);
    StyledCanvas c;
    c.beginFrame(t);
    c.drawBitmap(bitmapFromPicture(p), {0, 0, 8, 8}, 1, Filter::Nearest);
    c.endFrame();
    ASSERT_TRUE(writePng(t, dir / "rail.png"));
    renderer.sheet().add(".rail { background-image: url(rail.png); }", "test.css");
    // Turns the name in the rule into a path inside dir. It captures `this`, so it may be called
    // only while the fixture lives.
    renderer->imageResolver = [this](std::string_view name) { return dir / std::string(name); };
  }
  // A member and not a local of SetUp, because rail.png must still be there when the cache is
  // filled again after a discard.
  TempDir dir;
};

TEST_F(DeviceTest, DiscardedResourcesComeBackAndDrawTheSamePixels) {
  const RenderModel model = houseModel();
  FakeWindow window(1120, 740, 96);
  ASSERT_TRUE(renderer->init(window.window()));
  ASSERT_TRUE(renderer->windowTarget);
  EXPECT_EQ(renderer->windowTarget->width, 1120);
  EXPECT_EQ(renderer->windowTarget->height, 740);
  EXPECT_FALSE(renderer->sprites.tileset.empty());
  // Stands for the target itself: the same serial later means it was kept, another one that it was
  // made anew.
  const uint64_t serial = renderer->windowTarget->serial;

  UiHitAreas areas;
  ASSERT_TRUE(window.paint(*renderer, model, areas));
  const Picture first = window.pixels();
  EXPECT_EQ(renderer->backgroundBitmapCount(), 1u);
  // A paint draws what an offscreen frame of the same model draws.
  const Shot offscreen = shot(model);
  ASSERT_EQ(areas.actions.size(), offscreen.areas.actions.size());
  for (size_t i = 0; i < areas.actions.size(); ++i) {
    EXPECT_EQ(areas.actions[i].id, offscreen.areas.actions[i].id);
    EXPECT_EQ(areas.actions[i].rect, offscreen.areas.actions[i].rect);
  }
  EXPECT_EQ(areas.props.size(), offscreen.areas.props.size());
  EXPECT_EQ(compareImages(first, offscreen.pixels(), 0, 0).differing, 0);
  // The offscreen frame left the window's cache empty, as it found it.
  EXPECT_EQ(renderer->backgroundBitmapCount(), 0u);
  // The cache is empty here, so this paint has to load the rail picture again while keeping its
  // target.
  ASSERT_TRUE(window.paint(*renderer, model, areas));
  EXPECT_EQ(renderer->windowTarget->serial, serial); // one target for every paint
  EXPECT_EQ(renderer->backgroundBitmapCount(), 1u);

  renderer->setStreamFrame(4, 4, std::vector<uint8_t>(64, 0x40));
  // Cleared by hand so that the discard has to set it again. Without the flag the 4 * 4 * 4 = 64
  // bytes would remain, but nothing would ask for a new bitmap of them.
  renderer->frameDirty = false;
  renderer->discardDeviceResources();
  EXPECT_FALSE(renderer->windowTarget);
  EXPECT_TRUE(renderer->sprites.tileset.empty());
  EXPECT_TRUE(renderer->sprites.furniture.empty());
  EXPECT_EQ(renderer->backgroundBitmapCount(), 0u);
  EXPECT_TRUE(renderer->thumbnails.empty());
  EXPECT_TRUE(renderer->frameBitmap.empty());
  EXPECT_TRUE(renderer->frameDirty);
  EXPECT_EQ(renderer->framePixels.size(), 64u); // the picture itself stays for the next bitmap

  ASSERT_TRUE(renderer->ensureDeviceResources());
  ASSERT_TRUE(renderer->windowTarget);
  EXPECT_NE(renderer->windowTarget->serial, serial);
  EXPECT_FALSE(renderer->sprites.tileset.empty());
  ASSERT_TRUE(window.paint(*renderer, model, areas));
  const ImageDiff d = compareImages(window.pixels(), first, 0, 0);
  EXPECT_TRUE(d.sameSize);
  EXPECT_EQ(d.differing, 0) << d.describe();
  // Two paints before the discard and one after it; the offscreen frame doesn't count.
  EXPECT_EQ(window.paints(), 3);
}

TEST_F(DeviceTest, TheWindowTargetFollowsTheWindow) {
  FakeWindow window(1680, 1110, 144);
  ASSERT_TRUE(renderer->init(window.window()));
  EXPECT_FLOAT_EQ(renderer->windowTarget->dpi, 144);
  UiHitAreas areas;
  ASSERT_TRUE(window.paint(*renderer, houseModel(), areas));
  ASSERT_FALSE(areas.actions.empty());
  expectRect(areas.worldRect, {60, 0, 1060, 740});
  // The new size is in device pixels: 840 / 1.5 = 560 and 630 / 1.5 = 420 DIPs, which leaves the
  // map 500 wide beside the rail.
  window.resize(*renderer, 840, 630);
  EXPECT_EQ(renderer->windowTarget->width, 840);
  ASSERT_TRUE(window.paint(*renderer, houseModel(), areas));
  expectRect(areas.worldRect, {60, 0, 500, 420});
  // Offscreen only: no window, no window target.
  Renderer2D offscreen;
  // Starting without a window succeeds, but there is nothing to make window resources for, so
  // ensureDeviceResources returns false and the target stays unset.
  EXPECT_TRUE(offscreen.init());
  EXPECT_FALSE(offscreen.ensureDeviceResources());
  EXPECT_FALSE(offscreen.windowTarget);
}

TEST_F(FrameTest, HouseMatchesItsGoldens) {
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    // Multiplying before dividing keeps the integers exact: 1120 * 144 / 96 = 1680, while 144 / 96
    // alone would give 1.
    expectGolden(shot(houseModel(), 1120 * dpi / 96, 740 * dpi / 96, float(dpi)),
                 "screens_house_" + std::to_string(dpi));
  }
  // Placed after the loop so that both densities are written first; a run that writes goldens is
  // then reported as skipped and not as passed.
  if (updatingGoldens()) GTEST_SKIP() << "goldens written";
}

} // namespace
} // namespace vl::test

// The share dialog (its grid at three window sizes, paging, the options and
// status lines) and the watched stream (the full-screen bar, the waiting
// texts, opaque pixels from frames whose alpha bytes are 0, the letterbox),
// and the bitmaps kept for the window: the stream picture's reuse, refill,
// remaking and both ways it is released, and the thumbnails of the page on
// screen.

#include "tests/screens/screens_fixture.h"

#include "model/text.h"
#include "shell/qa_fixture.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vl::test {
namespace {

std::string keyOver(const Shot& s, std::string_view id) {
  const HitArea* a = s.action(id);
  if (!a) return {};
  std::string key;
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Box && op.rect == a->rect) key = op.key; // the last box over it
  return key;
}

std::vector<std::string> idsWithPrefix(const Shot& s, std::string_view prefix) {
  std::vector<std::string> out;
  for (const HitArea& a : s.areas.actions)
    if (a.id.rfind(prefix, 0) == 0) out.push_back(a.id);
  return out;
}

// n sources, each with its own small picture.
std::vector<RenderModel::Tile> sources(int n) {
  std::vector<RenderModel::Tile> tiles;
  for (int i = 0; i < n; ++i)
    tiles.push_back({u"Ventana " + utf8ToWide(std::to_string(i)), u"1920x1080",
                     std::make_shared<const Picture>(qa::picture(32, 18, 10 * i))});
  return tiles;
}

RenderModel shareModel(int tiles) {
  RenderModel m = houseModel();
  m.modal = ModalKind::Share;
  m.shareTiles = sources(tiles);
  return m;
}

// A frame of one colour whose alpha bytes are all 0.
std::vector<uint8_t> frameOf(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r) {
  std::vector<uint8_t> bytes(size_t(w) * size_t(h) * 4);
  for (size_t i = 0; i < bytes.size(); i += 4) {
    bytes[i] = b;
    bytes[i + 1] = g;
    bytes[i + 2] = r;
    bytes[i + 3] = 0;
  }
  return bytes;
}

void expectOpaque(const Picture& p, int x, int y, int r, int g, int b) {
  const Rgba c = pixelAt(p, x, y);
  EXPECT_EQ(c.a, 255) << x << "," << y;
  EXPECT_NEAR(c.r, r, 1) << x << "," << y;
  EXPECT_NEAR(c.g, g, 1) << x << "," << y;
  EXPECT_NEAR(c.b, b, 1) << x << "," << y;
}

class ShareTest : public ScreenTest {};

TEST_F(ShareTest, GridPagesAndColumnsFollowTheWindow) {
  struct Case {
    const char* what;
    int32_t W, H;
    int tiles, page;
    std::vector<int> shown;
    const char16_t* pageText; // none: no arrows either
    RectF first;
  };
  const Case cases[] = {
      // 780 x 600 at (170, 70): q = 266, two rows of three 238.67 x 123.
      {"six a page", 1120, 740, 6, 0, {0, 1, 2, 3, 4, 5}, nullptr, {192, 168, 238.667f, 123}},
      {"seven: 1 de 2", 1120, 740, 7, 0, {0, 1, 2, 3, 4, 5}, u"1 de 2", {192, 168, 238.667f, 123}},
      {"page 5 is the last", 1120, 740, 7, 5, {6}, u"2 de 2", {192, 168, 238.667f, 123}},
      {"a negative page is the first", 1120, 740, 7, -4, {0, 1, 2, 3, 4, 5}, u"1 de 2", {192, 168, 238.667f, 123}},
      // v = 492 < 520: two columns.
      {"narrow", 560, 740, 7, 0, {0, 1, 2, 3}, u"1 de 2", {34, 168, 241, 123}},
      // q = 202 < 260: one row.
      {"low", 1120, 560, 7, 0, {0, 1, 2}, u"1 de 3", {192, 110, 238.667f, 192}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenderModel m = shareModel(c.tiles);
    m.sharePage = c.page;
    const Shot s = shot(m, c.W, c.H);
    ASSERT_TRUE(s.ok());
    std::vector<std::string> want;
    for (int i : c.shown) want.push_back("share-pick:" + std::to_string(i));
    EXPECT_EQ(idsWithPrefix(s, "share-pick:"), want);
    expectRect(s.action(want.front())->rect, c.first, 0.01f);
    EXPECT_EQ(bool(s.action("share-page:1")), c.pageText != nullptr);
    EXPECT_EQ(bool(s.action("share-page:-1")), c.pageText != nullptr);
    if (c.pageText) {
      const HitArea* d = s.action("modal");
      const DrawOp* t = s.textOf(c.pageText);
      ASSERT_TRUE(t);
      expectRect(t->rect, {d->rect.x + d->rect.w - 160, d->rect.y + 54, 60, 32});
      expectRect(s.action("share-page:1")->rect, {d->rect.x + d->rect.w - 56, d->rect.y + 54, 32, 32});
    }
  }

  // Neighbours 10 apart; the second row below the first.
  const Shot s = shot(shareModel(6));
  expectRect(s.action("share-pick:1")->rect, {440.667f, 168, 238.667f, 123}, 0.01f);
  expectRect(s.action("share-pick:5")->rect, {689.333f, 301, 238.667f, 123}, 0.01f);

  // No sources: no page text, the empty text of the tab.
  RenderModel m = shareModel(0);
  Shot none = shot(m);
  EXPECT_TRUE(idsWithPrefix(none, "share-pick:").empty());
  EXPECT_FALSE(none.action("share-page:1"));
  ASSERT_TRUE(none.textOf(u"Buscando pantallas..."));
  expectRect(none.textOf(u"Buscando pantallas...")->rect, {192, 168, 736, 266});
  m.shareWindows = true;
  none = shot(m);
  EXPECT_TRUE(none.textOf(u"No hay ventanas abiertas. Las minimizadas no aparecen."));
  EXPECT_EQ(keyOver(none, "share-tab:1"), ".modal .button.active");
  EXPECT_EQ(keyOver(none, "share-tab:0"), ".modal .button");
}

TEST_F(ShareTest, OptionsStatusAndButtons) {
  RenderModel m = shareModel(3);
  m.shareSelected = 1;
  m.hoverId = "share-pick:2";
  m.shareHeight = 1440;
  m.shareFps = 60;
  m.shareText = true;
  m.shareEstimate = u"Unos 6 Mbps";
  Shot s = shot(m);
  EXPECT_EQ(keyOver(s, "share-pick:1"), ".modal .channel.active");
  EXPECT_EQ(keyOver(s, "share-pick:2"), ".modal .channel:hover");
  EXPECT_EQ(keyOver(s, "share-pick:0"), ".modal .channel");
  // Options at O = 438, groups 234.67 wide.
  struct Opt {
    const char* id;
    RectF rect;
    bool active;
  };
  const Opt opts[] = {
      {"share-text:0", {192, 458, 114.333f, 32}, false},
      {"share-text:1", {312.333f, 458, 114.333f, 32}, true},
      {"share-height:720", {442.667f, 458, 74.222f, 32}, false},
      {"share-height:1440", {603.111f, 458, 74.222f, 32}, true},
      {"share-fps:15", {693.333f, 458, 54.167f, 32}, false},
      {"share-fps:60", {813.667f, 458, 54.167f, 32}, true},
      {"share-fps:120", {873.833f, 458, 54.167f, 32}, false},
  };
  for (const Opt& o : opts) {
    SCOPED_TRACE(o.id);
    expectRect(s.action(o.id)->rect, o.rect, 0.01f);
    EXPECT_EQ(keyOver(s, o.id), o.active ? ".modal .button.active" : ".modal .button");
  }
  expectRect(s.action("share-audio")->rect, {192, 502, 362, 48});
  expectRect(s.action("share-hardware")->rect, {566, 502, 362, 48});
  EXPECT_TRUE(s.textOf(u"Todo lo de la PC, menos las voces de la casa"));
  expectRect(s.textOf(u"Unos 6 Mbps")->rect, {192, 570, 736, 18});
  expectRect(s.textOf(u"Solo se envía cuando alguien mira")->rect, {192, 588, 736, 18});
  expectRect(s.action("share-go")->rect, {768, 616, 160, 38});
  EXPECT_TRUE(s.textOf(u"Transmitir"));
  EXPECT_FALSE(s.action("share-stop"));

  struct Case {
    std::vector<std::string> viewers;
    const char16_t* line;
  };
  m.sharing = true;
  m.shareStats = u"30 fps · 4 Mbps";
  for (const Case& c : {Case{{}, u"Todavía no mira nadie"}, Case{{"Sur", "Este"}, u"Te miran: Sur, Este"}}) {
    m.viewerNames = c.viewers;
    s = shot(m);
    ASSERT_TRUE(s.textOf(c.line));
    expectRect(s.textOf(c.line)->rect, {192, 588, 736, 18});
  }
  EXPECT_TRUE(s.textOf(u"30 fps · 4 Mbps"));
  EXPECT_TRUE(s.textOf(u"Tu transmisión"));
  EXPECT_TRUE(s.textOf(u"Cambiar"));
  expectRect(s.action("share-stop")->rect, {192, 616, 180, 38});
  m.shareSelected = -1;
  s = shot(m);
  EXPECT_FALSE(s.action("share-go"));
  EXPECT_TRUE(s.action("share-stop"));
}

// A window that names no program says so over its tile's picture, and
// under the sound option while it is the one picked.
TEST_F(ShareTest, AWindowWithoutItsProgramSaysItGoesWithoutSound) {
  const std::string note = wideToUtf8(u"Esta ventana no dice de qué programa es: se comparte sin sonido");
  auto notes = [&](const Shot& s) {
    std::vector<RectF> at;
    for (const DrawOp& op : s.ops)
      if ((op.kind == DrawKind::Text || op.kind == DrawKind::Paragraph) && op.text == note) at.push_back(op.rect);
    return at;
  };
  RenderModel m = shareModel(3);
  m.shareWindows = true;
  m.shareTiles[1].noSound = true;
  m.shareSelected = 0;
  Shot s = shot(m);
  std::vector<RectF> at = notes(s);
  ASSERT_EQ(at.size(), 1u);
  const RectF tile = s.action("share-pick:1")->rect;
  EXPECT_GE(at[0].x, tile.x);
  EXPECT_LE(at[0].x + at[0].w, tile.x + tile.w);
  EXPECT_LT(at[0].y + at[0].h, s.textOf(u"Ventana 1")->rect.y);
  EXPECT_TRUE(s.textOf(u"Solo lo que suena en esa aplicación"));

  m.shareSelected = 1;
  m.sharePickedNoSound = true;
  s = shot(m);
  if (const char* dir = std::getenv("VL_TEST_ARTIFACTS")) writePng(s.target, std::string(dir) + "/share_no_sound.png");
  at = notes(s);
  ASSERT_EQ(at.size(), 2u);
  const RectF audio = s.action("share-audio")->rect;
  EXPECT_GE(at[1].y, audio.y + audio.h); // the whole text, under the option
  EXPECT_TRUE(s.textOf(u"Sin sonido para esta ventana"));
  EXPECT_FALSE(s.textOf(u"Solo lo que suena en esa aplicación"));
}

class StreamTest : public ScreenTest {};

TEST_F(StreamTest, TheFullScreenBar) {
  RenderModel m = houseModel();
  m.watchedId = "u_sur";
  m.house.users["u_sur"].stream = "Valorant";
  m.streamSize = StreamSize::Full;
  Shot s = shot(m);
  ASSERT_TRUE(s.ok());
  // "dock" over the window, then the bar's buttons over it.
  ASSERT_GE(s.areas.actions.size(), 5u);
  EXPECT_EQ(s.areas.actions.front().id, "dock");
  EXPECT_EQ(s.areas.actions.front().rect, (RectF{0, 0, 1120, 740}));
  expectRect(s.boxWithKey(".panel")->rect, {280, 676, 560, 44});
  expectRect(s.action("watch:")->rect, {802, 683, 30, 30});
  expectRect(s.action("screen-full")->rect, {770, 683, 30, 30});
  EXPECT_FALSE(s.action("screen-size"));
  expectRect(s.action("slider:stream")->rect, {668, 686, 90, 24});
  expectRect(s.action("stream-mute")->rect, {638, 683, 28, 30});
  EXPECT_EQ(keyOver(s, "screen-full"), ".panel .icon-button.active");
  const DrawOp* title = s.textOf(u"Sur · Valorant");
  ASSERT_TRUE(title);
  expectRect(title->rect, {296, 682, 338, 32});

  // Hovered, full screen's own tooltip; no controls: no bar.
  m.hoverId = "screen-full";
  EXPECT_TRUE(shot(m).textOf(u"Salir de pantalla completa (F)"));
  m.streamControls = false;
  s = shot(m);
  EXPECT_EQ(s.areas.actions.size(), 1u);

  // The big window has "screen-size", and the slider and mute 32 to the left.
  m.streamControls = true;
  m.hoverId.clear();
  m.streamSize = StreamSize::Big;
  m.streamVolume = 0;
  s = shot(m);
  const RectF bar = s.action("watch:")->rect;
  expectRect(s.action("screen-size")->rect, {bar.x - 64, bar.y, 30, 30});
  EXPECT_EQ(keyOver(s, "screen-size"), ".panel .icon-button.active");
  EXPECT_EQ(keyOver(s, "screen-full"), ".panel .icon-button");
  const RectF slider = s.action("slider:stream")->rect;
  EXPECT_NEAR(slider.x, bar.x + 32 - 96 - slider.w - 12, 0.01f);
  bool off = false;
  for (const DrawOp* op : s.opsOf(DrawKind::Icon)) off |= op->text == "audio-off";
  EXPECT_TRUE(off);

  // A missing member: nothing at all, not even the black.
  m.streamSize = StreamSize::Full;
  m.watchedId = "u_nadie";
  s = shot(m);
  EXPECT_TRUE(s.areas.actions.empty());
  EXPECT_TRUE(s.opsOf(DrawKind::FillRect).empty());
}

TEST_F(StreamTest, WaitingTextsAndOpaquePictures) {
  RenderModel m = houseModel();
  m.watchedId = "u_sur";
  m.streamSize = StreamSize::Full;
  m.streamControls = false;
  struct Case {
    bool noDecoder;
    const char16_t* text;
  };
  for (const Case& c : {Case{false, u"Conectando..."},
                        Case{true, u"A este sistema le falta el decodificador H.264 de FFmpeg para ver video"}}) {
    m.noVideoDecoder = c.noDecoder;
    renderer->setStreamFrame(0, 0, {});
    const Shot s = shot(m);
    const DrawOp* t = s.textOf(c.text);
    ASSERT_TRUE(t);
    // The 16:9 area fitted to the window.
    expectRect(t->rect, {0, 55, 1120, 630});
    EXPECT_EQ(t->key, ".panel .dim");
    expectOpaque(s.pixels(), 10, 10, 0, 0, 0);
  }

  // 4:3 in full screen: black bars left and right, the colour opaque.
  renderer->setStreamFrame(40, 30, frameOf(40, 30, 200, 40, 10));
  Shot s = shot(m);
  Picture p = s.pixels();
  expectOpaque(p, 30, 370, 0, 0, 0);
  expectOpaque(p, 1090, 370, 0, 0, 0);
  expectOpaque(p, 560, 370, 10, 40, 200);
  // Docked, the same.
  m.streamSize = StreamSize::Docked;
  s = shot(m);
  p = s.pixels();
  expectOpaque(p, 896, 532, 10, 40, 200);
  // Twice the density: the same picture, finer.
  s = shot(m, 2240, 1480, 192);
  expectOpaque(s.pixels(), 2 * 896, 2 * 532, 10, 40, 200);
}

// The window stood in for, with a counter of the bitmaps made between paints.
class StreamBitmapTest : public ScreenTest {
protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(renderer->init(window.window()));
    // The first paint loads the house's bitmaps; later ones make only ours.
    ASSERT_TRUE(window.paint(*renderer, houseModel(), areas));
  }
  // Bitmaps made by one paint.
  uint64_t paint(const RenderModel& model) {
    const uint64_t before = bitmapsMade();
    EXPECT_TRUE(window.paint(*renderer, model, areas));
    return bitmapsMade() - before;
  }
  FakeWindow window{1120, 740, 96};
  UiHitAreas areas;
};

TEST_F(StreamBitmapTest, TheStreamBitmapIsKeptRefilledRemadeAndReleased) {
  RenderModel m = houseModel();
  m.watchedId = "u_sur";
  renderer->setStreamFrame(64, 36, frameOf(64, 36, 200, 40, 10));
  EXPECT_EQ(paint(m), 1u);
  ASSERT_FALSE(renderer->frameBitmap.empty());
  EXPECT_FALSE(renderer->frameDirty);
  const cairo_surface_t* kept = renderer->frameBitmap.surface();
  expectOpaque(window.pixels(), 896, 532, 10, 40, 200);

  // Unchanged: the same bitmap, nothing made.
  EXPECT_EQ(paint(m), 0u);
  EXPECT_EQ(renderer->frameBitmap.surface(), kept);
  // A new picture of the same size is copied into it.
  renderer->setStreamFrame(64, 36, frameOf(64, 36, 30, 160, 90));
  EXPECT_EQ(paint(m), 0u);
  EXPECT_EQ(renderer->frameBitmap.surface(), kept);
  EXPECT_FALSE(renderer->frameDirty);
  expectOpaque(window.pixels(), 896, 532, 90, 160, 30);
  // A new size makes a new one.
  renderer->setStreamFrame(32, 18, frameOf(32, 18, 0, 0, 250));
  EXPECT_EQ(paint(m), 1u);
  EXPECT_EQ(renderer->frameBitmap.width(), 32);
  expectOpaque(window.pixels(), 896, 532, 250, 0, 0);

  // An offscreen frame draws the picture without touching the kept bitmap.
  renderer->setStreamFrame(32, 18, frameOf(32, 18, 0, 250, 0));
  kept = renderer->frameBitmap.surface();
  Shot s = shot(m);
  expectOpaque(s.pixels(), 896, 532, 0, 250, 0);
  EXPECT_EQ(renderer->frameBitmap.surface(), kept);
  EXPECT_TRUE(renderer->frameDirty);
  EXPECT_EQ(paint(m), 0u);
  expectOpaque(window.pixels(), 896, 532, 0, 250, 0);

  // The shell empties the frame and marks it changed: the next window paint
  // releases the bitmap; an offscreen one first leaves it alone.
  renderer->framePixels.clear();
  renderer->frameWidth = renderer->frameHeight = 0;
  renderer->frameDirty = true;
  s = shot(m);
  EXPECT_FALSE(renderer->frameBitmap.empty());
  EXPECT_TRUE(renderer->frameDirty);
  EXPECT_EQ(paint(m), 0u);
  EXPECT_TRUE(renderer->frameBitmap.empty());
  EXPECT_FALSE(renderer->frameDirty);

  // setStreamFrame with an empty frame releases it at once.
  renderer->setStreamFrame(32, 18, frameOf(32, 18, 0, 0, 250));
  EXPECT_EQ(paint(m), 1u);
  renderer->setStreamFrame(0, 0, {});
  EXPECT_TRUE(renderer->frameBitmap.empty());

  // After the device resources go, the picture comes back from its pixels.
  renderer->setStreamFrame(32, 18, frameOf(32, 18, 0, 0, 250));
  EXPECT_EQ(paint(m), 1u);
  renderer->discardDeviceResources();
  EXPECT_TRUE(renderer->frameBitmap.empty());
  EXPECT_TRUE(renderer->frameDirty);
  ASSERT_TRUE(window.paint(*renderer, m, areas));
  EXPECT_FALSE(renderer->frameBitmap.empty());
  EXPECT_FALSE(renderer->frameDirty);
  expectOpaque(window.pixels(), 896, 532, 250, 0, 0);
}

TEST_F(StreamBitmapTest, ThumbnailsOfThePageOnScreenStay) {
  RenderModel m = shareModel(7);
  EXPECT_EQ(paint(m), 6u);
  ASSERT_EQ(renderer->thumbnails.size(), 6u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(renderer->thumbnails[i].picture, m.shareTiles[i].thumbnail.get());
    EXPECT_EQ(renderer->thumbnails[i].keepAlive, m.shareTiles[i].thumbnail);
  }
  // The same page again: every bitmap reused.
  EXPECT_EQ(paint(m), 0u);
  EXPECT_EQ(renderer->thumbnails.size(), 6u);

  // The next page: its one tile is made, the six of the old page let go.
  const long held = m.shareTiles[0].thumbnail.use_count();
  m.sharePage = 1;
  EXPECT_EQ(paint(m), 1u);
  ASSERT_EQ(renderer->thumbnails.size(), 1u);
  EXPECT_EQ(renderer->thumbnails[0].picture, m.shareTiles[6].thumbnail.get());
  EXPECT_EQ(m.shareTiles[0].thumbnail.use_count(), held - 1);
  const cairo_surface_t* kept = renderer->thumbnails[0].bitmap.surface();

  // Offscreen, page 0 is drawn from temporary bitmaps; the cache stays.
  m.sharePage = 0;
  const Shot s = shot(m);
  ASSERT_EQ(s.opsOf(DrawKind::Bitmap).size() >= 6, true);
  ASSERT_EQ(renderer->thumbnails.size(), 1u);
  EXPECT_EQ(renderer->thumbnails[0].bitmap.surface(), kept);

  // A picture that is not whole gets the icon, no bitmap.
  m.sharePage = 1;
  m.shareTiles[6].thumbnail = std::make_shared<const Picture>(Picture{32, 18, std::vector<uint8_t>(10)});
  EXPECT_EQ(paint(m), 0u);
  EXPECT_TRUE(renderer->thumbnails.empty());

  // A dialog without tiles empties the cache; so does closing the device.
  m = shareModel(2);
  paint(m);
  EXPECT_EQ(renderer->thumbnails.size(), 2u);
  m.shareTiles.clear();
  EXPECT_EQ(paint(m), 0u);
  EXPECT_TRUE(renderer->thumbnails.empty());
}

} // namespace
} // namespace vl::test

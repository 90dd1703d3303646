// Background pictures of boxes, and one specimen of everything the canvas
// draws, at 96 and 144 dpi: probe pixels, metrics, the recorded operations,
// and a golden picture compared with a tolerance.

#include "tests/drawing/canvas_fixture.h"
#include "tests/screens/golden.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <cstdlib>

namespace vl::test {
namespace {

namespace fs = std::filesystem;

// A picture in four quadrants: red, green / blue, white; opaque.
Picture quadrants(int32_t side) {
  Picture p;
  p.width = p.height = side;
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      const bool top = y < side / 2, left = x < side / 2;
      const uint8_t r = (top && left) || (!top && !left) ? 255 : 0;
      const uint8_t g = (top && !left) || (!top && !left) ? 255 : 0;
      const uint8_t b = !top ? 255 : 0;
      p.bytes.insert(p.bytes.end(), {b, g, r, 255});
    }
  return p;
}

// Writes a picture as a PNG through an image target.
bool savePicture(const Picture& p, const fs::path& path) {
  CanvasTarget t = makeImageTarget(p.width, p.height, 96);
  StyledCanvas c;
  c.beginFrame(t);
  c.drawBitmap(bitmapFromPicture(p), {0, 0, float(p.width), float(p.height)}, 1, Filter::Nearest);
  c.endFrame();
  return writePng(t, path);
}

class BackgroundTest : public CanvasTest {
protected:
  void SetUp() override {
    CanvasTest::SetUp();
    ASSERT_TRUE(savePicture(quadrants(200), dir / "square.png"));
    ASSERT_TRUE(savePicture(quadrants(4), dir / "tile.png"));
    writeFile(dir / "broken.png", "no");
    canvas.imageResolver = [this](std::string_view text) {
      ++resolved;
      if (!available) return fs::path();
      return text == "nowhere.png" ? dir / "broken.png" : dir / std::string(text);
    };
  }

  std::vector<RectF> bitmapRects() const {
    std::vector<RectF> out;
    for (const DrawOp& op : opsOf(DrawKind::Bitmap)) out.push_back(op.rect);
    return out;
  }

  TempDir dir;
  bool available = true;
  int resolved = 0;
};

TEST_F(BackgroundTest, SizesPlaceThePicture) {
  frame(200, 100);
  canvas.box({0, 0, 100, 50}, ".pic-contain");
  ASSERT_EQ(bitmapRects().size(), 1u);
  expectRect(bitmapRects()[0], {25, 0, 50, 50});
  EXPECT_EQ(at(20, 25).a, 0);
  EXPECT_GT(at(30, 5).r, 240);
  frame(200, 100);
  canvas.box({0, 0, 100, 50}, ".pic-cover");
  ASSERT_EQ(bitmapRects().size(), 1u);
  expectRect(bitmapRects()[0], {0, -25, 100, 100});
  EXPECT_GT(at(10, 48).b, 240); // the lower half shows within the box
  EXPECT_EQ(at(10, 52).a, 0);   // clipped below the box
  // "auto": the 4 x 4 picture every 8 DIPs from the top-left corner.
  frame(200, 100);
  canvas.box({10, 10, 20, 10}, ".pic-auto");
  const std::vector<RectF> tiles = bitmapRects();
  ASSERT_EQ(tiles.size(), 6u);
  expectRect(tiles[0], {10, 10, 4, 4});
  expectRect(tiles[1], {18, 10, 4, 4});
  expectRect(tiles[2], {26, 10, 4, 4});
  expectRect(tiles[3], {10, 18, 4, 4});
  EXPECT_EQ(at(15, 11).a, 0); // between tiles
  // Opacity reaches the picture.
  frame(200, 100);
  canvas.box({0, 0, 100, 100}, ".pic-half");
  EXPECT_NEAR(at(10, 10).a, 128, 1);
}

TEST_F(BackgroundTest, PicturesAreAskedForUntilTheyArriveAndKeptPerTarget) {
  available = false;
  for (int i = 0; i < 2; ++i) {
    frame(100, 50);
    canvas.box({0, 0, 100, 50}, ".pic-cover");
    EXPECT_TRUE(bitmapRects().empty());
  }
  EXPECT_EQ(resolved, 2);
  EXPECT_EQ(canvas.backgroundBitmapCount(), 0u);
  available = true;
  frame(100, 50);
  canvas.box({0, 0, 100, 50}, ".pic-cover");
  EXPECT_EQ(bitmapRects().size(), 1u);
  EXPECT_EQ(canvas.backgroundBitmapCount(), 1u);
  // On the same target the bitmap is kept; a new target loads its own.
  canvas.box({0, 0, 100, 50}, ".pic-cover");
  EXPECT_EQ(resolved, 3);
  frame(100, 50);
  canvas.box({0, 0, 100, 50}, ".pic-cover");
  EXPECT_EQ(resolved, 4);
  EXPECT_EQ(canvas.backgroundBitmapCount(), 2u);
  // A file that is no picture is remembered as empty: the box is drawn
  // without it, and the file is not read again.
  frame(100, 50);
  canvas.box({0, 0, 100, 50}, ".pic-missing");
  canvas.box({0, 0, 100, 50}, ".pic-missing");
  EXPECT_EQ(opsOf(DrawKind::FillRoundRect).size(), 2u);
  EXPECT_TRUE(bitmapRects().empty());
  EXPECT_EQ(resolved, 5);
  canvas.clearBackgroundBitmaps();
  EXPECT_EQ(canvas.backgroundBitmapCount(), 0u);
  // Without a resolver the box draws without its picture.
  canvas.imageResolver = nullptr;
  canvas.box({0, 0, 100, 50}, ".pic-cover");
  EXPECT_EQ(canvas.backgroundBitmapCount(), 0u);
}

// Everything the canvas draws, in 400 x 300 DIPs.
void drawSpecimen(StyledCanvas& c) {
  c.clear({0.07f, 0.08f, 0.12f, 1});
  c.box({10, 10, 60, 30}, ".fill");
  c.box({80, 10, 40, 20}, ".round");
  c.box({130, 10, 60, 30}, ".outline");
  c.box({200, 10, 60, 30}, ".half");
  c.box({270, 10, 60, 30}, ".grad");
  c.box({340, 10, 0, 30}, ".fill"); // draws nothing
  c.text(u"Una línea larga que termina en puntos", {10, 50, 150, 20}, ".label", Align::Left);
  c.text(u"Hola \U0001F600 ñandú €", {10, 75, 150, 20}, ".label", Align::Left);
  c.paragraph(u"Un párrafo que se parte en varias líneas dentro de su caja.", {170, 50, 200, 60},
              ".label", Align::Center);
  c.box({10, 120, 100, 50}, ".pic-cover");
  c.box({120, 120, 100, 50}, ".pic-contain");
  c.box({230, 120, 60, 30}, ".pic-auto");
  c.fillEllipse(330, 145, 20, 12, {1, 0.8f, 0, 1});
  c.drawEllipse(370, 145, 12, 12, {0, 1, 1, 1}, 2);
  c.line(300, 175, 390, 175, {1, 1, 1, 1}, 1);
  int i = 0;
  for (const IconDef& icon : kIcons) {
    const float x = 10 + (i % 13) * 29, y = 190 + (i / 13) * 34;
    c.icon(icon.name, {x, y, 28, 28}, ".icon", 20);
    ++i;
  }
}

TEST_F(BackgroundTest, SpecimenAtTwoDpis) {
  std::vector<DrawOp> recorded[2];
  float paragraphH[2];
  const float dpis[2] = {96, 144};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(dpis[k]);
    const float s = dpis[k] / 96;
    frame(static_cast<int32_t>(400 * s), static_cast<int32_t>(300 * s), dpis[k]);
    drawSpecimen(canvas);
    recorded[k] = ops;
    paragraphH[k] = opsOf(DrawKind::Paragraph).at(0).rect.h;
    auto probe = [&](float x, float y) { return at(static_cast<int>(x * s), static_cast<int>(y * s)); };
    EXPECT_GT(probe(40, 25).r, 240);           // .fill
    EXPECT_GT(probe(100, 20).g, 240);          // .round
    EXPECT_GT(probe(130.5f, 25).r, 200);       // .outline's border
    EXPECT_LT(probe(160, 25).r, 40);           // .outline is hollow
    EXPECT_LT(probe(230, 25).r, 170);          // .half over the dark background
    EXPECT_GT(probe(300, 11).r, 200);          // gradient top
    EXPECT_GT(probe(300, 39).b, 200);          // gradient bottom
    EXPECT_GT(probe(15, 125).r, 200);          // cover: red quadrant at the top-left
    EXPECT_LT(probe(125, 145).r + probe(125, 145).g, 80); // contain leaves its sides
    EXPECT_GT(probe(330, 145).g, 150);         // filled ellipse
    int emojiInk = 0; // the colour emoji is yellow, the text around it green
    for (float x = 10; x < 160; x += 0.5f)
      for (float y = 75; y < 95; y += 0.5f) {
        const Rgba p = probe(x, y);
        emojiInk += p.r > 200 && p.g > 120 && p.b < 100;
      }
    EXPECT_GT(emojiInk, 20);
    int iconInk = 0;
    for (float x = 10; x < 390; x += 1)
      for (float y = 190; y < 290; y += 1) iconInk += probe(x, y).r > 200;
    EXPECT_GT(iconInk, 1000);
  }
  // The same operations in the same DIPs at both dpi.
  ASSERT_EQ(recorded[0].size(), recorded[1].size());
  for (size_t i = 0; i < recorded[0].size(); ++i) {
    EXPECT_EQ(recorded[0][i].kind, recorded[1][i].kind) << i;
    expectRect(recorded[0][i].rect, recorded[1][i].rect);
  }
  // Shaped in device pixels: the same lines, heights equal to pango's units.
  EXPECT_NEAR(paragraphH[0], paragraphH[1], 0.01f);
  // The list itself: 8 boxes (the empty one is skipped), texts, icons.
  const std::vector<DrawOp>& r = recorded[0];
  EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const DrawOp& o) { return o.kind == DrawKind::Box; }),
            8);
  EXPECT_EQ(std::count_if(r.begin(), r.end(), [](const DrawOp& o) { return o.kind == DrawKind::Icon; }),
            38);
  const auto text = std::find_if(r.begin(), r.end(), [](const DrawOp& o) { return o.kind == DrawKind::Text; });
  ASSERT_NE(text, r.end());
  EXPECT_EQ(text->text, "Una l\xc3\xadnea larga que termina en puntos");
  EXPECT_EQ(text->key, ".label");
  EXPECT_GT(paragraphH[0], 30); // wrapped onto more than one line
}

TEST_F(BackgroundTest, SpecimenMatchesItsGolden) {
  frame(400, 300, 96);
  drawSpecimen(canvas);
  canvas.endFrame();
  expectGolden(target, "canvas_specimen");
  if (updatingGoldens()) GTEST_SKIP() << "golden written";
}

} // namespace
} // namespace vl::test

// Icons: the path language, the table, and the stroked icon.

#include "tests/drawing/canvas_fixture.h"

#include <set>

namespace vl::test {
namespace {

TEST(IconPath, FiguresOpenAndClose) {
  const IconPath two = parseIconPath("M4 4 L8 8 M10 10 L12 12 Z");
  EXPECT_TRUE(two.complete);
  ASSERT_EQ(two.figures.size(), 2u);
  EXPECT_FALSE(two.figures[0].closed); // ended open by the second M
  EXPECT_EQ(two.figures[0].startX, 4);
  ASSERT_EQ(two.figures[0].segments.size(), 1u);
  EXPECT_EQ(two.figures[0].segments[0].x, 8);
  EXPECT_TRUE(two.figures[1].closed);
  EXPECT_EQ(two.figures[1].startX, 10);

  const IconPath circle = parseIconPath("O12 12 8");
  ASSERT_EQ(circle.figures.size(), 1u);
  const IconFigure& c = circle.figures[0];
  EXPECT_TRUE(c.closed);
  EXPECT_EQ(c.startX, 4);
  EXPECT_EQ(c.startY, 12);
  ASSERT_EQ(c.segments.size(), 4u);
  // Clockwise on screen: top, right, bottom, back to the left.
  const float k = 0.5523f * 8;
  EXPECT_FLOAT_EQ(c.segments[0].x1, 4);
  EXPECT_FLOAT_EQ(c.segments[0].y1, 12 - k);
  EXPECT_FLOAT_EQ(c.segments[0].x2, 12 - k);
  EXPECT_FLOAT_EQ(c.segments[0].y2, 4);
  const float ends[4][2] = {{12, 4}, {20, 12}, {12, 20}, {4, 12}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(c.segments[i].curve);
    EXPECT_FLOAT_EQ(c.segments[i].x, ends[i][0]);
    EXPECT_FLOAT_EQ(c.segments[i].y, ends[i][1]);
  }
}

TEST(IconPath, ReadingRules) {
  struct Case {
    const char* text;
    size_t figures;
    size_t segmentsOfFirst;
    bool complete;
  };
  const Case cases[] = {
      {"M4 11L12 4", 1, 1, true},           // no space between letter and number
      {"Z M1 1 L2 2", 1, 1, true},          // Z without a figure is ignored
      {"M1 1 L2 x3 L4 4", 1, 0, false},     // stops at the first unreadable number
      {"M1 1 L2 2 ; L3 3", 1, 2, true},     // other characters are skipped
      {"M1 1 C1 2 3 4 5 6 O3 3 1", 2, 1, true},
      {"L5 5 M1 1", 1, 0, true},            // a line before any figure draws nothing
      {"M1.5 -2.25 L3e1 4", 1, 1, true},
      {"M1 1 L2", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const IconPath p = parseIconPath(c.text);
    EXPECT_EQ(p.complete, c.complete);
    ASSERT_EQ(p.figures.size(), c.figures);
    EXPECT_EQ(p.figures[0].segments.size(), c.segmentsOfFirst);
  }
  EXPECT_FLOAT_EQ(parseIconPath("M1.5 -2.25 L3e1 4").figures[0].segments[0].x, 30);
}

TEST(IconPath, EveryIconOfTheTableParsesToItsEnd) {
  std::set<std::string_view> names;
  for (const IconDef& icon : kIcons) {
    SCOPED_TRACE(std::string(icon.name));
    EXPECT_TRUE(names.insert(icon.name).second);
    const IconPath p = parseIconPath(icon.path);
    EXPECT_TRUE(p.complete);
    EXPECT_FALSE(p.figures.empty());
    for (const IconFigure& f : p.figures)
      for (const IconSegment& s : f.segments) {
        EXPECT_GE(s.x, 0);
        EXPECT_LE(s.x, 24);
        EXPECT_GE(s.y, 0);
        EXPECT_LE(s.y, 24);
      }
  }
  EXPECT_EQ(names.size(), 38u);
}

TEST_F(CanvasTest, CloseIconSitsInItsBoxWithLinesOneAndAHalfWide) {
  frame(60, 60);
  canvas.icon("close", {0, 0, 60, 60}, ".icon", 48);
  ASSERT_EQ(ops.size(), 1u);
  EXPECT_EQ(ops[0].kind, DrawKind::Icon);
  EXPECT_EQ(ops[0].text, "close");
  expectRect(ops[0].rect, {6, 6, 48, 48});
  // Scaled by 2 from (6, 6): the strokes run from (18, 18) to (42, 42) and
  // from (42, 18) to (18, 42).
  EXPECT_GT(at(29, 29).a, 200);
  EXPECT_GT(at(19, 19).a, 100);
  EXPECT_GT(at(40, 19).a, 100);
  // 1.5 DIPs wide: across a row the stroke covers about 1.5 * sqrt(2) pixels.
  for (int y : {22, 26, 35}) {
    float coverage = 0;
    for (int x = 0; x < 30; ++x) coverage += at(x, y).a / 255.0f;
    EXPECT_NEAR(coverage, 1.5f * 1.4142f, 0.35f) << y;
  }
  // Beside the lines and outside the ends nothing is drawn.
  EXPECT_EQ(at(29, 24).a, 0);
  EXPECT_EQ(at(24, 29).a, 0);
  EXPECT_EQ(at(15, 15).a, 0);
  EXPECT_EQ(at(45, 45).a, 0);
}

TEST_F(CanvasTest, IconLineWidthStaysAtEverySize) {
  for (float size : {12.0f, 24.0f, 96.0f}) {
    frame(100, 100);
    canvas.icon("plus", {0, 0, 100, 100}, ".icon", size);
    // The vertical bar of "plus" at the centre: about 1.5 pixels wide.
    float coverage = 0;
    for (int x = 40; x < 60; ++x) coverage += at(x, 50 - static_cast<int>(size / 4)).a / 255.0f;
    EXPECT_NEAR(coverage, 1.5f, 0.3f) << size;
  }
}

TEST_F(CanvasTest, UnknownIconsDrawNothingAndAreLookedUpOnce) {
  frame(40, 40);
  const size_t before = canvas.iconTableLookups();
  canvas.icon("nada", {0, 0, 40, 40}, ".icon", 24);
  canvas.icon("nada", {0, 0, 40, 40}, ".icon", 24);
  EXPECT_EQ(canvas.iconTableLookups(), before + 1);
  EXPECT_EQ(canvas.iconGeometry("nada"), nullptr);
  // Known icons are read once too, and a hidden style draws nothing.
  canvas.icon("home", {0, 0, 40, 40}, ".icon-gone", 24);
  canvas.icon("home", {0, 0, 40, 40}, ".icon", 24);
  canvas.icon("home", {0, 0, 40, 40}, ".icon", 24);
  EXPECT_EQ(canvas.iconTableLookups(), before + 2);
  EXPECT_EQ(opsOf(DrawKind::Icon).size(), 2u);
  EXPECT_NE(canvas.iconGeometry("home"), nullptr);
}

} // namespace
} // namespace vl::test

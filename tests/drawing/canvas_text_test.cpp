// Text of the canvas: formats, fonts, measuring, ellipsis and wrapping, and
// UTF-16 positions under their characters.

#include "tests/drawing/canvas_fixture.h"

#include "model/text.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vl::test {
namespace {

TEST_F(CanvasTest, FormatKeysAreLocaleFreeAndShared) {
  css::Style s;
  EXPECT_EQ(StyledCanvas::formatKey(s, Align::Left, false, true), "Segoe UI|12.000000|400|0m");
  s.fontSize = 12.5f;
  s.fontWeight = 700;
  EXPECT_EQ(StyledCanvas::formatKey(s, Align::Right, true, false), "Segoe UI|12.500000|700|2w");
  // Styles that differ only in colour share one format; a new size makes one.
  frame(100, 40);
  canvas.text(u"a", {0, 0, 100, 20}, ".label", Align::Left);
  const size_t one = canvas.formatCount();
  canvas.text(u"a", {0, 0, 100, 20}, ".label-red", Align::Left);
  EXPECT_EQ(canvas.formatCount(), one);
  canvas.text(u"a", {0, 0, 100, 20}, ".big", Align::Left);
  EXPECT_EQ(canvas.formatCount(), one + 1);
}

TEST_F(CanvasTest, InstalledFontAsksTheFontConfiguration) {
  const std::pair<const char*, const char*> cases[] = {
      {"Noto Sans", "Noto Sans"},
      {"\"Nadie Font\", 'Noto Sans'", "Noto Sans"},
      {" , Noto Sans", "Noto Sans"},
      {"Nadie Font", "Segoe UI"},
      {"", "Segoe UI"},
      {"Segoe UI Variable Text", "Segoe UI Variable Text"}, // mapped by fonts.conf
      {"DejaVu Sans", "Segoe UI"}, // on the system, but not among the pinned fonts
  };
  ASSERT_NE(std::getenv("FONTCONFIG_FILE"), nullptr) << "run through CTest: the fonts are pinned there";
  for (const auto& [list, want] : cases) EXPECT_EQ(canvas.installedFont(list), want) << list;
}

TEST_F(CanvasTest, MeasuringCountsTrailingSpacesAndFallsBack) {
  EXPECT_GT(canvas.textWidth(u"ab ", ".label"), canvas.textWidth(u"ab", ".label") + 2);
  EXPECT_GT(canvas.textWidth(u"ab", ".label"), 10);
  // Without fonts: 7 DIPs per UTF-16 unit.
  StyledCanvas bare;
  EXPECT_EQ(bare.textWidth(u"abc", "x"), 21);
  // A size no font can take (the sheet keeps 6 to 48, code may ask for
  // anything) makes no format and no layout, for good.
  css::Style none;
  none.fontSize = 0;
  const size_t formats = canvas.formatCount();
  EXPECT_TRUE(canvas.layout(u"abc", none, 100, 20, Align::Left, false, false).empty());
  EXPECT_TRUE(canvas.layout(u"abc", none, 100, 20, Align::Left, false, false).empty());
  EXPECT_EQ(canvas.formatCount(), formats + 1);
}

TEST_F(CanvasTest, MetricsAgreeInDipsAtEveryDpiButForTheRounding) {
  const std::u16string sample = u"Ñandú corre 42 €"; // one glyph a code unit
  const size_t n = sample.size();
  float widths[2], heights[2];
  int inkRight[2];
  std::vector<float> advances[2]; // device pixels
  const float dpis[2] = {96, 144};
  for (int i = 0; i < 2; ++i) {
    const float scale = dpis[i] / 96;
    frame(300, 60, dpis[i]);
    TextLayout l = canvas.layout(sample, sheet.style(".label"), 300, 60, Align::Left, false, false);
    ASSERT_FALSE(l.empty());
    widths[i] = l.width();
    heights[i] = l.height();
    for (size_t k = 0; k < n; ++k) advances[i].push_back((l.caretX(k + 1) - l.caretX(k)) * scale);
    EXPECT_NEAR(l.caretX(n), widths[i], 0.01);
    canvas.drawLayout(l, 0, 0, {1, 1, 1, 1});
    inkRight[i] = 0;
    for (int x = 0; x < target.width; ++x)
      for (int y = 0; y < target.height; ++y)
        if (at(x, y).a > 100) inkRight[i] = x;
    // The ink ends where the layout says, within a glyph's side bearing.
    EXPECT_NEAR(inkRight[i] / scale, widths[i], 3);
  }
  // Each advance is its unrounded width rounded to a whole device pixel, so
  // one width in DIPs lies within half a device pixel of both.
  for (size_t k = 0; k < n; ++k) {
    SCOPED_TRACE(k);
    const float a = advances[0][k], b = advances[1][k] / 1.5f;
    EXPECT_NEAR(std::round(advances[0][k]), advances[0][k], 0.01);
    EXPECT_NEAR(std::round(advances[1][k]), advances[1][k], 0.01);
    EXPECT_LE(std::max(a - 0.5f, b - 0.5f / 1.5f), std::min(a + 0.5f, b + 0.5f / 1.5f) + 0.001f)
        << a << " DIPs at 96 dpi, " << b << " at 144";
  }
  EXPECT_NEAR(heights[0], heights[1], 0.01);
  // Ink ends apart by what the widths are, and a device pixel of each.
  EXPECT_NEAR(inkRight[1] / 1.5, inkRight[0], std::fabs(widths[1] - widths[0]) + 1 + 1 / 1.5);
}

// Ink centres of the stems (runs of columns heavy with ink) between two
// device columns, over the rows of a band.
std::vector<double> stemCentres(const Picture& p, int left, int right, int top, int bottom) {
  std::vector<double> ink(static_cast<size_t>(std::max(0, right - left)), 0);
  for (int x = left; x < right; ++x)
    for (int y = top; y < bottom; ++y) ink[static_cast<size_t>(x - left)] += pixelAt(p, x, y).a;
  const double heavy = *std::max_element(ink.begin(), ink.end()) / 2;
  std::vector<double> out;
  for (size_t x = 0; x < ink.size();) {
    if (ink[x] <= heavy) {
      ++x;
      continue;
    }
    double sum = 0, moment = 0;
    for (; x < ink.size() && ink[x] > heavy; ++x) {
      sum += ink[x];
      moment += ink[x] * static_cast<double>(x);
    }
    out.push_back(left + moment / sum);
  }
  return out;
}

TEST_F(CanvasTest, RepeatedLettersSitEvenlyAtEveryDpi) {
  const std::u16string line = u"Así nnnnnnnn te ven mmmmmmmm después";
  struct Word {
    size_t at;
    int stems; // per letter
  };
  const Word words[] = {{4, 2}, {20, 3}};
  for (float dpi : {96.0f, 120.0f, 144.0f})
    for (const char* key : {".label", ".big", ".bold"}) {
      SCOPED_TRACE(testing::Message() << dpi << " dpi " << key);
      const float s = dpi / 96;
      frame(static_cast<int32_t>(400 * s), static_cast<int32_t>(40 * s), dpi);
      // A fractional origin, as boxes laid out in DIPs often have.
      const RectF box{10.3f, 5.6f, 380, 24};
      canvas.text(line, box, key, Align::Left);
      const TextLayout l = canvas.layout(line, sheet.style(key), box.w, box.h, Align::Left, false, true);
      for (const Word& w : words) {
        const int left = static_cast<int>((box.x + l.caretX(w.at)) * s);
        const int right = static_cast<int>(std::ceil((box.x + l.caretX(w.at + 8)) * s));
        const std::vector<double> stems =
            stemCentres(pixels(), left, right, static_cast<int>(box.y * s), static_cast<int>((box.y + box.h) * s));
        ASSERT_EQ(stems.size(), static_cast<size_t>(8 * w.stems)) << "word at " << w.at;
        double lo = 1e9, hi = -1e9;
        for (size_t i = 0; i + w.stems < stems.size(); ++i) {
          const double pitch = stems[i + w.stems] - stems[i];
          lo = std::min(lo, pitch);
          hi = std::max(hi, pitch);
        }
        EXPECT_LT(hi - lo, 1.0) << "word at " << w.at << ": letters " << lo << " to " << hi << " px apart";
      }
    }
}

TEST_F(CanvasTest, LongTextEndsInAnEllipsisAndParagraphsWrap) {
  const std::u16string longText = u"una frase bastante larga que no entra en la caja";
  TextLayout one = canvas.layout(longText, sheet.style(".label"), 80, 20, Align::Left, false, true);
  EXPECT_EQ(one.lineCount(), 1);
  EXPECT_LE(one.width(), 80.5f);
  frame(200, 200);
  canvas.text(longText, {10, 10, 80, 20}, ".label", Align::Left);
  for (int y = 0; y < 200; ++y)
    for (int x = 91; x < 200; ++x) ASSERT_EQ(at(x, y).a, 0) << x << "," << y; // clipped to the box
  const float shortH = canvas.paragraph(u"corta", {0, 40, 80, 10}, ".label", Align::Left);
  const float longH = canvas.paragraph(longText, {0, 60, 80, 10}, ".label", Align::Left);
  EXPECT_GT(shortH, 10);
  EXPECT_GT(longH, 3 * shortH); // wrapped onto several lines, maximum height ignored
  // A single word wider than the box breaks between characters.
  TextLayout word = canvas.layout(u"Supercalifragilistico", sheet.style(".label"), 40, 10, Align::Left,
                                  true, false);
  EXPECT_GT(word.lineCount(), 1);
  EXPECT_LE(word.width(), 40.5f);
}

TEST_F(CanvasTest, CentredSingleLineSitsInTheMiddleOfItsBox) {
  frame(200, 100);
  canvas.text(u"Hola", {0, 0, 200, 100}, ".label", Align::Center);
  int top = 100, bottom = -1, left = 200, right = -1;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x)
      if (at(x, y).a > 60) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(bottom, 0);
  EXPECT_NEAR((left + right) / 2.0, 100, 3);
  EXPECT_NEAR((top + bottom) / 2.0, 50, 4);
}

// A label keeps the side it was given whatever the direction of its text
// (pango would put a right-to-left line against the other side).
TEST_F(CanvasTest, LabelsOfEitherDirectionKeepTheirSide) {
  const std::u16string texts[] = {
      u"\u0645\u0631\u062D\u0628\u0627 \u0633\u0644\u0627\u0645", u"\u05E9\u05DC\u05D5\u05DD", u"\u202EAna Torres",
      u"Ana \u0645\u0631\u062D\u0628\u0627", u"Ana Torres"};
  for (float dpi : {96.0f, 144.0f})
    for (Align align : {Align::Left, Align::Right})
      for (const std::u16string& t : texts) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi, align " << int(align) << ", " << wideToUtf8(t));
        const float k = dpi / 96;
        frame(int32_t(300 * k), int32_t(40 * k), dpi);
        canvas.text(t, {50, 0, 200, 40}, ".label", align);
        int left = 1 << 20, right = -1;
        for (int y = 0; y < pixels().height; ++y)
          for (int x = 0; x < pixels().width; ++x)
            if (at(x, y).a > 0) left = std::min(left, x), right = std::max(right, x);
        ASSERT_GE(right, 0) << "nothing drawn";
        if (align == Align::Left)
          EXPECT_NEAR(left / k, 50, 3);
        else
          EXPECT_NEAR((right + 1) / k, 250, 3);
      }
}

// Leftmost and rightmost columns with ink of the given kind in a band.
struct Ink {
  int left = 1 << 20;
  int right = -1;
};

TEST_F(CanvasTest, PositionsAndRangesLieUnderTheirCharacters) {
  // "a", the piece, "b": caret positions and the piece's rectangle come from
  // UTF-16 units mapped onto pango's bytes.
  struct Case {
    const char* name;
    std::u16string piece;
    size_t glyphs; // characters the piece draws
  };
  const Case cases[] = {
      {"enie", u"\u00f1and\u00fa", 5},
      {"euro", u"\u20ac", 1},
      {"emoji", std::u16string({0xD83D, 0xDE00}), 1},
      {"lone surrogate", std::u16string({0xD83D}), 1},
      {"nul", std::u16string(1, u'\0'), 1},
  };
  const css::Style& style = sheet.style(".label");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string all = u"a" + c.piece + u"b";
    TextLayout l = canvas.layout(all, style, 400, 40, Align::Left, false, false);
    ASSERT_EQ(l.length(), all.size());
    const float start = l.caretX(1), end = l.caretX(1 + c.piece.size());
    EXPECT_NEAR(start, canvas.textWidth(u"a", ".label"), 0.01);
    EXPECT_GT(end, start + 3);
    EXPECT_NEAR(l.caretX(all.size()), l.width(), 0.01);
    if (c.piece.size() == 2) {
      EXPECT_FLOAT_EQ(l.caretX(2), start); // inside a pair: its start
    }
    const std::vector<RectF> rects = l.rangeRects(1, c.piece.size());
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_NEAR(rects[0].x, start, 0.01);
    EXPECT_NEAR(rects[0].x + rects[0].w, end, 0.01);
    EXPECT_GT(rects[0].h, 10);
    // Coloured red, the piece's ink stays within its rectangle and "a" and
    // "b" stay green. A colour emoji keeps its own colours.
    l.setColor(1, c.piece.size(), {1, 0, 0, 1});
    frame(400, 40);
    canvas.drawLayout(l, 0, 0, {0, 1, 0, 1});
    Ink red, green, any;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 400; ++x) {
        const Rgba p = at(x, y);
        if (p.a < 128) continue;
        any.left = std::min(any.left, x);
        any.right = std::max(any.right, x);
        Ink& k = p.r > 200 && p.g < 60 ? red : p.g > 200 && p.r < 60 ? green : any;
        k.left = std::min(k.left, x);
        k.right = std::max(k.right, x);
      }
    if (c.name != std::string("emoji")) {
      ASSERT_GE(red.right, 0);
      EXPECT_GE(red.left, static_cast<int>(start) - 1);
      EXPECT_LE(red.right, static_cast<int>(end) + 1);
      EXPECT_LT(green.left, static_cast<int>(start));
      EXPECT_GT(green.right, static_cast<int>(end));
    } else {
      ASSERT_GE(any.right, static_cast<int>(end) - 2); // the emoji drew
    }
  }
}

TEST_F(CanvasTest, RangesOverWrappedLinesGiveOneRectanglePerLine) {
  TextLayout l = canvas.layout(u"uno dos tres cuatro", sheet.style(".label"), 50, 100, Align::Left, true,
                               false);
  ASSERT_GE(l.lineCount(), 2);
  const std::vector<RectF> rects = l.rangeRects(0, 19);
  ASSERT_EQ(static_cast<int>(rects.size()), l.lineCount());
  for (const RectF& r : rects) EXPECT_LE(r.x + r.w, 50.5f); // never to the box's edge
  EXPECT_GT(rects[1].y, rects[0].y);
  EXPECT_TRUE(l.rangeRects(3, 0).empty());
  // Centred in a taller box, the rectangles move down with the text.
  TextLayout c = canvas.layout(u"uno", sheet.style(".label"), 50, 100, Align::Left, false, true);
  EXPECT_NEAR(c.rangeRects(0, 3)[0].y, (100 - c.height()) / 2, 0.01);
}

TEST_F(CanvasTest, UnderlinedRangeDrawsBelowTheText) {
  TextLayout plain = canvas.layout(u"enlace", sheet.style(".label"), 200, 40, Align::Left, false, false);
  TextLayout under = canvas.layout(u"enlace", sheet.style(".label"), 200, 40, Align::Left, false, false);
  under.setUnderline(0, 6);
  auto inkRows = [&](const TextLayout& l) {
    frame(200, 40);
    canvas.drawLayout(l, 0, 0, {1, 1, 1, 1});
    int rows = 0;
    for (int y = 0; y < 40; ++y) {
      int n = 0;
      for (int x = 0; x < 200; ++x) n += at(x, y).a > 128;
      rows += n > 30; // a row crossed by a long line
    }
    return rows;
  };
  EXPECT_EQ(inkRows(plain), 0);
  EXPECT_GE(inkRows(under), 1);
}

TEST_F(CanvasTest, TextThatDrawsNothing) {
  frame(100, 40);
  canvas.text(u"", {0, 0, 100, 20}, ".label", Align::Left);
  canvas.text(u"x", {0, 0, 0, 20}, ".label", Align::Left);
  canvas.text(u"x", {0, 0, 100, 20}, ".gone", Align::Left);
  EXPECT_TRUE(ops.empty());
  // A paragraph draws also for a hidden style, and records its height.
  EXPECT_GT(canvas.paragraph(u"x", {0, 0, 100, 20}, ".gone", Align::Left), 0);
  EXPECT_EQ(opsOf(DrawKind::Paragraph).size(), 1u);
}

TEST_F(CanvasTest, FontConfigurationIsFoundBesideTheExecutableFirst) {
  TempDir dir;
  const std::filesystem::path base = dir.path();
  std::filesystem::create_directories(base / "exe" / "config");
  std::filesystem::create_directories(base / "work" / "config");
  auto touch = [](const std::filesystem::path& p) { writeFile(p, "<fontconfig/>"); };
  EXPECT_EQ(StyledCanvas::fontsConfPathIn(base / "exe", base / "work"), std::filesystem::path());
  touch(base / "work" / "config" / "fonts.conf");
  EXPECT_EQ(StyledCanvas::fontsConfPathIn(base / "exe", base / "work"), base / "work" / "config" / "fonts.conf");
  touch(base / "exe" / "config" / "fonts.conf");
  EXPECT_EQ(StyledCanvas::fontsConfPathIn(base / "exe", base / "work"), base / "exe" / "config" / "fonts.conf");
}

TEST_F(CanvasTest, LayoutCacheHoldsWhatTheLastFrameDrew) {
  for (int i = 0; i < 3; ++i) {
    frame(200, 40);
    canvas.text(u"siempre", {0, 0, 200, 20}, ".label", Align::Left);
    if (i == 0) canvas.text(u"una vez", {0, 20, 200, 20}, ".label", Align::Left);
    canvas.text(u"siempre", {0, 20, 200, 20}, ".label", Align::Left); // same layout
    canvas.endFrame();
    EXPECT_EQ(canvas.cachedLayoutCount(), i == 0 ? 2u : 1u) << i;
  }
  // Another box size or style is another layout.
  frame(200, 40);
  canvas.text(u"siempre", {0, 0, 150, 20}, ".label", Align::Left);
  canvas.text(u"siempre", {0, 0, 200, 20}, ".big", Align::Left);
  canvas.endFrame();
  EXPECT_EQ(canvas.cachedLayoutCount(), 2u);
  // Drawn from the cache, the text looks the same as freshly laid out.
  frame(200, 40);
  canvas.text(u"siempre", {0, 0, 150, 20}, ".label", Align::Left);
  const Picture cached = targetPixels(target);
  canvas.setLayoutCache(false);
  EXPECT_EQ(canvas.cachedLayoutCount(), 0u);
  frame(200, 40);
  canvas.text(u"siempre", {0, 0, 150, 20}, ".label", Align::Left);
  EXPECT_EQ(targetPixels(target).bytes, cached.bytes);
  EXPECT_EQ(canvas.cachedLayoutCount(), 0u);
}

} // namespace
} // namespace vl::test

/*
 * Checks how single values are read, from bare text up to the fields of a Style. parseColor() and
 * parseLength() are called directly, with an output that must stay as it was when the text is
 * refused. Whole properties go through styleOf(), which builds a one-rule sheet and computes the
 * style of ".x". The last test calls Sheet::apply() on a bare Style, with no sheet around it.
 */
#include "drawing/stylesheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace vl::css {
namespace {

// Put in the output before each parse. No row expects this colour, so a refused text that still
// writes a channel is caught.
constexpr Color kUntouched{0.25f, 0.5f, 0.75f, 0.125f};

// Channels come as 0 to 255 and are scaled to 0 to 1, but alpha is taken as it is, already from 0
// to 1.
Color rgba(int r, int g, int b, float a = 1) {
  return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f, a};
}

std::string show(const Color& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

// A tolerance is needed because fractions such as 0xDD / 255 may be rounded differently by the
// parser; 1e-6 is still far below one step of 1/255.
bool same(const Color& x, const Color& y) {
  return std::fabs(x.r - y.r) < 1e-6f && std::fabs(x.g - y.g) < 1e-6f && std::fabs(x.b - y.b) < 1e-6f &&
         std::fabs(x.a - y.a) < 1e-6f;
}

TEST(StylesheetValues, Colours) {
  struct Case {
    const char* text;
    bool ok;
    Color colour;
  };
  // Short hex doubles each digit, so "#abcd" is AA, BB, CC with an alpha of DD/255; 3, 4, 6 or 8
  // digits are accepted. The functions take three or four numbers, whichever of the two names is
  // used, with commas, spaces or a slash between them. Values out of range are clamped rather than
  // refused: 300 becomes 255, 200% becomes 1 and an alpha of -1 becomes 0. Units, hex numbers,
  // "inf" and "nan" are refused.
  const Case cases[] = {
      {"#ABC", true, rgba(0xAA, 0xBB, 0xCC)},
      {"#abcd", true, rgba(0xAA, 0xBB, 0xCC, 0xDD / 255.0f)},
      {"#7c5cff", true, rgba(0x7C, 0x5C, 0xFF)},
      {"#7C5CFF80", true, rgba(0x7C, 0x5C, 0xFF, 0x80 / 255.0f)},
      {"#12345", false, {}},
      {"#ggg", false, {}},
      {"#", false, {}},
      {"#123456789", false, {}},
      {"# abc", false, {}},
      {" Transparent ", true, {0, 0, 0, 0}},
      {"none", true, {0, 0, 0, 0}},
      {"RED", true, rgba(255, 0, 0)},
      {"crimson", true, rgba(0xDC, 0x14, 0x3C)},
      {"grey", true, rgba(0x80, 0x80, 0x80)},
      {"rebeccapurple", false, {}},
      {"rgb(0 0 0)", true, rgba(0, 0, 0)},
      {"rgba(0,0,0)", true, rgba(0, 0, 0)},
      {"rgba(0,0,0,-1)", true, rgba(0, 0, 0, 0)},
      {"rgb(255 0 0 / 50%)", true, rgba(255, 0, 0, 0.5f)},
      {"rgba(255, 0, 0, .5)", true, rgba(255, 0, 0, 0.5f)},
      {"rgb(300, 0, 0)", true, rgba(255, 0, 0)},
      {"rgb(50%, 0%, 200%)", true, {0.5f, 0, 1, 1}},
      {"RGB(+12.5e1, 0, 0)", true, rgba(125, 0, 0)},
      {"rgba(124, 92, 255, 0.45)", true, rgba(124, 92, 255, 0.45f)},
      {"rgb(1,2)", false, {}},
      {"rgb(1,2,3,4,5)", false, {}},
      {"rgb()", false, {}},
      {"rgb(1px, 2, 3)", false, {}},
      {"rgb(inf, 0, 0)", false, {}},
      {"rgb(nan, 0, 0)", false, {}},
      {"rgb(0x10, 0, 0)", false, {}},
      {"rgb(1,5, 0, 0)", true, rgba(1, 5, 0, 0)}, // a decimal comma is a separator
      {"rgb(1.5.5, 0, 0)", false, {}},
      {"rgb(%, 0, 0)", false, {}},
      {"rgb(1, 2, 3", false, {}},
      {"hsl(0, 0%, 0%)", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    Color out = kUntouched;
    ASSERT_EQ(parseColor(c.text, out), c.ok) << c.text;
    // For refused text the row's own colour is ignored and the sentinel is what must still be
    // there.
    const Color want = c.ok ? c.colour : kUntouched;
    EXPECT_TRUE(same(out, want)) << c.text << ": " << show(out) << " wanted " << show(want);
  }
}

TEST(StylesheetValues, Lengths) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  // The limits are -4000 and 4000, both included, and a length beyond them is refused, not
  // clamped: "4000.01" fails. "px" in either case, or no unit at all, is accepted, also after a
  // space. An exponent may underflow, so "1e-999px" is a valid 0.
  const Case cases[] = {
      {"12", true, 12},       {"12px", true, 12},     {" 12 PX ", true, 12},   {"-3.5px", true, -3.5f},
      {".5px", true, 0.5f},   {"+7px", true, 7},      {"1e3px", true, 1000},   {"4000", true, 4000},
      {"-4000px", true, -4000}, {"5.", true, 5},      {"12pt", false, 0},      {"1em", false, 0},
      {"50%", false, 0},      {"4000.5", false, 0},   {"4000.01", false, 0},   {"-4001", false, 0},
      {"1e5", false, 0},      {"inf", false, 0},      {"nan", false, 0},       {"0x10", false, 0},
      {"1,5px", false, 0},    {"px", false, 0},       {"", false, 0},          {"- 3", false, 0},
      {"1e", false, 0},       {"1e-999px", true, 0},
  };
  for (const auto& c : cases) {
    // -99 would be a legal length, but no row expects it, so it can mark an output that was not
    // written.
    float out = -99;
    ASSERT_EQ(parseLength(c.text, out), c.ok) << c.text;
    EXPECT_FLOAT_EQ(out, c.ok ? c.value : -99) << c.text;
  }
}

// The style of ".x" after ".x { <declarations> }", for property tables.
Style styleOf(const std::string& declarations) {
  Sheet s;
  s.add(".x { " + declarations + " }", "t");
  // A known property with an unusable value is no error, so this holds for the rows with "bogus"
  // or "1em" too.
  EXPECT_TRUE(s.errors().empty()) << declarations;
  return s.compute(".x");
}

// Each row starts from the defaults, as styleOf() makes a new sheet. Some properties clamp:
// font-size to 6 to 48, font-weight to at most 900. Unusable text has a different effect per
// property: "font-size: 1em" keeps 12, "color: bogus" keeps the earlier blue, "opacity: abc" gives
// 0 and "font-weight: bolder" gives 100. The border shorthand lets -2px through, while
// border-width raises it to 0.
TEST(StylesheetValues, PropertyValues) {
  struct Case {
    const char* declarations;
    // A std::function rather than a plain function pointer, because some of the checks capture the
    // colours declared below.
    std::function<bool(const Style&)> holds;
  };
  // Captured by reference in the table, so they must be declared before it and live as long.
  const Color red = rgba(255, 0, 0), blue = rgba(0, 0, 255), green = rgba(0, 128, 0);
  // A gradient keeps its first and last colour and ignores stop positions, so "#111, #222 60%,
  // #333" runs from #111 to #333; with a single colour there is no gradient. A plain colour after
  // it, in the same value or in a later background-color, switches it off. A new background-color
  // leaves the image alone, "background-image: none" removes only the image, and "background:
  // none" clears colour, image and gradient. Only the first font family is kept, and commas inside
  // its quotes belong to the name.
  const Case cases[] = {
      {"font-size: 100px", [](const Style& s) { return s.fontSize == 48; }},
      {"font-size: 2px", [](const Style& s) { return s.fontSize == 6; }},
      {"font-size: 1em", [](const Style& s) { return s.fontSize == 12; }},
      {"font-size: 14.5", [](const Style& s) { return s.fontSize == 14.5f; }},
      {"font-weight: 950", [](const Style& s) { return s.fontWeight == 900; }},
      {"font-weight: 550", [](const Style& s) { return s.fontWeight == 550; }},
      {"font-weight: BOLD", [](const Style& s) { return s.fontWeight == 700; }},
      {"font-weight: bold; font-weight: normal", [](const Style& s) { return s.fontWeight == 400; }},
      {"font-weight: bolder", [](const Style& s) { return s.fontWeight == 100; }},
      {"font-weight: 99999999999999999999999", [](const Style& s) { return s.fontWeight == 900; }},
      {"opacity: -1", [](const Style& s) { return s.opacity == 0; }},
      {"opacity: abc", [](const Style& s) { return s.opacity == 0; }},
      {"opacity: 50%", [](const Style& s) { return s.opacity == 1; }},
      {"opacity: .25", [](const Style& s) { return s.opacity == 0.25f; }},
      {"border: 2px solid red", [&](const Style& s) { return s.borderWidth == 2 && same(s.borderColor, red); }},
      {"border-color: blue; border: solid", [&](const Style& s) { return s.borderWidth == 0 && same(s.borderColor, blue); }},
      {"border: -2px", [](const Style& s) { return s.borderWidth == -2; }},
      {"border-width: 3px; border-width: -2px", [](const Style& s) { return s.borderWidth == 0; }},
      {"border-width: thick", [](const Style& s) { return s.borderWidth == 0; }},
      {"border-radius: -3px", [](const Style& s) { return s.radius == 0; }},
      {"border-radius: 9px", [](const Style& s) { return s.radius == 9; }},
      {"width: -20px", [](const Style& s) { return s.width == -20; }},
      {"width: 20%", [](const Style& s) { return s.width == -1; }},
      {"display: NONE", [](const Style& s) { return s.hidden; }},
      {"display: none; display: block", [](const Style& s) { return !s.hidden; }},
      {"background-size: CONTAIN", [](const Style& s) { return s.backgroundSize == "contain"; }},
      {"color: blue; color: bogus", [&](const Style& s) { return same(s.color, blue); }},
      {"font-family: \"Noto Sans\", Arial", [](const Style& s) { return s.fontFamily == "Noto Sans"; }},
      {"font-family: 'Segoe UI Variable Text, Segoe UI'",
       [](const Style& s) { return s.fontFamily == "Segoe UI Variable Text, Segoe UI"; }},
      {"font-family: Arial, X", [](const Style& s) { return s.fontFamily == "Arial"; }},
      {"font-family: , , ", [](const Style& s) { return s.fontFamily == "Segoe UI"; }},
      {"font-family: \"ñ", [](const Style& s) { return s.fontFamily.empty(); }}, // never half a character
      {"background: linear-gradient(to bottom, #111, #222 60%, #333)",
       [](const Style& s) { return s.gradient && same(s.background, rgba(0x11, 0x11, 0x11)) && same(s.gradientEnd, rgba(0x33, 0x33, 0x33)); }},
      {"background: linear-gradient(rgba(0, 0, 0, .4) 50%, blue)",
       [&](const Style& s) { return s.gradient && same(s.background, rgba(0, 0, 0, 0.4f)) && same(s.gradientEnd, blue); }},
      {"background: linear-gradient(red, blue) green", [&](const Style& s) { return !s.gradient && same(s.background, green); }},
      {"background: linear-gradient(red)", [](const Style& s) { return !s.gradient && s.background.a == 0; }},
      {"background: red url('a b.png'); background-image: none",
       [&](const Style& s) { return same(s.background, red) && s.backgroundImage.empty(); }},
      {"background: red url(x.png); background: none",
       [](const Style& s) { return s.background.a == 0 && s.backgroundImage.empty() && !s.gradient; }},
      {"background: url( \"Dir/A b.png\" )", [](const Style& s) { return s.backgroundImage == "Dir/A b.png"; }},
      {"background: url(https://x.example/p.png)", [](const Style& s) { return s.backgroundImage == "https://x.example/p.png"; }},
      {"background-color: URL(x.png)", [](const Style& s) { return s.backgroundImage == "x.png"; }},
      {"background: url(x.png); background-color: url(y.png", [](const Style& s) { return s.backgroundImage.empty(); }},
      {"background: url(\"\")", [](const Style& s) { return s.backgroundImage.empty(); }},
      {"background: url(x.png); background-color: blue",
       [&](const Style& s) { return s.backgroundImage == "x.png" && same(s.background, blue); }},
      {"background: linear-gradient(red, blue); background-color: green",
       [&](const Style& s) { return !s.gradient && same(s.background, green); }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.holds(styleOf(c.declarations))) << c.declarations;
}

TEST(StylesheetValues, ApplyIgnoresUnknownNamesAndEmptyValues) {
  Style s;
  Sheet::apply(s, "--x", "red");
  Sheet::apply(s, "colour", "red");
  // An empty value must not reset the background or turn it into something else.
  Sheet::apply(s, "background", "");
  Sheet::apply(s, "COLOR", "red"); // names arrive lowercased; others do nothing
  const Style d;
  EXPECT_TRUE(same(s.color, d.color));
  EXPECT_TRUE(same(s.background, d.background));
  // The counterpart to the calls above: the same value under the lowercase name does take effect,
  // so the unchanged colour before was not just apply() doing nothing.
  Sheet::apply(s, "color", "red");
  EXPECT_TRUE(same(s.color, rgba(255, 0, 0)));
}

} // namespace
} // namespace vl::css

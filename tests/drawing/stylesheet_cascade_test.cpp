/*
 * Feeds small sheets to a Sheet and checks the Style that comes out for a key, which is a path of
 * elements such as ".a .b:hover". Rules are added first, then style() answers for a key and hands
 * out a reference, while compute() works out the same answer for comparison. The checks go from
 * the bare defaults through matching and precedence to inheritance. Last comes the memo behind
 * style(), which has to survive thousands of new keys and still follow rules added later.
 */
#include "drawing/stylesheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vl::css {
namespace {

// Turns a colour into a word so that table rows and failure messages stay readable. Opaque names
// need an alpha of exactly 1, so a half-transparent red reads "other". Green is 128/255, as in
// CSS, not a full channel.
std::string named(const Color& c) {
  auto is = [&](float r, float g, float b) {
    return std::fabs(c.r - r) < 1e-6f && std::fabs(c.g - g) < 1e-6f && std::fabs(c.b - b) < 1e-6f && c.a == 1;
  };
  if (is(1, 0, 0)) return "red";
  if (is(0, 0, 1)) return "blue";
  if (is(0, 128 / 255.0f, 0)) return "green";
  if (is(1, 1, 1)) return "white";
  if (c.a == 0 && c.r == 0 && c.g == 0 && c.b == 0) return "transparent";
  return "other";
}

// Compares field by field and without tolerance, since both sides should come from the same
// calculation on the same rules. A field added to Style has to be added here too, or a difference
// in it goes unnoticed.
bool equal(const Style& a, const Style& b) {
  auto same = [](const Color& x, const Color& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; };
  return same(a.background, b.background) && same(a.gradientEnd, b.gradientEnd) && a.gradient == b.gradient &&
         a.backgroundImage == b.backgroundImage && a.backgroundSize == b.backgroundSize && same(a.color, b.color) &&
         same(a.borderColor, b.borderColor) && a.borderWidth == b.borderWidth && a.radius == b.radius &&
         a.opacity == b.opacity && a.fontSize == b.fontSize && a.fontWeight == b.fontWeight &&
         a.fontFamily == b.fontFamily && a.width == b.width && a.hidden == b.hidden;
}

TEST(StylesheetCascade, NoRulesGiveTheDefaults) {
  Sheet s;
  // The empty key is a legal question as well and gets the same defaults.
  for (const char* key : {"body", ".x", ".a .b:hover", ""}) {
    const Style& st = s.style(key);
    EXPECT_EQ(named(st.background), "transparent") << key;
    EXPECT_EQ(named(st.color), "white") << key;
    EXPECT_EQ(st.fontSize, 12) << key;
    EXPECT_EQ(st.fontWeight, 400) << key;
    EXPECT_EQ(st.fontFamily, "Segoe UI") << key;
    EXPECT_EQ(st.backgroundSize, "cover") << key;
    EXPECT_EQ(st.opacity, 1) << key;
    EXPECT_EQ(st.borderWidth, 0) << key;
    EXPECT_EQ(st.width, -1) << key;
    EXPECT_FALSE(st.hidden) << key;
  }
}

// Which colour each key ends with, for one sheet.
TEST(StylesheetCascade, MatchingAndPrecedence) {
  struct Case {
    const char* sheet;
    const char* key;
    const char* colour;
  };
  // Specificity decides first: "#p" (100) beats ".a.b.c" (30). Equal scores go to the later rule,
  // and !important outranks both, with specificity deciding again between two important ones. A
  // spaced ">" acts as a plain descendant step, while "a>b" is one name. A var() that finds
  // neither variable nor fallback drops its declaration, so body's red is inherited. The names are
  // stored in lower case but looked up as written, so var(--C) misses --c. An !important on the
  // variable itself does not pass to the declaration using it.
  const Case cases[] = {
      {".a { color: red } .b { color: blue }", ".a.b", "blue"},
      {".a { color: red } .b { color: blue }", ".b.a", "blue"},
      {"#p { color: red } .a.b.c { color: blue }", ".a.b.c#p", "red"},
      {".a { color: red !important } #p .a { color: blue }", "#p .a", "red"},
      {".a { color: red !important } #p .a { color: blue } .a { color: green !important }", "#p .a", "green"},
      {"#p .a { color: blue !important } .a { color: green !important }", "#p .a", "blue"},
      {".a { color: red; color: blue }", ".a", "blue"},
      {".a .b { color: red }", ".a .b", "red"},
      {".a .b { color: red }", ".a .x .b", "red"},
      {".a .b { color: red }", ".a.z .x .b:hover", "red"},
      {".a .b { color: red }", ".b", "white"},
      {".a .b { color: red }", ".a.b", "white"},
      {".a .b { color: red }", ".b .a", "white"},
      {".a .a { color: red }", ".a", "white"},
      {".a .a { color: red }", ".a .a", "red"},
      {".a .b .c { color: red }", ".a .c .b .c", "red"},
      {".a .b .c { color: red }", ".b .a .c", "white"},
      {"* { color: red }", "body", "red"},
      {"* { color: red }", ".q .r", "red"},
      {"*.x { color: red }", ".x", "red"},
      {"body .x { color: red }", ".x", "white"},
      {"body .x { color: red }", "body .x", "red"},
      {"a > b { color: red }", "a b", "red"},
      {"a>b { color: red }", "a b", "white"},
      {":hover { color: red }", ".button:hover", "red"},
      {".x:hover { color: red } .x { color: blue }", ".x:hover", "red"},
      {".x { color: blue } .y { color: red }", ".x", "blue"},
      {".x { color: red !important; }", ".x", "red"},
      {".x { color: red ! important }", ".x", "white"},
      {":root { --c: red !important } .x { color: var(--c) } .x { color: blue }", ".x", "blue"},
      {":root { --c: #f00 } .x { color: var(--c) }", ".x", "red"},
      {":root { --c: #fff; --d: var(--c) } .x { color: var(--d) }", ".x", "white"},
      {":root { --c: red } .x { color: var(--missing, var(--c)) }", ".x", "red"},
      {":root { --c: red } .x { color: var( --c ) }", ".x", "red"},
      {".x { color: var(--missing, rgb(0, 0, 255)) }", ".x", "blue"},
      {"body { color: red } .x { color: var(--missing) }", ".x", "red"},
      {":root { --c: blue } body { color: red } .x { color: var(--C) }", ".x", "red"},
      {":root { --a: var(--a) } .x { color: var(--a, red) }", ".x", "white"},
      {":root { --c: red } .x { color: var(--c }", ".x", "red"}, // runs to the end
      {":root { --r: 255 } .x { color: rgb(var(--r), 0, 0) }", ".x", "red"},
      {"body { color: red } .a .b { color: blue }", ".a .b .c", "blue"},
      {"body { color: red } .a { color: blue }", ".x .a .y", "blue"}, // through ".x .a"
  };
  for (const auto& c : cases) {
    Sheet s;
    s.add(c.sheet, "t");
    // Values that cannot be used, such as "red ! important" or a missing variable, are dropped
    // without an error line.
    EXPECT_TRUE(s.errors().empty()) << c.sheet;
    EXPECT_EQ(named(s.style(c.key).color), c.colour) << c.sheet << " @ " << c.key;
    // The key was already asked for one line up, so this sets the kept answer against a newly
    // computed one.
    EXPECT_TRUE(equal(s.style(c.key), s.compute(c.key))) << c.sheet << " @ " << c.key;
  }
}

TEST(StylesheetCascade, OnlyTextAndFontAreInherited) {
  Sheet s;
  // Each value differs from its default, so a property that wrongly passes down to a child shows
  // up below.
  s.add("body { color: red; font-size: 14px; font-weight: 700; font-family: Noto; background: blue; "
        "border: 2px solid red; border-radius: 4px; opacity: .5; width: 100px; display: none } "
        ".x { font-size: 20px }",
        "t");
  // ".z .y" matches no rule at all, yet still gets body's text properties: body acts as the
  // ancestor of keys that do not mention it.
  for (const char* key : {".x", ".x .y", ".z .y"}) {
    const Style& st = s.style(key);
    EXPECT_EQ(named(st.color), "red") << key;
    EXPECT_EQ(st.fontWeight, 700) << key;
    EXPECT_EQ(st.fontFamily, "Noto") << key;
    EXPECT_EQ(named(st.background), "transparent") << key;
    EXPECT_EQ(st.borderWidth, 0) << key;
    EXPECT_EQ(st.radius, 0) << key;
    EXPECT_EQ(st.opacity, 1) << key;
    EXPECT_EQ(st.width, -1) << key;
    EXPECT_FALSE(st.hidden) << key;
  }
  EXPECT_EQ(s.style(".x").fontSize, 20);
  EXPECT_EQ(s.style(".x .y").fontSize, 20); // through ".x"
  EXPECT_EQ(s.style(".x .z .y").fontSize, 20); // through ".x .z", which has it from ".x"
  EXPECT_EQ(s.style(".z .y").fontSize, 14);
}

TEST(StylesheetCascade, MemoKeepsItsAddressAndFollowsNewRules) {
  Sheet s;
  s.add(".a { color: red } .a .b { font-size: 20px }", "t");
  // Held as a reference on purpose: the address must stay good while the memo grows.
  const Style& a = s.style(".a");
  const Style* where = &a;
  // Thousands of keys (and their parents) later the first style has not moved.
  for (int i = 0; i < 5000; ++i) s.style(".k" + std::to_string(i) + " .a .b.c" + std::to_string(i));
  EXPECT_EQ(&s.style(".a"), where);
  // Reads through the old pointer, which would dangle if growth moved the stored styles.
  EXPECT_EQ(named(where->color), "red");
  EXPECT_EQ(s.style(".a .b").fontSize, 20);

  // Each spelling of a key is its own entry, with the same result.
  EXPECT_NE(&s.style(".a.b"), &s.style(".b.a"));
  EXPECT_TRUE(equal(s.style(".a.b"), s.style(".b.a")));

  // A deep key: every ancestor is computed and kept on the way.
  std::string deep = ".a";
  for (int i = 0; i < 1000; ++i) deep += " .b";
  EXPECT_EQ(s.style(deep).fontSize, 20);
  // The red is set on ".a" alone and has to come down through a thousand levels of ".b".
  EXPECT_EQ(named(s.style(deep).color), "red");

  // New rules must discard the kept answers, or ".a" would go on saying red. The earlier reference
  // and pointer are not read after this point, so nothing here promises that they outlive a new
  // rule.
  s.add(".a { color: blue } .q { font-size: 30px }", "u");
  EXPECT_EQ(named(s.style(".a").color), "blue");
  EXPECT_EQ(named(s.style(".a .b").color), "blue"); // the parent is computed afresh too
  // Same selector and so the same specificity as the 20px rule; the later one wins. Rules that
  // come in through addRule() must refresh kept styles just as add() does.
  s.addRule(".a .b", "font-size: 22px", "v", "font-size: 22px", 0);
  EXPECT_EQ(s.style(".a .b").fontSize, 22);
}

} // namespace
} // namespace vl::css

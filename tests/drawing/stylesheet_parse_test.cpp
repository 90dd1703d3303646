/*
 * Checks how sheet text becomes rules, variables and error lines. The splitting helpers come
 * first, then add() is run on small texts and its results are read back through rules(), errors()
 * and variables(). Rules are flattened to strings by dump(), so a row can state path, specificity
 * and declarations at once. The last tests pin the two limits, one on the number of errors and one
 * on the size of a sheet.
 */
#include "drawing/stylesheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vl::css {
namespace {

using Lines = std::vector<std::string>;

// One line per rule: compounds in braces with their parts, the specificity,
// then the declarations as name=value.
std::string dump(const Rule& r) {
  std::string out;
  // A "*" leaves a compound with no parts, which prints as "{}".
  for (const auto& c : r.path) {
    out += "{";
    for (size_t i = 0; i < c.size(); ++i) out += (i ? " " : "") + c[i];
    out += "}";
  }
  out += " " + std::to_string(r.specificity);
  // Declarations print in the order in which they were written, as the "--my-var" row shows by
  // coming after "color".
  for (const auto& [name, value] : r.declarations) out += " " + name + "=" + value;
  return out;
}

Lines dumpAll(const Sheet& s) {
  Lines out;
  for (const auto& r : s.rules()) out.push_back(dump(r));
  return out;
}

TEST(StylesheetText, SplitAndTrim) {
  struct Case {
    const char* text;
    char sep;
    Lines pieces;
  };
  // A separator counts only outside quotes and parentheses. Pieces are trimmed and empty ones
  // dropped, so " ; ;a;; " gives just "a". The space separator stands for any run of white space.
  const Case cases[] = {
      {"a, b", ',', {"a", "b"}},
      {"rgb(1, 2, 3), red", ',', {"rgb(1, 2, 3)", "red"}},
      {"url(x;y); b", ';', {"url(x;y)", "b"}},
      {"'a;b';\"c;d\";e", ';', {"'a;b'", "\"c;d\"", "e"}},
      {" ; ;a;; ", ';', {"a"}},
      {"a\tb\nc\rd\ve\ff  g", ' ', {"a", "b", "c", "d", "e", "f", "g"}},
      {"url('a b.png') red", ' ', {"url('a b.png')", "red"}},
      {"rgba(0, 0, 0, .4) x", ' ', {"rgba(0, 0, 0, .4)", "x"}},
      {"'open, quote", ',', {"'open, quote"}},   // an unclosed quote runs to the end
      {"a) , b", ',', {"a) , b"}},               // depth below zero: never a separator
      {"", ',', {}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.text, c.sep), c.pieces) << c.text;

  // Trimming takes a narrower set than splitting on a space, which also breaks at vertical tab and
  // form feed.
  EXPECT_EQ(trim(" \t\r\n x y \n"), "x y");
  EXPECT_EQ(trim("\v x \f"), "\v x \f"); // vertical tab and form feed stay
  EXPECT_EQ(trim(""), "");
}

TEST(StylesheetParse, RulesPathsDeclarationsAndSpecificity) {
  struct Case {
    const char* text;
    Lines rules;
  };
  // An id scores 100; a class, pseudo-class, attribute or element name scores 10, so "#x .y:hover"
  // is 100 + 10 + 10 = 120. Repeated parts collapse: ".a.a.a" scores 10. The parts of a compound
  // are sorted, which turns "p.q:hover" into ".q :hover p". A spaced ">" vanishes, but "+" and "~"
  // stay as compounds of their own and add 10 each. Property and pseudo-class names are
  // lowercased, while values and other selector names keep their case. A block without a selector
  // yields neither rule nor error.
  const Case cases[] = {
      {"a { color: red }", {"{a} 10 color=red"}},
      {"A, .B:Hover { COLOR: Red }", {"{A} 10 color=Red", "{.B :Hover} 20 color=Red"}},
      {"#x .y:hover { color: red }", {"{#x}{.y :hover} 120 color=red"}},
      {"p.q:hover, ::x {}", {"{.q :hover p} 30", "{: :x} 20"}},
      {"a > b {} a b {} a>b {}", {"{a}{b} 20", "{a}{b} 20", "{a>b} 10"}},
      {"* {} * .x {} *.x {} .a.a.a {}", {"{} 0", "{}{.x} 10", "{.x} 10", "{.a} 10"}},
      {"[x=1] + y ~ z {}", {"{[x=1]}{+}{y}{~}{z} 50"}},
      {"a { background: url(data:x;y) }", {"{a} 10 background=url(data:x;y)"}},
      {"a { ; ; color: red; }", {"{a} 10 color=red"}},
      {"a { color: red !important; --My-Var:  Some Value  }",
       {"{a} 10 color=red !important --my-var=Some Value"}},
      {"a{color:red}b{color:blue}", {"{a} 10 color=red", "{b} 10 color=blue"}},
      {"{ color: red }", {}},
  };
  for (const auto& c : cases) {
    Sheet s;
    s.add(c.text, "t");
    EXPECT_EQ(dumpAll(s), c.rules) << c.text;
    EXPECT_TRUE(s.errors().empty()) << c.text << ": " << (s.errors().empty() ? "" : s.errors()[0]);
  }
}

TEST(StylesheetParse, ErrorLinesAndWhatSurvives) {
  struct Case {
    const char* text;
    Lines errors;
    Lines rules;
  };
  const Case cases[] = {
      {"/* one\ntwo\nthree */ a {\n colr: red }", {"t, línea 4: propiedad no soportada: colr"}, {"{a} 10"}},
      {"a { color: red } /* open", {}, {"{a} 10 color=red"}},
      {"a { color: /*/ red */ blue }", {}, {"{a} 10 color=blue"}},
      {"a /* { */ { color: red }", {}, {"{a} 10 color=red"}},
      {"@media screen { a { color: red } } b { color: blue }",
       {"t, línea 1: las reglas @ no se usan: @media screen"}, {"{b} 10 color=blue"}},
      {"@import x; a { color: red }", {"t, línea 1: las reglas @ no se usan: @import x; a"}, {}},
      {"a { color: red }\n\n\n@font-face { x: y }", {"t, línea 1: las reglas @ no se usan: @font-face"}, {"{a} 10 color=red"}},
      {"a { color: red", {"t, línea 1: falta '}'"}, {"{a} 10 color=red"}},
      {"a { color: red } b", {"t, línea 1: falta '{'"}, {"{a} 10 color=red"}},
      {"a { color: red } }", {"t, línea 1: falta '{'"}, {"{a} 10 color=red"}},
      {"a {\n  color red;\n  colour: red;\n  border: 0 }",
       {"t, línea 2: falta ':' en 'color red'", "t, línea 3: propiedad no soportada: colour"}, {"{a} 10 border=0"}},
      {"{ bad }", {"t, línea 1: falta ':' en 'bad'"}, {}},
      {"a { x { color: red } }", {"t, línea 1: propiedad no soportada: x { color"}, {"{a} 10"}}, // nested: one body
      {"a { Font-Weight-X: 1 }", {"t, línea 1: propiedad no soportada: font-weight-x"}, {"{a} 10"}},
      // Quotes are cut at 30 bytes, never inside a character.
      {"a { abcdefghijklmnopqrstuvwxyz01ñb }", {"t, línea 1: falta ':' en 'abcdefghijklmnopqrstuvwxyz01ñ'"}, {"{a} 10"}},
      {"a { abcdefghijklmnopqrstuvwxyz012ñ }", {"t, línea 1: falta ':' en 'abcdefghijklmnopqrstuvwxyz012'"}, {"{a} 10"}},
      {"@abcdefghijklmnopqrstuvwxyz0123456789 {}", {"t, línea 1: las reglas @ no se usan: @abcdefghijklmnopqrstuvwxyz012"}, {}},
      {"a { color: red }\r\n\r\nb { x: 1 }", {"t, línea 3: propiedad no soportada: x"}, {"{a} 10 color=red", "{b} 10"}},
      // Quoted text stays on one line: breaks and other control bytes read as spaces.
      {"a {\n  color\r\n  red;\n}", {"t, línea 2: falta ':' en 'color    red'"}, {"{a} 10"}},
      {"a { co\tl\x7for\n: red }", {"t, línea 1: propiedad no soportada: co l or"}, {"{a} 10"}},
      {"@import x;\nb\x01 { color: red }", {"t, línea 1: las reglas @ no se usan: @import x; b "}, {}},
  };
  for (const auto& c : cases) {
    Sheet s;
    s.add(c.text, "t");
    EXPECT_EQ(s.errors(), c.errors) << c.text;
    EXPECT_EQ(dumpAll(s), c.rules) << c.text;
  }
}

TEST(StylesheetParse, RootVariables) {
  Sheet s;
  s.add(":root { --Accent: red; color: blue } body, :root { --x: 1 } :root .y { --z: 2 }", "a");
  // Only a selector that is exactly ":root" defines variables, alone or within a list; "--z" under
  // ":root .y" stays an ordinary declaration. Names are stored in lower case.
  EXPECT_EQ(s.variables(), (std::map<std::string, std::string>{{"--accent", "red"}, {"--x", "1"}}));
  // "body, :root" counts as two rules. The assert stops the test before the index below could run
  // past the end.
  ASSERT_EQ(s.rules().size(), 4u);
  // ":root" scores 0, unlike the other pseudo-classes in these tables, which score 10.
  EXPECT_EQ(dump(s.rules()[0]), "{:root} 0 --accent=red color=blue");
  // A later text redefines a variable for every rule, earlier ones included.
  s.add(":root { --accent: blue }", "b");
  EXPECT_EQ(s.variables().at("--accent"), "blue");
}

TEST(StylesheetParse, AtMostTwentyErrorsOverAllTexts) {
  std::string bad;
  // One rule per line, so the number in the property name is also the line number expected in the
  // error.
  for (int i = 1; i <= 25; ++i) bad += "a { x" + std::to_string(i) + ": 1 }\n";
  Sheet one;
  one.add(bad, "t");
  ASSERT_EQ(one.errors().size(), 20u);
  EXPECT_EQ(one.errors().front(), "t, línea 1: propiedad no soportada: x1");
  EXPECT_EQ(one.errors().back(), "t, línea 20: propiedad no soportada: x20");
  EXPECT_EQ(one.rules().size(), 25u); // the rules themselves are all kept

  Sheet shared;
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += "a { nope }\n";
  shared.add(fifteen, "uno");
  // The second text finds 15 of the 20 places taken, so only its first five errors are kept, at
  // indexes 15 to 19.
  shared.add(fifteen, "dos");
  ASSERT_EQ(shared.errors().size(), 20u);
  EXPECT_EQ(shared.errors()[14], "uno, línea 15: falta ':' en 'nope'");
  EXPECT_EQ(shared.errors()[15], "dos, línea 1: falta ':' en 'nope'");
  EXPECT_EQ(shared.errors()[19], "dos, línea 5: falta ':' en 'nope'");
}

TEST(StylesheetParse, SelectorListsTimesDeclarationsAreBounded) {
  // Each selector copies the block: 4000 selectors times 200 long
  // declarations would hold about 60 MB of copies.
  std::string text;
  for (int i = 0; i < 4000; ++i) text += (i ? ",a" : "a");
  text += " {";
  for (int i = 0; i < 200; ++i) text += " --v" + std::to_string(i) + ": " + std::string(40, 'x') + ";";
  text += " }\nb { color: red }";
  Sheet s;
  s.add(text, "t");
  // Without a limit there would be 4000 + 1 rules. The two bounds show that some copies are
  // dropped and some kept, without fixing the exact limit.
  EXPECT_LT(s.rules().size(), 4001u);
  EXPECT_GT(s.rules().size(), 100u);
  // One line stands for all the dropped selectors, so that they do not use up the places for other
  // errors.
  EXPECT_EQ(s.errors(), Lines{"t, línea 1: la hoja es demasiado grande: se ignoran reglas"});
  EXPECT_EQ(dump(s.rules().back()), "{b} 10 color=red"); // a block that still fits is kept
}

} // namespace
} // namespace vl::css

/*
 * Checks how ThemeStore builds a css::Sheet out of the built-in rules, a theme file, the rules
 * made for a background picture and the user's own file, with later sources winning. A test writes
 * files into a temporary folder, calls load with a theme name and a background, then reads styles,
 * errors and stamps back from the store. Loading replaces the sheet and records the file times, so
 * a change on disk shows up as a difference between stamp() and the stored stamps until the next
 * load. The remaining tests cover the size cap, the listing of names, the cleaning of background
 * addresses and paths, and things that are not regular files standing where a stylesheet belongs.
 */
#include "drawing/theme_store.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace vl {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::writeFile;
using Lines = std::vector<std::string>;

// A store pointed at its own temporary folder, which starts with an empty themes directory and no
// user file. The store is declared after dir, so it is destroyed before it.
struct Folder {
  TempDir dir;
  ThemeStore store;
  Folder() {
    fs::create_directories(dir / "themes");
    store.folder = dir.path();
  }
  void theme(const std::string& name, const std::string& text) { writeFile(dir / "themes" / (name + ".css"), text); }
  void user(const std::string& text) { writeFile(dir / "theme.css", text); }
};

// Channels are scaled to 0-255 and rounded, so 34/255 still compares equal to 0x22 despite float
// error. Alpha is compared as a fraction instead, with a small tolerance, because values such as
// 0.78 are not whole steps of 255.
bool rgbIs(const css::Color& c, int r, int g, int b, float a) {
  auto ch = [](float v) { return static_cast<int>(std::lround(v * 255)); };
  return ch(c.r) == r && ch(c.g) == g && ch(c.b) == b && std::fabs(c.a - a) < 1e-5f;
}

TEST(ThemeStore, SourcesInOrderWithTheirLabels) {
  Folder f;
  f.theme("t", "body { background: #010203 }\n.x { color: #111111; font-size: 20px }\n.chat { background: #102030 }\nbad");
  f.user(".x { color: #222222 }\n\n.y { colr: red }\n.sidebar { background: #405060 }");
  f.store.load("t", "https://example.com/a.png");
  EXPECT_EQ(f.store.theme, "t");
  EXPECT_EQ(f.store.background, "https://example.com/a.png");
  // Errors come in load order, theme before user, and a bad property does not stop the rules after
  // it: .sidebar below still applies.
  EXPECT_EQ(f.store.sheet.errors(), (Lines{"t.css, línea 3: falta '{'", "theme.css, línea 3: propiedad no soportada: colr"}));
  const css::Sheet& s = f.store.sheet;
  EXPECT_TRUE(rgbIs(s.style("body").background, 1, 2, 3, 1));    // theme over built-in
  EXPECT_TRUE(rgbIs(s.style(".x").color, 0x22, 0x22, 0x22, 1));  // user over theme
  // The user's .x sets just a colour, so the theme's size survives: sources merge property by
  // property, not rule by rule.
  EXPECT_EQ(s.style(".x").fontSize, 20);
  EXPECT_EQ(s.style("body").backgroundImage, "https://example.com/a.png");
  EXPECT_TRUE(rgbIs(s.style(".sidebar").background, 0x40, 0x50, 0x60, 1)); // user over background
  // The background's translucent panels override the theme and keep its colour.
  EXPECT_TRUE(rgbIs(s.style(".chat").background, 0x10, 0x20, 0x30, 0.78f));
  // Neither file styles .members, so the colour under the new alpha is the built-in one.
  EXPECT_TRUE(rgbIs(s.style(".members").background, 0x13, 0x14, 0x19, 0.78f));
}

TEST(ThemeStore, BuiltInAndMissingThemes) {
  Folder f;
  f.theme("oscuro", "nope"); // never read: the built-in theme has no file
  f.user(".x { color: red }");
  f.store.load("", "");
  // An empty name falls back to the built-in theme, and the store keeps the resolved name.
  EXPECT_EQ(f.store.theme, "oscuro");
  EXPECT_TRUE(f.store.sheet.errors().empty());
  // This count includes the user's single rule, which is loaded in the later calls too, so the
  // totals can be compared directly.
  const size_t builtIn = f.store.sheet.rules().size();
  f.store.load("nada", "");
  EXPECT_EQ(f.store.theme, "nada");
  // A theme without a file is no error: its name is kept and it adds no rules.
  EXPECT_TRUE(f.store.sheet.errors().empty());
  EXPECT_EQ(f.store.sheet.rules().size(), builtIn);
  EXPECT_TRUE(rgbIs(f.store.sheet.style(".x").color, 255, 0, 0, 1));

  // Loading again starts from a fresh sheet: nothing doubles.
  f.store.load("nada", "");
  EXPECT_EQ(f.store.sheet.rules().size(), builtIn);
}

TEST(ThemeStore, ReadsUpToTheCapAfterTheMark) {
  TempDir dir;
  const std::string mark = "\xEF\xBB\xBF";
  const std::string rule = ".x { color: red }";
  struct Case {
    std::string contents;
    std::string read;
  };
  // Valid CSS of exactly the cap's length: the 17-byte rule padded with spaces. One more byte must
  // tip it over.
  const std::string full = rule + std::string(ThemeStore::kMaxFileBytes - rule.size(), ' ');
  // The cap counts what follows the byte order mark, so mark + full is read whole although the
  // file is three bytes over. Past the cap nothing is returned, rather than a cut-off stylesheet.
  const Case cases[] = {
      {mark + rule, rule},
      {rule, rule},
      {"", ""},
      {full, full},
      {mark + full, full},
      {full + " ", ""},
      {mark + full + " ", ""},
      {std::string(600000, ' '), ""},
      {mark + mark + rule, mark + rule}, // only one mark is taken off
  };
  for (const auto& c : cases) {
    writeFile(dir / "f.css", c.contents);
    EXPECT_EQ(ThemeStore::read(dir / "f.css"), c.read) << c.contents.size();
  }
  // Missing, empty and oversized files all read as an empty string, so the result alone cannot
  // tell them apart; load reports the oversized case through the sheet's errors.
  EXPECT_EQ(ThemeStore::read(dir / "missing.css"), "");
  EXPECT_EQ(ThemeStore::read(dir.path()), ""); // a folder reads as nothing

  Folder f;
  f.theme("big", full);
  f.store.load("big", "");
  EXPECT_TRUE(rgbIs(f.store.sheet.style(".x").color, 255, 0, 0, 1));
  f.theme("big", full + " ");
  f.user(mark + ".y { color: red }");
  f.store.load("big", "");
  EXPECT_TRUE(rgbIs(f.store.sheet.style(".x").color, 0xec, 0xee, 0xf4, 1)); // ignored: body text
  EXPECT_TRUE(rgbIs(f.store.sheet.style(".y").color, 255, 0, 0, 1));
  // An ignored file is named in the error list, never silently dropped.
  EXPECT_EQ(f.store.sheet.errors(), Lines{"big.css pasa de 512 KiB: no se usa"});
  // Emptying the theme leaves the user file as the one possible source of an error.
  f.theme("big", "");
  f.user(full + " ");
  f.store.load("big", "");
  EXPECT_EQ(f.store.sheet.errors(), Lines{"theme.css pasa de 512 KiB: no se usa"});
  f.user(mark + full);
  f.store.load("big", "");
  EXPECT_TRUE(f.store.sheet.errors().empty());
}

TEST(ThemeStore, NamesSortedBehindTheBuiltIn) {
  Folder f;
  for (const char* n : {"b.css", "a.css", "notes.txt", "A.css", "x.CSS", "ñandú.css"}) writeFile(f.dir / "themes" / n, "");
  // Names follow byte order: A (0x41), a (0x61), b (0x62), then ñ, whose UTF-8 starts at 0xC3. The
  // built-in name stays first regardless, and the extension match is case-sensitive, so x.CSS is
  // left out.
  EXPECT_EQ(f.store.names(), (Lines{"oscuro", "A", "a", "b", "ñandú"}));
  f.store.folder = f.dir / "missing";
  EXPECT_EQ(f.store.names(), Lines{"oscuro"});
}

TEST(ThemeStore, BackgroundRulesStayWellFormed) {
  const std::string panels =
      ".sidebar { background: rgba(19, 20, 25, 0.78) }\n"
      ".members { background: rgba(19, 20, 25, 0.78) }\n"
      ".chat { background: rgba(22, 23, 29, 0.78) }\n"
      ".games { background: rgba(22, 23, 29, 0.78) }\n"
      ".rail { background: rgba(14, 15, 19, 0.78) }\n"
      ".voice-panel { background: rgba(16, 17, 22, 0.25) }\n";
  struct Case {
    const char* background;
    const char* css;     // the body rule of backgroundCss, empty for a local path
    const char* picture; // what the body's background image becomes
  };
  // In web addresses quotes and line breaks are dropped, while braces and asterisks are
  // percent-encoded: {a} becomes %7Ba%7D. Local paths get no body rule; they lose quotes and line
  // breaks but keep their braces.
  const Case cases[] = {
      {"https://x.example/a.png", "body { background-image: url(\"https://x.example/a.png\") }\n",
       "https://x.example/a.png"},
      {"https://x.example/\"a\"\r\n.png", "body { background-image: url(\"https://x.example/a.png\") }\n",
       "https://x.example/a.png"},
      {"http://x.example/{a}}/*b*/c.png", "body { background-image: url(\"http://x.example/%7Ba%7D%7D/%2Ab%2A/c.png\") }\n",
       "http://x.example/%7Ba%7D%7D/%2Ab%2A/c.png"},
      {"fondos/{mar}/*playa}.png", "", "fondos/{mar}/*playa}.png"},
      {"C:\\Fotos\\a \"b\"\n.png", "", "C:\\Fotos\\a b.png"},
      {"../assets/furniture/pileta.png", "", "../assets/furniture/pileta.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.background);
    Folder f;
    f.store.load("", "");
    // Set directly, without a load, to show that backgroundCss works from the field's current
    // value.
    f.store.background = c.background;
    EXPECT_EQ(f.store.backgroundCss(), std::string(c.css) + panels);
    f.store.load("", c.background);
    const css::Sheet& s = f.store.sheet;
    // The streamed part runs just when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(s.errors().empty()) << s.errors().front();
    EXPECT_EQ(s.style("body").backgroundImage, c.picture);
    EXPECT_TRUE(rgbIs(s.style(".rail").background, 14, 15, 19, 0.78f));
    EXPECT_TRUE(rgbIs(s.style(".sidebar .voice-panel").background, 16, 17, 22, 0.25f));
  }
}

TEST(ThemeStore, StampsFollowTouchesAndDeletes) {
  Folder f;
  // The smallest time stands for a file that does not exist.
  const auto none = ThemeStore::Stamp::min();
  EXPECT_EQ(f.store.stamp(), std::make_pair(none, none));
  f.store.load("t", "");
  EXPECT_EQ(f.store.userStamp, none);
  EXPECT_EQ(f.store.themeStamp, none);

  f.user(".x { color: red }");
  f.theme("t", ".y { color: red }");
  // Both files were written after the load, so the stored stamps still say there are none. In each
  // pair the user file comes first.
  const auto seen = std::make_pair(f.store.userStamp, f.store.themeStamp);
  EXPECT_NE(f.store.stamp(), seen);
  f.store.load("t", "");
  EXPECT_EQ(f.store.stamp(), std::make_pair(f.store.userStamp, f.store.themeStamp));
  EXPECT_NE(f.store.userStamp, none);
  EXPECT_NE(f.store.themeStamp, none);

  // A touch of either file shows as a change until the next load.
  fs::last_write_time(f.dir / "theme.css", f.store.userStamp + std::chrono::seconds(10));
  EXPECT_NE(f.store.stamp().first, f.store.userStamp);
  f.store.load("t", "");
  EXPECT_EQ(f.store.stamp().first, f.store.userStamp);
  fs::last_write_time(f.dir / "themes" / "t.css", f.store.themeStamp + std::chrono::seconds(10));
  EXPECT_NE(f.store.stamp().second, f.store.themeStamp);
  f.store.load("t", "");

  // A delete changes once, then stays quiet.
  fs::remove(f.dir / "theme.css");
  EXPECT_NE(f.store.stamp().first, f.store.userStamp);
  f.store.load("t", "");
  EXPECT_EQ(f.store.stamp(), std::make_pair(f.store.userStamp, f.store.themeStamp));
  EXPECT_EQ(f.store.userStamp, none);

  // The stamp follows the current theme's file.
  f.store.load("", "");
  // The built-in theme has no file to watch, though themeFile() still gives a path for it.
  EXPECT_EQ(f.store.themeStamp, none);
  EXPECT_EQ(f.store.themeFile(), f.dir / "themes" / "oscuro.css");
  EXPECT_EQ(f.store.userFile(), f.dir / "theme.css");
}

// What stands in place of a stylesheet (a pipe with no writer would hold a plain
// open for good) is skipped: the load ends,
// takes nothing from it and leaves it as it is.
TEST(ThemeStore, WhatStandsInPlaceOfAStylesheetIsSkipped) {
  for (const test::InTheWay kind : test::kEveryInTheWay) {
    for (const char* file : {"theme.css", "themes/mate.css"}) {
      SCOPED_TRACE(std::string(test::nameOf(kind)) + " as " + file);
      Folder f;
      f.user(".x { color: red }");
      f.theme("mate", ".x { color: red }");
      const fs::path p = f.dir / file;
      // Both files held the same rule and one is now replaced, so the red found below can come
      // just from the other.
      test::putInTheWay(p, kind);
      f.store.load("mate", "");
      // The other file still counts.
      EXPECT_TRUE(rgbIs(f.store.sheet.style(".x").color, 255, 0, 0, 1));
      EXPECT_TRUE(test::stillInTheWay(p, kind));
    }
  }
}

} // namespace
} // namespace vl

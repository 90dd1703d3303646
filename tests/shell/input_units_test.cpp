// The pure pieces of input and dispatch: what a paste inserts, how an
// action id splits and reads its number, the file dialog's extension test,
// a file's display stem, and what counts as a mention of the user.

#include "shell/action_id.h"
#include "shell/app_window.h"
#include "shell/gtk_services.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

// Checks static and free functions that turn text into something the window acts on, with no
// window created. Most tests are tables of input and wanted result, run in one loop. The rows sit
// on the edges: size limits that fall inside a character, numbers too large for their type,
// missing parts and letter case. A change in any of these rules shows up as a single named row.
TEST(Paste, AtMostFourThousandUnitsUpToTheFirstNul) {
  const std::string pair = "\xF0\x9F\x98\x80"; // one character, two units
  std::string pairs;
  // Each pair is two units, so this makes 4002, of which 2000 whole pairs fill the limit exactly.
  for (int i = 0; i < 2001; ++i) pairs += pair;
  struct Case {
    const char* name;
    std::string text;
    std::u16string want;
    // Always compared, while an empty want with a size above 0 means the text itself is not, which
    // spares the long rows a copy of the result.
    size_t wantSize;
  };
  // In the last row the literal is split in two because a hex escape would otherwise take the "b"
  // as one more digit. The bad byte becomes one replacement character, giving three units.
  const Case cases[] = {
      {"ascii", std::string(10000, 'a'), {}, 4000},
      {"three-byte characters", [] {
         std::string s;
         for (int i = 0; i < 5000; ++i) s += "\xE2\x82\xAC"; // euro signs
         return s;
       }(), {}, 4000},
      // 4002 units: the cut falls inside the last pair, which goes whole.
      {"no half pair at the cut", pairs, {}, 4000},
      {"cut at a NUL", std::string("ab\0cd", 5), u"ab", 2},
      {"empty", "", u"", 0},
      {"ill-formed bytes", "a\xFF" "b", u"a\uFFFDb", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string got = AppWindow::pasteUnits(c.text);
    EXPECT_EQ(got.size(), c.wantSize);
    if (!c.want.empty() || c.wantSize == 0) {
      EXPECT_EQ(got, c.want);
    }
    if (!got.empty()) {
      // A first half of a pair at the end would mean the cut had split a character.
      EXPECT_FALSE(got.back() >= 0xD800 && got.back() <= 0xDBFF);
    }
  }
  // 3999 units of pairs and one more pair: the pair that would pass 4000 goes.
  std::string odd = "a";
  // The leading "a" shifts all pairs by one: 1 + 2 * 2000 is 4001 units, so the limit falls inside
  // the last pair and 1 + 2 * 1999 = 3999 remain.
  for (int i = 0; i < 2000; ++i) odd += pair;
  EXPECT_EQ(AppWindow::pasteUnits(odd).size(), 3999u);
}

TEST(ActionIds, VerbArgumentAndTheNumberAsAtoiReadsIt) {
  struct Case {
    const char* id;
    const char* verb;
    const char* arg;
    int32_t n;
  };
  // The first colon splits, and later ones stay in the argument: "link:12:5" gives "12:5", whose
  // number stops at the colon and reads 12. Leading blanks and a sign are accepted, no digits give
  // 0, and values out of range stop at the 32-bit limits.
  const Case cases[] = {
      {"share-go", "share-go", "", 0},
      {"channel:2", "channel", "2", 2},
      {"go:-3", "go", "-3", -3},
      {"go:+7x", "go", "+7x", 7},
      {"size:  4", "size", "  4", 4},
      {"size:\t\n9", "size", "\t\n9", 9},
      {"page:-", "page", "-", 0},
      {"note:del:n1", "note", "del:n1", 0},
      {"link:12:5", "link", "12:5", 12},
      {"banner:99999999999", "banner", "99999999999", 2147483647},
      {"banner:-99999999999", "banner", "-99999999999", -2147483647 - 1},
      {"x: 3", "x", " 3", 3},
      {":5", "", "5", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const ActionId a = splitAction(c.id);
    EXPECT_EQ(a.verb, c.verb);
    EXPECT_EQ(a.arg, c.arg);
    EXPECT_EQ(a.n, c.n);
  }
  struct U64 {
    const char* text;
    uint64_t want;
  };
  // Unlike the 32-bit number above, a value too large gives 0 instead of the limit, and so does a
  // minus sign.
  for (U64 c : {U64{"18446744073709551615", 18446744073709551615ull}, U64{"18446744073709551616", 0},
                U64{" 42:7", 42}, U64{"+3", 3}, U64{"-3", 0}, U64{"abc", 0}, U64{"", 0}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(leadingU64(c.text), c.want);
  }
}

TEST(FileDialog, ExtensionsMatchInAnyCase) {
  const std::vector<std::string> audio{".mp3", ".flac"};
  struct Case {
    const char* name;
    bool want;
  };
  // The name's ending is compared with the dot included, so ".mp3" alone matches while "mp3" does
  // not.
  for (Case c : {Case{"a.mp3", true}, Case{"A.MP3", true}, Case{"voz.FlAc", true}, Case{".mp3", true},
                 Case{"a.mp33", false}, Case{"mp3", false}, Case{"a.wav", false}, Case{"", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasExtension(c.name, audio), c.want);
  }
  // An empty list matches nothing; it does not mean "any file".
  EXPECT_FALSE(hasExtension("a.mp3", {}));
}

TEST(FileStem, NameWithoutExtensionCutTo32Bytes) {
  struct Case {
    const char* path;
    std::string want;
  };
  const std::string forty(40, 'a');
  // 31 ASCII bytes, then a two-byte character across the 32nd byte.
  const std::string accented = std::string(31, 'b') + "\xC3\xB1" + "c";
  // Folders go, and only the last extension is removed: "gol.final.wav" keeps its first dot.
  const Case cases[] = {
      {"/x/risa.mp3", "risa"},
      {"gol.final.wav", "gol.final"},
      {"sin-extension", "sin-extension"},
  };
  for (const Case& c : cases) EXPECT_EQ(AppWindow::stemOf(c.path), c.want) << c.path;
  EXPECT_EQ(AppWindow::stemOf("/x/" + forty + ".ogg"), std::string(32, 'a'));
  // Bytes 32 and 33 are one character; cutting at 32 would leave half of it, so the stem ends at
  // 31.
  EXPECT_EQ(AppWindow::stemOf(accented + ".ogg"), std::string(31, 'b'));
}

TEST(Mentions, AnAtSignBeforeTheNameOrTodosInAnyCase) {
  struct Case {
    std::u16string text;
    std::u16string name;
    bool want;
  };
  // An empty name must match nothing, or every at sign would count as a mention.
  const Case cases[] = {
      {u"@Ana hola", u"Ana", true},
      {u"hola @ANA!", u"Ana", true},
      {u"@todos a jugar", u"Ana", true},
      {u"@TODOS", u"Ana", true},
      {u"ana sin arroba", u"Ana", false},
      {u"@An", u"Ana", false},
      {u"@ana", u"", false},       // no name: only "todos" counts
      {u"@", u"", false},
      {u"@\u00C1lvaro", u"\u00E1lvaro", false}, // only A to Z fold
      {u"@\u00C1lvaro", u"\u00C1lvaro", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AppWindow::mentions(c.text, c.name), c.want) << wideToUtf8(c.text);
}

TEST(Composer, WhatEnterMakesOfTheText) {
  using D = AppWindow::Draft;
  struct Case {
    const char* text;
    bool editing;
    // Only matters for plain text: it goes to the channel in the chat view and becomes a bubble
    // elsewhere.
    bool chatView;
    D::Kind kind;
    const char* arg;
  };
  // "/fondo" is matched as a bare prefix, so "/fondos" is a background with "s" as its argument,
  // whereas "/tema" needs something after a space to be a theme. Blanks around the argument are
  // dropped.
  const Case cases[] = {
      {"/fondo", false, true, D::Background, ""},
      {"/fondos", false, true, D::Background, "s"},
      {"/fondo  https://x.com/a.png ", false, true, D::Background, "https://x.com/a.png"},
      {"/tema claro", false, true, D::Theme, "claro"},
      {"/tema", false, true, D::Command, "/tema"},
      {"/temas", false, false, D::Command, "/temas"},
      {"/cocina", false, false, D::Command, "/cocina"},
      {"", false, true, D::Nothing, ""},
      {"hola", false, true, D::Chat, "hola"},
      {"hola", false, false, D::Bubble, "hola"},
      // An edit takes anything, commands and theme words included.
      {"/tema oscuro", true, true, D::Edit, "/tema oscuro"},
      {"/fondo", true, false, D::Edit, "/fondo"},
      {"", true, true, D::Edit, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const D d = AppWindow::readDraft(c.text, c.editing, c.chatView);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.text, c.arg);
  }
}

TEST(Peers, AtMostSixteenAndNoRepeats) {
  std::vector<std::string> fifteen;
  for (int i = 1; i <= 15; ++i) fifteen.push_back("10.0.0." + std::to_string(i));
  auto sixteen = AppWindow::peersWith(fifteen, "192.168.1.5");
  // Stops the test here on an empty result, since the lines below read through it.
  ASSERT_TRUE(sixteen);
  EXPECT_EQ(sixteen->size(), 16u);
  EXPECT_EQ(sixteen->back(), "192.168.1.5");
  EXPECT_FALSE(AppWindow::peersWith(*sixteen, "192.168.1.6"));
  // Fifteen entries leave room for one more, so only the repeat can be the reason for the refusal.
  EXPECT_FALSE(AppWindow::peersWith(fifteen, "10.0.0.3"));
  EXPECT_EQ(AppWindow::peersWith({}, "127.0.0.1"), (std::vector<std::string>{"127.0.0.1"}));
}

} // namespace
} // namespace vl

/*
 * Pins down the JSON text of a match and how that text is read back. Matches are started, adjusted
 * by hand and written with toJson, and the reader is also given odd input to show which values it
 * clamps, replaces or drops. The grid travels as run-length text through encodeGrid and
 * decodeGrid, and fromJson then checks it against the kind of game and the players. The last test
 * joins both directions over running matches.
 */
#include "host/match.h"

#include <gtest/gtest.h>

#include <string>

namespace vl {
namespace {

// A failed parse is reported with its text but does not stop the test, so the checks that follow
// run on whatever v then holds.
JsonValue parse(const std::string& text) {
  JsonValue v;
  EXPECT_TRUE(JsonValue::parse(text, v)) << text;
  return v;
}

// Kind and size are set before start, which lays out the board by kind and fills the free seats
// with bots. The match comes back in its countdown, with one human on team 0.
Match started(GameKind kind, int size, uint32_t seed) {
  Match m;
  m.id = 3;
  m.kind = kind;
  m.size = size;
  m.owner = "u1";
  m.join("u1", "Ana", 0);
  m.start(seed);
  return m;
}

TEST(MatchJson, WireFormOfAFootballMatch) {
  // The numbers are picked to show the rounding: positions and time to one decimal (146.666672
  // gives 146.7, 179.96 gives 180), the aim to two (0.707 gives 0.71).
  Match m = started(GameKind::Football, 1, 9);
  m.time = 179.96f;
  m.players[0].ax = 0.707f;
  m.players[0].ay = 0.707f;
  m.players[0].x = 146.666672f;
  m.players[1].alive = false;
  m.players[1].vx = 55;
  m.bx = 12.34f;
  m.by = -0.05f;
  // The random state, like the velocity and the last kicker, is set here and missing from the
  // expected text: these stay with the host.
  m.rng = 12345;
  m.lastKicker = "u1";
  // start draws the first turn at random, so it is fixed here to keep the text the same.
  m.turn = 0;
  const JsonValue j = m.toJson();
  // "bot" and "out" are written when true and left out otherwise, which is why u1 has neither.
  EXPECT_EQ(j.dump(),
            R"({"bx":12.3,"by":-0.1,"id":3,"kind":0,"owner":"u1","phase":1,"players":[)"
            R"({"ax":0.71,"ay":0.71,"hp":3,"id":"u1","name":"Ana","pts":0,"team":0,"x":146.7,"y":220},)"
            R"({"ax":-1,"ay":0,"bot":true,"hp":3,"id":"bot-0","name":"Tostadora","out":true,"pts":0,"team":1,"x":700,"y":220}],)"
            R"("s0":0,"s1":0,"size":1,"time":180,"turn":0,"winner":-1})");
}

TEST(MatchJson, ShotsAndGridOnlyWhenPresent) {
  Match m = started(GameKind::Balloons, 1, 9);
  EXPECT_FALSE(m.toJson().has("shots"));
  EXPECT_FALSE(m.toJson().has("grid"));
  EXPECT_FALSE(m.toJson().has("bx"));
  // Shots are sent as one flat list of x, y and team. Velocity and thrower are dropped, so two
  // shots make six numbers.
  m.shots.push_back({1.26f, 2.0f, 300, 0, 1, "u1"});
  m.shots.push_back({5.0f, 6.04f, 0, 300, 0, "bot-0"});
  EXPECT_EQ(m.toJson().get("shots").dump(), "[1.3,2,1,5,6,0]");
}

TEST(MatchJson, RunLengthExamples) {
  EXPECT_EQ(Match::encodeGrid(std::string(42, '.')), "42*.");
  std::string one(42, '.');
  // Row 5, column 3 is index 38, leaving 3 cells after it. The digit is written "1*0", since a
  // bare 0 before "3*" would be read as part of the count. After a "*" exactly one character is
  // taken, so "1*03*." splits cleanly.
  one[5 * 7 + 3] = '0';
  EXPECT_EQ(Match::encodeGrid(one), "38*.1*03*.");
  EXPECT_EQ(Match::decodeGrid("42*."), std::string(42, '.'));
  EXPECT_EQ(Match::decodeGrid("38*.1*03*."), one);
  // A single letter is written bare; a lone "*" reads as itself.
  EXPECT_EQ(Match::encodeGrid("..a.bb"), "2*.a.2*b");
  EXPECT_EQ(Match::decodeGrid("2*.a.2*b"), "..a.bb");
  EXPECT_EQ(Match::decodeGrid("12x"), "12x");
  EXPECT_EQ(Match::decodeGrid("3*"), "3*");
  EXPECT_EQ(Match::decodeGrid("0*.a"), "a");

  Match m = started(GameKind::Four, 1, 2);
  EXPECT_EQ(m.toJson().get("grid").str(), "42*.");
  m.grid = one;
  EXPECT_EQ(m.toJson().get("grid").str(), "38*.1*03*.");
  EXPECT_EQ(Match::fromJson(m.toJson()).grid, one);
}

// The limit is the largest board, 64 * 35 = 2240 cells, counted over the whole text: 2239 dots and
// two letters are already one too many. Text over the limit gives an empty grid, not a shortened
// one. 18446744073709551617 is 2^64 + 1, which a wrapping 64-bit count would take for 1.
TEST(MatchJson, GridReaderLimits) {
  EXPECT_EQ(Match::decodeGrid("2240*.").size(), 2240u);
  EXPECT_EQ(Match::decodeGrid("2241*."), "");
  EXPECT_EQ(Match::decodeGrid("2239*.ab"), "");
  EXPECT_EQ(Match::decodeGrid(std::string(2241, 'x')), "");
  // A count far beyond any integer saturates instead of wrapping around.
  EXPECT_EQ(Match::decodeGrid("18446744073709551617*."), "");
  EXPECT_EQ(Match::decodeGrid("99999999999999999999999999999999*.1*0"), "");
  // A long digit string without a run mark is read in one pass.
  EXPECT_EQ(Match::decodeGrid(std::string(100000, '7')), "");
}

TEST(MatchJson, FromJsonDefaultsAndClamps) {
  const Match m = Match::fromJson(parse(
      R"({"size":9,"kind":-3,"phase":7,"turn":5,"players":[{"team":3,"id":"a"},{"team":2,"out":true},)"
      R"({"team":-1,"out":false,"hp":2.9,"x":"7"}]})"));
  EXPECT_EQ(m.size, 4);
  EXPECT_EQ(m.kind, GameKind::Football);
  EXPECT_EQ(m.phase, 3);
  // The turn is an index into players, so 5 becomes 2, the last of three.
  EXPECT_EQ(m.turn, 2);
  ASSERT_EQ(m.players.size(), 3u);
  // Any team number ends up as 0 or 1 by being odd or even: 3 gives 1, 2 gives 0 and -1 gives 1.
  EXPECT_EQ(m.players[0].team, 1);
  EXPECT_TRUE(m.players[0].alive);
  EXPECT_EQ(m.players[0].ax, 0.0f);
  EXPECT_EQ(m.players[0].hp, 0);
  EXPECT_EQ(m.players[1].team, 0);
  EXPECT_FALSE(m.players[1].alive);
  EXPECT_EQ(m.players[2].team, 1);
  EXPECT_EQ(m.players[2].hp, 2);
  EXPECT_EQ(m.players[2].x, 0.0f);  // a string is not a number
  EXPECT_EQ(m.bx, 0.0f);
  EXPECT_EQ(m.by, 0.0f);
  EXPECT_EQ(m.winner, -1);

  // Two numbers do not make a full shot and a number is not a grid, so both lists stay empty. With
  // no players the turn is 0.
  const Match e = Match::fromJson(parse(R"({"turn":-4,"kind":4,"size":0,"shots":[1,2],"grid":5})"));
  EXPECT_EQ(e.turn, 0);
  EXPECT_EQ(e.kind, GameKind::Four);
  EXPECT_EQ(e.size, 1);
  EXPECT_TRUE(e.shots.empty());
  EXPECT_TRUE(e.grid.empty());
  // Seven values make two shots and a leftover 9, which is ignored. Wrong types count as 0 without
  // moving the values after them.
  const Match s = Match::fromJson(parse(R"({"shots":[1.5,2,1,"x",4,null,9]})"));
  ASSERT_EQ(s.shots.size(), 2u);
  EXPECT_EQ(s.shots[0].x, 1.5f);
  EXPECT_EQ(s.shots[0].team, 1);
  EXPECT_EQ(s.shots[1].x, 0.0f);
  EXPECT_EQ(s.shots[1].y, 4.0f);
  EXPECT_EQ(s.shots[1].team, 0);
  // An array instead of an object still yields a usable match with default values.
  EXPECT_EQ(Match::fromJson(parse("[1,2]")).size, 1);
}

// A member must survive whatever board a hostile host sends.
TEST(MatchJson, FromJsonKeepsOnlyABoardThatFitsTheKind) {
  struct Case {
    int kind;
    const char* grid;
    std::string want;
  };
  std::string cyc(2240, '.');
  cyc[0] = 'a';
  cyc[1] = 'b';
  std::string cycCleaned = cyc;
  cycCleaned[1] = '.';  // only one player: "b" names nobody
  std::string four(42, '.');
  four[41] = '1';
  // A board of the wrong length is dropped whole, while a wrong character in a board of the right
  // length just becomes '.'. In "a0z#2236*." four cells and 2236 dots make 2240, and only the 'a'
  // survives. Kinds 0 and 1 have no board, so theirs is dropped at either length.
  for (const Case& c : {
           Case{3, "2240*.", std::string(2240, '.')},
           Case{3, "42*.", ""},
           Case{3, "2239*.", ""},
           Case{3, "ab2238*.", cycCleaned},
           Case{3, "a0z#2236*.", "a" + std::string(2239, '.')},
           Case{4, "42*.", std::string(42, '.')},
           Case{4, "41*.1", four},  // a bare digit at the end is one cell
           Case{4, "41*.1*1", four},
           Case{4, "41*.1*a", std::string(42, '.')},
           Case{4, "2240*.", ""},
           Case{0, "42*.", ""},
           Case{1, "2240*.", ""},
       }) {
    JsonValue v;
    v["kind"] = c.kind;
    v["grid"] = c.grid;
    JsonValue pl;
    pl["id"] = "u1";
    v["players"].push(pl);
    const Match m = Match::fromJson(v);
    EXPECT_EQ(m.grid, c.want) << c.kind << " " << c.grid;
  }
}

TEST(MatchJson, WireFormIsStableAcrossARoundTrip) {
  for (int kind = 0; kind < 5; ++kind) {
    Match m = started(static_cast<GameKind>(kind), 4, 77);
    for (int i = 0; i < 1500 && m.phase != Match::kOver; ++i) {
      m.step(1.0f / 60.0f);
      // Sampling every 97th step gives at most 16 comparisons per kind, spread over 25 seconds of
      // play.
      if (i % 97 != 0) continue;
      const JsonValue once = m.toJson();
      // The match itself holds unrounded values, so the comparison is between two written forms:
      // rounding a rounded value again must change nothing.
      const JsonValue twice = Match::fromJson(once).toJson();
      ASSERT_EQ(once.dump(), twice.dump()) << "kind " << kind << " step " << i;
    }
  }
}

} // namespace
} // namespace vl

// The games view and the match view through whole frames: the card grid at
// three widths, the team sizes, the open matches, the ranking and the week's
// list; real matches stepped as the screenshot dump steps them (the lobby,
// each arena in play, a finished sumo); the match texts; connect four's turn;
// and hostile host states read through Match::fromJson.

#include "shell/qa_fixture.h"
#include "tests/screens/golden.h"
#include "tests/screens/screens_fixture.h"

#include "model/json.h"
#include "screens/match_text.h"
#include "model/text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace vl::test {
namespace {

// Ids come back in the order of the hit areas, and callers compare the whole list, so a changed
// order fails as well as a missing id. rfind with position 0 tries only the start of the id, which
// makes it a "starts with" test.
std::vector<std::string> idsWithPrefix(const Shot& s, std::string_view prefix) {
  std::vector<std::string> out;
  for (const HitArea& a : s.areas.actions)
    if (a.id.rfind(prefix, 0) == 0) out.push_back(a.id);
  return out;
}

// The first text drawn with exactly this key, or null. The pointer goes into s.ops, so the Shot
// must outlive it. Where several texts share a key, as the two titles of a finished match do, only
// the first is reached this way.
const DrawOp* textWithKey(const Shot& s, std::string_view key) {
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Text && op.key == key) return &op;
  return nullptr;
}

// The tolerance of 0.002 is about half of one 8-bit step (1/255 is about 0.0039), so rounding
// passes while colours one step apart still differ.
bool sameColor(const css::Color& a, const css::Color& b) {
  return std::fabs(a.r - b.r) < 0.002f && std::fabs(a.g - b.g) < 0.002f && std::fabs(a.b - b.b) < 0.002f &&
         std::fabs(a.a - b.a) < 0.002f;
}

// The colours of team 0 (blue) and team 1 (red). Tests that expect a fainter shade take r, g and b
// from here and give their own alpha.
const css::Color kBlue{76 / 255.0f, 141 / 255.0f, 1, 1};
const css::Color kRed{1, 107 / 255.0f, 92 / 255.0f, 1};

// EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void. After a
// failed parse the test goes on with whatever doc holds, and the JSON text is in the message.
Match fromJson(const std::string& text) {
  JsonValue doc;
  EXPECT_TRUE(JsonValue::parse(text, doc)) << text;
  return Match::fromJson(doc);
}

class GamesViewTest : public ScreenTest {
protected:
  RenderModel games() { return qa::gamesModel(clock.clock()); }
  // Both fields are needed: the id says that a match is open, the match is the state to draw.
  // HostileStatesFromTheHost sets the id back to 0 to reach the list again.
  RenderModel open(const Match& match) {
    RenderModel m = games();
    m.openMatchId = match.id;
    m.match = match;
    return m;
  }
};

TEST_F(GamesViewTest, TheGridAtThreeWidths) {
  struct Case {
    float content; // the content area's width
    bool side;
    float cardW;
    float heading;
  };
  // The card widths follow from the main column d below and gaps of 12: (694 - 24) / 3 = 223.333,
  // (843 - 24) / 3 = 273, and with two columns (640 - 12) / 2 = 314.
  for (const Case& c : {Case{1000, true, 223.333f, 378}, Case{899, false, 273, 378}, Case{696, false, 314, 522}}) {
    SCOPED_TRACE(c.content);
    // The window is 60 wider than the content area, which starts at x 60. With a margin of 28 the
    // main column then starts at b = 88.
    const Shot s = shot(games(), int32_t(c.content + 60), 740);
    const float b = 88;
    // Two margins of 28 leave content - 56. With the side column another 250 go, so 1000 leaves
    // 694.
    const float d = c.side ? c.content - 306 : c.content - 56;
    expectRect(s.action("new-match:fulbo")->rect, {b, 80, c.cardW, 132}, 0.01f);
    // The heading's y tells the number of columns: five cards make two rows at three columns (80 +
    // 2 * 144 + 10 = 378) and three rows at two (80 + 3 * 144 + 10 = 522).
    const int n = c.heading == 378 ? 3 : 2;
    const RectF last = s.action("new-match:cuatro")->rect;
    // This is the fifth card, index 4. The integer division gives its row: column 1 of row 1 with
    // three columns, column 0 of row 2 with two.
    expectRect(last, {b + float(4 % n) * (c.cardW + 12), 80 + float(4 / n) * 144, c.cardW, 132}, 0.01f);
    const DrawOp* heading = s.textOf(u"NO HAY PARTIDAS ABIERTAS");
    ASSERT_TRUE(heading);
    EXPECT_FLOAT_EQ(heading->rect.y, c.heading);
    EXPECT_EQ(s.textOf(u"RANKING") != nullptr, c.side);
    // The size buttons end at the main column's right edge.
    const RectF four = s.action("size:4")->rect;
    EXPECT_NEAR(four.x + four.w, b + d, 0.01);
  }
}

TEST_F(GamesViewTest, TeamSizeAndOpenMatches) {
  RenderModel m = games();
  // Size 3 should show twice: as the third size button being active and in the text of the create
  // buttons.
  m.teamSize = 3;
  Match mine = qa::match(GameKind::Cycles, 1, 0);
  mine.id = 4;
  mine.players[0].name = "Norte";
  // The bot takes the red place, so the row's names can show whether bots are listed.
  mine.addBot(1);
  Match started = qa::match(GameKind::Sumo, 2, 0);
  started.id = 5;
  started.players.erase(started.players.begin()); // without the user
  started.phase = Match::kPlaying;
  Match lobby = started;
  lobby.id = 6;
  lobby.phase = Match::kLobby;
  m.matches = {mine, started, lobby};
  // Twenty more lobbies make 23 matches, far more than the window has room for. The comma keeps
  // both steps in the loop: the copy is pushed first, then back() gets an id of its own.
  for (int i = 0; i < 20; ++i) m.matches.push_back(lobby), m.matches.back().id = 100 + i;
  const Shot s = shot(m);

  std::vector<std::string> keys;
  for (int i = 1; i <= 4; ++i) {
    const HitArea* a = s.action("size:" + std::to_string(i));
    ASSERT_TRUE(a);
    // A hit area carries no style key, so the button's key is taken from the box drawn at exactly
    // the same rectangle. A button without such a box leaves keys too short and the comparison
    // below fails.
    for (const DrawOp& op : s.ops)
      if (op.kind == DrawKind::Box && op.rect == a->rect) keys.push_back(op.key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{".games .button.flat", ".games .button.flat", ".games .button.active",
                                            ".games .button.flat"}));
  size_t crear = 0;
  // Each comparison adds 0 or 1, so crear counts the texts. Five are expected, one for each game's
  // card.
  for (const DrawOp& op : s.ops) crear += op.kind == DrawKind::Text && op.text == "Crear 3v3";
  EXPECT_EQ(crear, 5u);

  EXPECT_TRUE(s.textOf(u"PARTIDAS"));
  // The first row lies 24 below the heading at 378. Its width is that of the main column beside
  // the ranking: 1060 - 306 = 754.
  expectRect(s.action("open-match:4")->rect, {88, 402, 754, 44});
  EXPECT_TRUE(s.textOf(u"Motos de luz 1v1"));
  EXPECT_TRUE(s.textOf(u"Sumo 2v2"));
  const DrawOp* who = s.textOf(u"Norte");
  ASSERT_TRUE(who); // the bot is left out of the names
  EXPECT_EQ(who->key, ".games .card .dim");
  // Only words whose box has the row's height of 44 count, in drawing order. The first three
  // belong to a match the user is in, one in play without the user and a lobby without the user.
  std::vector<std::string> words;
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Text && op.key == ".games .card .go" && op.rect.h == 44) words.push_back(op.text);
  // Has to stop the test here: with fewer than three words, begin() + 3 below would run past the
  // end.
  ASSERT_GE(words.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 3),
            (std::vector<std::string>{"Volver", "Mirar", "Entrar"}));
  // Rows up to the window's bottom only: 402 + 50 k + 46 <= 740.
  EXPECT_EQ(idsWithPrefix(s, "open-match:").size(), 6u);
  // One word for each row drawn. Row 5 ends at 402 + 250 + 46 = 698; row 6 would end at 748, past
  // 740, and must leave neither a hit area nor a word.
  EXPECT_EQ(words.size(), 6u);
}

TEST_F(GamesViewTest, RankingAndTheWeeksGames) {
  struct Row {
    std::string id;
    int32_t wins, losses;
  };
  // The house's own statistics are cleared first, so the ranking holds these rows and no others.
  // No rows at all gives the view without statistics.
  auto withStats = [&](const std::vector<Row>& rows) {
    RenderModel m = games();
    m.house.stats.clear();
    for (const Row& r : rows) m.house.stats[r.id] = {r.id, {{"fulbo", {r.wins, r.losses}}}};
    return m;
  };
  // The names in ranking order, read from the drawing order. The ids used here are drawn as they
  // are, so they can be compared directly. The height of 24 belongs to the filter: the key alone
  // is not relied on.
  auto names = [](const Shot& s) {
    std::vector<std::string> out;
    for (const DrawOp& op : s.ops)
      if (op.kind == DrawKind::Text && op.key == ".members .member .name" && op.rect.h == 24) out.push_back(op.text);
    return out;
  };

  // Fewer losses first at equal wins; more wins beat any losses.
  const Shot s = shot(withStats({{"a", 5, 3}, {"b", 5, 1}, {"c", 6, 10}}));
  EXPECT_EQ(names(s), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_TRUE(s.textOf(u"6 G · 10 P"));
  // The ranking's length moves the next heading: rows of 28 start at 48 and a gap of 24 follows,
  // here 48 + 84 + 24 = 156.
  EXPECT_FLOAT_EQ(s.textOf(u"MÁS JUGADO ESTA SEMANA")->rect.y, 48 + 3 * 28 + 24);

  // Ten players: the first eight, then the week's list at 296.
  std::vector<Row> ten;
  // Wins fall from 20 to 11, so p0 leads and p7 is the eighth and last one shown.
  for (int i = 0; i < 10; ++i) ten.push_back({"p" + std::to_string(i), 20 - i, 0});
  const Shot top = shot(withStats(ten));
  EXPECT_EQ(names(top).size(), 8u);
  EXPECT_EQ(names(top).back(), "p7");
  EXPECT_FLOAT_EQ(top.textOf(u"MÁS JUGADO ESTA SEMANA")->rect.y, 296);

  // Sums of host counts never wrap.
  RenderModel big = withStats({});
  // Two games are added up for one member: 2 * 2147483647 = 4294967294 wins and 2147483647 + 1 =
  // 2147483648 losses. Neither fits in an int32_t, so the sums need a wider type.
  big.house.stats["x"] = {"x", {{"fulbo", {INT32_MAX, INT32_MAX}}, {"sumo", {INT32_MAX, 1}}}};
  EXPECT_TRUE(shot(big).textOf(u"4294967294 G · 2147483648 P"));

  // Without statistics.
  RenderModel none = withStats({});
  // Minutes on both sides of the hour: 59 stays in minutes, 60 keeps its zero as "1 h 0 min", and
  // 125 is 2 * 60 + 5.
  none.mostPlayed = {{"Norte", "Factorio", 59}, {"Sur", "Tetris", 60}, {"Este", "Doom", 125}};
  const Shot n = shot(none);
  EXPECT_TRUE(n.textOf(u"Cuenta cuando hay gente en los dos equipos"));
  EXPECT_FLOAT_EQ(n.textOf(u"MÁS JUGADO ESTA SEMANA")->rect.y, 96);
  for (const char16_t* t : {u"59 min", u"1 h 0 min", u"2 h 5 min"}) EXPECT_TRUE(n.textOf(t)) << wideToUtf8(t);
  // With nothing played the heading goes too, not just the rows below it.
  none.mostPlayed.clear();
  EXPECT_FALSE(shot(none).textOf(u"MÁS JUGADO ESTA SEMANA"));
}

TEST_F(GamesViewTest, TheLobby) {
  // Zero seconds leave the match in its lobby, with the user in the first blue place and Amigo 6
  // in the first red one.
  const Match lobby = qa::match(GameKind::Football, 2, 0);
  ASSERT_EQ(lobby.phase, Match::kLobby);
  const Shot s = shot(open(lobby));
  // The ids read join:team:place, both from 0. Place 0 is taken in each team, so place 1 is the
  // free one in both.
  EXPECT_EQ(idsWithPrefix(s, "join:"), (std::vector<std::string>{"join:0:1", "join:1:1"}));
  // W 680 centred in the 1060 wide content: x0 250, columns 330 wide.
  expectRect(s.action("join:0:1")->rect, {262, 210, 306, 44});
  // The second column starts at 250 + 330 + 20 = 600, and 12 of padding on each side leave 330 -
  // 24 = 306 for the button.
  expectRect(s.action("join:1:1")->rect, {612, 210, 306, 44});
  expectRect(s.action("match-start")->rect, {480, 298, 220, 42});
  EXPECT_TRUE(s.textOf(u"Salir"));
  EXPECT_TRUE(s.textOf(u"Fulbo"));
  EXPECT_TRUE(s.textOf(u"Amigo 6"));

  // A spectator who does not own the match.
  RenderModel other = open(lobby);
  // u_sur is in neither team and owns nothing, so the start button gives way to the waiting text
  // and the way out reads Volver.
  other.myId = "u_sur";
  const Shot t = shot(other);
  EXPECT_FALSE(t.action("match-start"));
  EXPECT_TRUE(t.textOf(u"Empieza cuando lo diga quien la creó"));
  EXPECT_TRUE(t.textOf(u"Volver"));

  // One blue player in a 2v2: one free blue place, two red.
  Match half = lobby;
  // The last player is the red one. Without him the red places 0 and 1 are both open, while the
  // user still holds blue place 0.
  half.players.pop_back();
  EXPECT_EQ(idsWithPrefix(shot(open(half)), "join:"),
            (std::vector<std::string>{"join:0:1", "join:1:0", "join:1:1"}));
}

TEST_F(GamesViewTest, EachArenaInPlay) {
  struct Case {
    GameKind kind;
    int32_t size;
    float seconds;
    const char16_t* controls;
  };
  // The seconds must carry each match past its countdown but not to its end; the phase is asserted
  // in the loop, so a change in a game's timing shows there first.
  const Case cases[] = {
      {GameKind::Football, 3, 9, u"WASD: correr · Espacio: patear"},
      {GameKind::Balloons, 4, 12, u"WASD: correr · Mouse: apuntar · Clic o Espacio: tirar"},
      {GameKind::Sumo, 2, 6, u"WASD: moverse · Espacio: embestir"},
      {GameKind::Cycles, 2, 6, u"WASD: doblar"},
      {GameKind::Four, 1, 70, u"Clic en una columna"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    const Match m = qa::match(c.kind, c.size, c.seconds);
    ASSERT_EQ(m.phase, Match::kPlaying);
    EXPECT_EQ(m.players.size(), size_t(c.size) * 2); // bots fill the places
    const Shot s = shot(open(m));
    ASSERT_TRUE(s.ok());
    // The area that takes the mouse and the box that is drawn must be the same rectangle. At 1020
    // x 561 one field unit is 1.275 wide, so the field measures 800 x 440 units.
    expectRect(s.areas.arenaRect, {80, 66, 1020, 561});
    const DrawOp* arena = s.boxWithKey(".arena");
    ASSERT_TRUE(arena);
    expectRect(arena->rect, {80, 66, 1020, 561});
    const DrawOp* controls = s.textOf(c.controls);
    ASSERT_TRUE(controls);
    expectRect(controls->rect, {80, 66 + 561 + 10, 1020, 20});
    const DrawOp* clock = textWithKey(s, ".games .clock");
    ASSERT_TRUE(clock);
    // The expected text comes from the same helpers the program has for clocks, so this checks
    // that the match's time reaches the screen. The wording itself is pinned by literals in
    // MatchTexts.
    EXPECT_EQ(clock->text, wideToUtf8(clockText(matchSeconds(m.time))));
    // Every player's name tag, in play or not, in the arena's kinds that
    // show them.
    size_t tags = 0;
    // The prefix also takes in the user's own key, ".games .tag-name.me".
    for (const DrawOp& op : s.ops) tags += op.key.rfind(".games .tag-name", 0) == 0;
    if (c.kind != GameKind::Four) {
      EXPECT_GE(tags, 1u);
    }
    if (c.kind == GameKind::Football) {
      // The ball: shadow, ball and spot, last.
      const DrawOp* ball = nullptr;
      // No break: several ellipses are drawn and the last one of this colour is the one kept.
      for (const DrawOp* op : s.opsOf(DrawKind::FillEllipse))
        if (sameColor(op->color, {246 / 255.0f, 247 / 255.0f, 251 / 255.0f, 1})) ball = op;
      ASSERT_TRUE(ball);
      // Field units become screen units by the factor 1.275 from the arena's left edge at 80. A
      // radius of 9 gives a width of 2 * 9 * 1.275 = 22.95.
      EXPECT_NEAR(ball->rect.x + ball->rect.w / 2, 80 + m.bx * 1.275f, 0.01);
      EXPECT_NEAR(ball->rect.w, 2 * 9 * 1.275f, 0.01);
    }
  }
}

TEST_F(GamesViewTest, ASumoMatchPlayedToItsEnd) {
  // 400 seconds are enough for the match to finish by itself; the phase is asserted since
  // everything below depends on it.
  const Match m = qa::match(GameKind::Sumo, 1, 400);
  ASSERT_EQ(m.phase, Match::kOver);
  const Shot s = shot(open(m));
  const RectF A{80, 66, 1020, 561};
  const float mid = A.x + A.w / 2;
  // The result panel, 340 x 144, sits in the middle of the arena: x 590 - 170 = 420, y 66 + 280.5
  // - 72 = 274.5.
  expectRect(s.action("dock")->rect, {mid - 170, 66 + A.h / 2 - 72, 340, 144});
  const DrawOp* result = textWithKey(s, ".games .title");
  // The first title is the game's name in the header; the result follows.
  std::vector<std::string> titles;
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Text && op.key == ".games .title") titles.push_back(op.text);
  ASSERT_EQ(titles.size(), 2u);
  ASSERT_TRUE(result);
  // The outcome of a played match is not fixed here, so the expected title is worked out from the
  // winner. The draw is tested first, since a winner of -1 would otherwise read as a defeat.
  const bool won = m.winner == m.players[0].team;
  EXPECT_EQ(titles[1], m.winner < 0 ? "Empate" : won ? "Ganaste" : "Perdiste");
  EXPECT_TRUE(s.action("match-start"));
  EXPECT_TRUE(s.action("match-lobby"));
  // Holds when there is no match-back area and also when there is one of another width; only one
  // 146 wide is ruled out.
  EXPECT_FALSE(s.action("match-back") && s.action("match-back")->rect.w == 146);
}

TEST_F(GamesViewTest, MatchTexts) {
  struct Case {
    int32_t phase;
    float time;
    std::string key;
    std::string shown;
  };
  // Seconds are rounded up: 2.2 shows 3 and 65.4 shows 1:06. The countdown never shows less than
  // 1, the clock stops at 0:00. Huge times are held at 999999 seconds, which the clock writes as
  // 16666 * 60 + 39.
  const Case cases[] = {
      {Match::kCountdown, 2.2f, ".games .big", "3"},     {Match::kCountdown, 0.3f, ".games .big", "1"},
      {Match::kCountdown, 0, ".games .big", "1"},        {Match::kCountdown, 3, ".games .big", "3"},
      {Match::kPlaying, 65.4f, ".games .clock", "1:06"}, {Match::kPlaying, -1, ".games .clock", "0:00"},
      {Match::kPlaying, 125, ".games .clock", "2:05"},   {Match::kPlaying, 1e30f, ".games .clock", "16666:39"},
      {Match::kCountdown, 1e30f, ".games .big", "999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.phase << " " << c.time);
    Match m = qa::match(GameKind::Sumo, 1, 0);
    m.phase = c.phase;
    m.time = c.time;
    const Shot s = shot(open(m));
    const DrawOp* op = textWithKey(s, c.key);
    ASSERT_TRUE(op);
    EXPECT_EQ(op->text, c.shown);
    // The clock belongs to play alone; the countdown must not draw it beside its big number.
    EXPECT_EQ(textWithKey(s, ".games .clock") != nullptr, c.phase == Match::kPlaying);
  }

  struct Result {
    const char* name;
    std::string me;
    int32_t winner;
    int32_t pts0, pts1;
    std::string result;
    const char16_t* figure; // null: none
  };
  // The figure is the player with the most points: at 1 to 1 the first player keeps it, and with
  // no points at all there is none. A winner that is neither 0 nor 1 counts as a draw.
  const Result results[] = {
      {"a draw for a player", "u_norte", -1, 0, 0, "Empate", nullptr},
      {"a draw for a spectator", "u_sur", -1, 0, 0, "Empate", nullptr},
      {"a blue win for a spectator", "u_sur", 0, 2, 1, "Ganó el azul", u"La figura: Norte"},
      {"a red win for a spectator", "u_sur", 1, 1, 1, "Ganó el rojo", u"La figura: Norte"},
      {"the red player wins", "u_6", 1, 0, 3, "Ganaste", u"La figura: Amigo 6"},
      {"the blue player loses", "u_norte", 1, 0, 3, "Perdiste", u"La figura: Amigo 6"},
      {"winner 7 is no winner", "u_norte", 7, 0, 0, "Empate", nullptr},
  };
  for (const Result& r : results) {
    SCOPED_TRACE(r.name);
    Match m = qa::match(GameKind::Sumo, 2, 0);
    m.phase = Match::kOver;
    m.winner = r.winner;
    m.players[0].pts = r.pts0;
    m.players[1].pts = r.pts1;
    RenderModel model = open(m);
    model.myId = r.me;
    const Shot s = shot(model);
    std::vector<std::string> titles;
    for (const DrawOp& op : s.ops)
      if (op.kind == DrawKind::Text && op.key == ".games .title") titles.push_back(op.text);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1], r.result);
    // A missing line is read as an empty text, so one comparison covers both a wrong name and a
    // line that should not be there.
    EXPECT_EQ(textWithKey(s, ".panel .dim") ? textWithKey(s, ".panel .dim")->text : "",
              r.figure ? wideToUtf8(r.figure) : "");
    // Only the owner gets the rematch.
    EXPECT_EQ(s.action("match-lobby") != nullptr, r.me == "u_norte");
  }
}

TEST_F(GamesViewTest, ConnectFoursTurn) {
  Match m = qa::match(GameKind::Four, 2, 0);
  m.phase = Match::kPlaying;
  m.grid = std::string(Match::kFourCells, '.');
  // The grid runs row by row from the top, seven cells to a row: 41 = 5 * 7 + 6 and 40 = 5 * 7 +
  // 5, both in the bottom row. The digit is the player's index.
  m.grid[41] = '0';
  m.grid[40] = '1';
  m.time = 12;
  struct Case {
    const char* name;
    int32_t phase, turn;
    std::string hover;
    const char16_t* line; // null: no turn line
    bool drops;
  };
  // The pointer rests on drop:3 even where no column may be played, so a stale hover must not
  // light one. Turn 5 names none of the two players and must give neither a line nor a column.
  const Case cases[] = {
      {"the user's turn", Match::kPlaying, 0, "drop:3", u"Tu turno", true},
      {"the opponent's turn", Match::kPlaying, 1, "drop:3", u"Juega Amigo 6", false},
      {"over", Match::kOver, 0, "drop:3", nullptr, false},
      {"a turn past the players", Match::kPlaying, 5, "", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Match k = m;
    k.phase = c.phase;
    k.turn = c.turn;
    RenderModel model = open(k);
    model.hoverId = c.hover;
    const Shot s = shot(model);
    EXPECT_EQ(idsWithPrefix(s, "drop:").size(), c.drops ? 7u : 0u);
    const DrawOp* line = textWithKey(s, ".games .card .name");
    EXPECT_EQ(line != nullptr, c.line != nullptr);
    if (line && c.line) {
      EXPECT_EQ(line->text, wideToUtf8(c.line));
    }
    // The hovered column lights in the user's (blue) team colour.
    bool lit = false;
    for (const DrawOp& op : s.ops)
      if (op.kind == DrawKind::FillRoundRect && sameColor(op.color, {kBlue.r, kBlue.g, kBlue.b, 0.18f})) lit = true;
    // The light follows the right to drop: the same hover gives none on the opponent's turn or
    // after the end.
    EXPECT_EQ(lit, c.drops);
    if (c.drops) {
      // cell = min(561 / 6.6, 1020 / 11) = 85; the board is centred.
      const float cell = 85, bx = 80 + (1020 - 7 * cell) / 2, by = 66 + (561 - 6 * cell) / 2;
      // With cell 85 the board is 595 x 510 and starts at (292.5, 91.5). A drop area covers all
      // six rows, so a click at any height picks the column.
      expectRect(s.action("drop:0")->rect, {bx, by, cell, 6 * cell});
      // The bottom row: a red piece in column 5 and a blue one in column 6.
      size_t red = 0, blue = 0;
      for (const DrawOp& op : s.ops) {
        // Pieces are 0.8 of a cell wide, 68 here; ellipses of another size are passed over before
        // the colours are counted.
        if (op.kind != DrawKind::FillEllipse || std::fabs(op.rect.w - 0.8f * cell) > 0.01f) continue;
        red += sameColor(op.color, kRed);
        blue += sameColor(op.color, kBlue);
      }
      EXPECT_EQ(red, 1u);
      EXPECT_EQ(blue, 1u);
    }
  }
}

TEST_F(GamesViewTest, FiguresOfTheFieldAndTheCycles) {
  // A knocked-out balloon player: the faint ellipse and the name only.
  Match b = qa::match(GameKind::Balloons, 2, 0);
  b.phase = Match::kPlaying;
  b.players[1].alive = false;
  b.players[1].x = 600;
  b.players[1].y = 300;
  b.players[0].x = 200;
  b.players[0].y = 100;
  b.players[0].hp = 2;
  const Shot s = shot(open(b));
  // 80 + 765 = 845. The other player stands at x 200, so the horizontal centre is enough to tell
  // the two apart.
  const float px = 80 + 600 * 1.275f;
  bool faint = false;
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::FillEllipse && std::fabs(op.rect.x + op.rect.w / 2 - px) < 0.01f)
      faint |= sameColor(op.color, {kRed.r, kRed.g, kRed.b, 0.1375f});
  EXPECT_TRUE(faint);
  const DrawOp* name = s.textOf(u"Amigo 6");
  ASSERT_TRUE(name);
  EXPECT_NEAR(name->rect.x, px - 60, 0.01);
  // Marks: three for the one in play (two lit), none for the one out.
  size_t marks = 0, lit = 0;
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::FillRoundRect && op.rect.w == 8 && op.rect.h == 3) {
      ++marks;
      lit += sameColor(op.color, kBlue);
    }
  EXPECT_EQ(marks, 3u);
  EXPECT_EQ(lit, 2u);
  // The user's aim line.
  EXPECT_EQ(s.opsOf(DrawKind::Line).size(), 1u);

  // Light cycles: a cell naming no player is not drawn; a crashed player's
  // trail stays at alpha 0.3; the user's name in its own key.
  Match c = qa::match(GameKind::Cycles, 2, 0);
  c.phase = Match::kPlaying;
  c.grid = std::string(Match::kCycleCells, '.');
  // A letter names the player by index: 'a' the first, 'b' the second. 'c' would be a third, and
  // this match has two.
  c.grid[0] = 'a';
  c.grid[1] = 'b';
  c.grid[2] = 'c';
  c.players[1].alive = false;
  const Shot t = shot(open(c));
  std::vector<const DrawOp*> cells;
  for (const DrawOp& op : t.ops)
    if (op.kind == DrawKind::FillRect && op.rect.y == 66) cells.push_back(&op);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_TRUE(sameColor(cells[0]->color, {0x4C / 255.0f, 0x8D / 255.0f, 1, 1}));
  EXPECT_TRUE(sameColor(cells[1]->color, {1, 0x6B / 255.0f, 0x5C / 255.0f, 0.3f}));
  // The arena holds 64 cells across, 15.9375 each. Half a DIP is added, so neighbours overlap
  // slightly.
  EXPECT_NEAR(cells[0]->rect.w, 1020 / 64.0f + 0.5f, 0.01);
  EXPECT_TRUE(textWithKey(t, ".games .tag-name.me"));
}

TEST_F(GamesViewTest, HostileStatesFromTheHost) {
  struct Case {
    const char* name;
    std::string json;
    const char* key; // a text that must be drawn with this key ...
    std::string text; // ... reading this (empty: no such text)
  };
  // Each state leaves out or spoils something the view relies on: players, a full grid, a valid
  // winner or team, a sane time. Fields not given are left to fromJson.
  const Case cases[] = {
      {"connect four playing without players",
       R"({"id":1,"kind":4,"size":1,"phase":2,"owner":"u_norte","turn":3,"time":5,"grid":"42."})",
       ".games .card .name", ""},
      {"winner 7", R"({"id":1,"kind":2,"phase":3,"owner":"u_norte","winner":7,
         "players":[{"id":"u_norte","name":"Norte","team":0,"pts":0}]})",
       ".games .title", "Empate"},
      {"a shot of team 9", R"({"id":1,"kind":1,"phase":2,"time":10,"shots":[100,100,9, 200,200,1]})",
       ".games .clock", "0:10"},
      {"time 1e30 in play", R"({"id":1,"kind":0,"phase":2,"time":1e30})", ".games .clock", "16666:39"},
      {"time 1e30 in the countdown", R"({"id":1,"kind":3,"phase":1,"time":1e30})", ".games .big", "999999"},
      {"time -1e30 in play", R"({"id":1,"kind":0,"phase":2,"time":-1e30})", ".games .clock", "0:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Going through fromJson tests reading and drawing together: a bad value may be stopped in
    // either, as long as the frame comes out as the table says.
    const Match m = fromJson(c.json);
    const Shot s = shot(open(m));
    ASSERT_TRUE(s.ok());
    EXPECT_TRUE(idsWithPrefix(s, "drop:").empty());
    std::vector<std::string> texts;
    for (const DrawOp& op : s.ops)
      if (op.kind == DrawKind::Text && op.key == c.key) texts.push_back(op.text);
    if (c.text.empty())
      EXPECT_TRUE(texts.empty());
    else
      EXPECT_NE(std::find(texts.begin(), texts.end(), c.text), texts.end());
    // Shots come as x, y and team in threes, so this state holds two. The circle is 14 * 1.275 =
    // 17.85 wide, and one of that size means the shot of team 9 was left out.
    if (m.kind == GameKind::Balloons) {
      // Only the red shot: its circle and highlight.
      size_t shots = 0;
      for (const DrawOp& op : s.ops)
        shots += op.kind == DrawKind::FillEllipse && std::fabs(op.rect.w - 14 * 1.275f) < 0.01f;
      EXPECT_EQ(shots, 1u);
    }
  }
  // A kind outside the table (only a hand-made match can hold one).
  Match odd = qa::match(GameKind::Sumo, 1, 0);
  // An enum class has a fixed underlying type, so holding 9 is well defined although no enumerator
  // has that value.
  odd.kind = static_cast<GameKind>(9);
  RenderModel m = open(odd);
  EXPECT_TRUE(shot(m).ok());
  m.openMatchId = 0;
  m.matches = {odd};
  // The game's name comes out empty, which leaves the space and the team size.
  EXPECT_TRUE(shot(m).textOf(u" 1v1"));
}

TEST_F(GamesViewTest, TheBalloonFightMatchesItsGolden) {
  // The same kind, size and seconds as in EachArenaInPlay. The picture only stays comparable while
  // these steps give the same match on every run.
  const Shot s = shot(open(qa::match(GameKind::Balloons, 4, 12)));
  ASSERT_TRUE(s.ok());
  expectGolden(s, "screens_match_globazos");
}

} // namespace
} // namespace vl::test

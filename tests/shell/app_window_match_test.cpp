// The games view's glue: the state drawn for the open match (gliding
// between the last two full states, snapping on teleports, never for light
// cycles and connect four), the keys and the aim sent to the host, and
// leaving the match view.

#include "tests/shell/house_fixture.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

using test::LoneWindow;
using test::LoopbackHouse;

// Builds a two-player match: "me" at the given place and "bot-1" 200 to its right. The vx of 7
// marks a state that was passed on untouched, since a glided one gets its velocity worked out
// anew.
Match state(int32_t id, GameKind kind, int32_t phase, Vec2 player, Vec2 ball) {
  Match m;
  m.id = id;
  m.kind = kind;
  m.phase = phase;
  m.bx = ball.x;
  m.by = ball.y;
  Match::Player p;
  p.id = "me";
  p.x = player.x;
  p.y = player.y;
  p.vx = 7; // what the host sent
  m.players.push_back(p);
  Match::Player bot;
  bot.id = "bot-1";
  bot.x = player.x + 200;
  bot.y = player.y;
  m.players.push_back(bot);
  return m;
}

TEST(MatchDrawn, GlidesBetweenTheLastTwoStatesAndSnapsOnJumps) {
  // Glided is a place between the two states, AsSent the current state unchanged, and Listed the
  // entry from the session's match list, used instead of either state.
  enum Want { Glided, AsSent, Listed };
  struct Case {
    const char* what;
    GameKind kind = GameKind::Football;
    // listedPhase goes to the list's entry and phase to both full states, so a row can make the
    // list run ahead of the states.
    int32_t listedPhase = Match::kPlaying;
    int32_t phase = Match::kPlaying;
    int32_t currentId = 5;
    int32_t previousId = 5;
    bool previousLacksABot = false;
    // dt is the gap between the two states and age the time since the later one arrived. Drawing
    // runs one gap behind: with the defaults, x is 100 + 30 * 60 / 120 = 115.
    int64_t dt = 120;
    int64_t age = 60;
    Vec2 from{100, 100}, to{130, 110};
    Vec2 ballFrom{400, 220}, ballTo{412, 220};
    Want want = Glided;
    Vec2 player{115, 105}, ball{406, 220};
  };
  // Each row names only what differs from the defaults. The axes are judged apart: with x going
  // from 100 to 191 the step is 91, so x snaps to 191 while y still glides to 105. A step of 90
  // glides to 145. An age beyond the gap stops at the second state and does not run past it.
  const Case cases[] = {
      {.what = "120 ms apart, 60 ms on: half way"},
      {.what = "200 ms on: at the second", .age = 200, .player = {130, 110}, .ball = {412, 220}},
      {.what = "a goal: the ball jumped 300", .ballFrom = {100, 220}, .ballTo = {400, 220}, .ball = {400, 220}},
      {.what = "91 on one axis snaps that axis", .to = {191, 110}, .player = {191, 105}},
      {.what = "90 glides", .to = {190, 110}, .player = {145, 105}},
      {.what = "450 ms apart: as sent", .dt = 450, .want = AsSent},
      {.what = "400 ms apart glides", .dt = 400, .age = 200},
      {.what = "401 ms apart: as sent", .dt = 401, .age = 200, .want = AsSent},
      {.what = "1 ms apart, just arrived: the previous place", .dt = 1, .age = 0, .player = {100, 100}, .ball = {400, 220}},
      {.what = "the same instant: as sent", .dt = 0, .want = AsSent},
      {.what = "balloons glide", .kind = GameKind::Balloons},
      {.what = "sumo glides", .kind = GameKind::Sumo},
      {.what = "light cycles never", .kind = GameKind::Cycles, .want = AsSent},
      {.what = "connect four never", .kind = GameKind::Four, .want = AsSent},
      {.what = "the previous state is another match's", .previousId = 4, .want = AsSent},
      {.what = "a player more than before", .previousLacksABot = true, .want = AsSent},
      {.what = "over in both glides", .listedPhase = Match::kOver, .phase = Match::kOver},
      {.what = "lobby: the list's entry", .listedPhase = Match::kLobby, .want = Listed},
      {.what = "over in the list before the state: the list's entry", .listedPhase = Match::kOver, .want = Listed},
      {.what = "the state is another match's: the list's entry", .currentId = 6, .previousId = 6, .want = Listed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoneWindow w;
    const int64_t now = w.clock.monotonicMs();
    // The place {1, 1} and the time 42 occur in neither full state, so they show that the result
    // came from the list.
    Match listed = state(5, c.kind, c.listedPhase, {1, 1}, {2, 2});
    listed.time = 42;
    Match current = state(c.currentId, c.kind, c.phase, c.to, c.ballTo);
    Match previous = state(c.previousId, c.kind, c.phase, c.from, c.ballFrom);
    // One player against two: the states can no longer be paired player by player, and the current
    // one has to be used as it is.
    if (c.previousLacksABot) previous.players.pop_back();
    {
      // The session's match fields are set under their mutex. The block ends before currentMatch()
      // is called, so the test does not hold the lock during that call.
      std::lock_guard<std::mutex> lock(w.app.session.matchesMutex);
      // Match 3 comes first in the list, so taking the first entry instead of looking for the open
      // id would give the wrong match.
      w.app.session.matches = {state(3, c.kind, Match::kPlaying, {0, 0}, {0, 0}), listed};
      w.app.session.currentMatch = current;
      w.app.session.previousMatch = previous;
      w.app.session.currentMatchMs = now - c.age;
      w.app.session.previousMatchMs = now - c.age - c.dt;
    }
    w.app.openMatchId = 5;
    const Match m = w.app.currentMatch();
    // Fatal on a mismatch, because players are read by index below.
    ASSERT_EQ(m.players.size(), c.want == Listed ? 2u : current.players.size());
    const Match::Player& p = m.players[0];
    switch (c.want) {
    case Listed:
      EXPECT_FLOAT_EQ(m.time, 42);
      EXPECT_FLOAT_EQ(p.x, 1);
      break;
    case AsSent:
      EXPECT_FLOAT_EQ(p.x, c.to.x);
      EXPECT_FLOAT_EQ(p.y, c.to.y);
      EXPECT_FLOAT_EQ(p.vx, 7);
      EXPECT_FLOAT_EQ(m.bx, c.ballTo.x);
      break;
    case Glided:
      EXPECT_NEAR(p.x, c.player.x, 1e-3);
      EXPECT_NEAR(p.y, c.player.y, 1e-3);
      EXPECT_NEAR(m.bx, c.ball.x, 1e-3);
      EXPECT_NEAR(m.by, c.ball.y, 1e-3);
      // The velocity is the step between the two states, per second.
      EXPECT_NEAR(p.vx, (c.to.x - c.from.x) * 1000 / static_cast<float>(c.dt), 1e-2);
      // With the defaults y moves 10 in 120 ms, which is 83.3 per second. The row that snaps x
      // still expects a velocity from its step: 91 in 120 ms, or 758.3.
      EXPECT_NEAR(p.vy, (c.to.y - c.from.y) * 1000 / static_cast<float>(c.dt), 1e-2);
      EXPECT_EQ(m.players[1].id, "bot-1");
      break;
    }
  }

  // A match the list no longer has: the empty match, ball in the centre.
  LoneWindow w;
  w.app.openMatchId = 9;
  const Match none = w.app.currentMatch();
  EXPECT_EQ(none.id, 0);
  EXPECT_FLOAT_EQ(none.bx, 400);
  EXPECT_FLOAT_EQ(none.by, 220);
  EXPECT_EQ(none.winner, -1);
}

// --- keys and aim -------------------------------------------------------------

struct SentKeys {
  int32_t keys;
  double ax, ay;
  // Compares the doubles exactly, which works because the expected aims are whole numbers.
  friend bool operator==(const SentKeys&, const SentKeys&) = default;
};
std::ostream& operator<<(std::ostream& o, const SentKeys& k) {
  return o << "{" << k.keys << ", " << k.ax << ", " << k.ay << "}";
}

// Returns all the MATCH_KEYS messages the house has got from kB, in order, so a test that sends
// several times must compare with a growing list. A missing field turns into -1 and fails the
// comparison.
std::vector<SentKeys> keysFrom(LoopbackHouse& t) {
  std::vector<SentKeys> out;
  for (const JsonValue& m : t.got("MATCH_KEYS", LoopbackHouse::kB))
    out.push_back({static_cast<int32_t>(m.get("keys").numberOr(-1)), m.get("ax").numberOr(-1),
                   m.get("ay").numberOr(-1)});
  return out;
}

// Makes match 5 the session's current match, with `who` as its first player. The window plays if
// that is its own id and is a spectator otherwise.
void playIn(AppWindow& app, GameKind kind, const std::string& who, Vec2 at) {
  Match m = state(5, kind, Match::kPlaying, at, {400, 220});
  m.players[0].id = who;
  std::lock_guard<std::mutex> lock(app.session.matchesMutex);
  app.session.currentMatch = m;
}

TEST(MatchInput, HeldKeysGoOutAtThePressEvery50MsAndAtOnceOnRelease) {
  LoopbackHouse t;
  ASSERT_TRUE(t.ok);
  AppWindow& b = t.b.app;
  b.view = MainView::Games;
  b.openMatchId = 5;
  playIn(b, GameKind::Football, LoopbackHouse::kB, {300, 200});

  // Space goes down: the key handler sets the bit and sends at once.
  b.matchKeys |= kMatchAction;
  b.sendMatchInput(true);
  // The ticks fall at 20, 50, 99 and 100 ms. Those at 50 and 100 send; the one at 99 comes 49 ms
  // after the last message and does not.
  for (int64_t step : {20, 30, 49, 1}) {
    t.b.clock.advance(step);
    b.onAnimTick(); // the tick sends only when 50 ms have passed
  }
  t.b.clock.advance(10);
  // Only 10 ms after the last message, so this one shows that a release does not wait for the 50
  // ms.
  b.onKeyUp(32); // released: at once
  ASSERT_TRUE(t.settled(t.b));
  // The messages of 0, 50, 100 and 110 ms. 16 is the mask with kMatchAction alone, and the release
  // sends an empty mask.
  const std::vector<SentKeys> held{{16, 0, 0}, {16, 0, 0}, {16, 0, 0}, {0, 0, 0}};
  EXPECT_EQ(keysFrom(t), held);
  EXPECT_EQ(b.matchKeysSentMs, t.b.clock.monotonicMs());
}

TEST(MatchInput, AimOnlyInBalloonsAndNothingForASpectatorOrBehindADialog) {
  LoopbackHouse t;
  ASSERT_TRUE(t.ok);
  AppWindow& b = t.b.app;
  b.openMatchId = 5;
  // At half size a window pixel is two arena units. The mouse is at ((150 - 100) * 2, (60 - 50) *
  // 2) = (100, 20), and less the player's (300, 200) that gives the aim (-200, -180).
  b.hits.arenaRect = RectF{100, 50, 400, 220}; // the arena at half size
  b.mousePos = {150, 60};                       // left of and above the player

  struct Case {
    const char* what;
    int32_t view;
    int32_t modal;
    GameKind kind;
    bool playing;
    // A width of 0 leaves no scale to turn the mouse into arena units. The keys must still go out,
    // with an aim of 0, 0.
    float arenaWidth;
    bool sends;
    double ax, ay;
  };
  const Case cases[] = {
      {"balloons: towards the mouse", MainView::Games, 0, GameKind::Balloons, true, 400, true, -200, -180},
      {"balloons without an arena: no aim", MainView::Games, 0, GameKind::Balloons, true, 0, true, 0, 0},
      {"football: no aim", MainView::Games, 0, GameKind::Football, true, 400, true, 0, 0},
      {"a spectator", MainView::Games, 0, GameKind::Balloons, false, 400, false, 0, 0},
      {"a dialog open", MainView::Games, ModalKind::Settings, GameKind::Balloons, true, 400, false, 0, 0},
      {"another view", MainView::House, 0, GameKind::Balloons, true, 400, false, 0, 0},
  };
  // Grows over the cases, as keysFrom() does. A case that must send nothing is proved by the list
  // staying as it was.
  std::vector<SentKeys> want;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b.view = c.view;
    b.modal = c.modal;
    b.hits.arenaRect.w = c.arenaWidth;
    playIn(b, c.kind, c.playing ? LoopbackHouse::kB : "someone", {300, 200});
    b.matchKeys = kMatchLeft;
    b.sendMatchInput(true);
    if (c.sends) want.push_back({kMatchLeft, c.ax, c.ay});
    ASSERT_TRUE(t.settled(t.b));
    EXPECT_EQ(keysFrom(t), want);
  }
}

TEST(MatchInput, LeavingAPlayedMatchOrAWatchedOne) {
  LoopbackHouse t;
  ASSERT_TRUE(t.ok);
  AppWindow& b = t.b.app;
  struct Case {
    int32_t open;
    bool playing;
    std::string type;
    int32_t id;
  };
  // Leaving a played match names that match; leaving a watched one asks to watch match 0, which is
  // none. With no match open neither message goes out.
  const Case cases[] = {{7, true, "MATCH_LEAVE", 7}, {8, false, "MATCH_WATCH", 0}, {0, true, "", 0}};
  for (const Case& c : cases) {
    // Limits the check to messages sent from here on, leaving out those of earlier cases.
    const size_t mark = t.mark();
    b.openMatchId = c.open;
    b.matchKeys = kMatchUp;
    b.leaveMatchView(c.playing);
    ASSERT_TRUE(t.settled(t.b));
    std::vector<std::string> want;
    if (!c.type.empty()) want.push_back(c.type);
    want.push_back("TYPING_NONE");
    EXPECT_EQ(t.typesSince(mark, LoopbackHouse::kB), want) << c.open;
    if (!c.type.empty()) {
      EXPECT_EQ(t.got(c.type, LoopbackHouse::kB).back().get("id").numberOr(-1), c.id);
      EXPECT_EQ(b.matchKeys, 0);
    }
    EXPECT_EQ(b.openMatchId, 0);
  }
}

} // namespace
} // namespace vl

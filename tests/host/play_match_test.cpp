/*
 * Feeds match messages straight into PlayServer::onMatch and checks three things: what the hooks
 * recorded, the server's matches and watchers maps, and the house statistics. Recorded texts pile
 * up in the rig until take() or clear(), so a test drains them before the step whose output it
 * counts. A new rig numbers its matches from 1, which is why ids are written out. Where a phase or
 * a second match is hard to reach by messages, a test writes it into the server's state and then
 * goes on with messages.
 */
#include "tests/host/play_test_support.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

using test::PlayRig;

// The session number is the digit in the member's id (u1 is session 1), and send() needs both to
// agree with the house. start() comes first, so the members join a running server.
struct MatchRig : PlayRig {
  MatchRig() {
    start();
    addMember("u1", "Ana", 1);
    addMember("u2", "Beto", 2);
    addMember("u3", "Caro", 3);
  }
  // The handler runs on the calling thread, so its effects can be checked as soon as this returns.
  // The default body serves messages without fields, such as MATCH_LEAVE.
  void send(uint32_t session, const std::string& user, const std::string& type,
            const std::string& json = "{}") {
    play.onMatch(session, user, type, msg(json));
  }
  // at() throws for an id that is gone, so a missing match fails the test; operator[] would
  // quietly insert an empty one.
  Match& match(int32_t id) { return play.matches.at(id); }
};

TEST(PlayMatch, NewFootballMatchIsListedAndAnnounced) {
  MatchRig rig;
  rig.send(1, "u1", "MATCH_NEW", R"({"kind":"fulbo","size":2})");
  const auto sent = rig.take();
  ASSERT_EQ(sent.size(), 1u);
  // Session 0 marks a broadcast: the whole house gets the new list, not just the creator.
  EXPECT_EQ(sent[0].session, 0u);
  const JsonValue list = sent[0].json();
  EXPECT_EQ(list.get("type").str(), "MATCHES");
  ASSERT_EQ(list.get("matches").asArray().size(), 1u);
  const JsonValue& m = list.get("matches").asArray()[0];
  EXPECT_EQ(m.get("id").numberOr(0), 1);
  EXPECT_EQ(m.get("size").numberOr(0), 2);
  EXPECT_EQ(m.get("owner").str(), "u1");
  ASSERT_EQ(rig.chats.size(), 1u);
  EXPECT_EQ(rig.chats[0], std::make_tuple(std::string("u1"), std::string("buscar-grupo"),
                                          std::string("Armé un 2v2 de Fulbo. Entrá desde Juegos.")));
  // Creating a match also makes the creator's session watch it. The map goes from session to match
  // id, and a missing entry would read as 0 here and fail.
  EXPECT_EQ(rig.play.watchers[1], 1);
  // Matches are not part of the saved house, so announcing one must not cause a save.
  EXPECT_EQ(rig.saves, 0);
  EXPECT_EQ(rig.violations, 0);
}

TEST(PlayMatch, NewMatchReadsKindAndSizeStrictly) {
  struct Case {
    const char* json;
    int size; // 0: dropped
  };
  // Sizes below 1 rise to 1, and 9 falls to sumo's highest, 4. 2.9 loses its fraction, while the
  // string "3" does not count as a number and gives the default 1. The kind must be a string in
  // exact lower case, so "Fulbo" and 7 create nothing and send nothing.
  const Case cases[] = {
      {R"({"kind":"sumo","size":0})", 1},     {R"({"kind":"sumo","size":-3})", 1},
      {R"({"kind":"sumo"})", 1},              {R"({"kind":"sumo","size":9})", 4},
      {R"({"kind":"sumo","size":2.9})", 2},   {R"({"kind":"sumo","size":"3"})", 1},
      {R"({"kind":"Fulbo"})", 0},             {R"({"kind":7})", 0},
      {R"({"kind":"cuatro","size":1})", 1},
  };
  for (const Case& c : cases) {
    MatchRig rig;
    rig.send(1, "u1", "MATCH_NEW", c.json);
    if (c.size == 0) {
      EXPECT_TRUE(rig.play.matches.empty()) << c.json;
      EXPECT_TRUE(rig.take().empty()) << c.json;
    } else {
      ASSERT_EQ(rig.play.matches.size(), 1u) << c.json;
      EXPECT_EQ(rig.match(1).size, c.size) << c.json;
    }
  }
  MatchRig rig;
  rig.send(9, "nobody", "MATCH_NEW", R"({"kind":"sumo"})");
  EXPECT_TRUE(rig.play.matches.empty()) << "a sender who is not in the house";
}

TEST(PlayMatch, SixMatchesAtMostCountedBeforeTheCreatorLeaves) {
  MatchRig rig;
  // Five extra members take ids 1 to 5, each with a match of their own, so u1's match below is
  // number 6 and fills the house.
  for (int i = 0; i < 5; ++i) {
    const std::string id = "p" + std::to_string(i);
    rig.addMember(id, "P", 10 + i);
    rig.send(10 + i, id, "MATCH_NEW", R"({"kind":"motos"})");
  }
  rig.send(1, "u1", "MATCH_NEW", R"({"kind":"motos"})");
  EXPECT_EQ(rig.play.matches.size(), 6u);
  // Leaving match 6 would make room for the new one, but the limit is tested first. The request is
  // dropped whole, and u1 keeps the match he had.
  rig.send(1, "u1", "MATCH_NEW", R"({"kind":"sumo"})");
  EXPECT_EQ(rig.play.matches.size(), 6u);
  EXPECT_EQ(rig.match(6).kind, GameKind::Cycles) << "dropped although u1 was alone in match 6";

  // With fewer, the creator's lobby match in which he was alone goes.
  rig.send(10, "p0", "MATCH_LEAVE");
  rig.clear();
  rig.send(1, "u1", "MATCH_NEW", R"({"kind":"sumo"})");
  EXPECT_FALSE(rig.play.matches.count(6));
  // An id is not handed out again: match 6 is gone, yet the new one is 7.
  EXPECT_TRUE(rig.play.matches.count(7));
  // The first list sent must already lack match 6; at(0) throws if no list was sent.
  const JsonValue list = rig.ofType("MATCHES").at(0).json();
  for (const JsonValue& m : list.get("matches").asArray()) EXPECT_NE(m.get("id").numberOr(0), 6);
}

TEST(PlayMatch, KeysAndAimReachEveryMatchOfTheMember) {
  MatchRig rig;
  rig.send(1, "u1", "MATCH_NEW", R"({"kind":"fulbo"})");
  rig.clear();
  {
    // Joining a match takes a member out of his others, so a second match holding u1 has to be put
    // in by hand. The braces release the lock before the server is called again, because one
    // thread cannot lock a std::mutex twice.
    std::lock_guard<std::mutex> l(rig.play.matchMutex);
    Match other;
    other.id = 50;
    other.players.resize(1);
    other.players[0].id = "u1";
    rig.play.matches[50] = other;
  }
  // Only the low five key bits are kept: 255 & 31 is 31. The aim is scaled to length 1: (3, 4) has
  // length 5, giving (0.6, 0.8).
  rig.send(1, "u1", "MATCH_KEYS", R"({"keys":255,"ax":3,"ay":4})");
  for (int id : {1, 50}) {
    EXPECT_EQ(rig.match(id).players[0].keys, 31);
    EXPECT_FLOAT_EQ(rig.match(id).players[0].ax, 0.6f);
    EXPECT_FLOAT_EQ(rig.match(id).players[0].ay, 0.8f);
  }
  // The keys and the aim are judged apart: the keys change to 4 although the aim beside them is
  // too short to give a direction.
  rig.send(1, "u1", "MATCH_KEYS", R"({"keys":4,"ax":0.005,"ay":0})");
  EXPECT_EQ(rig.match(1).players[0].keys, 4);
  EXPECT_FLOAT_EQ(rig.match(1).players[0].ax, 0.6f) << "a tiny aim keeps the old one";
  // 1e30 squared is 1e60, far past the largest float (about 3.4e38), so the length cannot be used
  // for scaling.
  rig.send(1, "u1", "MATCH_KEYS", R"({"keys":1,"ax":1e30,"ay":1e30})");
  EXPECT_FLOAT_EQ(rig.match(1).players[0].ax, 0.6f) << "an overflowing aim keeps the old one";
  EXPECT_TRUE(rig.take().empty());
}

TEST(PlayMatch, ColumnOnlyFromThePlayerWhoseTurnItIs) {
  MatchRig rig;
  rig.send(1, "u1", "MATCH_NEW", R"({"kind":"cuatro"})");
  rig.send(2, "u2", "MATCH_JOIN", R"({"id":1})");
  rig.send(1, "u1", "MATCH_START", R"({"id":1})");
  Match& m = rig.match(1);
  ASSERT_EQ(m.phase, Match::kCountdown);
  const std::string empty = m.grid;
  // turn is an index into players. The test reads who moves first instead of assuming it, and
  // derives the ids and sessions of both sides from that.
  const std::string& mover = m.players[static_cast<size_t>(m.turn)].id;
  const std::string other = mover == "u1" ? "u2" : "u1";
  const uint32_t moverSession = mover == "u1" ? 1 : 2;
  rig.send(moverSession, mover, "MATCH_COL", R"({"id":1,"col":3})");
  EXPECT_EQ(m.grid, empty) << "not during the countdown";
  // Set by hand, since no time passes in this test to end the countdown.
  m.phase = Match::kPlaying;
  rig.send(moverSession == 1 ? 2 : 1, other, "MATCH_COL", R"({"id":1,"col":3})");
  EXPECT_EQ(m.grid, empty);
  rig.send(moverSession, mover, "MATCH_COL", R"({"id":1,"col":3})");
  EXPECT_NE(m.grid, empty);
}

TEST(PlayMatch, WatchJoinStartAndLobby) {
  MatchRig rig;
  rig.send(1, "u1", "MATCH_NEW", R"({"kind":"fulbo","size":2})");
  rig.send(3, "u3", "MATCH_WATCH", R"({"id":1})");
  EXPECT_EQ(rig.play.watchers[3], 1);
  rig.send(3, "u3", "MATCH_WATCH", R"({"id":99})");
  // Asking for a match that does not exist still ends the watching of the old one, so the entry is
  // erased rather than left at 1.
  EXPECT_FALSE(rig.play.watchers.count(3));

  rig.clear();
  rig.send(2, "u2", "MATCH_START", R"({"id":1})");
  EXPECT_EQ(rig.match(1).phase, Match::kLobby) << "only the owner starts";
  EXPECT_TRUE(rig.take().empty());

  rig.send(1, "u1", "MATCH_START", R"({"id":1})");
  const Match& m = rig.match(1);
  EXPECT_EQ(m.phase, Match::kCountdown);
  ASSERT_EQ(m.players.size(), 4u);
  const char* ids[] = {"u1", "bot-0", "bot-1", "bot-2"};
  // Size 2 means two a side. u1 keeps his place in team 0, bot-0 fills that team, and bot-1 and
  // bot-2 make up team 1.
  const int teams[] = {0, 0, 1, 1};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(m.players[i].id, ids[i]);
    EXPECT_EQ(m.players[i].team, teams[i]);
  }
  EXPECT_EQ(rig.ofType("MATCHES").size(), 1u);

  rig.send(2, "u2", "MATCH_JOIN", R"({"id":1})");
  EXPECT_EQ(rig.match(1).players.size(), 4u) << "no joining outside the lobby";

  rig.match(1).phase = Match::kOver;
  rig.send(2, "u2", "MATCH_LOBBY", R"({"id":1})");
  EXPECT_EQ(rig.match(1).phase, Match::kOver);
  // Going back to the lobby drops the bots and leaves the human player. As with starting, only the
  // owner can do it; u2's request above changed nothing.
  rig.send(1, "u1", "MATCH_LOBBY", R"({"id":1})");
  ASSERT_EQ(rig.match(1).players.size(), 1u);
  EXPECT_EQ(rig.match(1).players[0].id, "u1");
  EXPECT_EQ(rig.match(1).players[0].team, 0);
  EXPECT_EQ(rig.match(1).phase, Match::kLobby);
  EXPECT_EQ(rig.violations, 0);
}

TEST(PlayMatch, RefusedJoinSendsNothingButTheOtherMatchesAreLeft) {
  MatchRig rig;
  rig.send(1, "u1", "MATCH_NEW", R"({"kind":"sumo"})");
  rig.send(2, "u2", "MATCH_NEW", R"({"kind":"sumo"})");
  // A sumo match of size 1 has one place a side, so u1 and u3 now fill match 1.
  rig.send(3, "u3", "MATCH_JOIN", R"({"id":1,"team":1})");
  rig.clear();
  // u2 is taken out of his own match before the target is checked for room. The refusal does not
  // put him back, so match 2 stays behind with no players.
  rig.send(2, "u2", "MATCH_JOIN", R"({"id":1,"team":1})");
  EXPECT_TRUE(rig.take().empty());
  ASSERT_TRUE(rig.play.matches.count(2)) << "left empty, removed only at the next clean-up";
  EXPECT_TRUE(rig.match(2).players.empty());
  rig.send(2, "u2", "MATCH_JOIN", R"({"id":1,"team":0})");
  EXPECT_TRUE(rig.take().empty()) << "team 0 is full too";

  rig.send(3, "u3", "MATCH_LEAVE");
  // With u3 gone there is a free place, and no team is named, so the server picks one. The join
  // that succeeds also sweeps away the empty match 2.
  rig.send(2, "u2", "MATCH_JOIN", R"({"id":1})");
  EXPECT_FALSE(rig.play.matches.count(2));
  EXPECT_EQ(rig.play.watchers[2], 1);
  // Counted since the last take(): u3's leaving and u2's joining together send two lists.
  EXPECT_EQ(rig.ofType("MATCHES").size(), 2u);
}

TEST(PlayMatch, ResultCountsOnlyMembers) {
  MatchRig rig;
  // Built by hand and not put into the server's map: recordResult() works from the match it is
  // given and from the house.
  Match m;
  m.kind = GameKind::Football;
  m.size = 2;
  m.winner = 0;
  m.s0 = 5;
  m.s1 = 3;
  auto add = [&](const char* id, int team, bool bot) {
    Match::Player p;
    p.id = id;
    p.name = std::string("N") + id;
    p.team = team;
    p.bot = bot;
    m.players.push_back(p);
  };
  add("u1", 0, false);
  add("u2", 0, false);
  add("u3", 1, false);
  add("bot-u4", 1, true); // a member who left during play
  {
    std::lock_guard<std::mutex> l(rig.stateMutex);
    // The pairs are games won, then games lost. Winner 0 turns u1's {2, 1} into {3, 1} and leaves
    // his sumo pair alone.
    rig.house.stats["u1"].games["fulbo"] = {2, 1};
    rig.house.stats["u1"].games["sumo"] = {4, 0};
  }
  const std::string text = rig.play.recordResult(m);
  // All the players are counted in one house edit, so the result costs one save, not one per
  // player.
  EXPECT_EQ(rig.saves, 1);
  const auto& s = rig.house.stats;
  EXPECT_EQ(s.at("u1").games.at("fulbo"), std::make_pair(3, 1));
  EXPECT_EQ(s.at("u1").games.at("sumo"), std::make_pair(4, 0));
  EXPECT_EQ(s.at("u1").name, "Nu1");
  EXPECT_EQ(s.at("u2").games.at("fulbo"), std::make_pair(1, 0));
  EXPECT_EQ(s.at("u3").games.at("fulbo"), std::make_pair(0, 1));
  EXPECT_FALSE(s.count("bot-u4"));
  JsonValue expect;
  expect["type"] = "STATS";
  expect["stats"] = rig.house.statsJson();
  // The STATS message is returned as text, not sent, so the caller decides when it goes out.
  EXPECT_EQ(text, expect.dump());
}

// Each finished match could add an entry for a new id; the house keeps 256,
// a newcomer taking the place of the entry with the fewest games.
TEST(PlayMatch, StatisticsKeepAtMost256Entries) {
  MatchRig rig;
  {
    std::lock_guard<std::mutex> l(rig.stateMutex);
    // The entries are m100 to m355, each with at least two games. m150 is then set to none, which
    // makes it the single entry with the fewest.
    for (int i = 0; i < 256; ++i) rig.house.stats["m" + std::to_string(100 + i)].games["sumo"] = {i % 7 + 1, 1};
    rig.house.stats["m150"].games["sumo"] = {0, 0};
  }
  Match m;
  m.kind = GameKind::Sumo;
  m.winner = 0;
  // "nuevo" has no entry while the table is full, so m150 must go. m101 already has one, {2, 1},
  // which grows to {3, 1} without pushing anybody out.
  for (const char* id : {"nuevo", "m101"}) {
    Match::Player p;
    p.id = id;
    p.name = id;
    p.team = 0;
    m.players.push_back(p);
  }
  (void)rig.play.recordResult(m);
  const auto& s = rig.house.stats;
  EXPECT_EQ(s.size(), 256u);
  EXPECT_FALSE(s.count("m150"));
  EXPECT_EQ(s.at("nuevo").games.at("sumo"), std::make_pair(1, 0));
  EXPECT_EQ(s.at("m101").games.at("sumo"), std::make_pair(3, 1));
}

} // namespace
} // namespace vl

// The play server inside a real house server on 127.0.0.1, with members that
// connect through the real client. The game loop is stepped by the test.

#include "host/ws_server.h"

#include "model/file_store.h"
#include "model/json.h"
#include "model/text.h"
#include "tests/host/rules_fixture.h"
#include "tests/support/test_support.h"
#include "transport/ws_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vl {
namespace {

namespace fs = std::filesystem;
using test::waitFor;

// The rules' house with the play server stepped by the test.
struct PlayHost : test::RulesHost {
  PlayHost() {
    // The flag has to be cleared before start(), so that no game thread makes passes beside those
    // of run(). A failed start is reported with EXPECT, since a fatal ASSERT cannot be used in a
    // constructor.
    server.play.threaded = false;
    EXPECT_TRUE(start());
  }

  // Passes 5 ms apart, as the game thread makes them while a match runs.
  void run(int64_t ms) {
    // The clock moves first, so each pass gets the time it stands for. run(20) makes four passes
    // and run(1000) two hundred. A length that is no multiple of 5 is rounded up: run(7) passes
    // twice and moves the clock 10 ms.
    for (int64_t t = 0; t < ms; t += 5) {
      manual.advance(5);
      server.play.pass(manual.monotonicMs());
    }
  }
  // Counts the entries of the files directory. With the error_code overload, a directory that
  // cannot be opened gives 0 instead of an exception, so 0 means empty or absent.
  size_t storedFiles() {
    std::error_code ec;
    size_t n = 0;
    for (auto it = fs::directory_iterator(dir / "files", ec); !ec && it != fs::directory_iterator(); ++it)
      ++n;
    return n;
  }
  // f runs with matchMutex held and gets the live match, not a copy. It must not call withMatch
  // again, as std::mutex is not recursive. at() throws for an unknown id, where operator[] would
  // quietly add an empty match.
  template <typename F>
  void withMatch(int32_t id, F&& f) {
    std::lock_guard<std::mutex> l(server.play.matchMutex);
    f(server.play.matches.at(id));
  }
};

// The using-declaration keeps the base's one-argument send visible; the two-argument overload
// below would otherwise hide it, and that overload ends by calling it.
struct Member : test::RulesMember {
  using RulesMember::send;

  // Joins (as a bot when asked) and waits until the welcome is handled.
  bool join(PlayHost& host, const std::string& memberId, const std::string& name, bool bot = false) {
    JsonValue extra;
    if (bot) extra["bot"] = true;
    return RulesMember::join(host, memberId, name, extra) && sync();
  }
  // msg is taken by value, so the type is written into a copy and the caller can reuse its object
  // for the next message. A default JsonValue() is fine for messages that carry nothing but their
  // type.
  bool send(const std::string& type, JsonValue msg) {
    msg["type"] = type;
    return send(msg);
  }
  bool sendBinary(const std::vector<uint8_t>& b) { return client.send(kKindBinary, b.data(), b.size()); }
  bool waitCount(const std::string& type, size_t n) { return waitType(type, n); }
  // Chat messages of one channel, as texts.
  std::vector<std::string> chat(const std::string& channel) {
    // Texts keep the order of arrival and reach back to the last clear(), so a test can compare a
    // whole conversation at once.
    std::vector<std::string> out;
    for (const JsonValue& v : ofType("CHAT_MSG"))
      if (v.get("message").get("channel").str() == channel) out.push_back(v.get("message").get("text").str());
    return out;
  }
  // Returns a copy made under the lock, so the bytes stay valid while further packets arrive. at()
  // throws when packet i has not come yet: wait on binaryCount() first.
  std::vector<uint8_t> binary(size_t i) {
    std::lock_guard<std::mutex> l(m);
    return binaries.at(i);
  }
};

// A typing error in a test's literal shows up here, with the text printed, and not as a puzzling
// refusal by the host. The test still goes on with whatever v holds.
JsonValue obj(const std::string& json) {
  JsonValue v;
  EXPECT_TRUE(JsonValue::parse(json, v)) << json;
  return v;
}

TEST(PlayHost, MatchesAreListedStreamedAndRecorded) {
  // The MATCHES numbers below are running totals as caro receives them: 1 with the welcome, 2 for
  // the new match, 3 for the join, 4 for the start, 5 for the end, 6 and 7 for the rematch, then 8
  // for a start, 9 for the leave and 10 for the last end. A new step that changes the list shifts
  // the totals after it.
  PlayHost host;
  Member a, b, c;
  ASSERT_TRUE(a.join(host, "ana", "Ana"));
  ASSERT_TRUE(b.join(host, "beto", "Beto"));
  ASSERT_TRUE(c.join(host, "caro", "Caro"));
  EXPECT_EQ(c.count("MATCHES"), 1u) << "the list comes with the welcome";

  ASSERT_TRUE(a.send("MATCH_NEW", obj(R"({"kind":"fulbo","size":2})")));
  ASSERT_TRUE(a.sync());
  ASSERT_TRUE(c.waitCount("MATCHES", 2));
  EXPECT_EQ(c.ofType("MATCHES").back().get("matches").asArray().size(), 1u);
  ASSERT_TRUE(waitFor([&] { return !c.chat("buscar-grupo").empty(); }));
  EXPECT_EQ(c.chat("buscar-grupo")[0], "Armé un 2v2 de Fulbo. Entrá desde Juegos.");

  ASSERT_TRUE(b.send("MATCH_JOIN", obj(R"({"id":1,"team":1})")));
  ASSERT_TRUE(b.sync());
  ASSERT_TRUE(a.send("MATCH_START", obj(R"({"id":1})")));
  ASSERT_TRUE(a.sync());
  ASSERT_TRUE(c.waitCount("MATCHES", 4));
  const JsonValue started = c.ofType("MATCHES").back().get("matches").asArray().at(0);
  EXPECT_EQ(started.get("phase").numberOr(0), 1);
  // Seats are flattened to "id/team" so that one comparison checks order, teams and bots. A
  // missing team would read as -1 and fail.
  std::vector<std::string> seats;
  for (const JsonValue& p : started.get("players").asArray())
    seats.push_back(p.get("id").str() + "/" + std::to_string(static_cast<int>(p.get("team").numberOr(-1))));
  // With size 2 and one member a side, the start fills the free seat of each team with a bot, and
  // the list is grouped by team.
  EXPECT_EQ(seats, (std::vector<std::string>{"ana/0", "bot-0/0", "beto/1", "bot-1/1"}));

  ASSERT_TRUE(c.send("MATCH_WATCH", obj(R"({"id":1})")));
  ASSERT_TRUE(c.sync());
  // 200 passes over one second of game time should bring about 20 updates, hence the bounds 18 and
  // 21. The sync that follows lets what is still on the socket arrive before it is counted.
  host.run(1000);
  ASSERT_TRUE(c.sync());
  EXPECT_GE(c.count("MATCH"), 18u);
  EXPECT_LE(c.count("MATCH"), 21u);
  ASSERT_TRUE(a.sync());
  // Ana never asked to watch, yet as a player she gets the same updates as the watcher.
  EXPECT_EQ(a.count("MATCH"), c.count("MATCH"));
  EXPECT_EQ(b.count("STATS"), 0u);

  // Team 0 is ahead when the time runs out.
  host.withMatch(1, [](Match& m) {
    m.phase = Match::kPlaying;
    m.time = 0.01f;
    m.s0 = 2;
    m.s1 = 1;
  });
  host.run(20);
  ASSERT_TRUE(b.waitCount("STATS", 1));
  const JsonValue stats = b.ofType("STATS")[0].get("stats");
  // The pair is wins, then losses. Bots sit on both teams here, but each side also has a member,
  // so the result counts; the bots themselves get no entry.
  EXPECT_EQ(stats.get("ana").get("games").get("fulbo"), JsonValue(JsonValue::Array{1, 0}));
  EXPECT_EQ(stats.get("beto").get("games").get("fulbo"), JsonValue(JsonValue::Array{0, 1}));
  EXPECT_FALSE(stats.has("bot-0"));
  EXPECT_EQ(host.savedFile().get("stats"), stats) << "saved with the house";
  ASSERT_TRUE(c.waitCount("MATCHES", 5));

  // A rematch that ends level gives no statistics.
  ASSERT_TRUE(a.send("MATCH_START", obj(R"({"id":1})")));
  ASSERT_TRUE(a.sync());
  // The scores are left alone on purpose of the check: the restart has to clear the earlier 2:1,
  // or this end would count as a second win and the STATS total at the end of the test would be 2.
  host.withMatch(1, [](Match& m) {
    m.phase = Match::kPlaying;
    m.time = 0.01f;
  });
  host.run(20);
  ASSERT_TRUE(c.waitCount("MATCHES", 7));
  // When beto leaves, his seat turns into a bot: a win is no longer recorded.
  ASSERT_TRUE(a.send("MATCH_START", obj(R"({"id":1})")));
  ASSERT_TRUE(a.sync());
  // Beto was the one member of team 1, so after he leaves that side consists of bots. Team 0 then
  // wins 3:0 without a record.
  ASSERT_TRUE(b.send("MATCH_LEAVE", JsonValue()));
  ASSERT_TRUE(b.sync());
  host.withMatch(1, [](Match& m) {
    m.phase = Match::kPlaying;
    m.time = 0.01f;
    m.s0 = 3;
  });
  host.run(20);
  ASSERT_TRUE(c.waitCount("MATCHES", 10));
  ASSERT_TRUE(b.sync());
  // One check for both endings above: the total is still the 1 from the first match. The sync
  // before it gives a wrongly sent STATS time to arrive.
  EXPECT_EQ(b.count("STATS"), 1u);
}

// Connect four between two members, played through the host: each drop goes
// from whichever member is on turn.
struct FourGame {
  PlayHost& host;
  Member& a;
  Member& b;
  int32_t id;

  // turn is an index into players, not a team number, so the id is looked up there. It is read
  // afresh for each drop because the test does not fix who begins.
  std::string onTurn() {
    std::string mover;
    host.withMatch(id, [&](Match& m) { mover = m.players.at(static_cast<size_t>(m.turn)).id; });
    return mover;
  }
  int32_t teamOf(const std::string& player) {
    // -1 means the player has no seat in this match. play() uses the same value for a draw, so a
    // misspelt winner would be checked as a draw.
    int32_t team = -1;
    host.withMatch(id, [&](Match& m) {
      for (const Match::Player& p : m.players)
        if (p.id == player) team = p.team;
    });
    return team;
  }
  // Starts the match (or its rematch) and waits out the countdown.
  void start() {
    JsonValue msg;
    msg["id"] = id;
    ASSERT_TRUE(a.send("MATCH_START", msg));
    ASSERT_TRUE(a.sync());
    // 620 passes, a little over three seconds of game time. Drops sent earlier would meet a match
    // that is still counting down.
    host.run(3100);
  }
  void drop(int col) {
    Member& m = onTurn() == a.id ? a : b;
    JsonValue msg;
    msg["id"] = id;
    msg["col"] = col;
    ASSERT_TRUE(m.send("MATCH_COL", msg));
    // Without this sync the next drop could ask onTurn() before the host has handled this one and
    // pick the same member again.
    ASSERT_TRUE(m.sync());
  }
  // Counts over all messages held, and a rematch keeps its match id, so the number grows with each
  // ending: 1 after the first game, 2 after its rematch. play() therefore compares with a count
  // taken beforehand.
  static size_t endedSeen(Member& m, int32_t matchId) {
    size_t n = 0;
    for (const JsonValue& v : m.ofType("MATCH"))
      if (v.get("match").get("id").numberOr(0) == matchId && v.get("match").get("phase").numberOr(0) == Match::kOver)
        ++n;
    return n;
  }
  // Plays the columns alternately from the first mover; after the last drop a
  // single pass must bring both members the ended match with this winner.
  void play(const std::vector<int>& cols, const std::string& winnerId) {
    // The team is looked up before the drops, while the seats are known to be those of this game.
    // An empty winnerId stands for a draw and gives -1.
    const int32_t winnerTeam = winnerId.empty() ? -1 : teamOf(winnerId);
    const size_t before[2] = {endedSeen(a, id), endedSeen(b, id)};
    for (int col : cols) drop(col);
    // One pass of 5 ms is shorter than a game step, so the ending has to go out without waiting
    // for a step to fall due.
    host.run(5);
    for (Member* m : {&a, &b}) {
      Member& who = *m;
      ASSERT_TRUE(waitFor([&] { return endedSeen(who, id) > before[m == &a ? 0 : 1]; })) << who.id;
      JsonValue last;
      // Later messages overwrite earlier ones, which leaves the newest state of this match;
      // messages of other matches are passed over.
      for (const JsonValue& v : who.ofType("MATCH"))
        if (v.get("match").get("id").numberOr(0) == id) last = v.get("match");
      EXPECT_EQ(last.get("phase").numberOr(0), Match::kOver) << who.id;
      // The fallback is -2 because -1 is a real value here, the draw. A message without a winner
      // field must not pass for one.
      EXPECT_EQ(last.get("winner").numberOr(-2), winnerTeam) << who.id;
    }
  }
};

// A player's [wins, losses] in "cuatro" in the last STATS a member got.
JsonValue fourRecord(Member& m, const std::string& player) {
  return m.last("STATS").get("stats").get(player).get("games").get("cuatro");
}

TEST(PlayHost, ConnectFourEndingsReachBothPlayersAndCountOnce) {
  PlayHost host;
  Member a, b, c;
  ASSERT_TRUE(a.join(host, "ana", "Ana"));
  ASSERT_TRUE(b.join(host, "beto", "Beto"));
  ASSERT_TRUE(c.join(host, "caro", "Caro"));
  ASSERT_TRUE(a.send("MATCH_NEW", obj(R"({"kind":"cuatro"})")));
  ASSERT_TRUE(a.sync());
  ASSERT_TRUE(b.send("MATCH_JOIN", obj(R"({"id":1})")));
  ASSERT_TRUE(b.sync());
  FourGame game{host, a, b, 1};
  // The expected tally is kept by winner's id, as either member may move first. operator[] gives 0
  // for somebody without a win, which is what the host should report too.
  std::map<std::string, int> wins, losses;
  auto won = [&](const std::string& winner) {
    ++wins[winner];
    ++losses[winner == "ana" ? "beto" : "ana"];
  };

  // A vertical four in column 0.
  game.start();
  std::string first = game.onTurn();
  // Drops alternate, so the first mover makes the 1st, 3rd, 5th and 7th, four in column 0, while
  // the other has just three in column 1.
  game.play({0, 1, 0, 1, 0, 1, 0}, first);
  won(first);
  ASSERT_TRUE(c.waitCount("STATS", 1));
  for (const char* who : {"ana", "beto"}) {
    EXPECT_EQ(c.last("STATS").get("stats").get(who).get("name").str(), who == std::string("ana") ? "Ana" : "Beto");
    // Read from caro, who does not play: the ranking goes to members outside the match as well.
    EXPECT_EQ(fourRecord(c, who), JsonValue(JsonValue::Array{wins[who], losses[who]})) << who;
  }

  // The rematch: a horizontal four along the bottom row.
  game.start();
  first = game.onTurn();
  // The first mover's pieces land at the bottom of columns 0, 1 and 2 and the answers go on top of
  // them, which leaves the bottom of column 3 free for the seventh drop.
  game.play({0, 0, 1, 1, 2, 2, 3}, first);
  won(first);
  ASSERT_TRUE(c.waitCount("STATS", 2));

  // And a full board: a draw, nothing recorded.
  game.start();
  // 42 drops fill the 6 by 7 board. The order matters as much as the columns: swapping two drops
  // changes who owns a cell and could make a four before the end.
  game.play({0, 3, 0, 6, 1, 3, 0, 5, 4, 1, 1, 1, 1, 2, 4, 3, 5, 2, 3, 3, 1,
             0, 0, 5, 3, 0, 2, 6, 6, 2, 2, 6, 6, 4, 6, 2, 4, 4, 5, 5, 4, 5},
            "");

  // A new match afterwards ends the same way.
  ASSERT_TRUE(b.send("MATCH_NEW", obj(R"({"kind":"cuatro"})")));
  ASSERT_TRUE(b.sync());
  ASSERT_TRUE(a.send("MATCH_JOIN", obj(R"({"id":2})")));
  ASSERT_TRUE(a.sync());
  // Beto created match 2, so he takes the first place here and sends its start.
  FourGame second{host, b, a, 2};
  second.start();
  first = second.onTurn();
  second.play({6, 5, 6, 5, 6, 5, 6}, first);
  won(first);

  // Forty further passes give a repeated STATS the chance to show up. The total is two wins in
  // match 1 plus one in match 2.
  host.run(200);
  ASSERT_TRUE(c.sync());
  EXPECT_EQ(c.count("STATS"), 3u) << "one per win, none for the draw";
  for (const char* who : {"ana", "beto"})
    EXPECT_EQ(fourRecord(c, who), JsonValue(JsonValue::Array{wins[who], losses[who]})) << who;
  EXPECT_EQ(host.savedFile().get("stats").get("ana").get("games").get("cuatro"),
            JsonValue(JsonValue::Array{wins["ana"], losses["ana"]}));
  // A member who arrives now sees the same ranking in his welcome.
  Member d;
  ASSERT_TRUE(d.join(host, "dani", "Dani"));
  for (const char* who : {"ana", "beto"})
    EXPECT_EQ(d.last("WELCOME").get("snapshot").get("stats").get(who).get("games").get("cuatro"),
              JsonValue(JsonValue::Array{wins[who], losses[who]}))
        << who;
  for (Member* m : {&a, &b}) {
    // Three endings of match 1, two wins and the draw, and one of match 2, each seen a single time
    // by each player.
    EXPECT_EQ(FourGame::endedSeen(*m, 1), 3u) << m->id;
    EXPECT_EQ(FourGame::endedSeen(*m, 2), 1u) << m->id;
  }
}

// A PNG head the store's check reads.
std::vector<uint8_t> png(uint32_t w, uint32_t h, size_t size = 80) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
  b.resize(size, 3);
  return b;
}

JsonValue filePut(const std::string& kind, const std::vector<uint8_t>& bytes) {
  JsonValue m;
  m["kind"] = kind;
  m["name"] = "Archivo";
  m["data"] = base64Encode(bytes.data(), bytes.size());
  return m;
}

TEST(PlayHost, FilesSoundsAndEmotes) {
  PlayHost host;
  Member a, b;
  ASSERT_TRUE(a.join(host, "ana", "Ana"));
  ASSERT_TRUE(b.join(host, "beto", "Beto"));

  const auto picture = png(64, 64);
  std::vector<uint8_t> clip = {'V', 'L', 'S', '1'};
  // 4 + 164 * 10 gives a clip of 1644 bytes, tag included.
  clip.resize(4 + 164 * 10, 9);
  ASSERT_TRUE(a.send("FILE_PUT", filePut("image", picture)));
  ASSERT_TRUE(a.send("FILE_PUT", filePut("sound", clip)));
  ASSERT_TRUE(a.sync());
  ASSERT_TRUE(b.waitCount("LIBRARY", 2));
  EXPECT_EQ(b.ofType("LIBRARY").back().get("library").asArray().size(), 2u);
  EXPECT_EQ(host.savedFile().get("library").asArray().size(), 2u);

  for (const auto& bytes : {picture, clip}) {
    JsonValue get;
    get["hash"] = FileStore::hashOf(bytes);
    // Cleared in each round, so that the one FILE_DATA counted answers this request and not the
    // previous one.
    b.clear();
    ASSERT_TRUE(b.send("FILE_GET", get));
    ASSERT_TRUE(b.sync());
    ASSERT_EQ(b.count("FILE_DATA"), 1u);
    EXPECT_EQ(base64Decode(b.ofType("FILE_DATA")[0].get("data").str()), bytes);
  }
  EXPECT_EQ(host.storedFiles(), 2u);

  std::vector<uint8_t> broken = png(64, 64);
  // One spoilt byte at the very start is enough for the picture not to count as a PNG. The next
  // upload has a proper head but is 524289 bytes long, one more than 512 KiB, so its length is
  // what gets it refused.
  broken[0] = 0;
  ASSERT_TRUE(a.send("FILE_PUT", filePut("image", broken)));
  ASSERT_TRUE(a.send("FILE_PUT", filePut("image", png(64, 64, 524289))));
  ASSERT_TRUE(a.sync());
  EXPECT_EQ(a.count("LIBRARY"), 2u);
  EXPECT_EQ(host.storedFiles(), 2u) << "refused files leave nothing on disk";

  b.clear();
  ASSERT_TRUE(b.send("SOUND", obj(R"({"id":"bocina"})")));
  ASSERT_TRUE(b.send("SOUND", obj(R"({"id":"bocina"})")));
  ASSERT_TRUE(b.sync());
  // The manual clock decides, not the real time between messages. The second bocina comes 0 ms
  // after the first and the laser 799 ms after it, and both are dropped. The clip comes 1600 ms
  // after the bocina and 801 ms after the laser, and is passed on.
  host.manual.advance(799);
  ASSERT_TRUE(b.send("SOUND", obj(R"({"id":"laser"})")));
  ASSERT_TRUE(b.sync());
  host.manual.advance(801);
  JsonValue own;
  // A sound id can be a name such as bocina or, as here, the hash of a clip in the library.
  own["id"] = FileStore::hashOf(clip);
  ASSERT_TRUE(b.send("SOUND", own));
  ASSERT_TRUE(b.sync());
  ASSERT_TRUE(a.waitCount("SOUND", 2));
  // Reaching two does not rule out a third, so ana syncs once more before the exact size is
  // checked.
  ASSERT_TRUE(a.sync());
  const auto sounds = a.ofType("SOUND");
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].get("id").str(), "bocina");
  EXPECT_EQ(sounds[1].get("id").str(), own["id"].str());
  EXPECT_EQ(sounds[1].get("from").str(), "beto");

  ASSERT_TRUE(a.send("EMOTE", obj(R"({"emote":"robot"})")));
  ASSERT_TRUE(a.sync());
  ASSERT_TRUE(b.waitCount("EMOTE", 1));
  // The sender gets the emote back as well, once.
  EXPECT_EQ(a.count("EMOTE"), 1u);
  EXPECT_EQ(b.ofType("EMOTE")[0].get("id").str(), "ana");

  // Withdrawing the picture removes its bytes too.
  JsonValue del;
  del["hash"] = FileStore::hashOf(picture);
  ASSERT_TRUE(a.send("FILE_DEL", del));
  ASSERT_TRUE(a.sync());
  EXPECT_EQ(host.storedFiles(), 1u);
  EXPECT_EQ(host.house().library.size(), 1u);
}

// An 'S' packet of the given kind, picture size and total length.
std::vector<uint8_t> screenPacket(uint8_t kind, size_t size, uint16_t w = 1920, uint16_t h = 1080) {
  std::vector<uint8_t> p = {'S', 9, 9, 9, 9, kind, static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8),
                            static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8)};
  p.resize(size, 0x5A);
  return p;
}

TEST(PlayHost, ScreenRelayWithFlowControl) {
  PlayHost host;
  Member a, b;
  ASSERT_TRUE(a.join(host, "ana", "Ana"));
  ASSERT_TRUE(b.join(host, "beto", "Beto"));
  ASSERT_TRUE(a.send("STREAM", obj(R"({"title":"Mi juego"})")));
  ASSERT_TRUE(a.sync());
  ASSERT_TRUE(waitFor([&] {
    for (const JsonValue& u : b.ofType("USER_UPDATE"))
      if (u.get("user").get("stream").str() == "Mi juego") return true;
    return false;
  }));
  // The counts of STREAM_KEY, STREAM_NEXT and STREAM_SLOW further down start from this point.
  a.clear();
  ASSERT_TRUE(b.send("STREAM_WATCH", obj(R"({"id":"ana"})")));
  ASSERT_TRUE(b.sync());
  ASSERT_TRUE(a.waitCount("STREAM_VIEWERS", 1));
  EXPECT_EQ(a.ofType("STREAM_VIEWERS")[0].get("ids"), JsonValue(JsonValue::Array{"beto"}));
  // A new viewer cannot begin with a delta, so the sharer is asked for a key frame.
  EXPECT_EQ(a.count("STREAM_KEY"), 1u);

  // A delta frame before the first key frame, and sizes the intake refuses.
  ASSERT_TRUE(a.sendBinary(screenPacket(2, 500)));
  ASSERT_TRUE(a.sendBinary(screenPacket(1, 500, 15, 100)));
  ASSERT_TRUE(a.sendBinary(screenPacket(1, 500, 2561, 100)));
  ASSERT_TRUE(a.sendBinary(screenPacket(1, 500, 100, 1441)));
  // 16 by 16 is accepted, while a width of 15 or 2561 and a height of 1441 are not. It is the one
  // packet of the five that reaches beto.
  ASSERT_TRUE(a.sendBinary(screenPacket(1, 500, 16, 16)));
  ASSERT_TRUE(a.sync());
  ASSERT_TRUE(waitFor([&] { return b.binaryCount() == 1; }));
  const auto first = b.binary(0);
  EXPECT_EQ(first.size(), 500u);
  // The sender filled these four bytes with 9s; the relay has written the sharer's session over
  // them, low byte first.
  EXPECT_EQ(first[1] | (first[2] << 8) | (first[3] << 16) | (first[4] << 24), static_cast<int>(a.session));
  EXPECT_EQ(a.count("STREAM_NEXT"), 2u) << "the delta and the key frame; refused packets never reach it";

  // Without acknowledgements pictures stop at 90 frames in flight; audio
  // goes on under its own limit; the sharer hears once that it is slow.
  for (int i = 0; i < 95; ++i) ASSERT_TRUE(a.sendBinary(screenPacket(2, 2000, 2560, 1440)));
  ASSERT_TRUE(a.sendBinary(screenPacket(3, 300)));
  ASSERT_TRUE(a.sync());
  ASSERT_TRUE(waitFor([&] { return b.binaryCount() == 91; }));
  EXPECT_EQ(b.binary(90)[5], 3) << "audio";
  EXPECT_EQ(a.count("STREAM_SLOW"), 1u);
  // The one viewer is slow, and that already makes it most of them.
  EXPECT_TRUE(a.ofType("STREAM_SLOW")[0].get("most").boolOr(false));

  // The acknowledgements bring it back at the next key frame.
  for (int i = 0; i < 90; ++i) ASSERT_TRUE(b.send("STREAM_ACK", JsonValue()));
  ASSERT_TRUE(b.sync());
  ASSERT_TRUE(a.waitCount("STREAM_KEY", 2));
  // Dropped although there is room again: after a gap the viewer needs a key frame first. The key
  // frame of 600000 bytes goes through, which makes 92 packets.
  ASSERT_TRUE(a.sendBinary(screenPacket(2, 1000)));
  ASSERT_TRUE(a.sendBinary(screenPacket(1, 600000)));
  ASSERT_TRUE(a.sendBinary(screenPacket(2, 200000)));
  ASSERT_TRUE(a.sync());
  ASSERT_TRUE(waitFor([&] { return b.binaryCount() == 92; }));
  EXPECT_EQ(b.binary(91).size(), 600000u);
  {
    // The lock ends with this block, before the test sends again. The exact 600000 also shows that
    // the 90 acknowledgements cleared what was in flight before.
    std::lock_guard<std::mutex> l(host.server.play.matchMutex);
    EXPECT_EQ(host.server.play.screens.at("ana").viewers.at(b.session).inFlightBytes, 600000u)
        << "the 200000-byte frame would pass 716800 bytes in flight";
  }

  host.manual.advance(1001);
  ASSERT_TRUE(b.send("STREAM_ACK", JsonValue()));
  ASSERT_TRUE(b.sync());
  // The acknowledgement has released the 600000 bytes, and since the last delta was dropped it
  // takes a key frame to resume.
  ASSERT_TRUE(a.sendBinary(screenPacket(1, 1000)));
  ASSERT_TRUE(a.sync());
  ASSERT_TRUE(waitFor([&] { return b.binaryCount() == 93; }));
}

TEST(PlayHost, BotsGreetAnswerAndStaySix) {
  PlayHost host;
  Member a, b;
  ASSERT_TRUE(a.join(host, "ana", "Ana"));
  JsonValue bot;
  bot["name"] = "Portero";
  bot["greeting"] = "Bienvenido, {nombre}";
  bot["wander"] = false;
  // The reply is itself a command on purpose of the test further down, which checks that a bot
  // does not react to its own words.
  bot["replies"]["eco"] = "!ayuda";
  JsonValue set;
  set["bot"] = bot;
  ASSERT_TRUE(a.send("BOT_SET", set));
  ASSERT_TRUE(a.sync());
  ASSERT_EQ(a.count("BOTS"), 1u);
  // BOT_SET carried no id, so the one given by the host is read back from the list.
  const std::string botId = a.ofType("BOTS")[0].get("bots").asArray().at(0).get("id").str();
  ASSERT_TRUE(waitFor([&] {
    for (const JsonValue& u : a.ofType("USER_UPDATE"))
      if (u.get("user").get("id").str() == botId && u.get("user").get("bot").boolOr(false)) return true;
    return false;
  }));

  ASSERT_TRUE(b.join(host, "beto", "Beto"));
  ASSERT_TRUE(waitFor([&] { return !a.chat("general").empty(); }));
  EXPECT_EQ(a.chat("general"), std::vector<std::string>{"Bienvenido, Beto"});
  EXPECT_EQ(a.ofType("CHAT_MSG")[0].get("message").get("authorId").str(), botId);

  // Back within ten minutes: no second greeting; after them, one more.
  b.client.disconnect();
  // Beto's departure has to be handled before the clock moves and he joins again; USER_REMOVE is
  // the sign of it. The count goes on to 2 for his second departure.
  ASSERT_TRUE(waitFor([&] { return a.count("USER_REMOVE") == 1; }));
  host.manual.advance(599000);
  Member b2;
  ASSERT_TRUE(b2.join(host, "beto", "Beto"));
  b2.client.disconnect();
  ASSERT_TRUE(waitFor([&] { return a.count("USER_REMOVE") == 2; }));
  // Now 600000 ms have gone by since the greeting, but just 1000 since his last visit. The
  // greeting due here shows that the silent visit did not start the ten minutes anew.
  host.manual.advance(1000);
  Member b3;
  ASSERT_TRUE(b3.join(host, "beto", "Beto"));
  ASSERT_TRUE(a.sync());
  ASSERT_TRUE(waitFor([&] { return a.chat("general").size() == 2; }));

  a.clear();
  JsonValue cmd;
  cmd["channel"] = "general";
  // One option is too few for this command, so the bot answers with a hint. "!ECO" then finds the
  // reply stored under "eco", whatever the case of the letters.
  cmd["text"] = "!elegir mate";
  ASSERT_TRUE(b3.send("CHAT_SEND", cmd));
  cmd["text"] = "!ECO";
  ASSERT_TRUE(b3.send("CHAT_SEND", cmd));
  ASSERT_TRUE(b3.sync());
  ASSERT_TRUE(waitFor([&] { return a.chat("general").size() == 4; }));
  ASSERT_TRUE(a.sync());
  EXPECT_EQ(a.chat("general"), (std::vector<std::string>{"!elegir mate",
                                                          "Pasame al menos dos opciones separadas por comas",
                                                          "!ECO", "!ayuda"}))
      << "the bot's own \"!ayuda\" gets no answer";

  // A member that says it is a bot gets no answer either.
  Member robot;
  ASSERT_TRUE(robot.join(host, "robot", "Robot", true));
  cmd["text"] = "!moneda";
  ASSERT_TRUE(robot.send("CHAT_SEND", cmd));
  ASSERT_TRUE(robot.sync());
  ASSERT_TRUE(a.sync());
  // The four texts from before plus "!moneda" itself. A greeting for the robot would also have
  // raised this number.
  EXPECT_EQ(a.chat("general").size(), 5u);

  // Portero is there already, so B0 to B4 fill the six places and B5 is turned away. BOTS was last
  // cleared before the chat commands, hence five lists and not six.
  for (int i = 0; i < 6; ++i) {
    JsonValue more;
    more["bot"]["name"] = "B" + std::to_string(i);
    ASSERT_TRUE(a.send("BOT_SET", more));
  }
  ASSERT_TRUE(a.sync());
  EXPECT_EQ(a.count("BOTS"), 5u) << "a seventh bot is refused";
  EXPECT_EQ(host.house().bots.size(), 6u);
  EXPECT_EQ(host.savedFile().get("bots").asArray().size(), 6u);
}

} // namespace
} // namespace vl

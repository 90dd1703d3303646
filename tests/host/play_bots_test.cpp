/*
 * Drives the play server's house bots the way members do: BOT_SET and BOT_DEL messages go in, chat
 * lines follow, and the tests read back the house, the chats and the outgoing messages. The rig's
 * clock moves only by hand and its random seed is fixed, so dice, ids and walks repeat from run to
 * run. Creating a bot changes both the saved bot list and the members standing in the house, so
 * the tests look at the two together. A chat line has at most one answering bot, and which one
 * depends on list order and on the bots' own replies.
 */
#include "tests/host/play_test_support.h"

#include "model/map_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace vl {
namespace {

using test::PlayRig;

// Repeats the server's random step so that a test can work out the next draw from rngState. From 1
// it gives 8193, then 8193 again (the right shift adds nothing), then 270369. Zero would stay zero
// for ever.
uint32_t xorshift(uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// The third member is the host, who may change other members' bots.
struct BotRig : PlayRig {
  BotRig() {
    start(12345);
    addMember("u1", "Ana", 1);
    addMember("u2", "Beto", 2);
    addMember("h", "Host", 3, true);
  }
  void set(const std::string& user, JsonValue bot) {
    JsonValue m;
    m["bot"] = std::move(bot);
    play.onBot(user, "BOT_SET", m);
  }
  void del(const std::string& user, const std::string& id) {
    JsonValue m;
    m["id"] = id;
    play.onBot(user, "BOT_DEL", m);
  }
  // Wandering is switched off because a bot walks when the key is left out. The id returned is
  // that of the last bot in the list, so after a refused creation it belongs to an older bot.
  std::string newBot(const std::string& user, const std::string& name = "Robi") {
    JsonValue b;
    b["name"] = name;
    b["wander"] = false;
    set(user, b);
    return house.bots.empty() ? std::string() : house.bots.back().id;
  }
  // Clearing first makes chats[0] the answer to this very line, and it stays there afterwards so
  // that a test can check which bot spoke. An empty result means that nobody answered.
  std::string say(const std::string& user, const std::string& text) {
    chats.clear();
    play.onChat(user, "general", text);
    if (chats.empty()) return {};
    EXPECT_EQ(std::get<1>(chats[0]), "general");
    return std::get<2>(chats[0]);
  }
};

TEST(PlayBots, CreatedBotStandsInTheHouseAndAnswersItsTriggers) {
  BotRig rig;
  JsonValue b;
  // Neither the id nor the owner in the message counts: the server makes an id of its own and
  // takes the sender, u1, as owner.
  b["id"] = "bot:fake";
  b["owner"] = "u2";
  b["name"] = "  Mozo  ";
  b["greeting"] = "Hola {nombre}";
  b["pet"] = "gato";
  b["wander"] = false;
  // The trigger with a space inside is dropped. The other one is trimmed and lower-cased to
  // "dado", and its reply is trimmed too.
  b["replies"]["hola mundo"] = "no";
  b["replies"][" DADO "] = "  Tirá vos, {nombre}  ";
  rig.set("u1", b);

  ASSERT_EQ(rig.house.bots.size(), 1u);
  const HouseBot& bot = rig.house.bots[0];
  EXPECT_NE(bot.id, "bot:fake") << "an unknown id makes a new bot";
  // A search that may only match at position 0 is a prefix test: the id starts with "bot:" and the
  // clock's milliseconds, and the rest is left open.
  EXPECT_EQ(bot.id.rfind("bot:" + std::to_string(rig.manual.unixMs()), 0), 0u) << bot.id;
  EXPECT_EQ(bot.owner, "u1");
  EXPECT_EQ(bot.name, "Mozo");
  EXPECT_EQ(bot.pet, "gato");
  EXPECT_EQ(bot.replies, (std::map<std::string, std::string>{{"dado", "Tirá vos, {nombre}"}}));
  EXPECT_EQ(rig.saves, 1);

  const UserState& u = rig.house.users.at(bot.id);
  EXPECT_TRUE(u.bot);
  EXPECT_TRUE(u.muted);
  EXPECT_EQ(u.label, "Bot");
  EXPECT_EQ(u.color, "#8d95aa");
  EXPECT_EQ(u.sessionId, 0u);
  EXPECT_EQ(u.room, RoomId::Living);
  EXPECT_TRUE(MapGrid::instance().isPointWalkable(u.x, u.y));

  const auto sent = rig.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type(), "BOTS");
  EXPECT_EQ(sent[0].json().get("bots").asArray().size(), 1u);
  EXPECT_EQ(rig.changed, std::vector<std::string>{bot.id});

  // The bot's own "dado" reply wins over the built-in dice, the argument is ignored, and {nombre}
  // becomes the name of the speaker, not of the owner.
  EXPECT_EQ(rig.say("u2", "!DADO 20"), "Tirá vos, Beto");
  EXPECT_EQ(std::get<0>(rig.chats[0]), bot.id);
  EXPECT_EQ(rig.violations, 0);
}

TEST(PlayBots, SixBotsAtMostAndOnlyOwnerOrHostMayChange) {
  BotRig rig;
  for (int i = 0; i < 6; ++i) rig.newBot("u1", "B" + std::to_string(i));
  ASSERT_EQ(rig.house.bots.size(), 6u);
  rig.clear();
  // The bound is for the whole house: u2 owns no bot yet and is refused because u1 made all six.
  rig.newBot("u2");
  EXPECT_EQ(rig.house.bots.size(), 6u);
  EXPECT_TRUE(rig.take().empty());

  const std::string first = rig.house.bots[0].id;
  JsonValue change;
  change["id"] = first;
  change["name"] = "Cambiado";
  // Four refusals in a row: a change and a deletion by a member who is neither owner nor host, an
  // unknown bot, and a sender who is not in the house. None of them sends anything.
  rig.set("u2", change);
  rig.del("u2", first);
  rig.del("u1", "bot:none");
  rig.set("ghost", change);
  EXPECT_TRUE(rig.take().empty());
  EXPECT_EQ(rig.house.bots[0].name, "B0");

  rig.set("h", change);
  EXPECT_EQ(rig.house.bots[0].name, "Cambiado");
  EXPECT_EQ(rig.house.bots[0].owner, "u1") << "the host's change keeps the owner";
  EXPECT_EQ(rig.house.bots[0].id, first);
  EXPECT_EQ(rig.house.users.at(first).name, "Cambiado");

  rig.clear();
  rig.del("u1", first);
  const auto sent = rig.take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].type(), "BOTS");
  // The new list goes out before the removal. The exact text can be compared because the keys are
  // written in alphabetical order.
  EXPECT_EQ(sent[1].text, R"({"id":")" + first + R"(","type":"USER_REMOVE"})");
  EXPECT_FALSE(rig.house.users.count(first));
  EXPECT_EQ(rig.house.bots.size(), 5u);
  rig.newBot("u2");
  EXPECT_EQ(rig.house.bots.size(), 6u);
}

TEST(PlayBots, DefinitionIsCleanedToItsLimits) {
  BotRig rig;
  JsonValue b;
  b["name"] = "   ";
  b["greeting"] = std::string(250, 'g');
  b["look"] = "not a look";
  b["pet"] = "unicornio";
  for (int i = 0; i < 40; ++i) b["replies"]["t" + std::to_string(100 + i)] = std::string(450, 'r');
  b["replies"]["Ab"] = "first";
  b["replies"]["aB"] = "second";
  b["replies"][std::string(30, 'z')] = "long";
  rig.set("u1", b);
  ASSERT_EQ(rig.house.bots.size(), 1u);
  const HouseBot& bot = rig.house.bots[0];
  EXPECT_EQ(bot.name, "Bot");
  EXPECT_EQ(bot.greeting.size(), 200u);
  EXPECT_EQ(bot.look, "");
  EXPECT_EQ(bot.pet, "");
  // The raw triggers are taken in sorted order: "Ab" and "aB" share one place, and t100 to t128
  // fill the other 29, so t129 to t139 and the long one fall out.
  ASSERT_EQ(bot.replies.size(), 30u);
  // Trigger order: "Ab", "aB" (lower-cased together) come first and the later one wins.
  EXPECT_EQ(bot.replies.at("ab"), "second");
  EXPECT_EQ(bot.replies.begin()->second.size(), 6u);
  EXPECT_EQ(bot.replies.at("t100").size(), 400u);
  EXPECT_FALSE(bot.replies.count(std::string(24, 'z'))) << "sorted after the thirty kept";
}

// The number of sides is held between 2 and 1000. A word that is not a number counts as the
// minimum, no argument means 6, and text after the number is ignored.
TEST(PlayBots, DiceSidesFollowTheArgument) {
  BotRig rig;
  rig.newBot("u1");
  struct Case {
    const char* text;
    uint32_t sides;
  };
  const Case cases[] = {{"!dado", 6}, {"!dado 1", 2}, {"!dado 5000", 1000}, {"!dado tres", 2},
                        {"!dado 20 caras", 20}, {"!Dado   12  ", 12}, {"!dado 99999999999999999999", 1000}};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      // This has to be worked out before the chat line, which moves the state on. The remainder
      // runs from 0 to sides - 1, hence the + 1: a draw of 270369 with 6 sides leaves 3 and shows
      // 4. Because the state carries over between rolls, the test also shows that a roll takes
      // exactly one draw.
      const uint32_t expect = xorshift(rig.play.rngState) % c.sides + 1;
      EXPECT_EQ(rig.say("u2", c.text), "Beto sacó " + std::to_string(expect)) << c.text;
    }
  }
}

TEST(PlayBots, BuiltInCommands) {
  BotRig rig;
  rig.newBot("u1");
  const std::string coin = rig.say("u1", "!moneda");
  EXPECT_TRUE(coin == "Cara" || coin == "Ceca") << coin;

  EXPECT_EQ(rig.say("u1", "!elegir pizza"), "Pasame al menos dos opciones separadas por comas");
  EXPECT_EQ(rig.say("u1", "!elegir , ,  ,"), "Pasame al menos dos opciones separadas por comas");
  std::set<std::string> picks;
  // Forty draws are enough to see both options. The set would also show a third, empty one if the
  // trailing comma counted, or untrimmed spaces.
  for (int i = 0; i < 40; ++i) picks.insert(rig.say("u1", "!elegir  pizza , empanadas,"));
  EXPECT_EQ(picks, (std::set<std::string>{"Elijo pizza", "Elijo empanadas"}));

  EXPECT_EQ(rig.say("u1", "!jugando"), "Nadie está jugando a nada");
  rig.house.users["u2"].game = "Tetris";
  rig.house.users["h"].game = "Doom";
  // The order follows the member ids, where "h" sorts before "u2", not the names or the order of
  // joining.
  EXPECT_EQ(rig.say("u1", "!jugando"), "Host: Doom · Beto: Tetris");

  EXPECT_EQ(rig.say("u1", "!top"), "Todavía nadie ganó una partida");
  for (int i = 0; i < 7; ++i) {
    PlayerStats s;
    s.name = "P" + std::to_string(i);
    // The first number of each pair is what the ranking adds up over all games, so member i has 2
    // * i: P6 shows 12. The 9 has no effect, and only the best five are listed.
    s.games["fulbo"] = {i, 9};
    s.games["sumo"] = {i, 0};
    rig.house.stats["id" + std::to_string(i)] = s;
  }
  EXPECT_EQ(rig.say("u1", "!top"), "1. P6 (12) · 2. P5 (10) · 3. P4 (8) · 4. P3 (6) · 5. P2 (4)");

  EXPECT_EQ(rig.say("u1", "!ayuda"), "!dado [caras], !moneda, !elegir a, b, c, !equipos, !top, !jugando");
  EXPECT_EQ(rig.say("u1", "!nada"), "");
  EXPECT_EQ(rig.say("u1", "!"), "");
  EXPECT_EQ(rig.say("u1", "dado"), "");
}

TEST(PlayBots, TeamsSplitTheMembersButNeverBots) {
  BotRig rig;
  rig.newBot("u1");
  for (const char* id : {"u2", "h"}) rig.house.users.erase(id);
  EXPECT_EQ(rig.say("u1", "!equipos"), "Faltan jugadores");
  // With Ana there are now five members, so the teams get three and two names, which means two
  // commas and one. Who lands where is left open.
  for (const char* id : {"a", "b", "c", "d"}) rig.addMember(id, std::string("M") + id, 9);
  const std::string reply = rig.say("u1", "!equipos");
  ASSERT_EQ(reply.rfind("Equipo 1: ", 0), 0u) << reply;
  const size_t mid = reply.find(". Equipo 2: ");
  ASSERT_NE(mid, std::string::npos);
  // The 10 is the length of "Equipo 1: " and the 12 below that of ". Equipo 2: ".
  const std::string one = reply.substr(10, mid - 10);
  const std::string two = reply.substr(mid + 12);
  EXPECT_EQ(std::count(one.begin(), one.end(), ','), 2) << reply;
  EXPECT_EQ(std::count(two.begin(), two.end(), ','), 1) << reply;
  EXPECT_EQ(reply.find("Robi"), std::string::npos);
  for (const char* n : {"Ana", "Ma", "Mb", "Mc", "Md"}) EXPECT_NE(reply.find(n), std::string::npos) << n;
}

TEST(PlayBots, WhoAnswersACommand) {
  BotRig rig;
  EXPECT_EQ(rig.say("u1", "!ayuda"), "") << "no bot, no answer";
  const std::string a = rig.newBot("u1", "A");
  JsonValue b;
  b["name"] = "B";
  b["replies"]["hola"] = "Hola {nombre} y {nombre}";
  rig.set("u1", b);
  const std::string bId = rig.house.bots.back().id;
  JsonValue c;
  c["name"] = "C";
  c["replies"]["hola"] = "Buenas";
  c["replies"]["chau"] = "Nos vemos";
  rig.set("u2", c);
  const std::string cId = rig.house.bots.back().id;

  // Custom triggers follow the built-ins in bot order, sorted within each bot, and repeats stay: B
  // gives hola, C gives chau and hola.
  EXPECT_EQ(rig.say("u1", "!ayuda"),
            "!dado [caras], !moneda, !elegir a, b, c, !equipos, !top, !jugando, !hola, !chau, !hola");
  EXPECT_EQ(std::get<0>(rig.chats[0]), a) << "the first bot answers built-ins";
  EXPECT_EQ(rig.say("u1", "!HOLA"), "Buenas");
  EXPECT_EQ(std::get<0>(rig.chats[0]), cId) << "the last matching bot";
  // The definition sent back carries C's id, so this changes C instead of making a fourth bot.
  // With its replies gone, "!hola" falls back to B.
  rig.set("u2", [&] {
    JsonValue again = rig.house.bots.back().toJson();
    again["replies"] = JsonValue(JsonValue::Object{});
    return again;
  }());
  EXPECT_EQ(rig.say("u1", "!hola"), "Hola Ana y Ana");
  EXPECT_EQ(std::get<0>(rig.chats[0]), bId);
  EXPECT_EQ(rig.say(a, "!hola"), "") << "a bot never answers a bot";
  EXPECT_EQ(rig.say("stranger", "!hola"), "");
  // Three creations and one change; answering in chat saves nothing.
  EXPECT_EQ(rig.saves, 4);
  EXPECT_EQ(rig.violations, 0);
}

TEST(PlayBots, WanderingBotWalksAndStops) {
  BotRig rig;
  const std::string still = rig.newBot("u1", "Quieto");
  JsonValue w;
  w["name"] = "Paseo";
  rig.set("u1", w);
  const std::string walker = rig.house.bots.back().id;
  // A copy, so that the position can be compared after the walk.
  const UserState stillAt = rig.house.users.at(still);

  std::vector<JsonValue> pos;
  bool stopped = false;
  for (int i = 0; i < 400 && !stopped; ++i) {
    // The clock and the step given to moveBots must tell the same time: 100 ms and 0.1 s. The
    // bound of 400 steps gives the bot 40 seconds to set off and arrive.
    rig.manual.advance(100);
    for (const std::string& t : rig.play.moveBots(0.1f)) pos.push_back(PlayRig::msg(t));
    if (!pos.empty() && !pos.back().get("moving").boolOr(true)) stopped = true;
  }
  ASSERT_TRUE(stopped);
  for (const JsonValue& p : pos) EXPECT_EQ(p.get("id").str(), walker);
  EXPECT_GE(pos.size(), 2u);
  // Only the last message of a walk says that the bot has stopped.
  for (size_t i = 0; i + 1 < pos.size(); ++i) EXPECT_TRUE(pos[i].get("moving").boolOr(false));
  const UserState& u = rig.house.users.at(walker);
  EXPECT_FALSE(u.moving);
  EXPECT_EQ(MapGrid::instance().roomAt(u.x, u.y), RoomId::Living);
  EXPECT_FLOAT_EQ(pos.back().get("x").numberOr(0), u.x);
  EXPECT_EQ(rig.house.users.at(still).x, stillAt.x);
  EXPECT_EQ(rig.house.users.at(still).y, stillAt.y);
  EXPECT_EQ(rig.saves, 2) << "walking is never saved";

  // The pause counts from the start of the walk: at least five seconds
  // minus the longest walk (219 units at 95 a second).
  for (int i = 0; i < 27; ++i) {
    rig.manual.advance(100);
    EXPECT_TRUE(rig.play.moveBots(0.1f).empty());
  }
}

} // namespace
} // namespace vl

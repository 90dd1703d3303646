/*
 * Checks chat, bubbles and slash commands end to end: members connected to a running host send
 * messages, and the tests look at what the others receive, at the host's state and at its saved
 * file. Handling is asynchronous, so a test waits for a message type or syncs before it looks.
 * Time comes from a manual clock and chance from preset rolls, which makes times and results
 * exact.
 */
#include "tests/host/rules_fixture.h"

#include "model/database.h"
#include "model/text.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace vl {
namespace {

using test::msgOf;
using test::RulesHost;
using test::RulesMember;

JsonValue chatSend(const std::string& channel, const std::string& text) {
  JsonValue m = msgOf("CHAT_SEND");
  m["channel"] = channel;
  m["text"] = text;
  return m;
}

JsonValue command(const std::string& text) {
  JsonValue m = msgOf("COMMAND");
  m["command"] = text;
  return m;
}

// The order of joining matters: a comes first and so is the host member, with rights over other
// people's messages and bedrooms that b lacks.
struct ChatTest : ::testing::Test {
  RulesHost host;
  RulesMember a, b;
  void SetUp() override {
    ASSERT_TRUE(host.start());
    ASSERT_TRUE(a.join(host, "a", "Ana"));
    ASSERT_TRUE(b.join(host, "b", "Beto"));
    // Joining causes traffic of its own. Both members sync before clearing, so late join messages
    // cannot slip into a test's counts. A failed assertion here keeps the test body from running.
    ASSERT_TRUE(a.sync());
    ASSERT_TRUE(b.sync());
    a.clear();
    b.clear();
  }
  // Everything either member sent has been handled and each has received
  // what it caused: a sync answers after the member's own earlier messages,
  // so a second round on a catches what b's messages broadcast to it.
  void settle() {
    // A failed ASSERT leaves only this helper; the calling test continues with the failure
    // recorded.
    ASSERT_TRUE(a.sync());
    ASSERT_TRUE(b.sync());
    ASSERT_TRUE(a.sync());
  }
  // Reads what m received, not the host's state. The result is empty if no update about id has
  // arrived since the last clear().
  std::string bubbleOf(RulesMember& m, const std::string& id) {
    std::string last;
    for (const JsonValue& u : m.ofType("USER_UPDATE"))
      if (u.get("user").get("id").str() == id) last = u.get("user").get("bubbleText").str();
    return last;
  }
};

TEST_F(ChatTest, MessageInGeneralIsStoredSentAndShownAsBubble) {
  ASSERT_TRUE(a.send(chatSend("general", "  hola a todos ")));
  for (RulesMember* m : {&a, &b}) {
    // Waits for the later of the two messages, so the chat line must already be there when the
    // order is checked.
    ASSERT_TRUE(m->waitType("USER_UPDATE"));
    const std::vector<std::string> t = m->types();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0], "CHAT_MSG");
    EXPECT_EQ(t[1], "USER_UPDATE");
    const JsonValue msg = m->last("CHAT_MSG").get("message");
    EXPECT_EQ(msg.get("id").numberOr(0), 1);
    EXPECT_EQ(msg.get("text").str(), "hola a todos");
    EXPECT_EQ(msg.get("author").str(), "Ana");
    // The manual clock stands still between sending and checking, so the times can be compared for
    // equality.
    EXPECT_EQ(msg.get("ts").numberOr(0), static_cast<double>(host.manual.unixMs()));
    const JsonValue user = m->last("USER_UPDATE").get("user");
    EXPECT_EQ(user.get("bubbleText").str(), "hola a todos");
    // A chat line's bubble lasts 6500 ms; dice and rounds of "/ppt" have longer times of their
    // own.
    EXPECT_EQ(user.get("bubbleExpiresMs").numberOr(0), static_cast<double>(host.manual.unixMs() + 6500));
  }
  const JsonValue saved = host.savedFile();
  ASSERT_EQ(saved.get("chat").asArray().size(), 1u);
  EXPECT_EQ(saved.get("chat").asArray()[0].get("text").str(), "hola a todos");

  // B can neither edit nor delete A's message; A can do both.
  JsonValue edit = msgOf("CHAT_EDIT");
  edit["id"] = 1;
  edit["text"] = "cambiado";
  ASSERT_TRUE(b.send(edit));
  // An edit that leaves no text is a request to delete, so b tries both changes through the same
  // message type.
  edit["text"] = "   ";
  ASSERT_TRUE(b.send(edit));
  // b's sync shows that the host has handled both edits, and a's sync that anything they caused
  // has arrived. Only then does a count of 0 prove something.
  ASSERT_TRUE(b.sync());
  ASSERT_TRUE(a.sync());
  EXPECT_EQ(a.count("CHAT_EDIT") + a.count("CHAT_DEL"), 0u);
  EXPECT_EQ(host.house().chat.at(0).text, "hola a todos");

  edit["text"] = "hola, gente";
  ASSERT_TRUE(a.send(edit));
  ASSERT_TRUE(b.waitType("CHAT_EDIT"));
  EXPECT_EQ(b.last("CHAT_EDIT").get("message").get("text").str(), "hola, gente");
  EXPECT_TRUE(b.last("CHAT_EDIT").get("message").get("edited").boolOr(false));

  // The host member (a, the first local session) deletes b's message.
  ASSERT_TRUE(b.send(chatSend("memes", "un meme")));
  // a has also received its own first line, so b's is the second.
  ASSERT_TRUE(a.waitType("CHAT_MSG", 2));
  edit["id"] = 2;
  edit["text"] = "";
  ASSERT_TRUE(a.send(edit));
  ASSERT_TRUE(b.waitType("CHAT_DEL"));
  EXPECT_EQ(b.last("CHAT_DEL").get("id").numberOr(0), 2);
  EXPECT_EQ(host.house().chat.size(), 1u);
  EXPECT_EQ(host.savedFile().get("chat").asArray().size(), 1u);
}

TEST_F(ChatTest, TextsAreCutAndChannelsChecked) {
  // 1 + 300 two-byte letters: 601 bytes, cut to 499 so no letter is split.
  std::string longText = "a";
  for (int i = 0; i < 300; ++i) longText += "ñ";
  ASSERT_TRUE(a.send(chatSend("memes", longText)));
  // Channel names must match exactly, capitals included. These three lines and the blank one below
  // are dropped without an answer, so two of the six sent arrive.
  for (const char* ch : {"General", "random", ""}) ASSERT_TRUE(a.send(chatSend(ch, "x")));
  ASSERT_TRUE(a.send(chatSend("clips", "   \t ")));
  ASSERT_TRUE(a.send(chatSend("buscar-grupo", "¿alguien?")));
  settle();
  const auto msgs = b.ofType("CHAT_MSG");
  ASSERT_EQ(msgs.size(), 2u);
  const std::string stored = msgs[0].get("message").get("text").str();
  // The "a" and 249 two-byte letters make 499 bytes; the 250th letter would end at byte 501.
  EXPECT_EQ(stored.size(), 499u);
  EXPECT_EQ(stored, longText.substr(0, 499));
  EXPECT_EQ(msgs[1].get("message").get("channel").str(), "buscar-grupo");
  // Outside "general" there is no bubble.
  EXPECT_EQ(b.count("USER_UPDATE"), 0u);

  // A speech bubble is a message of "general"; its bubble is 140 bytes.
  JsonValue bubble = msgOf("CHAT_BUBBLE");
  bubble["text"] = std::string(200, 'z');
  ASSERT_TRUE(a.send(bubble));
  settle();
  EXPECT_EQ(b.last("CHAT_MSG").get("message").get("channel").str(), "general");
  EXPECT_EQ(bubbleOf(b, "a"), std::string(140, 'z'));

  // The 201st message of a channel pushes out that channel's oldest only.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(a.send(chatSend("memes", "m" + std::to_string(i))));
  settle();
  const HouseState s = host.house();
  // "memes" already held the long text, so 200 more make 201 and that text goes. The line in
  // "buscar-grupo" is older than all 200, but stays because the limit is kept per channel.
  size_t memes = 0, search = 0;
  for (const ChatMessage& m : s.chat) {
    memes += m.channel == "memes";
    search += m.channel == "buscar-grupo";
  }
  EXPECT_EQ(memes, 200u);
  EXPECT_EQ(search, 1u);
}

// A burst read at one instant, or a clock that stepped back, still gives each
// line of a channel its own time, so the history (keyed by channel, time and
// author) keeps every line.
TEST_F(ChatTest, LinesOfAChannelNeverShareATime) {
  const int64_t now = host.manual.unixMs();
  // The clock does not move in this loop, so every line asks for the same time. The host gives
  // them now, now + 1 and so on up to now + 15.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(a.send(chatSend("general", "linea " + std::to_string(i))));
  ASSERT_TRUE(a.send(chatSend("memes", "otro canal")));
  settle();
  // Five seconds back, the plain time would fall before the lines already stored. The new line
  // gets one more than the channel's latest, now + 15 + 1.
  host.manual.setUnix(now - 5000);
  ASSERT_TRUE(a.send(chatSend("general", "reloj atrasado")));
  settle();

  std::vector<ChatMessage> lines;
  for (const JsonValue& m : b.ofType("CHAT_MSG")) lines.push_back(ChatMessage::fromJson(m.get("message")));
  ASSERT_EQ(lines.size(), 18u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(lines[static_cast<size_t>(i)].ts, now + i) << i;
  EXPECT_EQ(lines[16].ts, now); // another channel keeps the plain time
  EXPECT_EQ(lines[17].ts, now + 16);

  Database db;
  db.open((host.dir / "house.db").string());
  // The library is looked for at run time. Without it only the history part is skipped; the checks
  // above have already run.
  if (!db.isOpen()) GTEST_SKIP() << "libsqlite3.so.0 is not installed";
  db.saveMessages(host.house().chat);
  // Two lines with the same key would leave fewer than 16. The other two messages do not contain
  // the word and are not found.
  EXPECT_EQ(db.search("linea", 100).size(), 16u);
}

TEST_F(ChatTest, StatusAndPresenceCommands) {
  struct Case {
    const char* text;
    UserStatus status;
    const char* label;
    bool manual;
  };
  // The cases build on one another, since they all act on the same member. "/auto" ends the manual
  // mode but keeps the label set by "/estado", and the status stays Away from "/AUSENTE". Capitals
  // and extra spaces do no harm.
  const std::vector<Case> cases = {
      {"/dnd", UserStatus::Dnd, "En casa", false},
      {"/ocupado", UserStatus::Busy, "En casa", false},
      {"/disponible", UserStatus::Available, "En casa", false},
      {"/away", UserStatus::Away, "En casa", false},
      {"/busy", UserStatus::Busy, "En casa", false},
      {"/available", UserStatus::Available, "En casa", false},
      {"/AUSENTE", UserStatus::Away, "En casa", false},
      {"/estado  jugando al truco  ", UserStatus::Away, "jugando al truco", true},
      {"/auto", UserStatus::Away, "jugando al truco", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case must cause one more update than there was before; an old one cannot satisfy the
    // wait.
    const size_t before = b.count("USER_UPDATE");
    ASSERT_TRUE(a.send(command(c.text)));
    ASSERT_TRUE(b.waitType("USER_UPDATE", before + 1));
    const UserState u = host.user("a");
    EXPECT_EQ(u.status, c.status);
    EXPECT_EQ(u.label, c.label);
    EXPECT_EQ(u.manual, c.manual);
  }
  // Nothing answers a command; unknown ones, missing arguments and texts
  // without the slash do nothing at all.
  for (const char* t : {"/estado", "/nada", "dado", "/jugar", "/ppt", "/ppt lagarto", "/objeto cosa"})
    ASSERT_TRUE(a.send(command(t)));
  settle();
  EXPECT_EQ(a.count("CHAT_MSG"), 0u);
  // One update per valid command and none for the ignored ones.
  EXPECT_EQ(b.count("USER_UPDATE"), cases.size());
}

TEST_F(ChatTest, GamesOfChanceUseTheRandomSource) {
  const std::string file = host.savedText();
  // The rolls are used up in order, one for each command below. The die shows 9 % 6 + 1 = 4; for
  // the coin, 3 gives CARA and 4 gives CRUZ.
  host.roll({9, 3, 4});
  ASSERT_TRUE(a.send(command("/DADO")));
  settle();
  EXPECT_EQ(bubbleOf(b, "a"), "Dado: [4]");
  EXPECT_EQ(host.user("a").bubbleExpiresMs, host.manual.unixMs() + 7000);
  ASSERT_TRUE(a.send(command("/moneda")));
  settle();
  EXPECT_EQ(bubbleOf(b, "a"), "Moneda: CARA");
  ASSERT_TRUE(a.send(command("/moneda")));
  settle();
  EXPECT_EQ(bubbleOf(b, "a"), "Moneda: CRUZ");
  // Presence only: never saved.
  EXPECT_EQ(host.savedText(), file);
}

TEST_F(ChatTest, RockPaperScissors) {
  ASSERT_TRUE(a.send(command("/ppt piedra")));
  settle();
  // The first throw waits for an opponent, and its bubble does not give away what was chosen.
  EXPECT_EQ(bubbleOf(b, "a"), "Listo para PPT! (/ppt piedra|papel|tijera)");
  ASSERT_TRUE(b.send(command("/ppt papel")));
  settle();
  // Both players show the same bubble, with the waiting throw named first whoever wins.
  EXPECT_EQ(bubbleOf(a, "a"), "PPT: Piedra vs Papel -> Ganó Beto!");
  EXPECT_EQ(bubbleOf(a, "b"), "PPT: Piedra vs Papel -> Ganó Beto!");
  EXPECT_EQ(host.user("a").bubbleExpiresMs, host.manual.unixMs() + 8500);
  // A finished round leaves no waiting throw, so the next one starts a new round.
  EXPECT_TRUE(host.server.pptUserId.empty());

  struct Round {
    const char* first;
    const char* second;
    int64_t gapMs;
    const char* bubble; // b's bubble afterwards
  };
  // Choices may be shortened or given in English: "p" means piedra, so papel needs at least "pa".
  // A throw waits 20000 ms, the limit included. After 21000 ms it has lapsed, and b's throw
  // becomes the waiting one instead of an answer.
  const std::vector<Round> rounds = {
      {"/ppt t", "/ppt p", 0, "PPT: Tijera vs Piedra -> Ganó Beto!"},
      {"/ppt pa", "/ppt rock", 0, "PPT: Papel vs Piedra -> Ganó Ana!"},
      {"/ppt scissors", "/ppt tijera", 20000, "PPT: Tijera vs Tijera -> Empate!"},
      {"/ppt papel", "/ppt tijera", 21000, "Listo para PPT! (/ppt piedra|papel|tijera)"},
  };
  for (const Round& r : rounds) {
    SCOPED_TRACE(r.second);
    host.server.stop();
    ASSERT_TRUE(host.start()); // clears the waiting throw
    // Stopping the host cuts the fixture's own connections, so each round joins with new ones
    // under the same ids.
    RulesMember ra, rb;
    ASSERT_TRUE(ra.join(host, "a", "Ana"));
    ASSERT_TRUE(rb.join(host, "b", "Beto"));
    ASSERT_TRUE(ra.send(command(r.first)));
    // The first throw must be handled before the clock moves, or it would be stamped with the
    // later time and the gap would vanish.
    ASSERT_TRUE(ra.sync());
    host.manual.advance(r.gapMs);
    ASSERT_TRUE(rb.send(command(r.second)));
    ASSERT_TRUE(rb.sync());
    EXPECT_EQ(host.user("b").bubbleText, r.bubble);
  }
  // Two throws of one member keep one waiting throw, with the later time.
  RulesMember ra;
  ASSERT_TRUE(ra.join(host, "c", "Caro"));
  ASSERT_TRUE(ra.send(command("/ppt piedra")));
  ASSERT_TRUE(ra.sync());
  host.manual.advance(5);
  ASSERT_TRUE(ra.send(command("/ppt papel")));
  ASSERT_TRUE(ra.sync());
  // These fields belong to the server's state, so they are read under its lock.
  std::lock_guard<std::mutex> l(host.server.stateMutex);
  EXPECT_EQ(host.server.pptUserId, "c");
  // The choices count from 0 in the order piedra, papel, tijera, so 1 is the later throw.
  EXPECT_EQ(host.server.pptChoice, 1);
  EXPECT_EQ(host.server.pptAtMs, host.manual.unixMs());
}

TEST_F(ChatTest, CommandsThatChangeTheHouse) {
  // "/jugar" posts in "buscar-grupo".
  ASSERT_TRUE(a.send(command("/jugar fulbo 2v2")));
  ASSERT_TRUE(b.waitType("CHAT_MSG"));
  EXPECT_EQ(b.last("CHAT_MSG").get("message").get("text").str(),
            "Busco gente para fulbo 2v2. ¿Quién se suma?");
  EXPECT_EQ(b.last("CHAT_MSG").get("message").get("channel").str(), "buscar-grupo");

  // Notes.
  ASSERT_TRUE(a.send(command("/nota  leche ")));
  ASSERT_TRUE(b.waitType("FRIDGE_SYNC"));
  const JsonValue notes = b.last("FRIDGE_SYNC").get("fridgeNotes");
  ASSERT_EQ(notes.asArray().size(), 1u);
  EXPECT_EQ(notes.asArray()[0].get("text").str(), "leche");
  EXPECT_EQ(notes.asArray()[0].get("author").str(), "Ana");
  // The host makes up the note's id, so it is taken from the list just received.
  ASSERT_TRUE(a.send(command("/borrarnota " + notes.asArray()[0].get("id").str())));
  ASSERT_TRUE(b.waitType("FRIDGE_SYNC", 2));
  EXPECT_TRUE(b.last("FRIDGE_SYNC").get("fridgeNotes").asArray().empty());

  // Posters: an explicit slot, and the living room chosen by where one stands.
  ASSERT_TRUE(a.send(command("/poster living Noche de juegos | viernes 22 h")));
  ASSERT_TRUE(b.waitType("POSTER_SYNC"));
  auto posterOf = [&](const std::string& slot) {
    for (const WallPoster& p : host.house().posters)
      if (p.slotId == slot) return p;
    // A slot without a poster gives a blank one, so the checks on its title fail in the ordinary
    // way.
    return WallPoster();
  };
  WallPoster living = posterOf("living");
  // The bar divides title from subtitle, and the spaces around it are removed.
  EXPECT_EQ(living.title, "Noche de juegos");
  EXPECT_EQ(living.subtitle, "viernes 22 h");
  EXPECT_EQ(living.presetIdx, 1);
  // The next command relies on this. A slot name with nothing after it is taken as the title, and
  // the slot then comes from the room the sender stands in. "/poster living" thus puts the word
  // "living" on the living room's wall.
  ASSERT_EQ(host.user("a").room, RoomId::Living);
  ASSERT_TRUE(a.send(command("/poster living")));
  ASSERT_TRUE(b.waitType("POSTER_SYNC", 2));
  EXPECT_EQ(posterOf("living").title, "living");
  ASSERT_TRUE(a.send(command("/poster gaming Torneo")));
  ASSERT_TRUE(b.waitType("POSTER_SYNC", 3));
  EXPECT_EQ(posterOf("gaming").title, "Torneo");
  EXPECT_EQ(posterOf("gaming").presetIdx, 0);

  // "/liberar": one's own bedroom; a number only from the host member.
  ASSERT_TRUE(b.send(command("/liberar 1")));
  settle();
  // b named a bedroom by number without being the host member, so a still owns room 6.
  EXPECT_EQ(host.house().bedroomOf("a"), 6);
  ASSERT_TRUE(b.send(command("/liberar")));
  ASSERT_TRUE(a.waitType("ROOM_OWNERS"));
  // -1 means that the member owns no bedroom.
  EXPECT_EQ(host.house().bedroomOf("b"), -1);
  ASSERT_TRUE(b.send(command("/liberar")));  // owns nothing now
  // The number is far too large for an integer. It must free nothing, and must not be taken for a
  // plain "/liberar", which would cost a its own bedroom.
  ASSERT_TRUE(a.send(command("/liberar 99999999999999999999")));
  settle();
  // Only b's one successful release was announced; the refused and empty requests stayed silent.
  EXPECT_EQ(a.count("ROOM_OWNERS"), 1u);
  // Numbers count bedrooms from 1, while bedroomOf() gives the room's own index: bedroom 1 is room
  // 6, the one a owns.
  ASSERT_TRUE(a.send(command("/liberar 1")));
  ASSERT_TRUE(b.waitType("ROOM_OWNERS", 2));
  EXPECT_EQ(host.house().bedroomOf("a"), -1);
  EXPECT_TRUE(host.savedFile().get("roomOwners").asArray().empty());

  // "/objeto" places a piece on the first free tile around the sender.
  const size_t props = host.house().props.size();
  ASSERT_TRUE(a.send(command("/objeto planta")));
  ASSERT_TRUE(b.waitType("PROP_SET"));
  const HouseState s = host.house();
  ASSERT_EQ(s.props.size(), props + 1);
  // The comparison with the old count comes first, since only a newly added piece is sure to be
  // the last one.
  const HouseProp& placed = s.props.back();
  EXPECT_EQ(placed.kind, "planta");
  EXPECT_EQ(placed.owner, "Ana");
  const UserState ana = host.user("a");
  const TileCoord me = MapGrid::worldToTile(ana.x, ana.y);
  const TileCoord it = MapGrid::worldToTile(placed.x, placed.y);
  // The distance in tiles is the larger of the two differences, so the piece lies in a square
  // reaching six tiles each way. The sender's own tile is ruled out below.
  EXPECT_LE(std::max(std::abs(it.x - me.x), std::abs(it.y - me.y)), 6);
  EXPECT_FALSE(it.x == me.x && it.y == me.y);
}

TEST_F(ChatTest, MateNudgesTheFirstMatchingMember) {
  RulesMember alfa, beta;
  // Beta joins before Alfa, so that the order of joining and of ids differs from that of the
  // names.
  ASSERT_TRUE(beta.join(host, "c", "Beta"));
  ASSERT_TRUE(alfa.join(host, "d", "Alfa"));
  struct Case {
    const char* text;
    const char* target; // empty: nothing sent
  };
  // The text may stand anywhere in the name, in any case: "LF" finds Alfa. Without a name the
  // first member other than the sender is chosen. "beT" fits both Beto and Beta, and b, who comes
  // first, gets it.
  const std::vector<Case> cases = {{"/mate LF", "d"}, {"/mate", "b"}, {"/mate beT", "b"},
                                   {"/mate zzz", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Counted at b even when d is the target: the nudge goes to the others too, with the target
    // named in toId.
    const size_t before = b.count("NUDGE");
    ASSERT_TRUE(a.send(command(c.text)));
    settle();
    if (*c.target == 0) {
      EXPECT_EQ(b.count("NUDGE"), before);
      continue;
    }
    ASSERT_EQ(b.count("NUDGE"), before + 1);
    const JsonValue n = b.last("NUDGE");
    EXPECT_EQ(n.get("toId").str(), c.target);
    EXPECT_EQ(n.get("fromName").str(), "Ana");
    EXPECT_EQ(n.get("kind").str(), "mate");
  }
}

TEST(RulesChat, BotCommandsReachThePlayServerSeam) {
  RulesHost host;
  std::mutex m;
  std::vector<std::string> seen;
  // Set before the host starts, so the first message already finds it. The list is guarded because
  // the host's own thread may make the call.
  host.server.handlers.chatPosted = [&](WsServer&, const std::string& id, const std::string& ch,
                                        const std::string& text) {
    std::lock_guard<std::mutex> l(m);
    seen.push_back(id + "|" + ch + "|" + text);
  };
  ASSERT_TRUE(host.start());
  RulesMember a;
  ASSERT_TRUE(a.join(host, "a", "Ana"));
  ASSERT_TRUE(a.send(chatSend("general", "!dado")));
  ASSERT_TRUE(a.send(chatSend("memes", "!")));
  ASSERT_TRUE(a.send(chatSend("otro", "!dado")));
  ASSERT_TRUE(a.sync());
  std::lock_guard<std::mutex> l(m);
  // A line starting with "!" is passed on as written, even when nothing follows the mark. The one
  // for "otro" is missing because that is no channel, so the message was dropped before it could
  // be posted.
  EXPECT_EQ(seen, (std::vector<std::string>{"a|general|!dado", "a|memes|!"}));
}

} // namespace
} // namespace vl

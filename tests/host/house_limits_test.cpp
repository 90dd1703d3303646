// What the host lets into its house: members' texts cleaned at intake, a
// house cut to the live limits wherever it comes from, and the largest house
// members can build still small enough to join.

#include "host/house_limits.h"

#include "bench/worst_case_house.h"
#include "host/ws_server.h"
#include "model/json.h"
#include "tests/host/rules_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vl {
namespace {

using test::RulesHost;
using test::RulesMember;

// Three bytes long in UTF-8, so cleaning can lengthen a text: a bad byte replaced by this mark
// adds two bytes.
const std::string kR = "\xEF\xBF\xBD"; // U+FFFD

// What a member's client takes in one frame, less the sealing.
constexpr size_t kMemberTakes = kMaxFrameBytes - 17;

// Builds the welcome by hand so that its size can be measured without a connection. The session id
// is the largest 32-bit value, ten digits, so no real 32-bit id could make the message longer.
std::string welcomeText(const HouseState& house) {
  JsonValue w;
  w["type"] = "WELCOME";
  w["sessionId"] = 4294967295u;
  w["snapshot"] = house.toSnapshotJson();
  return w.dump();
}

// Wraps the saved form of a house, not its snapshot form. The result serves both for measuring and
// for the message really sent to the host.
std::string offerText(const JsonValue& saved) {
  JsonValue o;
  o["type"] = "HOUSE_OFFER";
  o["house"] = saved;
  return o.dump();
}

TEST(HouseLimits, IntakeCleansEveryTextAndKeyBeforeAnyRule) {
  RulesHost host;
  ASSERT_TRUE(host.start());
  RulesMember a;
  ASSERT_TRUE(a.join(host, "a", "Ana"));
  struct Case {
    const char* name;
    std::string message;
    std::string stored;
  };
  // In the raw R"(...)" literals the backslash escapes reach the JSON parser as written, while
  // "\x02" in an ordinary literal puts the bare byte in the message. The first literal is split
  // before "c" because "\x1bc" would be read as one hex escape. The lone surrogate gives three
  // marks since its three-byte encoding is ill-formed at each byte.
  const std::vector<Case> cases = {
      {"escaped and raw controls", "{\"type\":\"CHAT_SEND\",\"channel\":\"memes\",\"text\":\"a\\u0001b\x02\x1b" "c\\u0000\"}",
       "abc"},
      {"tab and line feed stay", R"({"type":"CHAT_SEND","channel":"memes","text":"uno\n\tdos"})",
       "uno\n\tdos"},
      {"ill-formed UTF-8", "{\"type\":\"CHAT_SEND\",\"channel\":\"memes\",\"text\":\"x\xff\xfe\xc0\xafy\"}",
       "x" + kR + kR + kR + kR + "y"},
      {"a lone surrogate escape", R"({"type":"CHAT_SEND","channel":"memes","text":"s\ud800"})",
       "s" + kR + kR + kR},
      {"keys, the type and the channel", R"({"ty\u0007pe":"CHAT\u0001_SEND","chan\u001fnel":"me\rmes","text":"clave"})",
       "clave"},
      // "te\x02xt" sorts before "text": the later key wins.
      {"keys that become equal", R"({"type":"CHAT_SEND","channel":"memes","te\u0002xt":"pierde","text":"gana"})",
       "gana"},
  };
  for (const Case& c : cases) ASSERT_TRUE(a.send(c.message)) << c.name;
  // The wait is for as many messages as cases, so that below the message at index i answers case
  // i.
  ASSERT_TRUE(a.waitType("CHAT_MSG", cases.size()));
  const auto got = a.ofType("CHAT_MSG");
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(got[i].get("message").get("text").str(), cases[i].stored) << cases[i].name;
  host.server.flushSave();
  const JsonValue saved = host.savedFile();
  // The saved house must hold the cleaned text too, not just the broadcast. Index 2 is the
  // ill-formed UTF-8 case, where cleaning replaces bytes instead of dropping them.
  ASSERT_EQ(saved.get("chat").asArray().size(), cases.size());
  EXPECT_EQ(saved.get("chat").asArray()[2].get("text").str(), cases[2].stored);
}

TEST(HouseLimits, ClampCutsAHouseToWhatLiveMessagesCanBuild) {
  HouseState h;
  h.posters.clear();
  auto poster = [](const char* slot, const char* title) {
    WallPoster p;
    p.slotId = slot;
    p.title = title;
    return p;
  };
  // Three posters go in and two come out: the one in "bed1" is dropped, the first of the two for
  // "gaming" wins, and a default is put in for "living".
  h.posters = {poster("bed1", "fuera"), poster("gaming", "primero"), poster("gaming", "segundo")};
  HouseProp prop;
  prop.id = std::string(100, 'p');
  // A prefix of 6 characters, 32 of hash and 20 too many: the clamp keeps the first 38 and drops
  // the tail, not the whole piece.
  prop.kind = "u2x2f:" + std::string(32, 'a') + std::string(20, 'z');
  h.props.push_back(prop);
  FridgeNote note;
  note.id = std::string(90, 'n');
  h.fridgeNotes.push_back(note);
  // Channel names are matched exactly, so "General" goes the same way as the unknown "otro".
  for (const char* channel : {"general", "General", "otro", "memes"}) {
    ChatMessage m;
    m.channel = channel;
    m.text = std::string(600, 'x');
    h.chat.push_back(m);
  }
  for (const char* kind : {"sound", "video", "image", ""}) {
    SharedFile f;
    f.hash = std::string(32, 'b');
    f.kind = kind;
    h.library.push_back(f);
  }
  HouseBot bot;
  bot.id = std::string(80, 'b');
  bot.name = "  Robotito  ";
  bot.look = "no es un look";
  bot.pet = "lobo";
  // With the two-word trigger below, 41 replies go in against a cap of 30.
  for (int i = 0; i < 40; ++i) bot.replies["T" + std::to_string(i)] = "r";
  bot.replies["dos palabras"] = "r";
  h.bots.assign(8, bot);
  PlayerStats s;
  s.name = std::string(40, 'n');
  // Only the catalogue game counts towards the total that decides who stays: 100 + 200 = 300,
  // which puts this entry above the 299 of the busiest one added below.
  s.games["fulbo"] = {100, 200};
  s.games["tetris"] = {9, 9};
  h.stats[std::string(100, 'u')] = s;
  // Together with the long-named entry this makes 301, which is 45 over the cap. Numbering from
  // 1000 gives every key four digits, so m1044 is the entry with 44 games and m1045 the first one
  // kept.
  for (int i = 0; i < 300; ++i) {
    PlayerStats t;
    t.games["sumo"] = {i, 0}; // entry i has played i games
    h.stats["m" + std::to_string(1000 + i)] = t;
  }

  clampToLiveLimits(h);
  ASSERT_EQ(h.posters.size(), 2u);
  EXPECT_EQ(h.posters[0].slotId, "gaming");
  EXPECT_EQ(h.posters[0].title, "primero");
  EXPECT_EQ(h.posters[1].slotId, "living"); // the default one
  EXPECT_EQ(h.props[0].id.size(), 64u);
  EXPECT_EQ(h.props[0].kind, "u2x2f:" + std::string(32, 'a'));
  EXPECT_EQ(h.fridgeNotes[0].id.size(), 64u);
  ASSERT_EQ(h.chat.size(), 2u);
  EXPECT_EQ(h.chat[0].channel, "general");
  EXPECT_EQ(h.chat[1].channel, "memes");
  EXPECT_EQ(h.chat[1].text.size(), 500u);
  ASSERT_EQ(h.library.size(), 2u);
  EXPECT_EQ(h.library[1].kind, "image");
  ASSERT_EQ(h.bots.size(), 6u);
  EXPECT_EQ(h.bots[0].id.size(), 64u);
  EXPECT_EQ(h.bots[0].name, "Robotito");
  EXPECT_EQ(h.bots[0].look, "");
  EXPECT_EQ(h.bots[0].pet, "");
  EXPECT_EQ(h.bots[0].replies.size(), 30u);
  EXPECT_FALSE(h.bots[0].replies.count("dos palabras"));
  ASSERT_EQ(h.stats.size(), kMaxStatsEntries);
  const PlayerStats& cut = h.stats.at(std::string(64, 'u'));
  EXPECT_EQ(cut.name.size(), 32u);
  EXPECT_EQ(cut.games.size(), 1u);
  EXPECT_EQ(cut.games.at("fulbo"), std::make_pair(100, 200));
  // The 45 entries with the fewest games went (0 to 44 games; the cut one
  // counts its catalogue games only, 300).
  EXPECT_FALSE(h.stats.count("m1044"));
  EXPECT_TRUE(h.stats.count("m1045"));

  // The largest legal house is left as it is.
  const HouseState largest = bench::largestLegalHouse();
  // The clamp works in place, so a copy is cut and compared with the original. Equal dumps show
  // that the limits themselves are still allowed: a house exactly at them loses nothing.
  HouseState again = largest;
  clampToLiveLimits(again);
  EXPECT_EQ(again.savedJson().dump(), largest.savedJson().dump());
  JsonValue doc = largest.toSnapshotJson();
  const std::string before = doc.dump();
  // Cleaning must also leave a document that is already well formed byte for byte as it was.
  cleanPeerJson(doc);
  EXPECT_EQ(doc.dump(), before);
}

TEST(HouseLimits, LargestHouseFitsAWelcomeAndItsOfferIsAdopted) {
  const HouseState largest = bench::largestLegalHouse();
  const std::string welcome = welcomeText(largest);
  JsonValue saved = largest.savedJson();
  const std::string offer = offerText(saved);
  RecordProperty("welcome_bytes", std::to_string(welcome.size()));
  RecordProperty("offer_bytes", std::to_string(offer.size()));
  std::printf("largest house: WELCOME %zu bytes, HOUSE_OFFER %zu bytes\n", welcome.size(),
              offer.size());
  EXPECT_LE(welcome.size(), kMemberTakes);
  // More than the old 1 MiB intake limit, and what a welcomed member may send.
  EXPECT_GT(offer.size() + 17, 1048576u);
  // Both checks on the offer add the 17 bytes of sealing that kMemberTakes subtracts, so every
  // comparison here is about whole frames.
  EXPECT_LE(offer.size() + 17, WsServer::kPayloadWelcomed);

  RulesHost host;
  ASSERT_TRUE(host.start());
  RulesMember a;
  ASSERT_TRUE(a.join(host, "a", "Ana"));
  // The offer is dated 30 seconds after the host's clock. The same date is looked for in the
  // adopted house below, which tells it from the one the host started with.
  saved["savedAt"] = static_cast<double>(host.manual.unixMs() + 30000);
  ASSERT_TRUE(a.send(offerText(saved)));
  // The SNAPSHOT is the sign that the offer was taken in. The long wait leaves room for sending,
  // parsing and sending back a house of over a megabyte.
  ASSERT_TRUE(test::waitFor([&] { return a.count("SNAPSHOT") == 1; }, std::chrono::seconds(20)));
  const JsonValue snap = a.last("SNAPSHOT").get("snapshot");
  EXPECT_EQ(snap.get("chat").asArray().size(), 800u);
  EXPECT_EQ(snap.get("props").asArray().size(), 800u);
  EXPECT_EQ(snap.get("stats").asObject().size(), 256u);
  // The host's own state is checked as well as the message, since the snapshot alone would not
  // show which date was kept.
  const HouseState now = host.house();
  EXPECT_EQ(now.chat.size(), 800u);
  EXPECT_EQ(now.savedAt, host.manual.unixMs() + 30000);
  // A member who joins the adopted house is welcomed.
  RulesMember b;
  ASSERT_TRUE(b.join(host, "b", "Beto"));
}

// A file or a replica flooded with control bytes before they were cleaned:
// 800 lines of 500 of them were written as 6 bytes each, a WELCOME over
// what any member takes.
TEST(HouseLimits, HouseFloodedBeforeTheCleaningIsJoinableAgain) {
  HouseState flooded;
  for (uint64_t i = 0; i < 800; ++i) {
    ChatMessage m;
    m.id = i + 1;
    m.channel = std::string(kChatChannels()[i % 4]);
    // The text is 2 + 490 + 4 + 4 = 500 bytes. Its 494 control bytes take 6 each when written as
    // escapes, about 2.9 kB a line and over 2.3 MB for the 800 lines. Cleaned, 14 bytes remain:
    // "ok" and four three-byte marks.
    m.text = "ok" + std::string(490, '\x01') + "\xff\xfe\xc0\xaf" + std::string(4, '\x1b');
    m.author = std::string(32, '\x02');
    flooded.chat.push_back(m);
  }
  // Guards the premise: were the flooded house to fit a frame as it is, joining below would prove
  // nothing.
  ASSERT_GT(welcomeText(flooded).size(), kMemberTakes);
  const std::string cleanText = "ok" + kR + kR + kR + kR;

  // The house can reach the host in two ways, from its file or handed to start as a replica, and
  // both have to clean it.
  for (const bool fromFile : {true, false}) {
    SCOPED_TRACE(fromFile ? "file" : "replica");
    RulesHost host;
    if (fromFile) test::writeFile(host.savePath(), flooded.savedJson().dump(true));
    ASSERT_TRUE(host.start("", 0, 0, fromFile ? nullptr : &flooded));
    RulesMember a;
    ASSERT_TRUE(a.join(host, "a", "Ana"));
    const JsonValue chat = a.last("WELCOME").get("snapshot").get("chat");
    ASSERT_EQ(chat.asArray().size(), 800u);
    for (const JsonValue& m : chat.asArray()) {
      ASSERT_EQ(m.get("text").str(), cleanText);
      // An author made of nothing but control bytes ends up empty, yet the line itself stays, as
      // the count of 800 shows.
      ASSERT_EQ(m.get("author").str(), "");
    }
  }
}

} // namespace
} // namespace vl

// What the session sends, checked at a scripted host: "HELLO", the house
// actions, movement, files, screen share, matches, the house offer and the
// UDP voice hello.

#include "tests/session/session_fixtures.h"

#include "model/file_store.h"
#include "model/text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vl::test {
namespace {

// The result has 4 + 164 * blocks bytes: clip(1) is 168 bytes long, clip(600) is 98404. The block
// count is also added to every body byte, so clips of one and two blocks differ from the first
// body byte on, not just in length, and get different ids in the file store.
std::vector<uint8_t> clip(int blocks) {
  std::vector<uint8_t> b{'V', 'L', 'S', '1'};
  for (int i = 0; i < blocks * 164; ++i) b.push_back(static_cast<uint8_t>(i * 13 + blocks));
  return b;
}

// Only the start is a real PNG: the signature, the IHDR length and name, then width and height as
// big-endian 32-bit numbers, so 1025 becomes 00 00 04 01. That fills 24 bytes and the rest is
// zeros up to size. A size below 24 would cut into the dimensions.
std::vector<uint8_t> png(uint32_t w, uint32_t h, size_t size = 64) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
  b.resize(size, 0);
  return b;
}

// Members are destroyed in reverse order, so the session goes before the clock it reads and the
// host it talks to. The port has to stay declared above the host, whose initialiser uses it.
class OutgoingTest : public ::testing::Test {
protected:
  // The run of three ports covers the host's text port, port + 1 for discovery as sessionConfig
  // sets it, and port + 2 for voice. The snapshot lists "me", so after the welcome the replica has
  // an own record that tests can reach with users.at("me").
  OutgoingTest()
      : port(freeLoopbackPortRun(3)), host(port, static_cast<uint16_t>(port + 2)), manager(clock.clock()) {
    JsonValue snap;
    JsonValue::parse(R"({"users":[{"id":"me","name":"Yo"}],"hostOrder":["me"]})", snap);
    host.setSnapshot(snap);
  }

  // A failed ASSERT here leaves only this helper, and the test body goes on. When it succeeds, the
  // session is connected, has its number and has finished with the welcome.
  void startSession(HostConfig cfg) {
    ASSERT_TRUE(host.started);
    manager.start(cfg);
    ASSERT_TRUE(waitFor([&] { return manager.connected && manager.sessionId != 0; }));
    // The session id is stored first; the rest of "WELCOME" is done once a
    // message sent after it has been handled.
    JsonValue pong;
    // The message carries the clock's present reading and the manual clock does not move, so the
    // measured round trip is exactly 0. It travels behind the "WELCOME" on the same connection and
    // is therefore handled after it.
    pong["type"] = "PONG";
    pong["ts"] = static_cast<double>(clock.monotonicMs());
    ASSERT_TRUE(host.sendToLast(pong));
    ASSERT_TRUE(waitFor([&] { return manager.pingMs == 0; }));
  }
  // The test plays the host throughout, so the session must stay a member even while that host is
  // down: no hosting of its own and no discovery port.
  HostConfig config() {
    HostConfig c = sessionConfig(dir, port, "me", "Yo");
    c.autoHost = false;
    c.discoveryPort = 0;
    return c;
  }
  // Waits for the next message of the type and returns the newest.
  JsonValue next(const std::string& type, size_t n) {
    // The count n runs from the start of the test, not from this call, so the second "TYPING" is
    // waited for with n = 2. EXPECT is used because ASSERT cannot return from a function with a
    // result; after a timeout the caller gets an older message or an empty value.
    EXPECT_TRUE(host.waitForType(type, n)) << type;
    const auto all = host.ofType(type);
    return all.empty() ? JsonValue() : all.back();
  }

  TempDir dir;
  uint16_t port;
  ScriptedHost host;
  ManualClock clock;
  HostManager manager;
};

TEST_F(OutgoingTest, HelloCarriesTheOwnRecord) {
  HostConfig c = config();
  c.look = "0,0,0,0,0,0,0,0,0,0";
  c.bio = "hola";
  startSession(c);
  const JsonValue hello = next("HELLO", 1);
  EXPECT_EQ(readString(hello, "id"), "me");
  EXPECT_EQ(readString(hello, "name"), "Yo");
  EXPECT_EQ(readString(hello, "bio"), "hola");
  EXPECT_EQ(readString(hello, "status"), "available");
  EXPECT_EQ(readString(hello, "label"), "En casa");
  for (const char* key : {"color", "avatarIdx", "look", "pet", "banner", "game", "gameSince", "manual",
                          "muted", "deafened", "nowPlaying"})
    EXPECT_TRUE(hello.has(key)) << key;
  EXPECT_FALSE(hello.has("x")); // no position yet
  EXPECT_FALSE(hello.has("y"));
  std::lock_guard<std::mutex> lock(manager.statusMutex);
  EXPECT_EQ(manager.statusText, "127.0.0.1:" + std::to_string(port));
}

TEST_F(OutgoingTest, HouseActionsAndTheirGuards) {
  startSession(config());
  // Seven of the first nine calls must stay silent. The empty chat line and the empty edit are the
  // exceptions: both reach the host, as the expected list below shows.
  manager.sendBubble("");
  manager.addFridgeNote("");
  manager.removeFridgeNote("");
  manager.sendNudge("", "mate");
  manager.sendCommand("");
  manager.sendCommand("/BRB ya vuelvo"); // walks, sends nothing
  manager.sendCommand("/cuarto");        // no own bedroom: nothing
  manager.sendChat("general", "");
  manager.editMessage(7, "");
  manager.sendBubble("burbuja");
  manager.addFridgeNote("leche");
  manager.removeFridgeNote("n3");
  manager.sendNudge("ana", "abrazo");
  manager.sendCommand("/Dado 2 6");
  manager.setWallPoster("gaming", "T", "S", 3);
  manager.placeProp("sofa", 120.5f, 40, true, "");
  manager.placeProp("sofa", 1, 2, false, "p9");
  manager.sendStatus(UserStatus::Busy);
  manager.sendPresence("Estudiando", true, true, false, true);
  manager.setPet("gato");
  manager.sendSimple("EMOTE", "emote", "cumbia");
  // "EMOTE" is the last thing sent, and messages on one connection arrive in order. Once it is
  // here, the whole list can be compared without waiting for each type.
  const JsonValue last = next("EMOTE", 1);
  EXPECT_EQ(readString(last, "emote"), "cumbia");

  const std::vector<std::string> expected = {
      "HELLO",      "CHAT_SEND",  "CHAT_EDIT",      "CHAT_BUBBLE",    "FRIDGE_ADD",
      "FRIDGE_REMOVE", "NUDGE",   "COMMAND",        "POSTER_SET",     "PROP_PLACE",
      "PROP_PLACE", "PRESENCE_DELTA", "PRESENCE_DELTA", "PRESENCE_DELTA", "EMOTE"};
  // Comparing the full list catches a guarded call that sent something, a missing message and a
  // wrong order in one check.
  EXPECT_EQ(host.types(), expected);
  // The command goes out as typed, capitals included; nothing is folded to lower case on the way.
  EXPECT_EQ(readString(host.ofType("COMMAND")[0], "command"), "/Dado 2 6");
  EXPECT_EQ(readString(host.ofType("CHAT_SEND")[0], "text"), "");
  const auto props = host.ofType("PROP_PLACE");
  // An empty prop id means a new prop and the key is left out; "p9" in the second call is passed
  // on.
  EXPECT_FALSE(props[0].has("propId"));
  EXPECT_EQ(readDouble(props[0], "x", 0), 120.5);
  EXPECT_TRUE(readBool(props[0], "flip", false));
  EXPECT_EQ(readString(props[1], "propId"), "p9");
  const auto deltas = host.ofType("PRESENCE_DELTA");
  // A status change is a true delta: "type" and "status" and nothing else. The pet change further
  // down carries the name and the game time as well.
  EXPECT_EQ(deltas[0].asObject().size(), 2u);
  EXPECT_EQ(readString(deltas[0], "status"), "busy");
  EXPECT_EQ(readString(deltas[1], "label"), "Estudiando");
  EXPECT_EQ(readString(deltas[1], "status"), "busy"); // from the own record
  EXPECT_TRUE(readBool(deltas[1], "speaking", false));
  EXPECT_EQ(readString(deltas[2], "pet"), "gato");
  EXPECT_EQ(readString(deltas[2], "name"), "Yo");
  EXPECT_TRUE(deltas[2].has("gameSince"));
  std::lock_guard<std::mutex> lock(manager.stateMutex);
  EXPECT_EQ(manager.localUser.label, "Estudiando");
  EXPECT_EQ(manager.localUser.pet, "gato");
  // The scripted host never answers these messages, so the replica can hold Busy only because the
  // session applied its own change at once, without waiting for an echo.
  EXPECT_EQ(manager.replica.users.at("me").status, UserStatus::Busy);
}

TEST_F(OutgoingTest, TypingAndPositionThrottles) {
  startSession(config());
  // The first call goes out, the one 1999 ms later is held back, and the one at 2000 ms passes. If
  // the middle call were sent, the second "TYPING" would carry channel 1 and not 2.
  manager.sendTyping(1);
  clock.advance(1999);
  manager.sendTyping(1);
  clock.advance(1);
  manager.sendTyping(2);
  EXPECT_EQ(readInt32(next("TYPING", 2), "channel", -1), 2);

  // Walking is reported at most every 100 ms; a stop goes out at once.
  manager.teleport(700, 500);
  const JsonValue jump = next("POS", 1);
  EXPECT_EQ(readDouble(jump, "x", 0), 700);
  // The room is worked out from the new position on the session's side, since the host sends
  // nothing back here.
  EXPECT_EQ(manager.getStateCopy().users.at("me").room, MapGrid::instance().roomAt(700, 500));
  // Stands in for the walking code by writing the own record directly. The lock ends with the
  // lambda, so it is no longer held when streamPosition runs.
  auto move = [&](float x, bool moving) {
    std::lock_guard<std::mutex> lock(manager.stateMutex);
    UserState& own = manager.replica.users.at("me");
    own.x = x;
    own.moving = moving;
  };
  clock.advance(16);
  move(702, true);
  manager.streamPosition(false); // walking, 16 ms after the last: held back
  clock.advance(84);
  move(704, true);
  manager.streamPosition(false); // 100 ms: sent
  clock.advance(16);
  move(705, false);
  manager.streamPosition(false); // stopped: sent at once
  manager.streamPosition(false); // nothing changed
  manager.streamPosition(true);  // forced
  manager.sendTyping(3);         // a marker: everything before it has arrived
  clock.advance(2000);
  // The call before the advance comes 116 ms after the last "TYPING" that went out (16 + 84 + 16),
  // so it is held back. This one is past the 2000 ms limit and becomes the third on the wire,
  // behind all the positions.
  manager.sendTyping(3);
  ASSERT_TRUE(host.waitForType("TYPING", 3));
  const auto pos = host.ofType("POS");
  // The four are the teleport, 704 at 100 ms, the stop at 705 and the forced repeat of 705. The
  // step to 702 is never sent by itself, and the unchanged call adds nothing.
  ASSERT_EQ(pos.size(), 4u);
  EXPECT_EQ(readDouble(pos[1], "x", 0), 704);
  EXPECT_TRUE(readBool(pos[1], "moving", false));
  EXPECT_EQ(readDouble(pos[2], "x", 0), 705);
  EXPECT_FALSE(readBool(pos[2], "moving", true));
  std::lock_guard<std::mutex> lock(manager.stateMutex);
  // The position in the replica is copied back to the local user as well; the test only ever wrote
  // the replica.
  EXPECT_EQ(manager.localUser.x, 705);
}

TEST_F(OutgoingTest, MatchMessages) {
  startSession(config());
  manager.createMatch("fulbo", 2);
  manager.matchAction("MATCH_JOIN", 4, "team", 1);
  manager.matchAction("MATCH_START", 4, nullptr, 0);
  manager.sendKeys(5, 0.125f, -0.125f);
  const JsonValue keys = next("MATCH_KEYS", 1);
  // The axes are rounded to two decimals with halves going away from zero: 0.125 becomes 0.13 and
  // -0.125 becomes -0.13. Both inputs are exact in a float, so the result does not hang on a
  // representation error.
  EXPECT_EQ(readDouble(keys, "ax", 0), 0.13);
  EXPECT_EQ(readDouble(keys, "ay", 0), -0.13);
  EXPECT_FALSE(keys.has("id"));
  EXPECT_EQ(readInt32(host.ofType("MATCH_NEW")[0], "size", 0), 2);
  EXPECT_EQ(readInt32(host.ofType("MATCH_JOIN")[0], "team", 0), 1);
  // With a null key no extra field is written, which leaves "type" and the match number.
  // "MATCH_JOIN" above carries its team as a third field.
  EXPECT_EQ(host.ofType("MATCH_START")[0].asObject().size(), 2u);
}

TEST_F(OutgoingTest, ShareFileChecksStoresAndUploads) {
  startSession(config());
  struct Case {
    std::string kind;
    std::vector<uint8_t> bytes;
    bool ok;
  };
  // One byte past two whole blocks: 4 + 328 + 1 = 333 bytes. It is far below the size limit, so
  // only the block check can refuse it.
  std::vector<uint8_t> odd = clip(2);
  odd.push_back(1);
  // Each limit is tried from both sides or by itself: 600 blocks pass and 601 do not, a width of
  // 1024 passes and 1025 does not, and the last picture has small dimensions but 600000 bytes. The
  // accepted picture is a bare header followed by zeros, so acceptance does not depend on
  // decodable pixels.
  const Case cases[] = {{"sound", clip(600), true},  {"sound", clip(601), false},
                        {"sound", odd, false},       {"prop", png(1024, 10), true},
                        {"prop", png(1025, 10), false}, {"prop", png(10, 10, 600000), false}};
  size_t uploads = 0;
  for (const Case& c : cases) {
    SharedFile f;
    f.kind = c.kind;
    f.name = "x";
    f.by = "me";
    f.w = 2;
    const std::string hash = manager.shareFile(f, c.bytes);
    EXPECT_EQ(!hash.empty(), c.ok) << c.kind << " " << c.bytes.size();
    if (!c.ok) continue;
    // Counts accepted files only, because next takes the total number of "FILE_PUT" messages since
    // the start.
    ++uploads;
    EXPECT_EQ(hash, FileStore::hashOf(c.bytes));
    EXPECT_EQ(manager.fileStore.read(hash), c.bytes);
    const JsonValue put = next("FILE_PUT", uploads);
    EXPECT_EQ(readString(put, "hash"), hash);
    EXPECT_EQ(base64Decode(readString(put, "data")), c.bytes);
    // Every case sets w to 2, yet only a prop's upload carries it; for a sound the field is
    // dropped.
    EXPECT_EQ(put.has("w"), c.kind == "prop");
  }
}

TEST_F(OutgoingTest, SharedFileRequestsAreThrottledAndStoredFilesChecked) {
  startSession(config());
  const std::string missing(32, 'a');
  // The length of 32 is right but the letters are capitals, so this is no valid id. It returns
  // empty and must not cause a request, or the count below would be 3.
  EXPECT_TRUE(manager.sharedFile("ABCDEF0123456789ABCDEF0123456789").empty());
  EXPECT_TRUE(manager.sharedFile(missing).empty());
  clock.advance(3999);
  EXPECT_TRUE(manager.sharedFile(missing).empty());
  clock.advance(1);
  EXPECT_TRUE(manager.sharedFile(missing).empty());
  manager.sendTyping(0); // marker
  ASSERT_TRUE(host.waitForType("TYPING", 1));
  // Requests for the missing file go out at 0 and 4000 ms; the one at 3999 ms is held back.
  EXPECT_EQ(host.count("FILE_GET"), 2u);

  // A stored file whose bytes no longer match its id is removed, treated as
  // missing and never offered to the host.
  const std::vector<uint8_t> good = clip(1);
  const std::string id = manager.fileStore.write(good);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(manager.sharedFile(id), manager.fileStore.pathOf(id));
  // These bytes form a valid clip, so only the comparison with the id can show that the file is
  // wrong.
  std::vector<uint8_t> other = clip(2);
  writeFile(manager.fileStore.pathOf(id), std::string(other.begin(), other.end()));
  // Moves the write time forward, so the change is visible in the file's time even when both
  // writes fall within the file system's time resolution. The earlier sharedFile call has already
  // accepted this path once.
  std::filesystem::last_write_time(manager.fileStore.pathOf(id),
                                   std::filesystem::file_time_type::clock::now() +
                                       std::chrono::seconds(5));
  JsonValue want;
  want["type"] = "FILE_WANT";
  want["hash"] = id;
  ASSERT_TRUE(host.sendToLast(want));
  ASSERT_TRUE(waitFor([&] { return !manager.fileStore.has(id); }));
  EXPECT_TRUE(manager.sharedFile(id).empty());
  manager.sendTyping(0);
  clock.advance(2000);
  // The marker before the advance falls inside the typing throttle and is held back; this one goes
  // out. A "FILE_HAVE" sent for the bad file would have arrived ahead of it.
  manager.sendTyping(0);
  ASSERT_TRUE(host.waitForType("TYPING", 2));
  EXPECT_EQ(host.count("FILE_HAVE"), 0u);

  // A good file is offered as stored.
  ASSERT_EQ(manager.fileStore.write(good), id);
  ASSERT_TRUE(host.sendToLast(want));
  const JsonValue have = next("FILE_HAVE", 1);
  EXPECT_EQ(base64Decode(readString(have, "data")), good);

  // "FILE_READY" forgets the throttle and asks again at once.
  const size_t gets = host.count("FILE_GET");
  JsonValue ready;
  ready["type"] = "FILE_READY";
  ready["hash"] = missing;
  ASSERT_TRUE(host.sendToLast(ready));
  // The last request for this id was made at 4000 ms and the clock now stands at 6000, inside the
  // 4000 ms throttle. A new "FILE_GET" can therefore only come from the throttle having been
  // forgotten.
  ASSERT_TRUE(host.waitForType("FILE_GET", gets + 1));
}

TEST_F(OutgoingTest, ScreenShareAnnouncedAndResentOnWelcome) {
  startSession(config());
  {
    std::lock_guard<std::mutex> lock(manager.streamMutex);
    // Leftovers of an earlier share. Starting a new one must clear the in-flight accounting but
    // keep the viewers; only the empty title, which ends the share, clears those too.
    manager.inFlightSizes = {1, 2};
    manager.inFlightBytes = 3;
    manager.streamViewers = {"a"};
  }
  manager.shareScreen("Mi pantalla");
  EXPECT_EQ(readString(next("STREAM", 1), "title"), "Mi pantalla");
  {
    std::lock_guard<std::mutex> lock(manager.streamMutex);
    EXPECT_TRUE(manager.inFlightSizes.empty());
    EXPECT_EQ(manager.inFlightBytes, 0u);
    EXPECT_EQ(manager.streamViewers.size(), 1u);
  }
  host.welcome(host.lastConn()); // a new host's welcome
  EXPECT_EQ(readString(next("STREAM", 2), "title"), "Mi pantalla");
  manager.shareScreen("");
  EXPECT_EQ(readString(next("STREAM", 3), "title"), "");
  std::lock_guard<std::mutex> lock(manager.streamMutex);
  EXPECT_TRUE(manager.streamViewers.empty());
}

// A chat line stays with the user until the host's echo settles it: a line
// the host never echoed goes once to the next host, unless that host already
// has it; a line typed with no connection goes when it is back; one that
// finds no host within the wait comes back for the composer.
TEST_F(OutgoingTest, ChatLinesSettledByTheEchoResentOnceOrGivenBack) {
  // The clock moves only in the last part of this test, so the give-back wait cannot run out while
  // the host is being restarted.
  startSession(config());
  int64_t ts = clock.unixMs();
  auto line = [&](const std::string& text) {
    ChatMessage m;
    // The counter rises with each line because the clock stands still; without it all messages
    // would share one id and one time.
    m.id = static_cast<uint64_t>(++ts);
    m.channel = "general";
    m.authorId = "me";
    m.text = text;
    m.ts = ts;
    return m;
  };
  auto echo = [&](const ChatMessage& m) {
    JsonValue msg;
    msg["type"] = "CHAT_MSG";
    msg["message"] = m.toJson();
    ASSERT_TRUE(host.sendToLast(msg));
  };
  auto pending = [&] {
    std::lock_guard<std::mutex> lock(manager.stateMutex);
    return manager.pendingChats.size();
  };
  auto sentTexts = [&] {
    std::vector<std::string> out;
    for (const JsonValue& m : host.ofType("CHAT_SEND")) out.push_back(readString(m, "text"));
    return out;
  };
  // The snapshot is replaced before the server stops, so whichever welcome comes next already
  // carries the new chat. On return the session has noticed the loss, and lines sent from then on
  // count as typed with no connection.
  auto restartHost = [&](const std::vector<ChatMessage>& chat) {
    JsonValue snap;
    JsonValue::parse(R"({"users":[{"id":"me","name":"Yo"}],"hostOrder":["me"]})", snap);
    for (const ChatMessage& m : chat) snap["chat"].push(m.toJson());
    host.setSnapshot(snap);
    host.server.stop();
    ASSERT_TRUE(waitFor([&] { return !manager.connected; }));
  };

  const ChatMessage uno = line("uno");
  // The line is sent with its spaces but echoed as "uno". It still settles, so the comparison is
  // made on the cleaned text.
  manager.sendChat("general", "  uno ");
  next("CHAT_SEND", 1);
  echo(uno); // settles the line as the host stored it
  ASSERT_TRUE(waitFor([&] { return pending() == 0; }));
  // A pasted control byte is dropped by the host's cleaning, not kept.
  manager.sendChat("general", "pe\x01gado");
  next("CHAT_SEND", 2);
  echo(line("pegado"));
  ASSERT_TRUE(waitFor([&] { return pending() == 0; }));

  manager.sendChat("general", "dos");  // the host goes before it takes this one
  manager.sendChat("general", "tres"); // taken, but its echo is lost
  next("CHAT_SEND", 4);
  // Both "dos" and "tres" are still pending here. The new snapshot contains "tres", which settles
  // it, and leaves out "dos", which has to be sent again.
  restartHost({uno, line("tres")});
  manager.sendChat("general", "cuatro");
  // The same port lets the session find the host again. The handlers stay set on the server
  // object, and the fixture's record of received messages runs on across the restart.
  ASSERT_TRUE(host.server.start(port, 0, nullptr, "", static_cast<uint16_t>(port + 2), "", ""));
  ASSERT_TRUE(host.waitForType("CHAT_SEND", 6));
  // Six in all: four from before the restart, then "dos" for the second time and "cuatro" for the
  // first. "tres" appears once only.
  EXPECT_EQ(sentTexts(), (std::vector<std::string>{"  uno ", "pe\x01gado", "dos", "tres", "dos", "cuatro"}));
  // The host answers on the connection that last sent it something. Having waited for the sixth
  // line, that is surely the new connection and not the stopped one.
  echo(line("dos"));
  echo(line("cuatro"));
  ASSERT_TRUE(waitFor([&] { return pending() == 0; }));

  restartHost({});
  manager.sendChat("general", "cinco");
  clock.advance(HostManager::kChatGiveBackMs - 1);
  EXPECT_TRUE(manager.takeUnsentChats().empty());
  // The line comes back when the full wait has passed, not 1 ms earlier, and taking it also
  // removes it from the pending list. The unchanged count of six shows it was never sent.
  clock.advance(1);
  EXPECT_EQ(manager.takeUnsentChats(), std::vector<std::string>{"cinco"});
  EXPECT_EQ(pending(), 0u);
  EXPECT_EQ(host.count("CHAT_SEND"), 6u);
}

TEST_F(OutgoingTest, UdpHelloConfirmedAndVoiceDelivered) {
  std::atomic<int> voices{0};
  std::atomic<int> markers{0};
  Notes notes;
  notes.install(manager);
  {
    std::lock_guard<std::mutex> lock(manager.callbacksMutex);
    manager.onVoice = [&](const VoicePacket& p) {
      if (p.seq == 77) ++voices;
      if (p.seq == 78) ++markers;
    };
  }
  // Must be set before the session starts, or the first hello would be confirmed and no second one
  // would be needed.
  host.confirmVoice = false;
  startSession(config());
  ASSERT_TRUE(waitFor([&] { return host.hellos.load() >= 1; }));
  EXPECT_FALSE(manager.udpConfirmed);
  // The clock stands still: no second hello until 350 ms have passed.
  clock.advance(349);
  // Switched on before the last millisecond passes, so the hello due at 350 ms finds the host
  // ready to confirm.
  host.confirmVoice = true;
  clock.advance(1);
  ASSERT_TRUE(waitFor([&] { return manager.udpConfirmed.load(); }));
  EXPECT_EQ(host.hellos.load(), 2);
  const int afterConfirm = notes.count.load();

  // A second "VLV_OK" does not notify again.
  ASSERT_TRUE(host.sendDatagram({'V', 'L', 'V', '_', 'O', 'K'}));
  VoicePacket p;
  p.seq = 77;
  const auto wire = p.serialize();
  std::vector<uint8_t> sealed;
  ASSERT_TRUE(host.sendDatagram(std::vector<uint8_t>(wire.begin(), wire.end()), &sealed));
  ASSERT_TRUE(waitFor([&] { return voices.load() == 1; }));
  // Replayed, short and foreign datagrams are dropped.
  ASSERT_TRUE(host.sendRawDatagram(sealed));
  // 29 bytes is one less than the shortest datagram the fixture's own voice loop accepts.
  ASSERT_TRUE(host.sendRawDatagram(std::vector<uint8_t>(sealed.begin(), sealed.begin() + 29)));
  std::vector<uint8_t> foreign = sealed;
  foreign[0] = 'X';
  ASSERT_TRUE(host.sendRawDatagram(foreign));
  // Dropped datagrams leave no trace to wait for. This one is sent after them, so its arrival
  // shows that they have been dealt with and the counts can be compared.
  VoicePacket marker;
  marker.seq = 78;
  const auto markerWire = marker.serialize();
  ASSERT_TRUE(host.sendDatagram(std::vector<uint8_t>(markerWire.begin(), markerWire.end())));
  ASSERT_TRUE(waitFor([&] { return markers.load() == 1; }));
  EXPECT_EQ(voices.load(), 1);
  EXPECT_EQ(notes.count.load(), afterConfirm);

  // Outgoing voice goes over UDP once confirmed.
  ASSERT_TRUE(sendVoice(manager, p));
  ASSERT_TRUE(waitFor([&] { return host.voicePackets.load() == 1; }));
}

TEST_F(OutgoingTest, HouseOfferOnlyWithTheFirstWelcomeAndOnlyWhenNewer) {
  struct Case {
    int64_t hostSavedAt;
    bool offered;
  };
  // The local file says 5000. A host at 4999 is older and gets the offer; a host at 5000 is equal,
  // and equal is not newer.
  for (const Case c : {Case{4999, true}, Case{5000, false}}) {
    SCOPED_TRACE(c.hostSavedAt);
    TempDir local;
    const uint16_t p = freeLoopbackPortRun(3);
    ScriptedHost h(p);
    JsonValue snap;
    snap["savedAt"] = static_cast<double>(c.hostSavedAt);
    h.setSnapshot(snap);
    ASSERT_TRUE(h.started);
    // The file must exist before the session starts, since its save time is what the offer is
    // decided on.
    writeFile(local / "house_state.json", R"({"savedAt":5000,"props":[],"mapVersion":2})");
    HostManager m;
    HostConfig cfg = sessionConfig(local, p, "me", "Yo");
    cfg.autoHost = false;
    cfg.discoveryPort = 0;
    cfg.voicePort = 0;
    std::atomic<bool> welcomed{false};
    std::atomic<int> welcomes{0};
    {
      std::lock_guard<std::mutex> lock(m.callbacksMutex);
      m.onStateChanged = [&] {
        if (m.sessionId != 0) {
          welcomed = true;
          ++welcomes;
        }
      };
    }
    m.start(cfg);
    ASSERT_TRUE(waitFor([&] { return welcomed.load(); }));
    ASSERT_TRUE(waitFor([&] { return welcomes.load() >= 1; }));
    const int seen = welcomes.load();
    h.welcome(h.lastConn()); // a second welcome never offers
    ASSERT_TRUE(waitFor([&] { return welcomes.load() > seen; }));
    // Serves as a marker: an offer made on either welcome would have been sent before this line,
    // so the count is final once it arrives.
    m.sendChat("general", "marca");
    ASSERT_TRUE(h.waitForType("CHAT_SEND", 1));
    const auto offers = h.ofType("HOUSE_OFFER");
    ASSERT_EQ(offers.size(), c.offered ? 1u : 0u);
    if (c.offered) {
      EXPECT_EQ(readInt64(offers[0].get("house"), "savedAt", 0), 5000);
    }
    // Stops the session while the flags its callback captures still exist; they are declared after
    // m and so are destroyed before it.
    m.stop();
  }
}

} // namespace
} // namespace vl::test

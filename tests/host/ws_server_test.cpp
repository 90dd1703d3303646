/*
 * Runs a real WsServer over loopback TCP and checks its key handshake, frame rules, time-outs,
 * connection limit, broadcasts and save file. Host owns the server and installs handlers that
 * record what gets through, Member drives the project's own client, and Raw writes bytes by hand
 * where a test needs input that client would not send. Handlers and client callbacks run apart
 * from the test body, so their records sit behind mutexes and tests wait with waitFor or send a
 * marker text before they look. Handlers are installed before start, and Host stops the server
 * before its records are destroyed.
 */
#include "host/ws_server.h"

#include "model/json.h"
#include "platform/net.h"
#include "tests/host/raw_peer.h"
#include "tests/support/test_support.h"
#include "transport/stream_rules.h"
#include "transport/ws_client.h"
#include "transport/ws_frame.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Host::start gives this key to the server and Member::connect uses it by default, so the two
// sides agree unless a test passes another one.
const std::string kKey = "K-casa-de-prueba";


// What reached the server's seams.
struct Inbox {
  // Guards all four lists below. The number in each pair is the session the message came from.
  std::mutex m;
  std::vector<std::pair<uint32_t, std::string>> texts;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> screens;
  std::vector<std::pair<uint32_t, VoicePacket>> voices;
  std::vector<std::string> left;

  // Takes m itself, so it must not be called with m held. The tests poll first and lock the inbox
  // afterwards to read the lists.
  size_t textCount() {
    std::lock_guard<std::mutex> l(m);
    return texts.size();
  }
  bool hasText(const std::string& t) {
    std::lock_guard<std::mutex> l(m);
    for (auto& [s, x] : texts)
      if (x == t) return true;
    return false;
  }
};

// A server on an ephemeral port whose seams record what reaches them. The
// text seam also plays a minimal welcome: "hello:ID" makes the connection
// the member ID, as the house rules will.
struct Host {
  // Must stay above server: members are built in order of declaration, and the server's
  // constructor may take its clock from here.
  test::ManualClock manual;
  WsServer server;
  Inbox inbox;

  explicit Host(bool manualClock = false)
      : server(manualClock ? manual.clock() : realClock()) {
    // Every text is recorded, hello texts included, so textCount counts those too.
    server.handlers.text = [this](WsServer& s, const WsServer::ConnPtr& c, const std::string& t) {
      if (t.rfind("hello:", 0) == 0) {
        const std::string id = t.substr(6);
        s.beginWelcome(*c);
        {
          // The user record, userId and welcomed change under one hold of stateMutex, so code that
          // takes the mutex never sees a half-made member. The block ends the hold before
          // finishWelcome is called.
          std::lock_guard<std::mutex> l(s.stateMutex);
          UserState u;
          u.id = id;
          u.sessionId = c->session;
          s.state.users[id] = u;
          c->userId = id;
          c->welcomed = true;
        }
        s.finishWelcome(*c, WsServer::Message::text("welcome"));
      }
      // Recording comes last: once a hello text shows up in the inbox, its welcome has already
      // been handed to the connection.
      std::lock_guard<std::mutex> l(inbox.m);
      inbox.texts.emplace_back(c->session, t);
    };
    server.handlers.screenFrame = [this](WsServer&, uint32_t session, const std::vector<uint8_t>& b) {
      std::lock_guard<std::mutex> l(inbox.m);
      inbox.screens.emplace_back(session, b);
    };
    server.handlers.voicePacket = [this](WsServer&, uint32_t session, const VoicePacket& p) {
      std::lock_guard<std::mutex> l(inbox.m);
      inbox.voices.emplace_back(session, p);
    };
    server.handlers.memberLeft = [this](WsServer&, const WsServer::ConnPtr&, const std::string& id) {
      std::lock_guard<std::mutex> l(inbox.m);
      inbox.left.push_back(id);
    };
  }

  // The seams write into inbox until every thread is joined.
  ~Host() { server.stop(); }

  // Port 0 lets the system pick a free port, so tests do not collide; port() tells which one it
  // was. The result is false when the server could not start.
  bool start(const std::string& path = "", const HouseState* initial = nullptr) {
    return server.start(0, 0, initial, path, 0, "", kKey);
  }
  uint16_t port() const { return server.port; }
  // Counts connections the server still holds. One that has ended stays in the count until the
  // server reaps it, so tests poll this.
  size_t clientCount() {
    std::lock_guard<std::mutex> l(server.clientsMutex);
    return server.clients.size();
  }
};

// A member's client with what its callbacks saw.
struct Member {
  WsClient client;
  std::mutex m;
  std::vector<std::string> texts;
  std::atomic<int> closed{0};

  // Both callbacks are set before connect can be called, so not even the first text is missed.
  Member() {
    client.setOnText([this](const std::string& t) {
      std::lock_guard<std::mutex> l(m);
      texts.push_back(t);
    });
    client.setOnClosed([this] { ++closed; });
  }
  bool connect(uint16_t port, const std::string& key = kKey) {
    return client.connect("127.0.0.1", port, 3000, key);
  }
  // Returns a copy, so the caller can compare the whole list without holding m while more texts
  // arrive.
  std::vector<std::string> seen() {
    std::lock_guard<std::mutex> l(m);
    return texts;
  }
  bool got(const std::string& t) {
    std::lock_guard<std::mutex> l(m);
    for (auto& x : texts)
      if (x == t) return true;
    return false;
  }
};

using Raw = test::RawPeer;

// The size must be at least 1, because the tag overwrites the first byte.
std::vector<uint8_t> voiceBody(size_t size, uint8_t tag = 'V') {
  std::vector<uint8_t> b(size, 0x11);
  b[0] = tag;
  return b;
}

// Builds a 40-byte stream frame: tag in byte 0, kind in byte 5, then width and height as 16-bit
// numbers, low byte first. A width of 640 (0x0280) becomes 0x80, 0x02 in bytes 6 and 7, and a
// height of 480 (0x01E0) becomes 0xE0, 0x01 in bytes 8 and 9.
std::vector<uint8_t> streamBody(uint8_t kind, uint16_t w, uint16_t h) {
  std::vector<uint8_t> b(40, 0x22);
  b[0] = 'S';
  b[5] = kind;
  b[6] = static_cast<uint8_t>(w);
  b[7] = static_cast<uint8_t>(w >> 8);
  b[8] = static_cast<uint8_t>(h);
  b[9] = static_cast<uint8_t>(h >> 8);
  return b;
}

TEST(WsServer, MemberProvesKeyAndItsMessagesReachTheSeams) {
  Host host;
  ASSERT_TRUE(host.start());
  EXPECT_NE(host.port(), 0);
  Member member;
  ASSERT_TRUE(member.connect(host.port()));
  ASSERT_TRUE(member.client.sendText("{\"type\":\"CHAT_SEND\",\"text\":\"hola\"}"));
  ASSERT_TRUE(test::waitFor([&] { return host.inbox.textCount() == 1; }));

  // The two flags name the seam that should receive the body. With both false the server must drop
  // it silently and keep the connection open, which is checked after the loop.
  struct Body {
    const char* name;
    std::vector<uint8_t> bytes;
    bool screen;
    bool voice;
  };
  // Refused bodies sit right beside accepted ones: 172 and 174 bytes around the voice size of 173,
  // a width of 15, a height of 1441. Kind 3 passes with a size of 0 by 0, so the size limits do
  // not apply to it.
  const std::vector<Body> bodies = {
      {"voice packet", voiceBody(173), false, true},
      {"picture frame", streamBody(0, 640, 480), true, false},
      {"audio frame, no size", streamBody(3, 0, 0), true, false},
      {"stream kind 4", streamBody(4, 640, 480), false, false},
      {"stream 15 wide", streamBody(1, 15, 480), false, false},
      {"stream 1441 high", streamBody(2, 640, 1441), false, false},
      {"voice of 172", voiceBody(172), false, false},
      {"voice of 174", voiceBody(174), false, false},
      {"173 bytes tagged X", voiceBody(173, 'X'), false, false},
      {"10 bytes", streamBody(0, 640, 480), false, false},
  };
  size_t screens = 0, voices = 0;
  for (const Body& b : bodies) {
    std::vector<uint8_t> bytes = b.bytes;
    // Ten bytes still hold the tag, kind, width and height (bytes 0 to 9), all of them valid, so
    // the length alone is the reason to refuse this body.
    if (std::string_view(b.name) == "10 bytes") bytes.resize(10);
    ASSERT_TRUE(member.client.send(kKindBinary, bytes.data(), bytes.size())) << b.name;
    // Each flag adds 0 or 1, so the loop ends with two expected screen frames and one voice
    // packet.
    screens += b.screen;
    voices += b.voice;
  }
  // Messages of one connection are handled in order: once the marker is
  // in, every body before it was judged.
  ASSERT_TRUE(member.client.sendText("marker"));
  ASSERT_TRUE(test::waitFor([&] { return host.inbox.hasText("marker"); }));
  {
    std::lock_guard<std::mutex> l(host.inbox.m);
    EXPECT_EQ(host.inbox.texts[0], (std::pair<uint32_t, std::string>{
                                       1u, "{\"type\":\"CHAT_SEND\",\"text\":\"hola\"}"}));
    // These must be ASSERTs: the checks below index element 0 and would read past an empty list.
    ASSERT_EQ(host.inbox.screens.size(), screens);
    ASSERT_EQ(host.inbox.voices.size(), voices);
    EXPECT_EQ(host.inbox.screens[0].second, streamBody(0, 640, 480));
    EXPECT_EQ(host.inbox.voices[0].first, 1u);
  }
  EXPECT_TRUE(member.client.isConnected());

  // sendTo reaches a ready connection that was never welcomed.
  host.server.sendTo(1, "{\"type\":\"PONG\"}");
  // No connection here has session 99. The call only has to return without disturbing the delivery
  // to session 1.
  host.server.sendTo(99, "nobody");
  ASSERT_TRUE(test::waitFor([&] { return member.got("{\"type\":\"PONG\"}"); }));
}

TEST(WsServer, WrongKeyAndBrokenHandshakesEndTheConnection) {
  Host host;
  ASSERT_TRUE(host.start());
  {
    // A wrong key must be told apart from other connection failures, so wrongKey is checked as
    // well as the failed connect.
    Member member;
    EXPECT_FALSE(member.connect(host.port(), "otra-clave"));
    EXPECT_TRUE(member.client.wrongKey());
  }
  struct Case {
    const char* name;
    std::function<void(Raw&)> run;
    bool expectReply;
  };
  const std::vector<Case> cases = {
      {"proof made with another key",
       [](Raw& r) {
         // makeMemberHello also prepares r.channel, and finish needs that same channel to judge
         // the host's reply.
         std::vector<uint8_t> hello;
         makeMemberHello(r.channel, hello);
         r.sendBinary(hello);
         WsFrame reply;
         ASSERT_TRUE(r.readFrame(reply));
         // The member cannot check the host's proof with another key, but
         // sends a proof made with it anyway.
         std::vector<uint8_t> proof;
         EXPECT_FALSE(r.channel.finish(reply.payload, "otra-clave", proof));
         // What goes out is 32 fixed bytes, not the proof vector. The length differs from the
         // 31-byte case below, so here the content is what gets refused.
         r.sendBinary(std::vector<uint8_t>(32, 0x5A));
       },
       true},
      {"proof of 31 bytes",
       [](Raw& r) {
         std::vector<uint8_t> hello;
         makeMemberHello(r.channel, hello);
         r.sendBinary(hello);
         WsFrame reply;
         ASSERT_TRUE(r.readFrame(reply));
         r.sendBinary(std::vector<uint8_t>(31, 1));
       },
       true},
      {"hello with another magic",
       [](Raw& r) {
         std::vector<uint8_t> hello;
         makeMemberHello(r.channel, hello);
         // One byte changes and the length stays the same, so the server has to compare the
         // content of the hello.
         hello[2] = '2';
         r.sendBinary(hello);
       },
       false},
      {"hello of 98 bytes",
       [](Raw& r) {
         std::vector<uint8_t> hello;
         makeMemberHello(r.channel, hello);
         hello.pop_back();
         r.sendBinary(hello);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Raw raw(host.port());
    ASSERT_TRUE(raw.upgrade());
    // An ASSERT inside run leaves just the lambda. The failure is recorded, but the steps below
    // still run for that case.
    c.run(raw);
    // Drops whatever is left from the handshake, so that any byte found after the close was sent
    // in answer to the bad message.
    raw.buffer.clear();
    EXPECT_TRUE(raw.waitClosed());
    // Nothing but the reply of the first step ever comes back.
    EXPECT_TRUE(raw.buffer.empty());
  }
}

TEST(WsServer, UpgradeRequests) {
  Host host;
  ASSERT_TRUE(host.start());
  struct Case {
    const char* name;
    std::string request; // empty: the default request
    std::string extra;
    const char* expect; // "403", "101" or "" (closed without reply)
  };
  Raw proto(host.port());
  // The origin check must ignore the case of the header name and a space before the colon, while a
  // value of blanks alone counts as no origin. The 17000-byte filler passes the 16384 limit by
  // itself, whatever the rest of the head adds.
  const std::vector<Case> cases = {
      {"origin", "", "Origin: http://example.test\r\n", "403"},
      {"origin in capitals", "", "ORIGIN : x\r\n", "403"},
      {"empty origin", "", "Origin:   \r\n", "101"},
      {"no key", "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\n\r\n", "", ""},
      {"head over 16384 bytes", "", "X-Fill: " + std::string(17000, 'a') + "\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Raw raw(host.port());
    ASSERT_TRUE(raw.sock.valid());
    // A case with its own request text ignores extra.
    ASSERT_TRUE(raw.send(c.request.empty() ? raw.request(c.extra) : c.request));
    const std::string expect = c.expect;
    if (expect == "101") {
      std::string head;
      ASSERT_TRUE(raw.readHead(head));
      // The accept value is the one from the sample handshake in RFC 6455. It depends on the key
      // alone, so this holds as long as request() sends that sample key.
      EXPECT_EQ(head, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                      "Connection: Upgrade\r\nSec-WebSocket-Accept: "
                      "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
      // An accepted connection stays open, so waiting for it to close would fail.
      continue;
    }
    EXPECT_TRUE(raw.waitClosed());
    // After the close the buffer holds all the server sent, so the comparison also catches stray
    // bytes after the 403 reply.
    const std::string got(raw.buffer.begin(), raw.buffer.end());
    if (expect == "403")
      EXPECT_EQ(got, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    else
      EXPECT_EQ(got, "");
  }
}

// Two pongs: the second proves the loop checked its clock at least once
// after the first ping came in.
bool stillServed(Raw& raw) {
  for (int i = 0; i < 2; ++i) {
    // The round number is part of the payload, so a pong from the first round cannot pass for the
    // second.
    const std::vector<uint8_t> payload = {uint8_t('p'), uint8_t(i)};
    if (!raw.send(encodeWsFrame(kWsOpPing, payload.data(), payload.size(), true))) return false;
    WsFrame pong;
    if (!raw.readFrame(pong) || pong.opcode != kWsOpPong || pong.payload != payload) return false;
  }
  return true;
}

TEST(WsServer, SilentConnectionsAreDropped) {
  Host host(true);
  // Set before start, so the serving loop never runs with another limit.
  host.server.idleTimeoutMs = 15000;
  ASSERT_TRUE(host.start());
  // Upgraded but never ready: dropped 6000 ms after the upgrade.
  Raw silent(host.port());
  ASSERT_TRUE(silent.upgrade());
  // Ready, then quiet: dropped after idleTimeoutMs without any bytes.
  Raw ready(host.port());
  ASSERT_TRUE(ready.upgrade());
  ASSERT_TRUE(ready.handshake(kKey));

  // At 5999 ms the connection must still be served, and 2 ms later, at 6001, it must be gone. The
  // pings in between do not extend this limit, since it counts from the upgrade.
  host.manual.advance(5999);
  ASSERT_TRUE(stillServed(silent));
  host.manual.advance(2);
  EXPECT_TRUE(silent.waitClosed());

  // The pings above went to the other connection; this one last heard
  // bytes at the start.
  ASSERT_TRUE(stillServed(ready));
  // The ping just before was answered at 6001 on the manual clock, so this moves it to 21002: one
  // millisecond more silence than the 15000 allowed.
  host.manual.advance(15001);
  EXPECT_TRUE(ready.waitClosed());
}

TEST(WsServer, FrameRulesAfterTheUpgrade) {
  Host host;
  ASSERT_TRUE(host.start());
  struct Case {
    const char* name;
    std::vector<uint8_t> frame;
  };
  const uint8_t one[] = {'x'};
  // The first frame is a bare header: 0x82 is a final binary frame, 0xFF means masked with a
  // 64-bit length, the next eight bytes give 0x010001 = 65537, and 1, 2, 3, 4 is the mask. Since
  // no payload follows, the server has to refuse it on the announced length.
  const std::vector<Case> ending = {
      // Announces 65537 bytes; the payload never comes.
      {"over 64 KiB before the welcome", {0x82, 0xFF, 0, 0, 0, 0, 0, 1, 0, 1, 1, 2, 3, 4}},
      {"text frame", encodeWsFrame(0x1, one, 1, true)},
      {"continuation frame", encodeWsFrame(0x0, one, 1, true)},
      {"close frame", encodeWsFrame(kWsOpClose, nullptr, 0, true)},
      {"unsolicited pong", encodeWsFrame(kWsOpPong, nullptr, 0, true)},
  };
  for (const Case& c : ending) {
    SCOPED_TRACE(c.name);
    Raw raw(host.port());
    ASSERT_TRUE(raw.upgrade());
    ASSERT_TRUE(raw.send(c.frame));
    EXPECT_TRUE(raw.waitClosed());
  }
  {
    SCOPED_TRACE("ping");
    Raw raw(host.port());
    ASSERT_TRUE(raw.upgrade());
    const uint8_t payload[] = {1, 2, 3};
    ASSERT_TRUE(raw.send(encodeWsFrame(kWsOpPing, payload, 3, true)));
    WsFrame pong;
    // Starts as true so that the check below passes only if readFrame really saw an unmasked
    // frame. WebSocket servers must not mask what they send.
    bool masked = true;
    ASSERT_TRUE(raw.readFrame(pong, &masked));
    EXPECT_EQ(pong.opcode, kWsOpPong);
    EXPECT_FALSE(masked);
    EXPECT_EQ(pong.payload, std::vector<uint8_t>(payload, payload + 3));
  }
  {
    SCOPED_TRACE("a sealed frame over 64 KiB once welcomed");
    const std::string big(70000, 'b');
    Raw raw(host.port());
    ASSERT_TRUE(raw.upgrade());
    ASSERT_TRUE(raw.handshake(kKey));
    ASSERT_TRUE(raw.sendText("hello:big"));
    // The welcome has to be read before the large text goes out, because the larger size limit
    // applies only to a welcomed connection.
    WsFrame welcome;
    ASSERT_TRUE(raw.readFrame(welcome));
    ASSERT_TRUE(raw.sendText(big));
    ASSERT_TRUE(test::waitFor([&] { return host.inbox.hasText(big); }));
    // This peer has proved the key but never says hello, so the same 70000 characters must end its
    // connection.
    Raw early(host.port());
    ASSERT_TRUE(early.upgrade());
    ASSERT_TRUE(early.handshake(kKey));
    // The host may end it while the payload is still on its way.
    (void)early.sendText(big);
    EXPECT_TRUE(early.waitClosed());
  }
}

// Keyed connections are never displaced: with 64 of them the 65th is closed.
TEST(WsServer, RefusesMoreThan64KeyedConnections) {
  Host host(true); // no time-outs unless the test moves the clock
  ASSERT_TRUE(host.start());
  // Held by pointer so that the test can close one peer by resetting its entry.
  std::vector<std::unique_ptr<Raw>> peers;
  for (int i = 0; i < 64; ++i) {
    peers.push_back(std::make_unique<Raw>(host.port()));
    ASSERT_TRUE(peers.back()->upgrade()) << i;
    ASSERT_TRUE(peers.back()->handshake(kKey)) << i;
  }
  // The last proof is checked once a ping sent behind it is answered.
  ASSERT_TRUE(stillServed(*peers.back()));
  EXPECT_EQ(host.clientCount(), 64u);
  Raw refused(host.port());
  ASSERT_TRUE(refused.sock.valid());
  // The result is ignored because the host may close the socket before the request is fully
  // written. Refusal comes without any HTTP reply.
  refused.send(refused.request());
  EXPECT_TRUE(refused.waitClosed());
  EXPECT_TRUE(refused.buffer.empty());

  // One ends; once it is reaped there is room again.
  peers.front().reset();
  ASSERT_TRUE(test::waitFor([&] { return host.clientCount() == 63; }));
  Raw again(host.port());
  EXPECT_TRUE(again.upgrade());
}

// Walking the folder opens a descriptor of its own, which is counted too. That happens in every
// call, so two results can be compared with each other but neither is exact.
size_t openFds() {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

TEST(WsServer, BroadcastsReachWelcomedMembersAndStopHandsOff) {
  const size_t fdsBefore = openFds();
  {
    Host host;
    ASSERT_TRUE(host.start());
    Member a, b, c;
    // Connecting one after another gives a, b and c the sessions 1, 2 and 3, which the calls below
    // rely on. c never says hello and so stays unwelcomed.
    ASSERT_TRUE(a.connect(host.port()));
    ASSERT_TRUE(b.connect(host.port()));
    ASSERT_TRUE(c.connect(host.port()));
    a.client.sendText("hello:a");
    b.client.sendText("hello:b");
    ASSERT_TRUE(test::waitFor([&] { return a.got("welcome") && b.got("welcome"); }));

    // The second argument is the session to leave out: 0 leaves out nobody, 1 leaves out a.
    host.server.broadcastText("{\"type\":\"ALL\"}", 0);
    host.server.broadcastText("{\"type\":\"NOT_A\"}", 1);
    // Sent to c after both broadcasts. Had either one gone to c it would have arrived before the
    // marker, so a list holding just the marker proves that neither did.
    host.server.sendTo(3, "marker");
    ASSERT_TRUE(test::waitFor([&] { return c.got("marker") && b.got("{\"type\":\"NOT_A\"}"); }));
    ASSERT_TRUE(test::waitFor([&] { return a.got("{\"type\":\"ALL\"}"); }));
    EXPECT_EQ(c.seen(), std::vector<std::string>{"marker"});
    EXPECT_EQ(b.seen(), (std::vector<std::string>{"welcome", "{\"type\":\"ALL\"}",
                                                   "{\"type\":\"NOT_A\"}"}));
    EXPECT_FALSE(a.got("{\"type\":\"NOT_A\"}"));

    host.server.stop();
    EXPECT_EQ(host.clientCount(), 0u);
    EXPECT_FALSE(host.server.running);
    // Waiting for the close first means that every text sent before it has arrived when the
    // handoff is checked.
    for (Member* m : {&a, &b, &c}) ASSERT_TRUE(test::waitFor([&] { return m->closed.load() == 1; }));
    EXPECT_TRUE(a.got("{\"type\":\"HOST_HANDOFF\"}"));
    EXPECT_TRUE(b.got("{\"type\":\"HOST_HANDOFF\"}"));
    EXPECT_FALSE(c.got("{\"type\":\"HOST_HANDOFF\"}"));
    // Nobody is announced while the server stops.
    EXPECT_TRUE(host.inbox.left.empty());
    // A second stop must do nothing, since Host's destructor calls it again after a test has
    // stopped the server itself.
    host.server.stop();
    // The clients give back their own sockets before the count. Host is still alive at that point,
    // so stop alone must have released all the server's descriptors.
    a.client.disconnect();
    b.client.disconnect();
    c.client.disconnect();
    EXPECT_EQ(openFds(), fdsBefore);
  }
  EXPECT_EQ(openFds(), fdsBefore);
}

TEST(WsServer, TearDownRemovesTheMemberOnlyFromItsOwnSession) {
  Host host;
  ASSERT_TRUE(host.start());
  Member watcher, first, second;
  ASSERT_TRUE(watcher.connect(host.port()));
  watcher.client.sendText("hello:w");
  ASSERT_TRUE(first.connect(host.port()));
  first.client.sendText("hello:m");
  ASSERT_TRUE(test::waitFor([&] { return watcher.got("welcome") && first.got("welcome"); }));
  // The same member again on a newer connection takes the record over.
  ASSERT_TRUE(second.connect(host.port()));
  second.client.sendText("hello:m");
  ASSERT_TRUE(test::waitFor([&] { return second.got("welcome"); }));

  // Read after the second welcome and under the lock, as the base for the two version checks
  // below. The lambda lets go of the lock at once so that the server can go on with the teardown.
  const uint64_t version = [&] {
    std::lock_guard<std::mutex> l(host.server.stateMutex);
    return host.server.state.stateVersion;
  }();
  first.client.disconnect();
  // Three connections were open, so 2 means the first one has been reaped and its teardown can be
  // judged.
  ASSERT_TRUE(test::waitFor([&] { return host.clientCount() == 2; }));
  {
    std::lock_guard<std::mutex> l(host.server.stateMutex);
    // The record now carries the session of the second connection, so the end of the first must
    // neither remove it nor raise the version.
    EXPECT_EQ(host.server.state.users.count("m"), 1u);
    EXPECT_EQ(host.server.state.stateVersion, version);
  }
  second.client.disconnect();
  ASSERT_TRUE(test::waitFor([&] { return watcher.got("{\"id\":\"m\",\"type\":\"USER_REMOVE\"}"); }));
  {
    std::lock_guard<std::mutex> l(host.server.stateMutex);
    EXPECT_EQ(host.server.state.users.count("m"), 0u);
    EXPECT_EQ(host.server.state.stateVersion, version + 1);
  }
  std::lock_guard<std::mutex> l(host.inbox.m);
  // One entry for two ended connections: memberLeft was called for the one that still owned the
  // record.
  EXPECT_EQ(host.inbox.left, std::vector<std::string>{"m"});
}

// Save files.

std::string savedDoc(uint64_t version, int general, int memes) {
  JsonValue doc;
  doc["stateVersion"] = version;
  doc["mapVersion"] = 2;
  // Turns the value into an empty array so that the key is written to the file. An empty list with
  // this mapVersion counts as a furnished house and must not be refilled.
  doc["props"].asArrayMut();
  JsonValue& chat = doc["chat"];
  chat.asArrayMut();
  uint64_t id = 1;
  // Ids run on across both channels: with 300 and 5 messages, general gets 1 to 300 and memes 301
  // to 305.
  for (int i = 0; i < general + memes; ++i) {
    ChatMessage m;
    m.id = id++;
    m.channel = i < general ? "general" : "memes";
    m.text = "t" + std::to_string(i);
    chat.push(m.toJson());
  }
  return doc.dump(true);
}

size_t channelCount(const HouseState& s, const std::string& ch) {
  size_t n = 0;
  for (const ChatMessage& m : s.chat) n += m.channel == ch;
  return n;
}

TEST(WsServer, StartsFromItsSavedFileAndSavesEveryChange) {
  test::TempDir dir;
  const fs::path path = dir / "house_state.json";
  test::writeFile(path, savedDoc(41, 300, 5));
  Host host(true);
  ASSERT_TRUE(host.start(path.string()));
  {
    std::lock_guard<std::mutex> l(host.server.stateMutex);
    const HouseState& s = host.server.state;
    EXPECT_EQ(s.stateVersion, 41u);
    EXPECT_TRUE(s.props.empty()); // current furniture: nothing refurnished
    // The limit of 200 applies to each channel by itself. General keeps ids 101 to 300, memes
    // keeps all five, and the next id is one above the highest, 305 + 1 = 306.
    EXPECT_EQ(channelCount(s, "general"), 200u);
    EXPECT_EQ(channelCount(s, "memes"), 5u);
    EXPECT_EQ(s.chat.front().id, 101u); // the newest 200 stayed
    EXPECT_EQ(host.server.nextChatId, 306u);
  }
  const std::string before = test::readFile(path);
  // An edit that returns false reports no change, so flushSave must leave the file as it was, byte
  // for byte.
  EXPECT_FALSE(host.server.editHouse([](HouseState&) { return false; }));
  host.server.flushSave();
  EXPECT_EQ(test::readFile(path), before);
  // Returning true raises the version from 41 to 42 and marks the house for saving. The zero in
  // savedAt must be replaced by the time of the save, which the manual clock makes exact.
  EXPECT_TRUE(host.server.editHouse([](HouseState& s) {
    s.savedAt = 0;
    return true;
  }));
  host.server.flushSave();
  JsonValue doc;
  ASSERT_TRUE(JsonValue::parse(test::readFile(path), doc));
  EXPECT_EQ(doc.get("stateVersion").numberOr(0), 42);
  EXPECT_EQ(doc.get("savedAt").numberOr(0), static_cast<double>(host.manual.unixMs()));
  // 200 messages of general and 5 of memes: the file gets the trimmed chat.
  EXPECT_EQ(doc.get("chat").asArray().size(), 205u);
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));

  // The version in the file is read with the saturating conversion and is
  // never below 1.
  struct Case {
    const char* text;
    uint64_t version;
  };
  // A missing, zero, negative or non-numeric version becomes 1, and 1e300, far too big for 64
  // bits, stops at UINT64_MAX.
  for (const Case& c : {Case{"{\"stateVersion\":0}", 1}, Case{"{}", 1},
                        Case{"{\"stateVersion\":-5}", 1}, Case{"{\"stateVersion\":\"9\"}", 1},
                        Case{"{\"stateVersion\":1e300}", UINT64_MAX}}) {
    SCOPED_TRACE(c.text);
    test::writeFile(path, c.text);
    // Starting the same server again must replace the house in memory with the one from the
    // rewritten file.
    ASSERT_TRUE(host.start(path.string()));
    std::lock_guard<std::mutex> l(host.server.stateMutex);
    EXPECT_EQ(host.server.state.stateVersion, c.version);
    // A file without current furniture gets the default furnishing.
    EXPECT_FALSE(host.server.state.props.empty());
  }
}

TEST(WsServer, MissingFileStartsTheDefaultHouse) {
  test::TempDir dir;
  const fs::path path = dir / "house_state.json";
  Host host;
  ASSERT_TRUE(host.start(path.string()));
  {
    std::lock_guard<std::mutex> l(host.server.stateMutex);
    EXPECT_FALSE(host.server.state.props.empty());
    EXPECT_EQ(host.server.state.stateVersion, 1u);
  }
  // Loading the default house writes nothing; the file first appears after a change and a flush.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(host.server.editHouse([](HouseState&) { return true; }));
  host.server.flushSave();
  EXPECT_TRUE(fs::exists(path));
}

TEST(WsServer, BusyPortFailsTheStartWithTheHouseLoaded) {
  Host first;
  ASSERT_TRUE(first.start());
  // The port is still held by the first server, so listening must fail. The house is checked
  // afterwards because a failed start still has to leave a loaded one behind.
  WsServer second;
  EXPECT_FALSE(second.start(first.port(), 0, nullptr, "", 0, "", kKey));
  EXPECT_FALSE(second.running);
  std::lock_guard<std::mutex> l(second.stateMutex);
  EXPECT_FALSE(second.state.props.empty());
}

TEST(WsServer, CorruptSaveFileIsMovedAside) {
  // The three texts are no JSON at all, valid JSON that is not an object, and a valid object with
  // more text behind it.
  for (const std::string text : {"esto no es JSON", "[1,2,3]", "{\"a\":1} x"}) {
    SCOPED_TRACE(text);
    test::TempDir dir;
    const fs::path path = dir / "house_state.json";
    test::writeFile(path, text);
    Host host;
    ASSERT_TRUE(host.start(path.string()));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(test::readFile(path.string() + ".corrupt"), text);
    {
      std::lock_guard<std::mutex> l(host.server.stateMutex);
      EXPECT_FALSE(host.server.state.props.empty());
    }
    EXPECT_TRUE(host.server.editHouse([](HouseState&) { return true; }));
    host.server.flushSave();
    EXPECT_TRUE(fs::exists(path));
    // The new save goes to the original path and must not overwrite the old content that was set
    // aside.
    EXPECT_EQ(test::readFile(path.string() + ".corrupt"), text);
  }
}

TEST(WsServer, UnreadableSaveFileIsLeftAloneForTheWholeRun) {
  // make puts something unreadable at the save path, and intact tells whether it is still there
  // unchanged after the run.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::function<bool(const fs::path&)> intact;
  };
  // The link points to its own name, so it never resolves. Opening a pipe to read normally blocks
  // until a writer comes, so start must get past it without waiting.
  const std::vector<Case> cases = {
      {"symbolic link loop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
       [](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == p.filename(); }},
      {"named pipe", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
       [](const fs::path& p) { return fs::is_fifo(p); }},
      {"folder", [](const fs::path& p) { fs::create_directory(p); },
       [](const fs::path& p) { return fs::is_directory(p) && fs::is_empty(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const fs::path path = dir / "house_state.json";
    c.make(path);
    Host host;
    // Captures the output of start alone. It must be a single line that names the path.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(host.start(path.string()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(path.string()), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    {
      std::lock_guard<std::mutex> l(host.server.stateMutex);
      EXPECT_FALSE(host.server.state.props.empty());
    }
    // Edits still work in memory, but neither they nor the flush may touch the path or create a
    // .tmp or .corrupt file beside it.
    EXPECT_TRUE(host.server.editHouse([](HouseState&) { return true; }));
    EXPECT_TRUE(host.server.editHouse([](HouseState&) { return true; }));
    host.server.flushSave();
    EXPECT_TRUE(c.intact(path));
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    EXPECT_FALSE(fs::exists(path.string() + ".corrupt"));
  }
}

TEST(WsServer, StartsFromTheReplicaOfTheClientSession) {
  HouseState replica;
  replica.stateVersion = 41;
  replica.props.clear();
  // 250 messages in one channel are 50 over the limit, so ids 51 to 250 remain.
  for (uint64_t i = 1; i <= 250; ++i) {
    ChatMessage m;
    m.id = i;
    m.channel = "general";
    replica.chat.push_back(m);
  }
  UserState a, h;
  a.id = "a";
  h.id = "h";
  h.isHost = true;
  replica.users["a"] = a;
  replica.users["h"] = h;
  // Of these three only "a" may stay: "h" is marked as the host, and "gone" has no user record.
  replica.hostOrder = {"a", "h", "gone"};

  Host host;
  // Well above the 251 that would follow from the chat, to show that start keeps the higher
  // number.
  host.server.nextChatId = 1000;
  ASSERT_TRUE(host.start("", &replica));
  std::lock_guard<std::mutex> l(host.server.stateMutex);
  const HouseState& s = host.server.state;
  // Taking over a replica raises the version by one, 41 to 42, whereas a saved file keeps its
  // number.
  EXPECT_EQ(s.stateVersion, 42u);
  EXPECT_TRUE(s.props.empty());
  EXPECT_TRUE(s.users.empty());
  EXPECT_EQ(s.hostOrder, std::vector<std::string>{"a"});
  EXPECT_EQ(s.chat.size(), 200u);
  EXPECT_EQ(s.chat.front().id, 51u);
  EXPECT_EQ(host.server.nextChatId, 1000u); // ids never go down
}

// An independent WebSocket implementation (Debian's python3-websockets).
TEST(WsServer, InteroperatesWithPythonWebsocketsClient) {
  // The probe exits with 0 only if Python can import the module; otherwise the test is skipped,
  // not failed.
  if (std::system("/usr/bin/python3 -c 'import websockets' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 with websockets is missing";
  Host host;
  ASSERT_TRUE(host.start());
  // Error output is merged into the pipe so that a Python traceback shows up in the failure
  // message.
  const std::string cmd = "/usr/bin/python3 " + std::string(VL_TEST_DATA_DIR) +
                          "/../host/ws_interop.py client " + std::to_string(host.port()) + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char line[512];
  while (std::fgets(line, sizeof line, p)) out += line;
  // The output has been read to its end by now, so the script cannot be stuck on a full pipe.
  // pclose gives 0 only if it exited normally with status 0.
  EXPECT_EQ(pclose(p), 0) << out;
  char key[128] = {}, accept[128] = {};
  // The width of 127 leaves room for the closing zero in the 128-byte buffers. The script must
  // print this line first, since the match starts at the beginning of the output.
  ASSERT_EQ(std::sscanf(out.c_str(), "ACCEPT %127s %127s", key, accept), 2) << out;
  EXPECT_EQ(std::string(accept), computeWebSocketAccept(key));
  // Its text frame ended the connection.
  EXPECT_NE(out.find("\nCLOSED\n"), std::string::npos) << out;
}

} // namespace
} // namespace vl

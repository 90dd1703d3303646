/*
 * Runs a WsClient, mainly against a scripted host on real loopback sockets, and checks the
 * upgrade, the key agreement, sealed traffic, the keep-alive and the ways a link ends. FakeHost
 * accepts one connection on its own thread and hands it to the test's script as a HostEnd. The
 * script goes through upgrade, then handshake, then sealed messages, as the channel needs the
 * agreed keys. Results come back through atomics and Seen, which the test's thread polls with
 * waitFor. Tests of time limits give the member a manual clock, while the host's end keeps to real
 * time.
 */
#include "transport/ws_client.h"

#include "model/json.h"
#include "platform/net.h"
#include "tests/support/test_support.h"
#include "transport/stream_rules.h"
#include "transport/ws_frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vl {
namespace {

using namespace std::chrono_literals;

const std::string kKey = "clave-de-la-casa";

// Monotonic, so a change of the wall clock can't stretch or cut the host's waits. Advancing a
// ManualClock has no effect on it.
int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The host's end of one connection, driven by the test's script.
struct HostEnd {
  net::Socket sock;
  // Bytes received but not yet taken as a frame. They are kept between readFrame calls because one
  // receive can bring the end of a frame together with the start of the next.
  std::vector<uint8_t> buffer;
  // Gets its keys in handshake; sendSealed and readSealed work on the same channel and so come
  // after it.
  SecureChannel channel;
  bool lastMasked = false;

  bool readHead(std::string& head, int64_t ms = 5000) {
    const int64_t deadline = steadyMs() + ms;
    while (head.find("\r\n\r\n") == std::string::npos) {
      if (steadyMs() > deadline) return false;
      char piece[1024];
      net::IoResult r = sock.receive(piece, sizeof piece);
      if (r.status == net::Io::Timeout) continue;
      if (!r.ok()) return false;
      head.append(piece, r.bytes);
    }
    return true;
  }

  bool send(std::string_view text) { return sock.sendAll(text); }
  bool send(const std::vector<uint8_t>& bytes) { return sock.sendAll(bytes.data(), bytes.size()); }

  // The accept value is worked out from the key in the member's own request, so head must already
  // hold that header.
  std::string upgradeReply(const std::string& head) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           computeWebSocketAccept(extractHttpHeader(head, "sec-websocket-key")) + "\r\n\r\n";
  }

  // One frame within ms; false on time-out or end.
  bool readFrame(WsFrame& frame, int64_t ms = 5000) {
    const int64_t deadline = steadyMs() + ms;
    for (;;) {
      // The mask bit is the top bit of a frame's second byte. It is read before decoding because a
      // decoded frame leaves the buffer, and buffer[1] would then belong to whatever follows.
      const bool masked = buffer.size() >= 2 && (buffer[1] & 0x80) != 0;
      // Decoding is tried before receiving, since an earlier receive may already have brought the
      // whole frame.
      if (tryDecodeWsFrame(buffer, frame, 1 << 24) == 1) {
        lastMasked = masked;
        return true;
      }
      if (steadyMs() > deadline) return false;
      uint8_t piece[4096];
      net::IoResult r = sock.receive(piece, sizeof piece);
      if (r.status == net::Io::Timeout) continue;
      if (!r.ok()) return false;
      buffer.insert(buffer.end(), piece, piece + r.bytes);
    }
  }

  // True when the member closes its end within ms.
  bool waitClosed(int64_t ms = 5000) {
    const int64_t deadline = steadyMs() + ms;
    // Data that still arrives is read and thrown away, so bytes sent ahead of the close don't hide
    // it. A socket error counts as closed too.
    while (steadyMs() < deadline) {
      uint8_t piece[4096];
      net::IoResult r = sock.receive(piece, sizeof piece);
      if (r.status == net::Io::Closed || r.status == net::Io::Error) return true;
    }
    return false;
  }

  bool upgrade() {
    std::string head;
    return readHead(head) && send(upgradeReply(head));
  }

  // The host's side of the key agreement under key.
  bool handshake(const std::string& key) {
    WsFrame hello;
    std::vector<uint8_t> reply;
    // The order is fixed: the member's hello, the host's answer, the member's proof, each in its
    // own frame. The answer goes out unmasked, as a WebSocket server must send. False covers a
    // time-out as well as a hello or proof that is not accepted.
    if (!readFrame(hello) || !hostAnswerHello(channel, hello.payload.data(), hello.payload.size(),
                                              key, reply))
      return false;
    if (!send(encodeWsFrame(kWsOpBinary, reply.data(), reply.size(), false))) return false;
    WsFrame proof;
    return readFrame(proof) && hostCheckProof(channel, proof.payload.data(), proof.payload.size());
  }

  bool sendSealed(uint8_t kind, std::string_view body) {
    std::vector<uint8_t> sealed;
    if (!channel.seal(kind, reinterpret_cast<const uint8_t*>(body.data()), body.size(), sealed))
      return false;
    return send(encodeWsFrame(kWsOpBinary, sealed.data(), sealed.size(), false));
  }

  bool readSealed(uint8_t& kind, std::string& body) {
    WsFrame frame;
    std::vector<uint8_t> bytes;
    // A frame with another opcode fails at once and is used up, not skipped in favour of the next
    // one.
    if (!readFrame(frame) || frame.opcode != kWsOpBinary ||
        !openStreamMessage(channel, frame.payload.data(), frame.payload.size(), kind, bytes))
      return false;
    body.assign(bytes.begin(), bytes.end());
    return true;
  }
};

// A listener on 127.0.0.1 whose single connection runs the given script on
// its own thread.
class FakeHost {
public:
  explicit FakeHost(std::function<void(HostEnd&)> script) : script_(std::move(script)) {
    // Port 0 lets the system choose a free port, which is read back for the test. Listening starts
    // before the thread does, so a member that connects straight away waits in the queue until
    // accept.
    listen_ = net::listenTcp("127.0.0.1", 0);
    port_ = listen_.localEndpoint()->port;
    thread_ = std::thread([this] {
      if (listen_.waitReadable(10000) != net::Wait::Ready) return;
      HostEnd end;
      end.sock = listen_.accept();
      // Brings the loops in HostEnd back to their deadline checks; a silent member would otherwise
      // hold them in receive.
      end.sock.setReceiveTimeout(100);
      script_(end);
      // Set after the script has returned, so a test that has seen done() may read even the plain
      // variables the script wrote.
      done_ = true;
    });
  }
  ~FakeHost() {
    // The join waits for the script to finish, so whatever it captures by reference is declared
    // before the host. The tests declare the client after the host, so the client is destroyed
    // first and a script in waitClosed isn't left waiting for it.
    listen_.shutdown();
    thread_.join();
  }
  uint16_t port() const { return port_; }
  bool done() const { return done_; }

private:
  std::function<void(HostEnd&)> script_;
  net::Socket listen_;
  uint16_t port_ = 0;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// What the member's callbacks saw.
struct Seen {
  // Guards texts and binaries, which the callbacks fill while the test's thread reads them. closed
  // is atomic and needs no lock.
  std::mutex m;
  std::vector<std::string> texts;
  std::vector<std::vector<uint8_t>> binaries;
  std::atomic<int> closed{0};

  void attach(WsClient& c) {
    c.setOnText([this](const std::string& t) {
      std::lock_guard<std::mutex> l(m);
      texts.push_back(t);
    });
    c.setOnBinary([this](const std::vector<uint8_t>& b) {
      std::lock_guard<std::mutex> l(m);
      binaries.push_back(b);
    });
    c.setOnClosed([this] { ++closed; });
  }
  size_t textCount() {
    std::lock_guard<std::mutex> l(m);
    return texts.size();
  }
};

TEST(WsClient, UpgradesAgreesKeysAndCarriesSealedMessagesBothWays) {
  std::atomic<bool> hostOk{false};
  std::string fromMember;
  std::atomic<bool> release{false};
  FakeHost host([&](HostEnd& h) {
    if (!h.upgrade() || !h.handshake(kKey)) return;
    uint8_t kind = 0;
    std::string body;
    if (!h.readSealed(kind, body) || kind != kKindText) return;
    fromMember = body;
    h.sendSealed(kKindText, "{\"type\":\"A\"}");
    h.sendSealed(kKindBinary, "xyz");
    // Placed before B on purpose: B can only arrive if the channel still opens what follows a
    // dropped message.
    h.sendSealed(3, "dropped");
    h.sendSealed(kKindText, "{\"type\":\"B\"}");
    hostOk = true;
    while (!release) std::this_thread::sleep_for(5ms);
  });
  WsClient client;
  Seen seen;
  seen.attach(client);
  ASSERT_TRUE(client.connect("127.0.0.1", host.port(), 3000, kKey));
  EXPECT_TRUE(client.isConnected());
  EXPECT_FALSE(client.wrongKey());
  ASSERT_TRUE(client.sendText("{\"type\":\"HELLO\"}"));
  // Messages keep their order, so two texts mean that "xyz" and the kind-3 message have been
  // handled as well.
  ASSERT_TRUE(test::waitFor([&] { return seen.textCount() >= 2; }));
  release = true;
  EXPECT_TRUE(hostOk);
  EXPECT_EQ(fromMember, "{\"type\":\"HELLO\"}");
  {
    std::lock_guard<std::mutex> l(seen.m);
    EXPECT_EQ(seen.texts, (std::vector<std::string>{"{\"type\":\"A\"}", "{\"type\":\"B\"}"}));
    ASSERT_EQ(seen.binaries.size(), 1u);
    EXPECT_EQ(std::string(seen.binaries[0].begin(), seen.binaries[0].end()), "xyz");
  }
  // The kind-3 message was dropped without ending the link.
  EXPECT_TRUE(client.isConnected());
  client.disconnect();
  // The member's own disconnect is not reported; onClosed is for an end that comes from elsewhere.
  EXPECT_EQ(seen.closed, 0);
}

TEST(WsClient, PingIsAnsweredWithMaskedPongAndLinkStaysUp) {
  std::atomic<bool> pongOk{false};
  FakeHost host([&](HostEnd& h) {
    if (!h.upgrade() || !h.handshake(kKey)) return;
    // The zero byte inside the payload would cut the echo short if it were treated as a terminated
    // string.
    const std::vector<uint8_t> payload = {'h', 'i', 0, 7};
    h.send(encodeWsFrame(kWsOpPing, payload.data(), payload.size(), false));
    WsFrame pong;
    if (!h.readFrame(pong)) return;
    // Stored before the sealed text goes out, so pongOk is settled once the test has seen that
    // text.
    pongOk = pong.opcode == kWsOpPong && pong.payload == payload && h.lastMasked;
    h.sendSealed(kKindText, "after");
    h.waitClosed();
  });
  WsClient client;
  Seen seen;
  seen.attach(client);
  ASSERT_TRUE(client.connect("127.0.0.1", host.port(), 3000, kKey));
  ASSERT_TRUE(test::waitFor([&] { return seen.textCount() == 1; }));
  EXPECT_TRUE(pongOk);
  EXPECT_TRUE(client.isConnected());
}

TEST(WsClient, ProtocolViolationsEndTheLinkThroughOnClosedOnce) {
  struct Case {
    const char* name;
    std::function<void(HostEnd&)> violate;
  };
  // Each case starts after a good handshake, so the violation alone ends the link. In the last one
  // 0x82 is a final binary frame and 127 announces an 8-byte length, high byte first: 0x200001 =
  // 2097153, one byte over 2 MiB.
  const std::vector<Case> cases = {
      {"binary of 16 bytes",
       [](HostEnd& h) {
         std::vector<uint8_t> p(16, 0);
         h.send(encodeWsFrame(kWsOpBinary, p.data(), p.size(), false));
       }},
      {"sealed with a wrong tag",
       [](HostEnd& h) {
         std::vector<uint8_t> sealed;
         const uint8_t body[] = {'x'};
         h.channel.seal(kKindText, body, 1, sealed);
         // One flipped bit is enough to keep the message from opening, while its length and the
         // frame around it stay valid.
         sealed.back() ^= 1;
         h.send(encodeWsFrame(kWsOpBinary, sealed.data(), sealed.size(), false));
       }},
      {"text frame",
       [](HostEnd& h) {
         const uint8_t t[] = {'x'};
         h.send(encodeWsFrame(0x1, t, 1, false));
       }},
      {"close frame", [](HostEnd& h) { h.send(encodeWsFrame(kWsOpClose, nullptr, 0, false)); }},
      {"unsolicited pong", [](HostEnd& h) { h.send(encodeWsFrame(kWsOpPong, nullptr, 0, false)); }},
      {"64-bit length over 2 MiB",
       [](HostEnd& h) {
         // Only the header: the end must not wait for the payload.
         h.send(std::vector<uint8_t>{0x82, 127, 0, 0, 0, 0, 0, 0x20, 0, 1});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> closedByMember{false};
    FakeHost host([&](HostEnd& h) {
      if (!h.upgrade() || !h.handshake(kKey)) return;
      c.violate(h);
      closedByMember = h.waitClosed();
    });
    WsClient client;
    Seen seen;
    seen.attach(client);
    ASSERT_TRUE(client.connect("127.0.0.1", host.port(), 3000, kKey));
    ASSERT_TRUE(test::waitFor([&] { return seen.closed.load() == 1; }));
    EXPECT_FALSE(client.isConnected());
    // onClosed may run before the host has noticed the close, so closedByMember is read only after
    // the script has ended.
    ASSERT_TRUE(test::waitFor([&] { return host.done(); }));
    EXPECT_TRUE(closedByMember);
    // Disconnecting a link that has already ended must not report the end a second time.
    client.disconnect();
    EXPECT_EQ(seen.closed, 1);
  }
}

TEST(WsClient, UpgradeReplyChecks) {
  // The sample key of the WebSocket standard; the accept value below belongs to it. The reply is
  // accepted without Upgrade and Connection headers, so the check doesn't depend on them.
  const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
  const std::string good = "HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: "
                           "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
  std::vector<uint8_t> rest;
  // The status line takes 34 bytes, so 40 bytes stop inside the name of the accept header, with no
  // blank line yet.
  EXPECT_EQ(WsClient::checkUpgradeReply(good.substr(0, 40), key, rest), WsClient::Upgrade::NeedMore);
  // Bytes that came in the same read as the head must be handed on in rest, or the first frame
  // would be lost. The explicit length 2 keeps the zero byte, which would otherwise end the
  // string.
  ASSERT_EQ(WsClient::checkUpgradeReply(good + std::string("\x82\x00", 2), key, rest), WsClient::Upgrade::Accepted);
  EXPECT_EQ(rest, (std::vector<uint8_t>{0x82, 0x00}));
  // The accept value must match exactly; "101" must occur somewhere.
  std::string wrong = good;
  // Only the case of one letter changes, since base64 tells s and S apart.
  wrong[wrong.find("s3p")] = 'S';
  EXPECT_EQ(WsClient::checkUpgradeReply(wrong, key, rest), WsClient::Upgrade::Refused);
  std::string no101 = good;
  no101.replace(9, 3, "200");
  EXPECT_EQ(WsClient::checkUpgradeReply(no101, key, rest), WsClient::Upgrade::Refused);
  // A head whose blank line comes after 16384 bytes.
  std::string longHead = "HTTP/1.1 101 OK\r\nX: " + std::string(16400, 'a');
  // 17 bytes of status line, 3 of "X: " and 16400 of filler make 16420, already over 16384. The
  // answer is Refused and not NeedMore, so the member doesn't go on reading without limit.
  EXPECT_EQ(WsClient::checkUpgradeReply(longHead, key, rest), WsClient::Upgrade::Refused);
  // Now the head is complete and its accept value right, so the size alone causes the refusal.
  EXPECT_EQ(WsClient::checkUpgradeReply(longHead + "\r\n" + good.substr(good.find("Sec")), key, rest),
            WsClient::Upgrade::Refused);
}

TEST(WsClient, UpgradeOverTheWire) {
  struct Case {
    const char* name;
    std::function<void(HostEnd&, const std::string& head)> reply;
    bool connects;
  };
  const std::vector<Case> cases = {
      {"reply split over several writes",
       [](HostEnd& h, const std::string& head) {
         const std::string r = h.upgradeReply(head);
         // The reply has 129 bytes: 18 pieces of 7 and one of 3. The last cut falls inside the
         // closing "\r\n\r\n", so the member has to search what it has gathered, not each piece
         // alone.
         for (size_t i = 0; i < r.size(); i += 7) {
           h.send(std::string_view(r).substr(i, 7));
           std::this_thread::sleep_for(1ms);
         }
         h.handshake(kKey);
         h.waitClosed();
       },
       true},
      {"wrong accept",
       [](HostEnd& h, const std::string&) {
         // This value is right for the sample key in UpgradeReplyChecks, not for the key in this
         // request.
         h.send("HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: "
                "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
       },
       false},
      {"no 101",
       [](HostEnd& h, const std::string& head) {
         std::string r = h.upgradeReply(head);
         r.replace(9, 3, "200");
         h.send(r);
       },
       false},
      {"host closes", [](HostEnd&, const std::string&) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Returning from the script drops the HostEnd and its socket, which is all the "host closes"
    // case needs.
    FakeHost host([&](HostEnd& h) {
      std::string head;
      if (!h.readHead(head)) return;
      EXPECT_EQ(extractHttpHeader(head, "sec-websocket-version"), "13");
      // A key of 16 bytes makes 24 characters in base64.
      EXPECT_EQ(extractHttpHeader(head, "sec-websocket-key").size(), 24u);
      EXPECT_EQ(extractHttpHeader(head, "host"), "127.0.0.1:" + std::to_string(h.sock.localEndpoint()->port));
      c.reply(h, head);
    });
    WsClient client;
    EXPECT_EQ(client.connect("127.0.0.1", host.port(), 3000, kKey), c.connects);
    // No case gets as far as a proof with another key, so a failed connect must not be blamed on
    // it.
    EXPECT_FALSE(client.wrongKey());
    client.disconnect();
  }
}

TEST(WsClient, KeyExchangeFailures) {
  // A proof made with another house key sets wrongKey.
  {
    FakeHost host([](HostEnd& h) {
      if (!h.upgrade()) return;
      h.handshake("otra-clave");
      h.waitClosed();
    });
    WsClient client;
    EXPECT_FALSE(client.connect("127.0.0.1", host.port(), 3000, kKey));
    EXPECT_TRUE(client.wrongKey());
  }
  // A reply of 127 bytes fails without blaming the key.
  {
    FakeHost host([](HostEnd& h) {
      if (!h.upgrade()) return;
      WsFrame hello;
      if (!h.readFrame(hello)) return;
      // One byte short of a full answer of 128. Only an answer of the right size can show that the
      // key is wrong.
      std::vector<uint8_t> reply(127, 1);
      h.send(encodeWsFrame(kWsOpBinary, reply.data(), reply.size(), false));
      h.waitClosed();
    });
    WsClient client;
    EXPECT_FALSE(client.connect("127.0.0.1", host.port(), 3000, kKey));
    EXPECT_FALSE(client.wrongKey());
  }
  // A host that goes quiet after the upgrade: the exchange gives up after
  // 3000 ms of the member's clock.
  {
    test::ManualClock clock;
    std::atomic<bool> gotHello{false};
    FakeHost host([&](HostEnd& h) {
      if (!h.upgrade()) return;
      WsFrame hello;
      gotHello = h.readFrame(hello) && hello.payload.size() == kHelloSize;
      h.waitClosed(10000);
    });
    WsClient client(clock.clock());
    std::atomic<int> result{-1};
    // connect blocks until the manual clock moves, so it runs on its own thread while this one
    // advances the time. A result of -1 means that it has not returned yet.
    std::thread t([&] { result = client.connect("127.0.0.1", host.port(), 3000, kKey) ? 1 : 0; });
    // Makes sure the member is inside the key exchange before its time moves on.
    ASSERT_TRUE(test::waitFor([&] { return gotHello.load(); }));
    clock.advance(2999);
    // 2999 + 2 = 3001 ms, just past the limit.
    clock.advance(2);
    ASSERT_TRUE(test::waitFor([&] { return result.load() >= 0; }));
    t.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(client.wrongKey());
  }
}

TEST(WsClient, KeepAlivePingAndSilenceOfTheHost) {
  test::ManualClock clock;
  std::atomic<bool> pingOk{false};
  std::atomic<bool> closedByMember{false};
  FakeHost host([&](HostEnd& h) {
    if (!h.upgrade() || !h.handshake(kKey)) return;
    uint8_t kind = 0;
    std::string body;
    if (!h.readSealed(kind, body)) return;
    JsonValue v;
    // The test doesn't move the clock again until it has seen pingOk, so ts must match it exactly.
    pingOk = kind == kKindText && JsonValue::parse(body, v) && v.get("type").str() == "PING" &&
             v.get("ts").numberOr(0) == static_cast<double>(clock.monotonicMs());
    closedByMember = h.waitClosed(10000);
  });
  WsClient client(clock.clock());
  Seen seen;
  seen.attach(client);
  ASSERT_TRUE(client.connect("127.0.0.1", host.port(), 3000, kKey));
  clock.advance(2501);
  ASSERT_TRUE(test::waitFor([&] { return pingOk.load(); }));
  EXPECT_TRUE(client.isConnected());
  // That makes 2501 + 3500 = 6001 ms since connect with nothing from the host, whose socket stays
  // open. The member has to end the link by itself.
  clock.advance(3500);
  ASSERT_TRUE(test::waitFor([&] { return seen.closed.load() == 1; }));
  EXPECT_FALSE(client.isConnected());
  ASSERT_TRUE(test::waitFor([&] { return host.done(); }));
  EXPECT_TRUE(closedByMember);
  client.disconnect();
  EXPECT_EQ(seen.closed, 1);
}

TEST(WsClient, DisconnectSendsMaskedCloseJoinsAndReportsNothing) {
  std::atomic<bool> closeOk{false};
  std::string trace;
  FakeHost host([&](HostEnd& h) {
    if (!h.upgrade() || !h.handshake(kKey)) {
      trace = "handshake failed";
      return;
    }
    // Bytes behind the proof may already sit in the buffer.
    const int64_t deadline = steadyMs() + 5000;
    // Reads raw bytes instead of calling readFrame, so that the exact form of the close frame can
    // be checked.
    while (h.buffer.size() < 6 && steadyMs() < deadline) {
      uint8_t piece[16];
      net::IoResult r = h.sock.receive(piece, sizeof piece);
      if (r.ok()) h.buffer.insert(h.buffer.end(), piece, piece + r.bytes);
      else if (r.status != net::Io::Timeout) {
        trace += "end " + std::to_string(static_cast<int>(r.status)) + " ";
        break;
      }
    }
    const std::vector<uint8_t>& raw = h.buffer;
    const size_t got = raw.size();
    // 0x88 is a final close frame, 0x80 the mask bit with length 0. Two header bytes and four of
    // mask make 6, so further bytes read along with them would fail the check.
    closeOk = got == 6 && raw[0] == 0x88 && raw[1] == 0x80;
    for (uint8_t b : raw) trace += std::to_string(b) + " ";
    h.waitClosed();
  });
  WsClient client;
  Seen seen;
  seen.attach(client);
  ASSERT_TRUE(client.connect("127.0.0.1", host.port(), 3000, kKey));
  client.disconnect();
  EXPECT_FALSE(client.isConnected());
  EXPECT_FALSE(client.send(kKindText, "x", 1));
  ASSERT_TRUE(test::waitFor([&] { return host.done(); }));
  EXPECT_TRUE(closeOk) << trace;
  EXPECT_EQ(seen.closed, 0);
}

TEST(WsClient, DisconnectFromItsOwnCallbackDoesNotJoinItself) {
  FakeHost host([](HostEnd& h) {
    if (!h.upgrade() || !h.handshake(kKey)) return;
    h.sendSealed(kKindText, "bye");
    h.waitClosed();
  });
  WsClient client;
  std::atomic<bool> called{false};
  std::atomic<int> closed{0};
  client.setOnText([&](const std::string&) {
    // Runs on the client's own thread, which can't join itself, so disconnect has to return with
    // that thread still unjoined. called is set afterwards and so proves that it did return.
    client.disconnect();
    called = true;
  });
  client.setOnClosed([&] { ++closed; });
  ASSERT_TRUE(client.connect("127.0.0.1", host.port(), 3000, kKey));
  ASSERT_TRUE(test::waitFor([&] { return called.load(); }));
  EXPECT_FALSE(client.isConnected());
  ASSERT_TRUE(test::waitFor([&] { return host.done(); }));
  // A later connect from the owner's thread joins the finished thread.
  EXPECT_FALSE(client.connect("127.0.0.1", 1, 200, kKey));
  // Neither the disconnect inside the callback nor the failed connect counts as an end to report.
  EXPECT_EQ(closed, 0);
}

// An independent WebSocket implementation (Debian's python3-websockets).
std::string interopScript() { return std::string(VL_TEST_DATA_DIR) + "/../host/ws_interop.py"; }

bool havePythonWebsockets() {
  // The same interpreter path as in the server's command, so the answer holds for the one that
  // will run. The status is 0 only if the import worked.
  return std::system("/usr/bin/python3 -c 'import websockets' >/dev/null 2>&1") == 0;
}

TEST(WsClient, InteroperatesWithPythonWebsocketsServer) {
  if (!havePythonWebsockets()) GTEST_SKIP() << "python3 with websockets is missing";
  for (const bool bad : {false, true}) {
    SCOPED_TRACE(bad ? "spoiled accept" : "plain server");
    const std::string cmd = "/usr/bin/python3 " + interopScript() + " server" + (bad ? " bad" : "");
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, p), nullptr);
    // The script prints its port as its first line, and fgets blocks until it is there. atoi gives
    // 0 for text that is no number, which the next check catches.
    const int port = std::atoi(line);
    ASSERT_GT(port, 0);
    WsClient client;
    EXPECT_FALSE(client.connect("127.0.0.1", static_cast<uint16_t>(port), 5000, kKey));
    // With a real upgrade the 128 random bytes reached the key check;
    // with a spoiled accept value the upgrade itself was refused.
    EXPECT_EQ(client.wrongKey(), !bad);
    client.disconnect();
    // pclose waits for the script and returns its exit status, so the server has to finish by
    // itself and without an error.
    EXPECT_EQ(pclose(p), 0);
  }
}

} // namespace
} // namespace vl

/*
 * Connects a real session to a real server whose answers the test decides. What a member sends is
 * parsed, recorded and, for "HELLO", answered with a welcome carrying the snapshot set beforehand;
 * tests then wait on the record and send replies through the last connection. Sealed datagrams
 * take a second path through the voice loop, which learns the member's endpoint from them, so the
 * host can send datagrams only after one has arrived. Server threads and the test thread share the
 * record, snapshot, last connection and endpoint under one mutex, which is released before
 * anything is sent.
 */
#pragma once
// Shared pieces of the session tests: a session with its own folder, and a
// scripted host (a WsServer whose handlers record what members send and
// answer only what a test asks for).

#include "session/host_manager.h"
#include "tests/session/voice_sender.h"
#include "tests/support/test_support.h"

#include "model/convert.h"
#include "model/json.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vl::test {

// Discovery takes port + 1, so callers reserve neighbouring ports together. The state file lies in
// the given folder, which must outlive the session using it.
inline HostConfig sessionConfig(const TempDir& dir, uint16_t port, const std::string& id,
                                const std::string& name) {
  HostConfig c;
  c.userId = id;
  c.name = name;
  c.port = port;
  c.discoveryPort = static_cast<uint16_t>(port + 1);
  c.discoveryAddress = "127.0.0.1"; // never broadcast onto the machine's network
  c.peers = {"127.0.0.1"};
  c.statePath = (dir.path() / "house_state.json").string();
  return c;
}

// Counts state-changed notifications; safe from any thread.
struct Notes {
  std::atomic<int> count{0};
  // Replaces any earlier state callback. The lock is needed because a running session may use the
  // callback from another thread.
  void install(HostManager& m) {
    std::lock_guard<std::mutex> lock(m.callbacksMutex);
    m.onStateChanged = [this] { ++count; };
  }
};

// A host that speaks the transport and nothing of the house rules unless the
// test scripts it.
class ScriptedHost {
public:
  struct Received {
    uint32_t session = 0;
    JsonValue msg;
  };

  // The handlers are set before the server starts, since its threads may call them from then on. A
  // voice port of 0 means no voice loop. Failure to start is not thrown but left in started, which
  // tests check first.
  explicit ScriptedHost(uint16_t port, uint16_t voicePort = 0) {
    server.handlers.text = [this](WsServer&, const WsServer::ConnPtr& conn, const std::string& text) {
      JsonValue msg;
      // Text that is not JSON is dropped without a record, so it never shows up in the counts.
      if (!JsonValue::parse(text, msg)) return;
      const std::string type = readString(msg, "type");
      {
        std::lock_guard<std::mutex> lock(mutex);
        received.push_back({conn->session, msg});
        last = conn;
      }
      // Runs after the lock is released: welcome takes the same mutex, which is not recursive. The
      // "HELLO" is recorded by then, so a test that sees the session welcomed will also find it.
      if (type == "HELLO" && welcomeOnHello) welcome(conn);
    };
    if (voicePort != 0) {
      server.handlers.voiceLoop = [this](WsServer& s) { voiceLoop(s); };
    }
    started = server.start(port, 0, nullptr, "", voicePort, "", "");
  }
  // Stops the server before any member is destroyed, as its handlers use the mutex and the record.
  ~ScriptedHost() { server.stop(); }

  void welcome(const WsServer::ConnPtr& conn) {
    JsonValue msg;
    msg["type"] = "WELCOME";
    msg["sessionId"] = conn->session;
    JsonValue snap;
    {
      std::lock_guard<std::mutex> lock(mutex);
      snap = snapshot;
    }
    // With no snapshot set, the value is turned into an empty object, so the member always gets an
    // object.
    if (!snap.isObject()) snap.asObjectMut();
    msg["snapshot"] = snap;
    conn->welcomed = true;
    server.sendSealed(conn, WsServer::Message::text(msg.dump()));
  }

  // False until some member has sent a parsable message, because that is what sets the last
  // connection.
  bool sendToLast(const JsonValue& msg) {
    WsServer::ConnPtr conn;
    {
      std::lock_guard<std::mutex> lock(mutex);
      conn = last;
    }
    return conn && server.sendSealed(conn, WsServer::Message::text(msg.dump()));
  }

  WsServer::ConnPtr lastConn() {
    std::lock_guard<std::mutex> lock(mutex);
    return last;
  }

  // Returns copies in order of arrival, so the result stays valid while more messages come in.
  std::vector<JsonValue> ofType(const std::string& type) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<JsonValue> out;
    for (const Received& r : received)
      if (readString(r.msg, "type") == type) out.push_back(r.msg);
    return out;
  }
  size_t count(const std::string& type) { return ofType(type).size(); }
  // Every message received so far, in order.
  std::vector<JsonValue> all() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<JsonValue> out;
    for (const Received& r : received) out.push_back(r.msg);
    return out;
  }
  std::vector<std::string> types() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    for (const Received& r : received) out.push_back(readString(r.msg, "type"));
    return out;
  }
  // Waits for a total of at least n since the host was created, and returns false when the time
  // runs out.
  bool waitForType(const std::string& type, size_t n = 1,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    return waitFor([&] { return count(type) >= n; }, timeout);
  }

  // Voice side: answers "VLV1" with "VLV_OK" while confirmVoice is set and
  // counts the hellos.
  void voiceLoop(WsServer& s) {
    while (s.running) {
      // The wait ends every 50 ms at the latest, so the loop notices when the server stops.
      if (s.voiceSocket.waitReadable(50) != net::Wait::Ready) continue;
      uint8_t buf[512];
      net::Endpoint from;
      const net::IoResult r = s.voiceSocket.receiveFrom(buf, sizeof buf, from);
      if (!r.ok() || r.bytes < 30 || buf[0] != 'S') continue;
      uint32_t session = 0;
      // The session number follows the marker byte and picks the connection whose keys open the
      // datagram.
      std::memcpy(&session, buf + 1, 4);
      WsServer::ConnPtr conn = s.findClient(session);
      if (!conn) continue;
      std::vector<uint8_t> plain;
      if (!conn->channel.openDatagram(buf, r.bytes, plain)) continue;
      {
        // Recorded only after the datagram has opened, so garbage from elsewhere cannot change
        // where replies go.
        std::lock_guard<std::mutex> lock(mutex);
        voiceFrom = from;
      }
      if (plain.size() == 4 && std::memcmp(plain.data(), "VLV1", 4) == 0) {
        // Read before the hello is counted. A test that waits for the count and then sets
        // confirmVoice could otherwise have the earlier hello confirmed too.
        const bool confirm = confirmVoice;
        ++hellos;
        if (confirm) {
          static constexpr uint8_t kOk[] = {'V', 'L', 'V', '_', 'O', 'K'};
          const auto d = conn->channel.sealDatagram(session, kOk, sizeof kOk);
          (void)s.voiceSocket.sendTo(d.data(), d.size(), from);
        }
      } else if (plain.size() == VoicePacket::kSize) {
        ++voicePackets;
      }
    }
  }

  // Seals a datagram for the last connection and sends it to its voice
  // endpoint; empty when none is known yet.
  bool sendDatagram(const std::vector<uint8_t>& plain, std::vector<uint8_t>* sealedOut = nullptr) {
    WsServer::ConnPtr conn = lastConn();
    net::Endpoint to;
    {
      std::lock_guard<std::mutex> lock(mutex);
      to = voiceFrom;
    }
    // Port 0 is the unset endpoint: no datagram has been opened yet.
    if (!conn || to.port == 0) return false;
    const auto d = conn->channel.sealDatagram(conn->session, plain.data(), plain.size());
    if (sealedOut) *sealedOut = d;
    return server.voiceSocket.sendTo(d.data(), d.size(), to).ok();
  }
  // Sends the bytes as they are, without sealing, so a test can repeat, shorten or alter a
  // datagram that sendDatagram handed back.
  bool sendRawDatagram(const std::vector<uint8_t>& bytes) {
    net::Endpoint to;
    {
      std::lock_guard<std::mutex> lock(mutex);
      to = voiceFrom;
    }
    return to.port != 0 && server.voiceSocket.sendTo(bytes.data(), bytes.size(), to).ok();
  }

  WsServer server;
  bool started = false;
  // The switches and counters are atomic because the server's threads use them while the test
  // changes or reads them.
  std::atomic<bool> welcomeOnHello{true};
  std::atomic<bool> confirmVoice{true};
  std::atomic<int> hellos{0};
  std::atomic<int> voicePackets{0};
  // What "WELCOME" carries as its snapshot.
  void setSnapshot(JsonValue v) {
    std::lock_guard<std::mutex> lock(mutex);
    snapshot = std::move(v);
  }

private:
  JsonValue snapshot;
  std::mutex mutex;
  // Never cleared, not even when the server is stopped and started again, so counts only grow.
  std::vector<Received> received;
  WsServer::ConnPtr last;
  net::Endpoint voiceFrom;
};

} // namespace vl::test

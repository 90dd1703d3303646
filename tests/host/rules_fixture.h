#pragma once
// A real house server on 127.0.0.1 with its own rules, and members that
// connect to it with the real client and keep every message they receive.

#include "host/ws_server.h"

#include "model/convert.h"
#include "model/json.h"
#include "tests/support/test_support.h"
#include "transport/ws_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vl::test {

inline const std::string kRulesKey = "K-reglas";

struct RulesHost {
  ManualClock manual;
  WsServer server{manual.clock()};
  TempDir dir;
  std::mutex m;
  std::deque<uint8_t> dice; // bytes the die and the coin draw, in order
  std::map<uint32_t, std::string> peerOf; // session -> address the server sees

  RulesHost() {
    // The tests move the clock by whole minutes; silence is not under test.
    server.idleTimeoutMs = int64_t{1} << 50;
    server.randomSource = [this](void* out, size_t n) {
      std::lock_guard<std::mutex> l(m);
      auto* p = static_cast<uint8_t*>(out);
      for (size_t i = 0; i < n; ++i) {
        p[i] = dice.empty() ? 0 : dice.front();
        if (!dice.empty()) dice.pop_front();
      }
      return true;
    };
    server.handlers.accepted = [this](WsServer&, WsServer::ClientConn& c) {
      std::lock_guard<std::mutex> l(m);
      auto it = peerOf.find(c.session);
      if (it != peerOf.end()) c.peerIp = it->second;
    };
  }
  ~RulesHost() { server.stop(); }

  std::filesystem::path savePath() const { return dir / "house_state.json"; }
  bool start(const std::string& hostId = "", uint16_t voicePort = 0, uint16_t discovery = 0,
             const HouseState* initial = nullptr) {
    return server.start(0, discovery, initial, savePath().string(), voicePort, hostId, kRulesKey);
  }
  void seePeerAs(uint32_t session, const std::string& ip) {
    std::lock_guard<std::mutex> l(m);
    peerOf[session] = ip;
  }
  void roll(std::initializer_list<uint8_t> bytes) {
    std::lock_guard<std::mutex> l(m);
    dice.insert(dice.end(), bytes);
  }
  // A copy of the house under the lock.
  HouseState house() {
    std::lock_guard<std::mutex> l(server.stateMutex);
    return server.state;
  }
  UserState user(const std::string& id) {
    std::lock_guard<std::mutex> l(server.stateMutex);
    auto it = server.state.users.find(id);
    return it == server.state.users.end() ? UserState() : it->second;
  }
  // The house file once every change made so far is written.
  std::string savedText() {
    server.flushSave();
    return readFile(savePath());
  }
  JsonValue savedFile() {
    server.flushSave();
    JsonValue doc;
    (void)JsonValue::parse(readFile(savePath()), doc);
    return doc;
  }
};

struct RulesMember {
  WsClient client;
  std::mutex m;
  std::vector<JsonValue> got;
  std::vector<std::vector<uint8_t>> binaries;
  std::string id;
  uint32_t session = 0;

  RulesMember() {
    client.setOnText([this](const std::string& t) {
      JsonValue v;
      if (!JsonValue::parse(t, v)) return;
      std::lock_guard<std::mutex> l(m);
      got.push_back(std::move(v));
    });
    client.setOnBinary([this](const std::vector<uint8_t>& b) {
      std::lock_guard<std::mutex> l(m);
      binaries.push_back(b);
    });
  }
  ~RulesMember() { client.disconnect(); }

  bool connect(RulesHost& host) {
    return client.connect("127.0.0.1", host.server.port, 3000, kRulesKey);
  }
  bool send(const JsonValue& msg) { return client.sendText(msg.dump()); }
  bool send(const std::string& text) { return client.sendText(text); }

  std::vector<JsonValue> ofType(const std::string& type) {
    std::lock_guard<std::mutex> l(m);
    std::vector<JsonValue> out;
    for (const JsonValue& v : got)
      if (v.get("type").str() == type) out.push_back(v);
    return out;
  }
  std::vector<std::string> types() {
    std::lock_guard<std::mutex> l(m);
    std::vector<std::string> out;
    for (const JsonValue& v : got) out.push_back(v.get("type").str());
    return out;
  }
  size_t count(const std::string& type) { return ofType(type).size(); }
  bool waitType(const std::string& type, size_t n = 1) {
    return waitFor([&] { return count(type) >= n; });
  }
  JsonValue last(const std::string& type) {
    auto all = ofType(type);
    return all.empty() ? JsonValue() : all.back();
  }
  void clear() {
    std::lock_guard<std::mutex> l(m);
    got.clear();
    binaries.clear();
  }
  size_t binaryCount() {
    std::lock_guard<std::mutex> l(m);
    return binaries.size();
  }

  // Connects and says "HELLO"; true once "WELCOME" arrived.
  bool join(RulesHost& host, const std::string& memberId, const std::string& name,
            JsonValue extra = JsonValue()) {
    if (!connect(host)) return false;
    JsonValue hello = extra.isObject() ? extra : JsonValue();
    hello["type"] = "HELLO";
    hello["id"] = memberId;
    hello["name"] = name;
    if (!send(hello) || !waitType("WELCOME")) return false;
    id = memberId;
    session = static_cast<uint32_t>(last("WELCOME").get("sessionId").numberOr(0));
    return true;
  }

  // A round trip: once "PONG" with this mark is back, everything sent
  // before it has been handled and everything it caused has been sent.
  bool sync() {
    static std::atomic<int> next{1};
    const int mark = next++;
    JsonValue ping;
    ping["type"] = "PING";
    ping["ts"] = mark;
    if (!send(ping)) return false;
    return waitFor([&] {
      for (const JsonValue& p : ofType("PONG"))
        if (p.get("ts").numberOr(0) == mark) return true;
      return false;
    });
  }
};

inline JsonValue msgOf(const std::string& type) {
  JsonValue v;
  v["type"] = type;
  return v;
}

} // namespace vl::test

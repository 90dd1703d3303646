// The house server in a process of its own (tests/host/helper): killed in
// the middle of a chat flood, and measured while hostile members flood it.

#include "model/catalog.h"
#include "model/json.h"
#include "model/text.h"
#include "tests/host/raw_peer.h"
#include "tests/support/test_support.h"
#include "host/ws_server.h"
#include "transport/ws_client.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

const std::string kKey = "K-proceso";

// The helper host: spawned with its house file, it tells its port on stdout.
struct HelperHost {
  pid_t pid = -1;
  uint16_t port = 0;

  bool spawn(const std::string& statePath) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string path = VL_HOST_HELPER;
    std::string state = statePath;
    std::string key = kKey;
    std::vector<char*> argv = {path.data(), state.data(), key.data(), nullptr};
    const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
      pid = -1;
      ::close(out[0]);
      return false;
    }
    std::string line;
    const auto deadline = Steady::now() + 10s;
    while (line.find('\n') == std::string::npos && Steady::now() < deadline) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char c[64];
      const ssize_t n = ::read(out[0], c, sizeof c);
      if (n <= 0) break;
      line.append(c, static_cast<size_t>(n));
    }
    ::close(out[0]);
    unsigned p = 0;
    if (std::sscanf(line.c_str(), "PORT %u", &p) != 1) return false;
    port = static_cast<uint16_t>(p);
    return true;
  }
  // Peak resident memory of the process so far, in KiB.
  int64_t peakKb() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
      if (key == "VmHWM:") {
        int64_t kb = 0;
        in >> kb;
        return kb;
      }
      std::string rest;
      std::getline(in, rest);
    }
    return -1;
  }
  void end(int sig) {
    if (pid <= 0) return;
    ::kill(pid, sig);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~HelperHost() { end(SIGKILL); }
};

// A member on the real client that notes when each chat line came back.
struct Echoes {
  WsClient client;
  std::mutex m;
  std::map<std::string, Steady::time_point> back; // chat text -> arrival
  std::vector<JsonValue> other;
  std::atomic<bool> welcomed{false};

  Echoes() {
    client.setOnText([this](const std::string& t) {
      JsonValue v;
      if (!JsonValue::parse(t, v)) return;
      const std::string type = v.get("type").str();
      std::lock_guard<std::mutex> l(m);
      if (type == "WELCOME") welcomed = true;
      if (type == "CHAT_MSG")
        back.emplace(v.get("message").get("text").str(), Steady::now());
      else
        other.push_back(std::move(v));
    });
  }
  ~Echoes() { client.disconnect(); }
  bool join(uint16_t port, const std::string& id) {
    if (!client.connect("127.0.0.1", port, 3000, kKey)) return false;
    JsonValue hello;
    hello["type"] = "HELLO";
    hello["id"] = id;
    hello["name"] = id;
    return client.sendText(hello.dump()) && test::waitFor([&] { return welcomed.load(); });
  }
  bool say(const std::string& channel, const std::string& text) {
    JsonValue msg;
    msg["type"] = "CHAT_SEND";
    msg["channel"] = channel;
    msg["text"] = text;
    return client.sendText(msg.dump());
  }
  std::optional<Steady::time_point> echoOf(const std::string& text) {
    std::lock_guard<std::mutex> l(m);
    auto it = back.find(text);
    if (it == back.end()) return std::nullopt;
    return it->second;
  }
  JsonValue lastOf(const std::string& type) {
    std::lock_guard<std::mutex> l(m);
    for (auto it = other.rbegin(); it != other.rend(); ++it)
      if (it->get("type").str() == type) return *it;
    return JsonValue();
  }
};

std::string line(size_t i) { return "línea " + std::to_string(i); }

// A crash loses at most the write in progress: the file holds an in-order
// prefix of the lines, every line echoed a second before the kill among
// them, and a host started on it (beside a half-written ".tmp") loads it.
TEST(HostProcess, KilledMidFloodLeavesAnInOrderPrefixThatLoads) {
  test::TempDir dir;
  const fs::path path = dir / "house_state.json";
  HelperHost host;
  ASSERT_TRUE(host.spawn(path.string()));
  Echoes member;
  ASSERT_TRUE(member.join(host.port, "a"));

  // Four channels in turn, one line every 4 ms: under the chat cap, so the
  // file must keep every line it has.
  const auto& channels = kChatChannels();
  const auto start = Steady::now();
  size_t sent = 0;
  while (Steady::now() - start < 2500ms) {
    ASSERT_TRUE(member.say(std::string(channels[sent % 4]), line(sent)));
    ++sent;
    std::this_thread::sleep_until(start + sent * 4ms);
  }
  const auto killedAt = Steady::now();
  host.end(SIGKILL);

  JsonValue doc;
  ASSERT_TRUE(JsonValue::parse(test::readFile(path), doc));
  std::vector<std::string> kept;
  for (const JsonValue& m : doc.get("chat").asArray()) kept.push_back(m.get("text").str());
  ASSERT_FALSE(kept.empty());
  ASSERT_LE(kept.size(), sent);
  for (size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(kept[i], line(i));
  for (size_t i = 0; i < sent; ++i) {
    const auto echoed = member.echoOf(line(i));
    if (echoed && *echoed <= killedAt - 1s) {
      EXPECT_LT(i, kept.size()) << line(i);
    }
  }
  std::printf("sent %zu lines, %zu on disk at the kill\n", sent, kept.size());

  if (!fs::exists(path.string() + ".tmp")) test::writeFile(path.string() + ".tmp", "{\"chat\":[{\"te");
  WsServer again;
  ASSERT_TRUE(again.start(0, 0, nullptr, path.string(), 0, "", kKey));
  std::vector<std::string> loaded;
  {
    std::lock_guard<std::mutex> l(again.stateMutex);
    for (const ChatMessage& m : again.state.chat) loaded.push_back(m.text);
  }
  EXPECT_EQ(loaded, kept);
  again.stop();
}

// Hostile members that never read (a 4 KiB receive buffer) and send frames
// at the limits, renewing when they are dropped, while an honest member
// chats. The host holds at most two frames per connection while reading and
// a bounded queue per connection, and nobody waits on a slow member.
TEST(HostProcess, HostileMembersNeitherGrowTheHostNorHoldUpAnHonestOne) {
#ifdef VL_PLAIN_BUILD
  constexpr int kHostile = 63;
#else
  constexpr int kHostile = 8; // the sanitizers' builds run the paths, not the load
#endif
  HelperHost host;
  ASSERT_TRUE(host.spawn(""));
  Echoes honest;
  ASSERT_TRUE(honest.join(host.port, "honesto"));

  // A stored file at the size limit, so that every FILE_GET is answered
  // with some 700 KB.
  std::vector<uint8_t> picture(PlayServer::kMaxFileBytes, 0x5A);
  const uint8_t head[24] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H',
                            'D',  'R', 0,   0,   4,    0,    0,    0,    4, 0};
  std::copy(std::begin(head), std::end(head), picture.begin());
  JsonValue put;
  put["type"] = "FILE_PUT";
  put["kind"] = "image";
  put["name"] = "grande";
  put["data"] = base64Encode(picture.data(), picture.size());
  ASSERT_TRUE(honest.client.sendText(put.dump()));
  ASSERT_TRUE(test::waitFor([&] { return honest.lastOf("LIBRARY").get("library").asArray().size() == 1; }));
  const std::string hash = honest.lastOf("LIBRARY").get("library").asArray()[0].get("hash").str();

  // Bodies of the largest sealed frame a welcomed member may send, and the
  // 1,040,000-byte ping of raw control bytes.
  const size_t most = WsServer::kPayloadWelcomed - 17;
  auto padded = [](std::string prefix, size_t size, char fill) {
    prefix += std::string(size - prefix.size() - 2, fill);
    return prefix + "\"}";
  };
  const std::string fileGet = R"({"type":"FILE_GET","hash":")" + hash + "\"}";
  const std::vector<std::string> bodies = {
      padded(R"({"type":"PING","ts":")", 1040000, '\x01'),
      padded(R"({"type":"CHAT_SEND","channel":"memes","text":"hola)", most, '\x02'),
      fileGet,
      fileGet,
      padded(R"({"type":"FILE_GET","hash":")" + hash + R"(","x":")", most, '\x03'),
      padded(R"({"type":"PING","ts":")", most, '\x1b'),
  };

  std::atomic<bool> stop{false};
  std::atomic<int> joined{0};
  std::atomic<int> renewals{0};
  std::vector<std::thread> hostile;
  for (int i = 0; i < kHostile; ++i)
    hostile.emplace_back([&, i] {
      bool counted = false;
      for (size_t k = static_cast<size_t>(i); !stop;) {
        test::RawPeer peer(host.port, "127.0.0.1", 4096);
        if (!peer.sock.valid() || !peer.upgrade("", 2000) || !peer.handshake(kKey, 2000)) {
          std::this_thread::sleep_for(10ms); // the table is full for now
          continue;
        }
        JsonValue hello;
        hello["type"] = "HELLO";
        hello["id"] = "hostil" + std::to_string(i);
        if (!peer.sendText(hello.dump())) continue;
        if (!counted) {
          counted = true;
          ++joined;
        }
        while (!stop && peer.sendText(bodies[k++ % bodies.size()])) {
        }
        if (!stop) ++renewals; // the host dropped it: a slow reader
      }
    });
  struct Joiner {
    std::atomic<bool>& stop;
    std::vector<std::thread>& threads;
    ~Joiner() {
      stop = true;
      for (auto& t : threads) t.join();
    }
  } joiner{stop, hostile};
  ASSERT_TRUE(test::waitFor([&] { return joined.load() == kHostile; }, 20s));

#ifdef VL_PLAIN_BUILD
  const auto allowed = 1s;
#else
  const auto allowed = 10s;
#endif
  for (size_t i = 0; i < 12; ++i) {
    const std::string text = "honesto " + std::to_string(i);
    const auto sentAt = Steady::now();
    ASSERT_TRUE(honest.say("general", text));
    ASSERT_TRUE(test::waitFor([&] { return honest.echoOf(text).has_value(); }, 15s)) << text;
    const auto took = *honest.echoOf(text) - sentAt;
    EXPECT_LT(took, allowed) << text;
    std::printf("%s back in %.1f ms\n", text.c_str(),
                std::chrono::duration<double, std::milli>(took).count());
    std::this_thread::sleep_for(150ms);
  }
  stop = true;
  const int64_t peak = host.peakKb();
  std::printf("%d hostile members, dropped %d times; host peak resident %lld KiB\n", kHostile,
              renewals.load(), static_cast<long long>(peak));
  EXPECT_TRUE(honest.client.isConnected());
#ifdef VL_PLAIN_BUILD
  const int64_t boundKb =
      (64 * (2 * static_cast<int64_t>(WsServer::kPayloadWelcomed) + int64_t{WsServer::kMaxQueuedBytes}) +
       (int64_t{64} << 20)) /
      1024;
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, boundKb);
#endif
  host.end(SIGTERM);
}

} // namespace
} // namespace vl

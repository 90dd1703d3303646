// Voice relay under a chat flood, on loopback. 16 members in the living room
// each send one sealed 20 ms voice packet by UDP every 20 ms (50 per second);
// every other member hears each one, so the host relays 15 copies by UDP and
// one over the flooder's connection. An extra member sends chat messages one
// after another (each waits for its own echo); every chat message marks the
// house for the save writer, which writes and fsyncs it off the state lock
// that the relay takes for every packet.
//
// Phases: quiet and chat flood on the default house, then a chat flood on
// the largest legal house (some 1.6 MB to build and write per save).
// Reported per phase: packets relayed per second, chat echoes per second,
// files written per second and their megabytes per second (the server's own
// counters), how long a packet took from its speaker's send to a hearer's
// receive (percentiles, worst, count over one 20 ms frame) and how many of
// the packets sent in the phase arrived.
//
//   voice_relay_bench [seconds-per-phase]

#include "bench/worst_case_house.h"
#include "host/ws_server.h"
#include "model/json.h"
#include "platform/net.h"
#include "transport/voice_packet.h"
#include "transport/ws_client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr int kSpeakers = 16;
constexpr uint32_t kLoopback = 0x7F000001;
const std::string kKey = "clave-del-banco";

int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch())
      .count();
}

struct Member {
  vl::WsClient client;
  vl::net::Socket udp = vl::net::openUdp("127.0.0.1", 0);
  vl::net::Endpoint host;
  uint32_t session = 0;
  std::atomic<bool> welcomed{false};
  std::atomic<bool> confirmed{false};
  std::atomic<uint64_t> echoes{0};
  std::mutex m;
  std::vector<int64_t> delaysNs;
  // Packets sent in [windowFrom, windowTo] are counted wherever they arrive.
  std::atomic<int64_t> windowFrom{INT64_MAX};
  std::atomic<int64_t> windowTo{INT64_MAX};
  std::thread receiver;

  void hello(const std::string& id) {
    client.setOnText([this](const std::string& t) {
      vl::JsonValue v;
      if (!vl::JsonValue::parse(t, v)) return;
      const std::string type = v.get("type").str();
      if (type == "WELCOME") {
        session = static_cast<uint32_t>(v.get("sessionId").numberOr(0));
        welcomed = true;
      } else if (type == "CHAT_MSG") {
        ++echoes;
      }
    });
    vl::JsonValue h;
    h["type"] = "HELLO";
    h["id"] = id;
    h["name"] = id;
    client.sendText(h.dump());
  }
  void sendDatagram(const uint8_t* plain, size_t n) {
    const auto d = client.channel().sealDatagram(session, plain, n);
    (void)udp.sendTo(d.data(), d.size(), host);
  }
  void receiveLoop(const std::atomic<bool>& stop) {
    while (!stop) {
      if (udp.waitReadable(50) != vl::net::Wait::Ready) continue;
      uint8_t buf[512];
      vl::net::Endpoint from;
      const vl::net::IoResult r = udp.receiveFrom(buf, sizeof buf, from);
      if (!r.ok()) continue;
      std::vector<uint8_t> plain;
      if (!client.channel().openDatagram(buf, r.bytes, plain)) continue;
      if (plain.size() == 6) {
        confirmed = true;
        continue;
      }
      vl::VoicePacket p;
      if (!vl::VoicePacket::deserialize(plain.data(), plain.size(), p)) continue;
      int64_t sent = 0;
      std::memcpy(&sent, p.frame.data(), sizeof sent);
      if (sent < windowFrom || sent > windowTo) continue;
      std::lock_guard<std::mutex> l(m);
      delaysNs.push_back(nowNs() - sent);
    }
  }
};

struct Result {
  double packetsPerSecond = 0;
  double echoesPerSecond = 0;
  double writesPerSecond = 0;
  double megabytesPerSecond = 0;
  uint64_t expected = 0;
  std::vector<int64_t> delays;
};

double pct(const std::vector<int64_t>& sorted, double q) {
  if (sorted.empty()) return 0;
  const size_t i = std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())));
  return static_cast<double>(sorted[i]) / 1e6;
}


// One host with its members: the phases given, then everything stopped.
int runHost(const vl::HouseState* initial, const std::vector<std::pair<const char*, bool>>& phases,
            double seconds) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vl-bench-voice-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);

  uint16_t voicePort = 0;
  {
    vl::net::Socket probe = vl::net::openUdp("127.0.0.1", 0);
    if (auto e = probe.localEndpoint()) voicePort = e->port;
  }
  vl::WsServer server;
  if (!server.start(0, 0, initial, (dir / "house_state.json").string(), voicePort, "", kKey)) {
    std::fprintf(stderr, "no pude abrir el servidor\n");
    return 1;
  }

  std::vector<std::unique_ptr<Member>> speakers;
  for (int i = 0; i < kSpeakers; ++i) {
    auto m = std::make_unique<Member>();
    m->host = {kLoopback, voicePort};
    if (!m->client.connect("127.0.0.1", server.port, 3000, kKey)) return 1;
    m->hello("s" + std::to_string(i));
    speakers.push_back(std::move(m));
  }
  Member flooder;
  if (!flooder.client.connect("127.0.0.1", server.port, 3000, kKey)) return 1;
  flooder.hello("flood");
  auto allWelcomed = [&] {
    for (auto& m : speakers)
      if (!m->welcomed) return false;
    return flooder.welcomed.load();
  };
  for (int i = 0; i < 1000 && !allWelcomed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!allWelcomed()) return 1;

  std::atomic<bool> stop{false};
  for (auto& m : speakers) m->receiver = std::thread([&stop, mp = m.get()] { mp->receiveLoop(stop); });
  static constexpr uint8_t kHello[] = {'V', 'L', 'V', '1'};
  for (int round = 0; round < 50; ++round) {
    bool all = true;
    for (auto& m : speakers)
      if (!m->confirmed) {
        m->sendDatagram(kHello, sizeof kHello);
        all = false;
      }
    if (all) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // 50 packets per second per speaker, the speakers spread over each frame.
  std::atomic<bool> speaking{true};
  std::atomic<int64_t> countFrom{INT64_MAX}, countTo{INT64_MAX};
  std::atomic<uint64_t> sentInWindow{0};
  std::thread voice([&] {
    uint16_t seq = 0;
    auto next = SteadyClock::now();
    while (speaking) {
      ++seq;
      for (int i = 0; i < kSpeakers; ++i) {
        vl::VoicePacket p;
        p.seq = seq;
        const int64_t t = nowNs();
        std::memcpy(p.frame.data(), &t, sizeof t);
        const auto bytes = p.serialize();
        speakers[static_cast<size_t>(i)]->sendDatagram(bytes.data(), bytes.size());
        if (t >= countFrom && t <= countTo) ++sentInWindow;
        std::this_thread::sleep_until(next + std::chrono::microseconds(1250 * (i + 1)));
      }
      next += std::chrono::milliseconds(20);
      std::this_thread::sleep_until(next);
    }
  });

  auto runPhase = [&](bool flood) {
    for (auto& m : speakers) {
      std::lock_guard<std::mutex> l(m->m);
      m->delaysNs.clear();
    }
    const uint64_t echoesBefore = flooder.echoes;
    const uint64_t writesBefore = server.saveWrites;
    const uint64_t bytesBefore = server.saveBytes;
    std::atomic<bool> flooding{flood};
    std::thread chat([&] {
      uint64_t n = 0;
      while (flooding) {
        const uint64_t want = flooder.echoes + 1;
        vl::JsonValue msg;
        msg["type"] = "CHAT_SEND";
        msg["channel"] = "memes";
        msg["text"] = "mensaje de relleno número " + std::to_string(++n);
        flooder.client.sendText(msg.dump());
        while (flooding && flooder.echoes < want) std::this_thread::yield();
      }
    });
    sentInWindow = 0;
    const int64_t from = nowNs();
    const int64_t to = from + static_cast<int64_t>(seconds * 1e9);
    countFrom = from;
    countTo = to;
    for (auto& m : speakers) {
      m->windowFrom = from;
      m->windowTo = to;
    }
    const auto t0 = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    const uint64_t echoes = flooder.echoes - echoesBefore;
    const uint64_t writes = server.saveWrites - writesBefore;
    const uint64_t bytes = server.saveBytes - bytesBefore;
    flooding = false;
    chat.join();
    // Late packets of the window still count.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Result r;
    for (auto& m : speakers) {
      m->windowFrom = INT64_MAX;
      std::lock_guard<std::mutex> l(m->m);
      r.delays.insert(r.delays.end(), m->delaysNs.begin(), m->delaysNs.end());
    }
    std::sort(r.delays.begin(), r.delays.end());
    r.packetsPerSecond = static_cast<double>(r.delays.size()) / elapsed;
    r.echoesPerSecond = static_cast<double>(echoes) / elapsed;
    r.writesPerSecond = static_cast<double>(writes) / elapsed;
    r.megabytesPerSecond = static_cast<double>(bytes) / 1e6 / elapsed;
    r.expected = sentInWindow * (kSpeakers - 1);
    return r;
  };

  for (const auto& [name, flood] : phases) {
    const Result r = runPhase(flood);
    const size_t late = static_cast<size_t>(
        r.delays.end() - std::upper_bound(r.delays.begin(), r.delays.end(), int64_t{20'000'000}));
    std::printf("%-14s %10.0f %8.1f %8.1f %7.2f %8.3f %8.3f %8.3f %8.3f %7zu %9zu/%zu\n", name,
                r.packetsPerSecond, r.echoesPerSecond, r.writesPerSecond, r.megabytesPerSecond,
                pct(r.delays, 0.5), pct(r.delays, 0.99), pct(r.delays, 0.999),
                r.delays.empty() ? 0.0 : static_cast<double>(r.delays.back()) / 1e6, late,
                r.delays.size(), static_cast<size_t>(r.expected));
  }

  speaking = false;
  voice.join();
  stop = true;
  for (auto& m : speakers) m->receiver.join();
  for (auto& m : speakers) m->client.disconnect();
  flooder.client.disconnect();
  server.stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
  std::printf("voice relay: %d speakers x 50 packets/s, %d UDP hearers each (+1 by connection), %.0f s per phase\n",
              kSpeakers, kSpeakers - 1, seconds);
  std::printf("%-14s %10s %8s %8s %7s %8s %8s %8s %8s %7s %s\n", "phase", "relayed/s", "echo/s",
              "writes/s", "MB/s", "p50 ms", "p99 ms", "p99.9 ms", "max ms", ">20 ms", "received/sent");
  if (runHost(nullptr, {{"quiet", false}, {"chat flood", true}}, seconds) != 0) return 1;
  const vl::HouseState largest = vl::bench::largestLegalHouse();
  return runHost(&largest, {{"flood, largest", true}}, seconds);
}

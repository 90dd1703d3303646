// Voice relay under a chat flood, on loopback. 16 members in the living room
// each send one sealed 20 ms voice packet by UDP every 20 ms (50 per second);
// every other member hears each one, so the host relays 15 copies by UDP and
// one over the flooder's connection. An extra member sends chat messages one
// after another (each waits for its own echo); every chat message is saved
// with its fsync under the state lock, which the relay also takes.
//
// Reported: packets received by the 16 speakers per second, and how long a
// packet took from its speaker's send to a hearer's receive (the time it
// waited in the host included), as percentiles and the worst case, with the
// flood off and on.
//
//   bench_voice_relay [seconds-per-phase]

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
// Tied to the pacing in main: 16 speakers at 1250 us apart fill exactly one 20 ms frame. With more
// of them a frame would take longer than its 20 ms.
constexpr int kSpeakers = 16;
constexpr uint32_t kLoopback = 0x7F000001;
const std::string kKey = "clave-del-banco";

// Speakers and hearers live in one process, so a send and a receive time come from the same steady
// clock and can be subtracted.
int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch())
      .count();
}

// One simulated member. Its fields are reached from several threads: the flags and the echo count
// are atomic and delaysNs is guarded by m. session is a plain field, written before welcomed is
// set, so read it only after seeing welcomed true.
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
  std::atomic<bool> recording{false};
  std::thread receiver;

  // Sets the text handler before sending HELLO, so the WELCOME cannot arrive unheard. The handler
  // keeps this pointer, so the member must stay where it is.
  void hello(const std::string& id) {
    client.setOnText([this](const std::string& t) {
      vl::JsonValue v;
      if (!vl::JsonValue::parse(t, v)) return;
      const std::string type = v.get("type").str();
      if (type == "WELCOME") {
        session = static_cast<uint32_t>(v.get("sessionId").numberOr(0));
        welcomed = true;
      } else if (type == "CHAT_MSG") {
        // Counts chat messages from anyone; only the flooder writes in this bench, so its own
        // count is the number of its echoes.
        ++echoes;
      }
    });
    vl::JsonValue h;
    h["type"] = "HELLO";
    h["id"] = id;
    h["name"] = id;
    client.sendText(h.dump());
  }
  // Needs host set and the welcome received, as the datagram is sealed under the session number. A
  // failed send is ignored: a hello is repeated and a lost voice packet is simply not counted.
  void sendDatagram(const uint8_t* plain, size_t n) {
    const auto d = client.channel().sealDatagram(session, plain, n);
    (void)udp.sendTo(d.data(), d.size(), host);
  }
  void receiveLoop(const std::atomic<bool>& stop) {
    while (!stop) {
      // The 50 ms limit is what lets the loop notice stop when no packets come.
      if (udp.waitReadable(50) != vl::net::Wait::Ready) continue;
      uint8_t buf[512];
      vl::net::Endpoint from;
      const vl::net::IoResult r = udp.receiveFrom(buf, sizeof buf, from);
      if (!r.ok()) continue;
      std::vector<uint8_t> plain;
      if (!client.channel().openDatagram(buf, r.bytes, plain)) continue;
      // A six-byte content is taken as the answer to the hello; everything else must parse as a
      // voice packet.
      if (plain.size() == 6) {
        confirmed = true;
        continue;
      }
      vl::VoicePacket p;
      if (!vl::VoicePacket::deserialize(plain.data(), plain.size(), p)) continue;
      // The frame carries no sound: its first eight bytes are the send time written by the voice
      // thread in main.
      int64_t sent = 0;
      std::memcpy(&sent, p.frame.data(), sizeof sent);
      // Checked only after reading, so packets between phases are still drained and do not wait in
      // the socket to spoil the next one.
      if (!recording) continue;
      std::lock_guard<std::mutex> l(m);
      delaysNs.push_back(nowNs() - sent);
    }
  }
};

struct Result {
  double packetsPerSecond = 0;
  double savesPerSecond = 0;
  std::vector<int64_t> delays;
};

// Expects ascending nanoseconds and gives milliseconds. With 10 values, q = 0.5 picks index 5; q =
// 1 would give 10 and is held to 9.
double pct(const std::vector<int64_t>& sorted, double q) {
  if (sorted.empty()) return 0;
  const size_t i = std::min(sorted.size() - 1, static_cast<size_t>(q * static_cast<double>(sorted.size())));
  return static_cast<double>(sorted[i]) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and becomes one second.
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vl-bench-voice-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);

  uint16_t voicePort = 0;
  {
    // Binding to port 0 lets the system pick a free port; the socket closes with this block, so
    // the server can bind that number.
    vl::net::Socket probe = vl::net::openUdp("127.0.0.1", 0);
    if (auto e = probe.localEndpoint()) voicePort = e->port;
  }
  vl::WsServer server;
  if (!server.start(0, 0, nullptr, (dir / "house_state.json").string(), voicePort, "", kKey)) {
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
  // Waits up to about 3 s; the check after it decides whether to go on.
  for (int i = 0; i < 300 && !allWelcomed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!allWelcomed()) return 1;

  std::atomic<bool> stop{false};
  // Takes the raw pointer by value, because m changes with each turn of the loop while the Member
  // stays put on the heap.
  for (auto& m : speakers) m->receiver = std::thread([&stop, mp = m.get()] { mp->receiveLoop(stop); });
  static constexpr uint8_t kHello[] = {'V', 'L', 'V', '1'};
  // UDP may drop a hello, so those not yet confirmed repeat it every 20 ms, for about a second at
  // most.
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
  // Runs through both phases, so the voice load is the same with and without the flood.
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
        // Deadlines count from the start of the frame: the second speaker sends at 1.25 ms, the
        // last at 18.75 ms. Being absolute, they let a late thread catch up instead of drifting.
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
    // False from the start in the quiet phase, so the chat thread ends without sending.
    std::atomic<bool> flooding{flood};
    std::thread chat([&] {
      uint64_t n = 0;
      while (flooding) {
        // Read before sending, so the echo cannot be missed: at 7 echoes it waits for the eighth.
        // At most one message is under way.
        const uint64_t want = flooder.echoes + 1;
        vl::JsonValue msg;
        msg["type"] = "CHAT_SEND";
        msg["channel"] = "memes";
        msg["text"] = "mensaje de relleno número " + std::to_string(++n);
        flooder.client.sendText(msg.dump());
        while (flooding && flooder.echoes < want) std::this_thread::yield();
      }
    });
    for (auto& m : speakers) m->recording = true;
    const auto t0 = SteadyClock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    for (auto& m : speakers) m->recording = false;
    // Rates use the time really elapsed, since the sleep may overrun.
    const double elapsed = std::chrono::duration<double>(SteadyClock::now() - t0).count();
    // Must come before the join, or the chat loop would not end.
    flooding = false;
    chat.join();
    Result r;
    // Still locked: a receiver that had passed the recording check may be adding its last delay.
    for (auto& m : speakers) {
      std::lock_guard<std::mutex> l(m->m);
      r.delays.insert(r.delays.end(), m->delaysNs.begin(), m->delaysNs.end());
    }
    std::sort(r.delays.begin(), r.delays.end());
    r.packetsPerSecond = static_cast<double>(r.delays.size()) / elapsed;
    r.savesPerSecond = static_cast<double>(flooder.echoes - echoesBefore) / elapsed;
    return r;
  };

  std::printf("voice relay: %d speakers x 50 packets/s, %d UDP hearers each (+1 by connection), %.0f s per phase\n",
              kSpeakers, kSpeakers - 1, seconds);
  std::printf("%-10s %12s %10s %8s %8s %8s %8s %8s %8s %10s\n", "phase", "relayed/s", "saves/s", "p50 ms",
              "p90 ms", "p99 ms", "p99.9 ms", "max ms", ">20 ms", "received");
  for (bool flood : {false, true}) {
    const Result r = runPhase(flood);
    // Relies on the sorted delays. Exactly 20 ms is not late: of 19, 20 and 21 ms only one counts.
    const size_t late = static_cast<size_t>(
        r.delays.end() - std::upper_bound(r.delays.begin(), r.delays.end(), int64_t{20'000'000}));
    std::printf("%-10s %12.0f %10.1f %8.3f %8.3f %8.3f %8.3f %8.3f %8zu %10zu\n", flood ? "chat flood" : "quiet",
                r.packetsPerSecond, r.savesPerSecond, pct(r.delays, 0.5), pct(r.delays, 0.9),
                pct(r.delays, 0.99), pct(r.delays, 0.999),
                r.delays.empty() ? 0.0 : static_cast<double>(r.delays.back()) / 1e6, late, r.delays.size());
  }

  // The voice thread ends first because it uses the speakers' sockets and channels; the receivers
  // follow, then the connections, and the server last.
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

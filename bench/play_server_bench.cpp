// Two costs of the play server:
// 1. CPU of one 60 Hz pass of the game loop with six running matches of
//    eight players (four a side, one member and seven bots each, every
//    match watched by two members), the MATCH texts built every third pass.
// 2. The screen relay on loopback: one 1080p-sized stream (50 KB packets)
//    to 8 viewers that acknowledge every frame as a member does, paced at
//    60 packets a second and then as fast as the sharer can send; next to
//    it, in the same run, raw loopback TCP with the same fan-out (one writer,
//    8 readers, 50 KB writes).
//
//   play_server_bench [seconds-per-relay-run]

#include "host/ws_server.h"
#include "model/json.h"
#include "platform/net.h"
#include "transport/ws_client.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;
// The server and every client that goes through hello() are given this same key.
const std::string kKey = "clave-del-banco";
constexpr size_t kPacket = 50000;
constexpr int kViewers = 8;

// Packets are stamped and received in one process on this one monotonic clock, so the difference
// of two readings is a true latency.
int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch()).count();
}

// Counts the calling thread only, which suits loopPass because it calls play.pass itself.
double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// ---- 1. The game loop ----

void loopPass() {
  std::mutex houseMutex;
  vl::HouseState house;
  // The passes bring their own time; the server's clock starts it at 0.
  vl::PlayServer play{vl::Clock{[] { return int64_t{0}; }, [] { return int64_t{0}; },
                                [](int64_t) { return vl::LocalTime{}; }}};
  // Set before start; the loop below drives the passes one by one with its own time.
  play.threaded = false;
  vl::PlayHooks hooks;
  std::atomic<uint64_t> sentBytes{0};
  // Nothing is sent: the hooks add up text sizes, once per sendTo call and once per broadcast,
  // however many members a broadcast would reach.
  hooks.sendTo = [&](uint32_t, const std::string& t) { sentBytes += t.size(); };
  hooks.sendBinaryTo = [](uint32_t, const std::vector<uint8_t>&) {};
  hooks.broadcast = [&](const std::string& t) { sentBytes += t.size(); };
  hooks.userChanged = [](const std::string&) {};
  hooks.editHouse = [&](const std::function<bool(vl::HouseState&)>& edit) {
    std::lock_guard<std::mutex> l(houseMutex);
    (void)edit(house);
  };
  hooks.postChat = [](const std::string&, const std::string&, const std::string&) {};
  play.start(hooks, std::filesystem::temp_directory_path() / "vl-bench-play", 7);

  const vl::GameKind kinds[6] = {vl::GameKind::Football, vl::GameKind::Balloons, vl::GameKind::Sumo,
                                 vl::GameKind::Cycles,   vl::GameKind::Football, vl::GameKind::Balloons};
  {
    // Matches and watchers are filled under the same mutex that the restart code below takes.
    std::lock_guard<std::mutex> l(play.matchMutex);
    for (int i = 0; i < 6; ++i) {
      vl::Match m;
      m.id = i + 1;
      m.kind = kinds[i];
      m.size = 4;
      m.owner = "m" + std::to_string(i);
      // The owner joins before the match starts.
      m.join(m.owner, "Miembro", 0);
      m.start(static_cast<uint32_t>(1000 + i));
      play.matches[m.id] = m;
      // Each match gets two watcher numbers of its own: 1 and 2 for the first match, 11 and 12 for
      // the sixth.
      play.watchers[static_cast<uint32_t>(2 * i + 1)] = m.id;
      play.watchers[static_cast<uint32_t>(2 * i + 2)] = m.id;
    }
  }

  // Ten simulated minutes; a match that ends is started again.
  constexpr int kPasses = 36000;
  std::vector<double> each;
  // Reserved up front so that push_back never reallocates inside the measured loop.
  each.reserve(kPasses);
  int64_t now = 0;
  const double cpu0 = threadCpuSeconds();
  for (int i = 0; i < kPasses; ++i) {
    // Steps of 17, 17 and 16 ms make 50 ms for three passes, exactly 60 Hz in whole milliseconds;
    // 36000 passes come to 600,000 ms.
    now += (i % 3 == 2) ? 16 : 17;
    const int64_t t0 = nowNs();
    play.pass(now);
    each.push_back(static_cast<double>(nowNs() - t0) * 1e-3);
    // Looked at once per 600 passes, so a finished match can stay over for up to ten simulated
    // seconds. The restart is outside the wall time per pass but inside the CPU total.
    if (i % 600 == 0) {
      std::lock_guard<std::mutex> l(play.matchMutex);
      for (auto& [id, m] : play.matches)
        if (m.phase == vl::Match::kOver) m.start(static_cast<uint32_t>(i + id));
    }
  }
  const double cpu = threadCpuSeconds() - cpu0;
  std::vector<double> sorted = each;
  std::sort(sorted.begin(), sorted.end());
  std::printf("game loop, 6 matches x 8 players, 2 watchers each (%d passes at 60 Hz):\n", kPasses);
  std::printf("  CPU per pass: %.2f us mean (%.3f %% of a 16.7 ms frame)\n", cpu / kPasses * 1e6,
              cpu / kPasses / (1.0 / 60) * 100);
  std::printf("  wall per pass: median %.2f us, p99 %.2f us, max %.2f us\n", sorted[sorted.size() / 2],
              sorted[sorted.size() * 99 / 100], sorted.back());
  // The passes stand for 36000 / 60 = 600 simulated seconds, and the rate is per simulated second,
  // not per second of running.
  std::printf("  sent %.1f KB/s of MATCH texts\n", static_cast<double>(sentBytes) / (kPasses / 60.0) / 1024);
  play.stop();
}

// ---- 2. The screen relay ----

struct Viewer {
  vl::WsClient client;
  std::atomic<uint64_t> frames{0};
  std::atomic<uint64_t> bytes{0};
  // Guards latencyMs, which the binary callback fills and relay() clears and reads; the two
  // counters are atomic and need no lock.
  std::mutex m;
  std::vector<double> latencyMs;

  Viewer() {
    // Installed before connecting, so no frame is missed. It captures this, so a Viewer must stay
    // at its address; relay() holds each one by unique_ptr.
    client.setOnBinary([this](const std::vector<uint8_t>& b) {
      // The send time takes bytes 10 to 17, lowest byte first, as sendPacket writes it. A shorter
      // message still counts as a frame but gives no latency.
      if (b.size() >= 18) {
        int64_t sent = 0;
        for (int i = 0; i < 8; ++i) sent |= static_cast<int64_t>(b[10 + static_cast<size_t>(i)]) << (8 * i);
        std::lock_guard<std::mutex> l(m);
        latencyMs.push_back(static_cast<double>(nowNs() - sent) * 1e-6);
      }
      ++frames;
      bytes += b.size();
      (void)client.sendText(R"({"type":"STREAM_ACK"})");
    });
  }
};

struct Sharer {
  vl::WsClient client;
  // Starts true so the first packet is marked as a key; a STREAM_KEY text asks for another.
  std::atomic<bool> wantKey{true};
  std::atomic<uint64_t> slow{0};
  Sharer() {
    client.setOnText([this](const std::string& t) {
      if (t.find("STREAM_KEY") != std::string::npos) wantKey = true;
      if (t.find("STREAM_SLOW") != std::string::npos) ++slow;
    });
  }
  bool sendPacket(std::vector<uint8_t>& p) {
    // exchange reads and clears the request in one step, so one that arrives meanwhile is kept for
    // the next packet.
    p[5] = wantKey.exchange(false) ? 1 : 2;
    // Stamped just before sending, so time spent waiting in send counts as latency.
    const int64_t t = nowNs();
    for (int i = 0; i < 8; ++i) p[10 + static_cast<size_t>(i)] = static_cast<uint8_t>(t >> (8 * i));
    return client.send(vl::kKindBinary, p.data(), p.size());
  }
};

// Connects with a 3000 ms limit and then introduces the client, its id doubling as its name. False
// means that either step failed.
bool hello(vl::WsClient& c, uint16_t port, const std::string& id) {
  if (!c.connect("127.0.0.1", port, 3000, kKey)) return false;
  vl::JsonValue m;
  m["type"] = "HELLO";
  m["id"] = id;
  m["name"] = id;
  return c.sendText(m.dump());
}

void relay(double seconds) {
  vl::WsServer server;
  if (!server.start(0, 0, nullptr, "", 0, "", kKey)) {
    std::fprintf(stderr, "server failed\n");
    std::exit(1);
  }
  Sharer sharer;
  std::vector<std::unique_ptr<Viewer>> viewers;
  if (!hello(sharer.client, server.port, "sharer")) std::exit(1);
  (void)sharer.client.sendText(R"({"type":"STREAM","title":"Pantalla"})");
  // The viewers ask for "sharer" by id, so the sharer says hello and announces its stream first.
  for (int i = 0; i < kViewers; ++i) {
    viewers.push_back(std::make_unique<Viewer>());
    if (!hello(viewers.back()->client, server.port, "viewer" + std::to_string(i))) std::exit(1);
    (void)viewers.back()->client.sendText(R"({"type":"STREAM_WATCH","id":"sharer"})");
  }
  // None of these messages is confirmed here, so the pause gives the server time to handle them
  // before the measuring starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  std::vector<uint8_t> packet(kPacket, 0x5A);
  packet[0] = 'S';
  // Width and height go in as 16-bit values, low byte first: 1920 becomes 128 and 7, 1080 becomes
  // 56 and 4.
  packet[6] = 1920 & 255;
  packet[7] = 1920 >> 8;
  packet[8] = 1080 & 255;
  packet[9] = 1080 >> 8;

  for (bool paced : {true, false}) {
    // Cleared before each run, after the previous one has had its pause to drain, so late frames
    // are not credited to the wrong run.
    for (auto& v : viewers) {
      v->frames = 0;
      v->bytes = 0;
      std::lock_guard<std::mutex> l(v->m);
      v->latencyMs.clear();
    }
    sharer.slow = 0;
    uint64_t sent = 0;
    const auto start = Steady::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    while (Steady::now() < end) {
      if (!sharer.sendPacket(packet)) break;
      ++sent;
      // Each deadline is counted from the start, not from the last send, so one late packet does
      // not shift the rest: after 3 packets it is 50 ms.
      if (paced) std::this_thread::sleep_until(start + std::chrono::microseconds(sent * 1000000 / 60));
    }
    // Taken before the pause, so the rates divide by sending time, while frames that arrive during
    // the pause still count.
    const double took = std::chrono::duration<double>(Steady::now() - start).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    uint64_t frames = 0, bytes = 0, least = UINT64_MAX;
    std::vector<double> lat;
    for (auto& v : viewers) {
      frames += v->frames;
      bytes += v->bytes;
      least = std::min<uint64_t>(least, v->frames);
      std::lock_guard<std::mutex> l(v->m);
      // The samples of all viewers are pooled, so the median and p99 are over every delivery and
      // not per viewer.
      lat.insert(lat.end(), v->latencyMs.begin(), v->latencyMs.end());
    }
    std::sort(lat.begin(), lat.end());
    std::printf("relay, %s, 50 KB packets to %d viewers:\n", paced ? "paced at 60/s" : "as fast as possible",
                kViewers);
    std::printf("  sharer sent %.0f packets/s; each viewer got %.1f frames/s on average (least %.1f)\n",
                static_cast<double>(sent) / took, static_cast<double>(frames) / kViewers / took,
                static_cast<double>(least) / took);
    std::printf("  delivered %.1f MB/s in all; latency median %.2f ms, p99 %.2f ms; STREAM_SLOW %llu\n",
                static_cast<double>(bytes) / took / 1e6, lat.empty() ? 0.0 : lat[lat.size() / 2],
                lat.empty() ? 0.0 : lat[lat.size() * 99 / 100], static_cast<unsigned long long>(sharer.slow.load()));
  }
  sharer.client.disconnect();
  for (auto& v : viewers) v->client.disconnect();
  server.stop();
}

// ---- 3. Raw loopback TCP with the same fan-out ----

void rawTcp(double seconds) {
  // Port 0 lets the system choose a free port, which is then read back from the socket.
  vl::net::Socket listener = vl::net::listenTcp("127.0.0.1", 0, 64);
  const uint16_t port = listener.localEndpoint()->port;
  std::vector<vl::net::Socket> out;
  std::vector<std::unique_ptr<vl::net::Socket>> in;
  for (int i = 0; i < kViewers; ++i) {
    // A loopback connect completes in the listener's backlog, so one thread can connect first and
    // accept afterwards.
    out.push_back(vl::net::connectTcp("127.0.0.1", port, 3000));
    out.back().setNoDelay(true);
    in.push_back(std::make_unique<vl::net::Socket>(listener.accept()));
  }
  std::atomic<uint64_t> received{0};
  std::vector<std::thread> readers;
  // The reader threads hold plain pointers to these sockets, so the sockets must outlive the join
  // below.
  for (auto& s : in) {
    readers.emplace_back([&received, sock = s.get()] {
      std::vector<uint8_t> buf(1 << 20);
      for (;;) {
        const vl::net::IoResult r = sock->receive(buf.data(), buf.size());
        // An error or the end of the stream ends the reader; the shutdown calls below bring that
        // about.
        if (!r.ok() || r.bytes == 0) return;
        received += r.bytes;
      }
    });
  }
  const std::vector<uint8_t> chunk(kPacket, 0x5A);
  uint64_t writes = 0;
  const auto start = Steady::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  // The clock is checked once per round, so the last round may run past the end.
  while (Steady::now() < end) {
    for (auto& s : out)
      if (!s.sendAll(chunk.data(), chunk.size())) break;
    ++writes;
  }
  const double took = std::chrono::duration<double>(Steady::now() - start).count();
  // Readers take in what is still under way before they see the end, and joining them makes the
  // received total final.
  for (auto& s : out) s.shutdown();
  for (auto& t : readers) t.join();
  std::printf("raw loopback TCP, one writer to %d readers, 50 KB writes:\n", kViewers);
  // A full round is 8 * 50,000 = 400,000 bytes, so 1000 rounds/s would be 400 MB/s.
  std::printf("  %.0f rounds/s (%.1f MB/s in all)\n", static_cast<double>(writes) / took,
              static_cast<double>(received) / took / 1e6);
}

} // namespace

int main(int argc, char** argv) {
  // atof returns 0 for text that is not a number, and zero or less falls back to 3 seconds below.
  // The game loop takes no duration: its number of passes is fixed.
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  loopPass();
  relay(seconds > 0 ? seconds : 3.0);
  rawTcp(seconds > 0 ? seconds : 3.0);
  return 0;
}

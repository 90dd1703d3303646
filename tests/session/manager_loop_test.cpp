// The manager thread's rounds: the order of the candidates, the pause after a
// round nobody answered, and the wait of a PC that is not first in line.

#include "tests/session/session_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vl::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(SessionDiscovery, CandidatesInOrderEachOnce) {
  struct Case {
    RoomRole role;
    std::vector<std::string> expected;
  };
  // Last host first, then the members in host order, then the peers, then
  // this PC; a guest never lists members or itself.
  const Case cases[] = {
      {RoomRole::Lan,
       {"192.168.1.20", "10.0.0.5", "10.0.0.6", "10.0.0.7", "127.0.0.1"}},
      {RoomRole::Guest, {"192.168.1.20", "10.0.0.7", "10.0.0.5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.role));
    HostManager m;
    HostConfig cfg;
    cfg.userId = "me";
    cfg.statePath = "";
    cfg.role = c.role;
    cfg.discoveryPort = 0;
    cfg.peers = {"10.0.0.7", "", "10.0.0.5", "192.168.1.20"};
    m.prepare(cfg);
    m.lastHost = "192.168.1.20";
    {
      std::lock_guard<std::mutex> lock(m.stateMutex);
      m.replica.hostOrder = {"b", "gone", "a", "c", "me"};
      m.replica.users["a"].hostAddr = "10.0.0.6";
      m.replica.users["b"].hostAddr = "10.0.0.5";
      m.replica.users["c"].hostAddr = "192.168.1.20";
    }
    EXPECT_EQ(m.discoverCandidates(), c.expected);
  }
}

// The discovery request goes to the configured address (here this machine,
// never the LAN); the answering host comes after the peers and before this PC.
TEST(SessionDiscovery, LanReplyComesAfterPeersAndBeforeThisPc) {
  const uint16_t port = freeLoopbackPortRun(2);
  const uint16_t discovery = static_cast<uint16_t>(port + 1);
  net::Socket responder = net::openUdp("127.0.0.1", discovery, true);
  ASSERT_TRUE(responder.valid());
  std::atomic<bool> asked{false};
  std::thread answer([&] {
    if (responder.waitReadable(2000) != net::Wait::Ready) return;
    char buf[64];
    net::Endpoint from;
    const net::IoResult r = responder.receiveFrom(buf, sizeof buf, from);
    if (!r.ok() || std::string_view(buf, r.bytes) != "VL_DISCOVER") return;
    asked = true;
    static constexpr char kReply[] = "VL_HOST:7744";
    (void)responder.sendTo(kReply, sizeof kReply - 1, from);
  });

  HostManager m;
  HostConfig cfg;
  cfg.userId = "me";
  cfg.statePath = "";
  cfg.port = port;
  cfg.discoveryPort = discovery;
  cfg.discoveryAddress = "127.0.0.1";
  cfg.peers = {"10.0.0.7"}; // only listed, never contacted
  m.prepare(cfg);
  const std::vector<std::string> list = m.discoverCandidates();
  answer.join();
  ASSERT_TRUE(asked);
  EXPECT_EQ(list, (std::vector<std::string>{"10.0.0.7", "127.0.0.1"}));
}

// A discovery address that is not an IPv4 address sends nothing.
TEST(SessionDiscovery, UnusableDiscoveryAddressSendsNothing) {
  const uint16_t port = freeLoopbackPortRun(2);
  const uint16_t discovery = static_cast<uint16_t>(port + 1);
  net::Socket responder = net::openUdp("127.0.0.1", discovery, true);
  ASSERT_TRUE(responder.valid());
  HostManager m;
  HostConfig cfg;
  cfg.userId = "me";
  cfg.statePath = "";
  cfg.port = port;
  cfg.discoveryPort = discovery;
  cfg.discoveryAddress = "casa";
  m.prepare(cfg);
  EXPECT_EQ(m.discoverCandidates(), (std::vector<std::string>{"127.0.0.1"}));
  EXPECT_NE(responder.waitReadable(50), net::Wait::Ready);
}

// A listener that takes each connection and drops it at once: every attempt
// of a round fails quickly, and each accept marks one round.
class RefusingHost {
public:
  explicit RefusingHost(uint16_t port) : sock_(net::listenTcp("127.0.0.1", port)) {
    thread_ = std::thread([this] {
      while (run_) {
        if (sock_.waitReadable(50) != net::Wait::Ready) continue;
        net::Socket conn = sock_.accept();
        std::lock_guard<std::mutex> lock(mutex_);
        times_.push_back(steady_clock::now());
      }
    });
  }
  ~RefusingHost() {
    run_ = false;
    thread_.join();
  }
  bool valid() const { return sock_.valid(); }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_.size();
  }
  steady_clock::time_point at(size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_.at(i);
  }

private:
  net::Socket sock_;
  std::atomic<bool> run_{true};
  std::mutex mutex_;
  std::vector<steady_clock::time_point> times_;
  std::thread thread_;
};

TEST(SessionManagerLoop, WakeRequestDoesNotCutTheFailurePauseShort) {
  TempDir dir;
  const uint16_t port = freeLoopbackPortRun(3);
  RefusingHost host(port);
  ASSERT_TRUE(host.valid());
  HostManager m;
  HostConfig cfg = sessionConfig(dir, port, "g", "G");
  cfg.role = RoomRole::Guest; // never hosts: every round ends in the pause
  cfg.discoveryPort = 0;
  m.start(cfg);
  ASSERT_TRUE(waitFor([&] { return host.count() >= 1; }));
  // Ask for a new round at once, several times, while the pause runs.
  for (int i = 0; i < 3; ++i) {
    m.setPeersAndReconnect({"127.0.0.1"});
    std::this_thread::sleep_for(milliseconds(100));
  }
  ASSERT_TRUE(waitFor([&] { return host.count() >= 2; }));
  EXPECT_GE(host.at(1) - host.at(0), milliseconds(800));
  EXPECT_FALSE(m.hosting);
  m.stop();
}

TEST(SessionManagerLoop, ElectionWaitGrowsWithRank) {
  TempDir dir;
  const uint16_t port = freeLoopbackPortRun(3);
  auto host = std::make_unique<ScriptedHost>(port);
  ASSERT_TRUE(host->started);
  // Before "me": the old host (does not count), a member present but not
  // hosting and two members that left: rank 3.
  JsonValue snap;
  ASSERT_TRUE(JsonValue::parse(
      R"({"hostOrder":["h","x","y","z","me","w"],)"
      R"("users":[{"id":"h","isHost":true},{"id":"x"},{"id":"me"},{"id":"w"}]})",
      snap));
  host->setSnapshot(snap);
  HostManager m;
  HostConfig cfg = sessionConfig(dir, port, "me", "Yo");
  cfg.discoveryPort = 0;
  cfg.voicePort = 0;
  m.start(cfg);
  ASSERT_TRUE(waitFor([&] { return m.connected && m.getStateCopy().hostOrder.size() == 6; }));
  const auto lost = steady_clock::now();
  host.reset();
  ASSERT_TRUE(waitFor([&] { return m.hosting && m.connected; }, milliseconds(8000)));
  EXPECT_GE(steady_clock::now() - lost, milliseconds(3 * 280));
  m.stop();
}

} // namespace
} // namespace vl::test

// PCs of one house that end up hosting apart (started together, or cut off
// from each other for a while) come back to one host, and what was said on
// either side is kept. Each PC has a loopback address of its own, as two
// machines on a LAN have.

#include "tests/session/session_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cmath>
#include <set>
#include <thread>

namespace vl::test {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kOneHostWithin{10000};
const std::string kKey = "K-una-casa";

struct Pc {
  Pc(uint16_t port, const std::string& address, const std::string& id, const std::string& name) {
    cfg = sessionConfig(dir, port, id, name);
    cfg.ownAddress = address;
    cfg.discoveryAddress = address; // hears only itself until it sees another
    cfg.peers = {address};
    cfg.voicePort = 0;
    cfg.houseKey = kKey;
  }
  ~Pc() { session.stop(); }
  void start() { session.start(cfg); }
  // The other PC becomes reachable, as when a link comes back.
  void see(const Pc& other) {
    cfg.peers = {other.cfg.ownAddress};
    std::lock_guard<std::mutex> lock(session.statusMutex);
    session.config.peers = cfg.peers;
  }
  bool joined() const { return session.connected && session.sessionId != 0; }
  std::set<std::string> members() {
    std::set<std::string> out;
    for (const auto& [id, u] : session.getStateCopy().users)
      if (!u.bot) out.insert(id);
    return out;
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (const ChatMessage& m : session.getStateCopy().chat) out.push_back(m.text);
    return out;
  }

  TempDir dir;
  HostConfig cfg;
  HostManager session;
};

// Puts a plant (or moves the piece id) to the first of a few spots of the
// living room that the host takes, as the watcher sees it.
std::optional<HouseProp> placeSomewhere(Pc& who, Pc& watcher, const std::string& id) {
  std::set<std::string> before;
  for (const HouseProp& p : watcher.session.getStateCopy().props) before.insert(p.id);
  for (float x : {1000.0f, 760.0f, 1160.0f, 880.0f, 1060.0f}) {
    std::optional<HouseProp> placed;
    auto stands = [&] {
      for (const HouseProp& p : watcher.session.getStateCopy().props)
        if ((id.empty() ? !before.count(p.id) : p.id == id) && std::abs(p.x - x) < 40) placed = p;
      return placed.has_value();
    };
    who.session.placeProp("planta", x, 780, false, id);
    if (waitFor(stands, milliseconds(1500))) return placed;
  }
  return std::nullopt;
}

bool loopbackAddressesWork() {
  return net::listenTcp("127.0.0.3", 0).valid();
}

// One PC hosts, the rest are its members, all of them welcomed and listing
// the same members.
bool oneHouse(std::vector<Pc*> pcs) {
  return waitFor([&] {
    int hosts = 0;
    for (Pc* p : pcs) {
      if (!p->joined()) return false;
      hosts += p->session.hosting ? 1 : 0;
    }
    if (hosts != 1) return false;
    const std::set<std::string> first = pcs[0]->members();
    return first.size() == pcs.size() &&
           std::all_of(pcs.begin(), pcs.end(), [&](Pc* p) { return p->members() == first; });
  }, kOneHostWithin);
}

// Started at the same moment both host (neither answers yet); a little later
// the second may find the first at once. Either way one host remains.
TEST(OneHost, PcsStartedTogetherEndWithOneHost) {
  if (!loopbackAddressesWork()) GTEST_SKIP() << "no loopback address besides 127.0.0.1";
  for (int apartMs : {0, 100, 200}) {
    SCOPED_TRACE(apartMs);
    const uint16_t port = freeLoopbackPortRun(2);
    Pc a(port, "127.0.0.2", "aaaa", "Ana");
    Pc b(port, "127.0.0.3", "bbbb", "Beto");
    a.see(b);
    b.see(a);
    a.start();
    std::this_thread::sleep_for(milliseconds(apartMs));
    b.start();
    ASSERT_TRUE(oneHouse({&a, &b}));
  }
}

// A host of another house (another key) on the same LAN is no reason to
// hand over: both keep their own house.
TEST(OneHost, HostsOfOtherHousesStayApart) {
  if (!loopbackAddressesWork()) GTEST_SKIP() << "no loopback address besides 127.0.0.1";
  const uint16_t port = freeLoopbackPortRun(2);
  Pc a(port, "127.0.0.2", "aaaa", "Ana");
  Pc b(port, "127.0.0.3", "bbbb", "Beto");
  b.cfg.houseKey = "K-otra-casa";
  a.start();
  b.start();
  ASSERT_TRUE(waitFor([&] { return a.joined() && b.joined(); }, kOneHostWithin));
  a.see(b);
  b.see(a);
  // Two rounds of looking, at least.
  std::this_thread::sleep_for(milliseconds(7000));
  for (Pc* p : {&a, &b}) {
    EXPECT_TRUE(p->session.hosting && p->joined()) << p->cfg.userId;
    EXPECT_EQ(p->members(), std::set<std::string>{p->cfg.userId});
  }
}

// A PC cut off from the others hosts the house on its own; when it can reach
// them again the host with more members stays, the lines of both sides are
// on every PC and in every house file, in time order, and a piece the main
// house moved meanwhile stands where it put it.
TEST(OneHost, SplitHousesMergeWhenTheyFindEachOther) {
  if (!loopbackAddressesWork()) GTEST_SKIP() << "no loopback address besides 127.0.0.1";
  struct Case {
    const char* name;
    bool loneWasMember; // the lone PC was in the main house before the cut
  };
  for (const Case& c : {Case{"member cut off", true}, Case{"started apart", false}}) {
    SCOPED_TRACE(c.name);
    const uint16_t port = freeLoopbackPortRun(2);
    Pc a(port, "127.0.0.2", "aaaa", "Ana");
    Pc b(port, "127.0.0.3", "bbbb", "Beto");
    Pc lone(port, "127.0.0.4", "llll", "Lola");
    a.see(b);
    b.see(a);
    a.start();
    ASSERT_TRUE(waitFor([&] { return a.joined() && a.session.hosting; }, kOneHostWithin));
    b.start();
    std::string piece; // a plant both sides hold after the cut
    if (c.loneWasMember) {
      lone.see(a);
      lone.start();
      ASSERT_TRUE(oneHouse({&a, &b, &lone}));
      const std::optional<HouseProp> plant = placeSomewhere(b, lone, "");
      ASSERT_TRUE(plant);
      piece = plant->id;
      // Cut off: it comes back reaching nobody and hosts its copy of the house.
      lone.session.stop();
      lone.see(lone);
    }
    lone.start();
    ASSERT_TRUE(waitFor([&] { return lone.joined() && lone.session.hosting; }, kOneHostWithin));
    ASSERT_TRUE(oneHouse({&a, &b}));
    // The main house moves the piece both sides hold.
    float movedTo = -1;
    if (c.loneWasMember) {
      const std::optional<HouseProp> moved = placeSomewhere(b, a, piece);
      ASSERT_TRUE(moved);
      movedTo = moved->x;
    }

    b.session.sendChat("general", "en la casa grande");
    ASSERT_TRUE(waitFor([&] { return a.lines().size() == 1; }, kOneHostWithin));
    std::this_thread::sleep_for(milliseconds(5));
    lone.session.sendChat("general", "solo en mi PC");
    ASSERT_TRUE(waitFor([&] { return lone.lines().size() == 1; }, kOneHostWithin));

    lone.see(a);
    ASSERT_TRUE(oneHouse({&a, &b, &lone}));
    EXPECT_TRUE(a.session.hosting);
    const std::vector<std::string> both{"en la casa grande", "solo en mi PC"};
    for (Pc* p : {&a, &b, &lone})
      EXPECT_TRUE(waitFor([&] { return p->lines() == both; }, kOneHostWithin)) << p->cfg.userId;

    if (c.loneWasMember)
      for (Pc* p : {&a, &b, &lone}) {
        const std::vector<HouseProp> props = p->session.getStateCopy().props;
        auto it = std::find_if(props.begin(), props.end(), [&](const HouseProp& h) { return h.id == piece; });
        ASSERT_NE(it, props.end()) << p->cfg.userId;
        EXPECT_LT(std::abs(it->x - movedTo), 40) << p->cfg.userId;
      }

    for (Pc* p : {&lone, &b, &a}) p->session.stop();
    for (Pc* p : {&a, &b, &lone}) {
      JsonValue doc;
      ASSERT_TRUE(JsonValue::parse(readFile(p->cfg.statePath), doc)) << p->cfg.userId;
      std::vector<std::string> saved;
      for (const JsonValue& m : doc.get("chat").asArray()) saved.push_back(m.get("text").str());
      EXPECT_EQ(saved, both) << p->cfg.userId;
    }
  }
}

} // namespace
} // namespace vl::test

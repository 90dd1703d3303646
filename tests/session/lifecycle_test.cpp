// Settings, paths, the lifecycle and a session that hosts its own house.

#include "tests/session/session_fixtures.h"

#include "platform/paths.h"

#include <gtest/gtest.h>

namespace vl::test {
namespace {

// Drives HostManager through its public calls: prepare() turns a HostConfig into paths, an id and
// an own user record without starting anything, start() runs the session in the background, and
// stop() ends it. Since start() returns before the session has settled, the lifecycle tests wait
// on flags such as hosting, connected and authFailed before checking results. Roles and peers
// decide whether the session hosts or joins, and a local server or ScriptedHost on the same port
// plays the other house. Status text is read under statusMutex.
TEST(SessionSettings, PathsFollowRoleAndStatePath) {
  TempDir dir;
  // The expected fallback folder is built from this variable, so files of sessions without a state
  // folder land in the temporary directory.
  ScopedEnv cache("XDG_CACHE_HOME", (dir.path() / "cache").string());
  struct Case {
    std::string statePath;
    RoomRole role;
    std::string history;
    std::string state;
    std::filesystem::path files;
  };
  const std::string inFolder = (dir.path() / "casa" / "house_state.json").string();
  // History and files sit beside the state file: a bare "house_state.json" gives plain relative
  // names, and a path in "casa" gives paths in "casa". A guest has its state path cleared and its
  // files sent to the cache, yet keeps a history under another name. An empty path means no
  // history at all, but still a files folder.
  const Case cases[] = {
      {"house_state.json", RoomRole::Lan, "house.db", "house_state.json", "files"},
      {inFolder, RoomRole::Owner, (dir.path() / "casa" / "house.db").string(), inFolder,
       dir.path() / "casa" / "files"},
      {inFolder, RoomRole::Guest, (dir.path() / "casa" / "invitado.db").string(), "",
       dir.path() / "cache" / "velmora-files"},
      {"", RoomRole::Lan, "", "", dir.path() / "cache" / "velmora-files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statePath + " role " + std::to_string(static_cast<int>(c.role)));
    HostManager m;
    HostConfig cfg;
    cfg.statePath = c.statePath;
    cfg.role = c.role;
    m.prepare(cfg);
    EXPECT_EQ(m.historyPath, c.history);
    EXPECT_EQ(m.config.statePath, c.state);
    EXPECT_EQ(m.fileStore.folder(), c.files);
  }
}

TEST(SessionSettings, PrepareMakesIdentityAndOwnRecord) {
  HostManager m;
  HostConfig cfg;
  cfg.statePath = "";
  cfg.name = "Nora";
  cfg.color = "#112233";
  cfg.look = "1,2,3";
  m.prepare(cfg);
  const std::string first = m.config.userId;
  // No userId was given, so prepare() made one: 16 lowercase hex digits. It lands in m.config and
  // not in cfg, which is why preparing the same cfg again below yields a different id.
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  const HouseState s = m.getStateCopy();
  ASSERT_EQ(s.users.size(), 1u);
  const UserState& own = s.users.at(first);
  EXPECT_EQ(own.name, "Nora");
  EXPECT_EQ(own.color, "#112233");
  EXPECT_EQ(own.look, "1,2,3");
  EXPECT_EQ(own.label, "En casa");
  m.prepare(cfg);
  EXPECT_NE(m.config.userId, first);
  EXPECT_FALSE(m.running);
  std::lock_guard<std::mutex> lock(m.statusMutex);
  EXPECT_EQ(m.statusText, "Buscando...");
}

TEST(SessionSettings, EffectiveVoicePort) {
  struct Case {
    uint16_t port;
    int32_t voice;
    uint16_t expected;
  };
  // Voice port -1 means port + 2: 7744 gives 7746 and 65533 gives 65535, the highest port. 65534
  // would give 65536, which must become 0 (no voice) and not wrap round. An explicit 0 stays 0,
  // and 70000 is out of range, so it also gives 0.
  const Case cases[] = {{7744, -1, 7746}, {65533, -1, 65535}, {65534, -1, 0}, {65535, -5, 0},
                        {7744, 0, 0},     {7744, 9000, 9000}, {7744, 70000, 0}};
  for (const Case& c : cases) {
    HostConfig cfg;
    cfg.port = c.port;
    cfg.voicePort = c.voice;
    EXPECT_EQ(cfg.effectiveVoicePort(), c.expected) << c.port << " " << c.voice;
  }
}

TEST(SessionSettings, LocalAddressesLeaveLoopbackOut) {
  const std::vector<std::string> list = HostManager::getLocalIpAddresses();
  ASSERT_FALSE(list.empty());
  // The list is never empty: loopback may stand in as the sole entry, but must not appear beside
  // real addresses.
  if (list.size() == 1 && list[0] == "127.0.0.1") return; // no other interface
  for (const std::string& a : list) EXPECT_FALSE(net::isLoopback(a)) << a;
}

TEST(SessionLifecycle, StopOnANeverStartedSessionIsHarmless) {
  HostManager m;
  m.stop();
  m.stop();
  EXPECT_FALSE(m.hosting);
}

TEST(SessionLifecycle, HostsItsOwnHouseAndConnectsToIt) {
  TempDir dir;
  const uint16_t port = freeLoopbackPortRun(3);
  HostManager m;
  Notes notes;
  notes.install(m);
  const auto t0 = std::chrono::steady_clock::now();
  m.start(sessionConfig(dir, port, "solo", "Solo"));
  // Both flags are needed: the session first opens its server, then joins it as a client through
  // 127.0.0.1.
  ASSERT_TRUE(waitFor([&] { return m.hosting && m.connected; }));
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(took, std::chrono::seconds(2)); // the smoke test's budget
  {
    std::lock_guard<std::mutex> lock(m.statusMutex);
    EXPECT_EQ(m.statusText, "LOCALHOST:" + std::to_string(port));
  }
  EXPECT_EQ(m.lastHost, "127.0.0.1");
  EXPECT_FALSE(m.portBusy);
  EXPECT_TRUE(waitFor([&] { return notes.count.load() >= 1; }));
  m.stop();
  EXPECT_FALSE(m.hosting);
  EXPECT_FALSE(m.connected);
  EXPECT_FALSE(m.server.running);
  // Declared last, so the lock is released before m is destroyed.
  std::lock_guard<std::mutex> lock(m.statusMutex);
  EXPECT_EQ(m.statusText, "LOCALHOST:" + std::to_string(port)); // stop keeps the text
}

TEST(SessionLifecycle, OwnerHostsAtOnceAndRestartIsClean) {
  TempDir dir;
  const uint16_t port = freeLoopbackPortRun(3);
  HostManager m;
  HostConfig cfg = sessionConfig(dir, port, "owner", "Duenia");
  cfg.role = RoomRole::Owner;
  cfg.voicePort = 0;
  m.start(cfg);
  ASSERT_TRUE(waitFor([&] { return m.hosting && m.connected; }));
  EXPECT_TRUE(m.server.ignoreHouseOffers);
  EXPECT_FALSE(m.udpThread.joinable() && m.udpRun); // voice port 0: no UDP thread
  // start on a running session stops the old one first.
  m.start(cfg);
  // stop() clears both flags, so this wait is met by the second run and not by leftovers of the
  // first.
  ASSERT_TRUE(waitFor([&] { return m.hosting && m.connected; }));
  m.stop();
}

TEST(SessionLifecycle, GuestNeverHostsAndKeepsRetrying) {
  TempDir dir;
  const uint16_t port = freeLoopbackPortRun(3);
  HostManager m;
  HostConfig cfg = sessionConfig(dir, port, "guest", "Invitada");
  cfg.role = RoomRole::Guest;
  cfg.discoveryPort = 0;
  m.start(cfg);
  // A host that appears later is found by a later round.
  ScriptedHost host(port);
  ASSERT_TRUE(host.started);
  // A failed round is followed by a pause, so the limit leaves room for several rounds.
  ASSERT_TRUE(waitFor([&] { return m.connected.load(); }, std::chrono::milliseconds(6000)));
  EXPECT_FALSE(m.hosting);
  {
    std::lock_guard<std::mutex> lock(m.statusMutex);
    EXPECT_EQ(m.statusText, "127.0.0.1:" + std::to_string(port));
  }
  m.stop();
}

TEST(SessionLifecycle, WrongKeyIsShownAndNeverHosts) {
  TempDir dir;
  const uint16_t port = freeLoopbackPortRun(3);
  WsServer other;
  ASSERT_TRUE(other.start(port, 0, nullptr, "", 0, "", "la-clave-buena"));
  HostManager m;
  HostConfig cfg = sessionConfig(dir, port, "b", "B");
  cfg.houseKey = "otra-clave";
  cfg.discoveryPort = 0;
  m.start(cfg);
  // This setup would host if nobody answered. A refused key has to count as an answer, or a second
  // house would appear beside the first.
  ASSERT_TRUE(waitFor([&] { return m.authFailed.load(); }, std::chrono::milliseconds(8000)));
  {
    std::lock_guard<std::mutex> lock(m.statusMutex);
    EXPECT_EQ(m.statusText, "clave incorrecta");
  }
  EXPECT_FALSE(m.hosting);
  m.stop();
  EXPECT_FALSE(m.hosting);
  other.stop();
}

TEST(SessionLifecycle, PortTakenMarksBusyAndJoinsWhoeverAnswers) {
  TempDir dir;
  const uint16_t port = freeLoopbackPortRun(3);
  ScriptedHost host(port);
  ASSERT_TRUE(host.started);
  HostManager m;
  HostConfig cfg = sessionConfig(dir, port, "owner", "O");
  cfg.role = RoomRole::Owner; // goes straight to hosting, finds the port taken
  cfg.discoveryPort = 0;
  m.start(cfg);
  ASSERT_TRUE(waitFor([&] { return m.connected.load(); }));
  // Still set after joining: connecting as a member does not clear it.
  EXPECT_TRUE(m.portBusy);
  EXPECT_FALSE(m.hosting);
  m.stop();
}

TEST(SessionLifecycle, SetPeersForcesANewRound) {
  TempDir dir;
  const uint16_t port = freeLoopbackPortRun(3);
  ScriptedHost host(port);
  ASSERT_TRUE(host.started);
  HostManager m;
  HostConfig cfg = sessionConfig(dir, port, "b", "B");
  cfg.autoHost = false;
  cfg.discoveryPort = 0;
  m.start(cfg);
  // The first join must be seen before the peers change, or the second HELLO below would not prove
  // a new round.
  ASSERT_TRUE(host.waitForType("HELLO", 1));
  m.setPeersAndReconnect({});
  EXPECT_EQ(m.getPeersCopy(), std::vector<std::string>{"127.0.0.1"});
  ASSERT_TRUE(host.waitForType("HELLO", 2));
  m.stop();
}

} // namespace
} // namespace vl::test

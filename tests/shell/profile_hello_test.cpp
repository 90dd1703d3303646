// A profile whose texts are longer than a host keeps still gets its member
// into the house; a host that closes before its welcome is told in the window.

#include "session/host_manager.h"
#include "shell/launch_options.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace vl {
namespace {

namespace fs = std::filesystem;

HostConfig memberOf(HostConfig c, const test::TempDir& dir, uint16_t port) {
  c.port = port;
  c.discoveryPort = 0;
  c.peers = {"127.0.0.1"};
  c.autoHost = false;
  c.voicePort = 0;
  c.statePath = (dir / "house_state.json").string();
  return c;
}

bool ownsARoom(const fs::path& houseFile, const std::string& id) {
  JsonValue doc;
  if (!JsonValue::parse(test::readFile(houseFile), doc)) return false;
  for (const JsonValue& o : doc.get("roomOwners").asArray())
    if (o.get("userId").stringOr("") == id) return true;
  return false;
}

TEST(ProfileHello, LongTextsStillGetTheMemberWelcomed) {
  test::TempDir dir;
  test::ScopedEnv config{"XDG_CONFIG_HOME", (dir / "xdg").string()};
  const uint16_t port = test::freeLoopbackPortRun(3);
  WsServer host;
  ASSERT_TRUE(host.start(port, 0, nullptr, (dir / "host.json").string(), 0, "anfitrion", ""));

  std::string enes;
  for (int i = 0; i < 70'000; ++i) enes += "\xC3\xB1";
  for (const std::string& bio : {std::string("hola"), enes, std::string(2'000'000, 'b')}) {
    SCOPED_TRACE(bio.size());
    JsonValue profile;
    profile["userId"] = "ana";
    profile["name"] = "Ana";
    profile["bio"] = bio;
    test::writeFile(dir / "profile.json", profile.dump());
    const AppLaunchOptions o = buildLaunchOptions((dir / "profile.json").string());

    HostManager m;
    const auto t0 = std::chrono::steady_clock::now();
    m.start(memberOf(o, dir, port));
    ASSERT_TRUE(test::waitFor([&] { return m.sessionId.load() != 0; }, std::chrono::seconds(2)));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_TRUE(m.takeNotices().empty());
    m.stop();
    EXPECT_TRUE(ownsARoom(dir / "house_state.json", "ana"));
    fs::remove(dir / "house_state.json");
  }
  host.stop();
}

TEST(ProfileHello, AHostThatClosesBeforeItsWelcomeIsToldOnce) {
  test::TempDir dir;
  const uint16_t port = test::freeLoopbackPortRun(3);
  WsServer host;
  ASSERT_TRUE(host.start(port, 0, nullptr, "", 0, "anfitrion", ""));
  // Uncut, as no profile loading would leave it: over what a host takes
  // before its welcome.
  HostConfig c;
  c.userId = "ana";
  c.bio = std::string(70'000, 'x');
  HostManager m;
  m.start(memberOf(c, dir, port));
  std::vector<std::string> said;
  ASSERT_TRUE(test::waitFor([&] {
    for (std::string& n : m.takeNotices()) said.push_back(std::move(n));
    return !said.empty();
  }));
  EXPECT_EQ(said, std::vector<std::string>{
                      "El anfitrión cerró la conexión antes de recibirte; sigo intentando"});
  {
    std::lock_guard<std::mutex> lock(m.statusMutex);
    EXPECT_EQ(m.statusText, "el anfitrión no te recibió");
  }
  // The next refusals say nothing more, and the tries in between do not
  // name the host as if it had taken us.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(m.takeNotices().empty());
  {
    std::lock_guard<std::mutex> lock(m.statusMutex);
    EXPECT_EQ(m.statusText, "el anfitrión no te recibió");
  }
  m.stop();
  host.stop();
}

} // namespace
} // namespace vl

// Stepping the devices on a private PulseAudio server: two null sinks and
// two sources remapped from monitors, each with its own description. The
// voice engine's streams move to the chosen device.

#include "shell/app_window.h"
#include "tests/shell/fake_window.h"

#include "media/pulse_device.h"
#include "model/json.h"
#include "model/text.h"
#include "tests/support/pulse_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

namespace vl {
namespace {

namespace fs = std::filesystem;

// pactl's answer, one line a row.
std::vector<std::string> pactl(const std::string& args) {
  std::vector<std::string> lines;
  FILE* p = popen(("pactl " + args + " 2>/dev/null").c_str(), "r");
  if (p == nullptr) return lines;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p) != nullptr) lines.emplace_back(buf);
  pclose(p);
  return lines;
}

// Index to name of "pactl list short sources" or "sinks".
std::map<std::string, std::string> names(const std::string& what) {
  std::map<std::string, std::string> out;
  for (const std::string& line : pactl("list short " + what)) {
    std::istringstream in(line);
    std::string index, name;
    in >> index >> name;
    out[index] = name;
  }
  return out;
}

// The devices the clients' streams are on ("source-outputs" or
// "sink-inputs"), by device name; the remapping modules' own streams have
// no client and are left out.
std::vector<std::string> streamDevices(const std::string& what, const std::string& devices) {
  const auto byIndex = names(devices);
  std::vector<std::string> out;
  for (const std::string& line : pactl("list short " + what)) {
    std::istringstream in(line);
    std::string index, device, client;
    in >> index >> device >> client;
    if (client == "-") continue;
    auto it = byIndex.find(device);
    out.push_back(it == byIndex.end() ? device : it->second);
  }
  return out;
}

TEST(AudioDevices, SteppingMovesTheEnginesStreams) {
  test::PulseServer pulse(test::PulseServer::listenSource("speakers", "mic2", "Micrófono 2"));
  if (!pulse.ok()) GTEST_SKIP() << pulse.error();
  test::TempDir dir;
  fs::create_directories(dir / "config");
  AppLaunchOptions o = test::ownHouseOptions(dir, "me", "Ana", test::freeLoopbackPortRun(3));
  o.showSetup = true; // the session only prepared
  o.look = "x";
  test::FakeWindow fake;
  AppWindow app(realClock(), pulseAudioSystem());
  ASSERT_TRUE(app.create(o, fake.port()));
  ASSERT_TRUE(test::soundSettled(app));
  ASSERT_TRUE(app.voice.running);
  ASSERT_EQ(app.voice.inputDevices(), (std::vector<std::u16string>{u"Micrófono", u"Micrófono 2"}));
  ASSERT_EQ(app.voice.outputDevices().size(), 2u);
  auto on = [](const std::string& what, const std::string& devices, const std::string& want) {
    return test::waitFor([&] { return streamDevices(what, devices) == std::vector<std::string>{want}; });
  };
  EXPECT_TRUE(on("source-outputs", "sources", "mic")); // the default

  const struct {
    bool capture;
    int step;
    std::u16string option;
    std::string device;
  } steps[] = {
      {true, 2, u"Micrófono 2", "mic2"}, {true, 1, u"", "mic"},     {true, -1, u"Micrófono 2", "mic2"},
      {false, -1, u"Entrada del micrófono", "micsink"},             {false, 1, u"", "speakers"},
  };
  for (const auto& s : steps) {
    app.nextDevice(s.capture, s.step);
    EXPECT_EQ(s.capture ? app.options.inputDevice : app.options.outputDevice, s.option);
    ASSERT_TRUE(test::soundSettled(app));
    EXPECT_EQ(app.voice.inputDevice, app.options.inputDevice);
    EXPECT_EQ(app.voice.outputDevice, app.options.outputDevice);
    EXPECT_TRUE(s.capture ? on("source-outputs", "sources", s.device) : on("sink-inputs", "sinks", s.device))
        << s.device;
    JsonValue p;
    ASSERT_TRUE(JsonValue::parse(test::readFile(app.options.profilePath), p));
    EXPECT_EQ(p.get(s.capture ? "inputDevice" : "outputDevice").str(), wideToUtf8(s.option));
  }
  EXPECT_TRUE(on("source-outputs", "sources", "mic2")); // the input stayed where it was put
  app.onDestroy();
}

// Started with no sound server anywhere: nothing to choose and nothing
// opened. A server that comes up later is found by the presence tick; the
// engine then opens its devices, with no restart.
TEST(AudioDevices, AServerThatComesLaterIsTakenWithoutARestart) {
  test::TempDir dir;
  test::ScopedEnv none("PULSE_SERVER", "unix:" + (dir / "nobody" / "native").string());
  fs::create_directories(dir / "config");
  AppLaunchOptions o = test::ownHouseOptions(dir, "me", "Ana", test::freeLoopbackPortRun(3));
  o.showSetup = true;
  o.look = "x";
  o.inputDevice = u"Micrófono 2";
  test::FakeWindow fake;
  AppWindow app(realClock(), pulseAudioSystem());
  ASSERT_TRUE(app.create(o, fake.port()));
  ASSERT_TRUE(test::soundSettled(app));
  EXPECT_FALSE(app.soundServer);
  EXPECT_FALSE(app.voice.capturing);
  app.nextDevice(true, 1);
  EXPECT_EQ(app.options.inputDevice, u"Micrófono 2");
  EXPECT_FALSE(fs::exists(app.options.profilePath));

  test::PulseServer pulse(test::PulseServer::listenSource("speakers", "mic2", "Micrófono 2"));
  if (!pulse.ok()) GTEST_SKIP() << pulse.error();
  // Ticks every 100 ms: a failed look waits a few seconds before the next.
  EXPECT_TRUE(test::waitFor([&] {
    app.onPresenceTick(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    app.takeSoundServer();
    return app.soundServer;
  }, std::chrono::seconds(15)));
  ASSERT_TRUE(test::soundSettled(app));
  EXPECT_TRUE(app.voice.capturing);
  // The saved name was kept, so the engine opened that device.
  EXPECT_TRUE(test::waitFor([&] { return streamDevices("source-outputs", "sources") == std::vector<std::string>{"mic2"}; }));
  app.onDestroy();
}

// A PULSE_SERVER that takes the connection and never answers: every look
// waits out the connection time-out, on the sound worker. The window's own
// calls (creation, the presence tick, the device arrows, a frame's model)
// return while the worker still waits; the longest one is printed, and
// the window learns there is no server.
TEST(AudioDevices, AServerThatNeverAnswersNeverHoldsTheWindow) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(listen(listener, 16), 0); // never accepted, never answered
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  test::ScopedEnv silent("PULSE_SERVER", "tcp:127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));

  test::TempDir dir;
  fs::create_directories(dir / "config");
  AppLaunchOptions o = test::ownHouseOptions(dir, "me", "Ana", test::freeLoopbackPortRun(3));
  o.showSetup = true;
  o.look = "x";
  test::FakeWindow fake;
  AppWindow app(realClock(), pulseAudioSystem());
  using Steady = std::chrono::steady_clock;
  Steady::duration longest{};
  auto timed = [&](const std::function<void()>& call) {
    const auto t0 = Steady::now();
    call();
    longest = std::max(longest, Steady::now() - t0);
  };
  timed([&] { ASSERT_TRUE(app.create(o, fake.port())); });
  EXPECT_FALSE(app.soundWork.idle()); // the engine's start waits on the server
  for (int i = 0; i < 30; ++i) {
    timed([&] {
      app.onPresenceTick(false);
      app.nextDevice(true, 1);
      (void)app.buildModel();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(test::soundSettled(app));
  EXPECT_FALSE(app.soundServer);
  std::printf("longest window call with a silent sound server: %.1f ms\n",
              std::chrono::duration<double, std::milli>(longest).count());
  app.onDestroy();
  close(listener);
}

} // namespace
} // namespace vl

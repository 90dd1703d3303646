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
    return app.soundServer;
  }, std::chrono::seconds(15)));
  EXPECT_TRUE(app.voice.capturing);
  // The saved name was kept, so the engine opened that device.
  EXPECT_TRUE(test::waitFor([&] { return streamDevices("source-outputs", "sources") == std::vector<std::string>{"mic2"}; }));
  app.onDestroy();
}

} // namespace
} // namespace vl

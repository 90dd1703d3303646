// Locking, suspend and the battery from logind and UPower, on a private bus
// that stands for the system bus with python-dbusmock's templates.

#include "tests/shell/live_window.h"

#include <gtest/gtest.h>

namespace vl::test {
namespace {

constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kUpower = "org.freedesktop.UPower";
constexpr const char* kMock = "org.freedesktop.DBus.Mock.";

TEST(SystemBusTest, LockSuspendAndTheBatteryReachTheWindow) {
  ASSERT_TRUE(TestDesktop::shared().ok());
  MockSystemBus bus;
  ASSERT_TRUE(bus.ok());
  ASSERT_TRUE(bus.add("logind", kLogind));
  ASSERT_TRUE(bus.add("upower", kUpower, R"({"OnBattery": true})"));
  ASSERT_FALSE(bus.call(kLogind, "/org/freedesktop/login1", std::string(kMock) + "AddSession",
                        {"'c7'", "'seat0'", "uint32 1000", "'ana'", "true"})
                   .empty());
  ScopedEnv session("XDG_SESSION_ID", "c7");

  TempDir dir;
  ManualClock clock;
  LiveWindow w(heldClock(clock));
  AppLaunchOptions o = ownHouseOptions(dir, "u-ana", "Ana", freeLoopbackPortRun(3));
  o.showSetup = true; // prepared only: nothing on the network
  o.look = "x";
  ASSERT_TRUE(w.open(o));
  w.app.wizardOn = false;
  w.app.focus = Field::None;

  // On battery and idle: the slowest period.
  ASSERT_TRUE(w.pumpUntil([&] { return w.port.acLine() == AcLine::Offline; }));
  clock.advance(1500);
  ASSERT_TRUE(w.pumpUntil([&] { return w.app.frameIntervalMs == 250; }));

  const std::string sessionPath = "/org/freedesktop/login1/session/c7";
  // The subscription to the session follows its path's lookup: lock until
  // the first notice arrives.
  ASSERT_TRUE(w.pumpUntil([&] {
    if (!w.got.locks.empty()) return true;
    bus.call(kLogind, sessionPath, "org.freedesktop.login1.Session.SetLockedHint", {"true"});
    w.pumpFor(std::chrono::milliseconds(100));
    return !w.got.locks.empty();
  }));
  EXPECT_TRUE(w.got.locks.front());
  EXPECT_TRUE(w.app.sessionLocked);
  bus.call(kLogind, sessionPath, "org.freedesktop.login1.Session.SetLockedHint", {"false"});
  ASSERT_TRUE(w.pumpUntil([&] { return !w.app.sessionLocked; }));
  EXPECT_FALSE(w.got.locks.back());

  for (const char* state : {"true", "false"})
    bus.call(kLogind, "/org/freedesktop/login1", std::string(kMock) + "EmitSignal",
             {"'org.freedesktop.login1.Manager'", "'PrepareForSleep'", "'b'",
              std::string("[<") + state + ">]"});
  ASSERT_TRUE(w.pumpUntil([&] { return w.got.sleeps.size() == 2; }));
  EXPECT_EQ(w.got.sleeps, (std::vector<bool>{true, false}));

  // Plugged in: the idle period is the ordinary one again, once the
  // activity of going away and back has aged.
  clock.advance(1500);
  bus.call(kUpower, "/org/freedesktop/UPower", std::string(kMock) + "UpdateProperties",
           {"'org.freedesktop.UPower'", "{'OnBattery': <false>}"});
  ASSERT_TRUE(w.pumpUntil([&] { return w.port.acLine() == AcLine::Online; }));
  ASSERT_TRUE(w.pumpUntil([&] { return w.app.frameIntervalMs == 200; }));
  w.port.close();
}

TEST(SystemBusTest, NoSystemBusLeavesTheNoticesOff) {
  ASSERT_TRUE(TestDesktop::shared().ok());
  TempDir dir;
  LiveWindow w;
  AppLaunchOptions o = ownHouseOptions(dir, "u-ana", "Ana", freeLoopbackPortRun(3));
  o.showSetup = true;
  o.look = "x";
  ASSERT_TRUE(w.open(o));
  ASSERT_TRUE(w.pumpUntil([&] { return w.mapped(); }));
  w.pumpFor(std::chrono::milliseconds(200));
  EXPECT_EQ(w.port.acLine(), AcLine::Unknown);
  EXPECT_FALSE(w.destroyed);
  w.port.close();
  EXPECT_TRUE(w.destroyed);
}

} // namespace
} // namespace vl::test

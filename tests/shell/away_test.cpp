// Away while the PC is locked or asleep, through logind on a private bus
// (python-dbusmock), as B's session sees it; do not disturb, mute and
// deafen at the window.

#include "tests/shell/house_member.h"
#include "tests/shell/live_window.h"

#include <gtest/gtest.h>

namespace vl::test {
namespace {

// Runs one window that hosts its own house against a mocked login manager and watches it through a
// second member, so each check covers the local state and what is sent to others. The mock session
// and its environment variable are set up before the window opens. Each round then sets a known
// presence, locks, sleeps and resumes while locked, and unlocks; a last pass sleeps without any
// lock.
constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kMock = "org.freedesktop.DBus.Mock.";
constexpr std::chrono::milliseconds kDeadline{8000};

struct Member : HouseMember {
  using HouseMember::HouseMember;
  UserState ana() { return seen("u-ana"); }
};

TEST(Away, LockingAndSleepSetAwayAndTheUnlockRestores) {
  ASSERT_TRUE(TestDesktop::shared().ok());
  MockSystemBus bus;
  ASSERT_TRUE(bus.ok());
  ASSERT_TRUE(bus.add("logind", kLogind));
  ASSERT_FALSE(bus.call(kLogind, "/org/freedesktop/login1", std::string(kMock) + "AddSession",
                        {"'c9'", "'seat0'", "uint32 1000", "'ana'", "true"})
                   .empty());
  // Names the mock session added above, so it must carry the same id and be set before the window
  // opens.
  ScopedEnv sessionId("XDG_SESSION_ID", "c9");
  const std::string sessionPath = "/org/freedesktop/login1/session/c9";
  auto lock = [&](bool on) {
    bus.call(kLogind, sessionPath, "org.freedesktop.login1.Session.SetLockedHint", {on ? "true" : "false"});
  };
  // The argument is an array holding one boolean variant, as signature 'b' requires: true
  // announces the coming sleep, false the resume.
  auto sleep = [&](bool on) {
    bus.call(kLogind, "/org/freedesktop/login1", std::string(kMock) + "EmitSignal",
             {"'org.freedesktop.login1.Manager'", "'PrepareForSleep'", "'b'",
              std::string("[<") + (on ? "true" : "false") + ">]"});
  };

  TempDir dir;
  LiveWindow a;
  const uint16_t port = freeLoopbackPortRun(3);
  AppLaunchOptions o = ownHouseOptions(dir, "u-ana", "Ana", port);
  ASSERT_TRUE(a.open(o, true));
  ASSERT_TRUE(a.pumpUntil([&] { return a.app.session.hosting && a.app.session.connected; }));
  Member b(port);
  ASSERT_TRUE(a.pumpUntil([&] { return b.ana().id == "u-ana"; }));

  struct Round {
    bool mutedBefore;
    std::string manualLabel; // empty: the detection's label
  } rounds[] = {{true, ""}, {false, "Estudiando"}};
  for (const Round& r : rounds) {
    a.app.voice.muted = r.mutedBefore;
    if (!r.manualLabel.empty()) a.app.session.sendPresence(r.manualLabel, true, r.mutedBefore, false, false);
    a.app.session.sendStatus(UserStatus::Busy);
    // Waits until b has seen Busy, so the later return to Busy is a real change and not a late
    // first update.
    ASSERT_TRUE(a.pumpUntil([&] { return b.ana().status == UserStatus::Busy; }));

    // The subscription follows the session's lookup: lock until it is heard.
    ASSERT_TRUE(a.pumpUntil([&] {
      lock(true);
      a.pumpFor(std::chrono::milliseconds(100));
      return a.app.away;
    }));
    // The replica trails the window, so b's view is polled. Even in the second round, which starts
    // with a manual label, the lock label replaces it and the manual flag drops.
    EXPECT_TRUE(a.pumpUntil([&] {
      const UserState u = b.ana();
      return u.status == UserStatus::Away && u.muted && u.label == "PC bloqueada" && !u.manual;
    }));
    EXPECT_TRUE(a.app.voice.muted);

    // Asleep while locked and back: still away, as the lock left it.
    sleep(true);
    sleep(false);
    // Both signals must have arrived before the next checks. Otherwise away would still be true
    // simply because the resume had not been handled yet.
    ASSERT_TRUE(a.pumpUntil([&] { return a.got.sleeps.size() >= 2; }));
    // Emptied so that the next round waits for its own two signals.
    a.got.sleeps.clear();
    a.pumpFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(a.app.away);
    EXPECT_EQ(b.ana().label, "PC bloqueada");

    lock(false);
    ASSERT_TRUE(a.pumpUntil([&] { return !a.app.away; }));
    // The lock mutes in both rounds, so the second shows the mute being undone, while the first
    // shows that a mute set beforehand survives the unlock.
    EXPECT_EQ(a.app.voice.muted, r.mutedBefore);
    const std::string label = r.manualLabel.empty() ? "En casa" : r.manualLabel;
    EXPECT_TRUE(a.pumpUntil([&] {
      const UserState u = b.ana();
      return u.status == UserStatus::Busy && u.muted == r.mutedBefore && u.label == label &&
             u.manual == !r.manualLabel.empty();
    })) << label;
  }

  // Asleep without a lock: away until the resume.
  sleep(true);
  ASSERT_TRUE(a.pumpUntil([&] { return a.app.away; }));
  EXPECT_TRUE(a.pumpUntil([&] { return b.ana().label == "PC suspendida"; }));
  sleep(false);
  ASSERT_TRUE(a.pumpUntil([&] { return !a.app.away; }));
  a.port.close();
}

} // namespace
} // namespace vl::test

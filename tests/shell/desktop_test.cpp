// The main window on a real X server (the test's own Xvfb): its size at
// 96 and 144 dpi, the frame period on the real timer, wakes from many
// threads, keys, characters, buttons and the wheel as the window codes, the
// global hotkeys, and closing.

#include "tests/shell/live_window.h"

#include "platform/net.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <csignal>

namespace vl::test {
namespace {

using std::chrono::milliseconds;

// Drives a LiveWindow on a real X display, mostly with xdotool, and checks what the window
// recorded: got holds the input codes, wakes and paints count the loop's work, and app holds the
// resulting state. The test thread is also the window thread, so nothing is dispatched until a
// test waits in pumpUntil or pumpFor. State that belongs to the loop is therefore read between
// pumps, and a wake from another thread stays queued until the next one. The GTK settings outlive
// a window, so the test that changes the dpi sets it to 96 again at its end.
class DesktopTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp makes gtest skip the test body, so without a display no window is
  // opened.
  void SetUp() override {
    ASSERT_TRUE(TestDesktop::shared().ok()) << "no Xvfb or session bus";
  }
  // A window whose session is only prepared: nothing on the network wakes it.
  AppLaunchOptions quietOptions(const std::string& name) {
    // The user id is "u-" plus the name: "Ana" gives "u-Ana", the key under which the tests find
    // the own member in the replica.
    AppLaunchOptions o = ownHouseOptions(dir, "u-" + name, name, freeLoopbackPortRun(3));
    o.showSetup = true;
    o.look = "x";
    return o;
  }
  // Outlives the windows, which are locals of the test bodies. The two windows of the dpi test are
  // opened on this same directory, one after the other.
  TempDir dir;
};

// gtk-xft-dpi counts in 1024ths of a dot per inch, so 144 is stored as 147456.
void setDpi(int dpi) {
  g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", dpi * 1024, nullptr);
}

// The client size is 1120 x 740 at 96 dpi; 144 / 96 is 1.5, which gives 1680 x 1110.
TEST_F(DesktopTest, MapsAtTheClientSizeScaledByTheDpi) {
  {
    // The inner scope ends this window before the second is made, while the setting stays at 144
    // for it.
    LiveWindow w;
    ASSERT_TRUE(w.open(quietOptions("Ana")));
    ASSERT_TRUE(w.pumpUntil([&] { return w.mapped() && w.app.clientWidth == 1120; }));
    EXPECT_EQ(w.app.clientHeight, 740);
    EXPECT_EQ(w.look.size(w.xwindow()), std::make_pair(1120, 740));

    // A DPI change while open resizes the window by new / old.
    setDpi(144);
    ASSERT_TRUE(w.pumpUntil([&] { return w.app.clientWidth == 1680 && w.app.clientHeight == 1110; }));
    // The whole list is compared, so a second report of the same change would fail here.
    EXPECT_EQ(w.got.dpis, std::vector<int>{144});
    EXPECT_EQ(w.look.size(w.xwindow()), std::make_pair(1680, 1110));
  }
  // Made at 144 dpi from the start.
  LiveWindow w;
  ASSERT_TRUE(w.open(quietOptions("Bea")));
  ASSERT_TRUE(w.pumpUntil([&] { return w.mapped() && w.app.clientWidth == 1680; }));
  EXPECT_EQ(w.app.clientHeight, 1110);
  EXPECT_EQ(w.port.dpi(), 144);
  // Back to 96 for the tests that follow in this process. The open window also shows the way down:
  // 1680 * 96 / 144 is 1120.
  setDpi(96);
  ASSERT_TRUE(w.pumpUntil([&] { return w.app.clientWidth == 1120 && w.app.clientHeight == 740; }));
}

// Idle time is made by advancing the test's own clock, while the timer that notices it is real.
// The periods are 33 ms at rest, 200 ms after idling and 15 ms while walking.
TEST_F(DesktopTest, FramePeriodOnTheRealTimer) {
  ManualClock clock;
  LiveWindow w(heldClock(clock));
  ASSERT_TRUE(w.open(quietOptions("Ana")));
  w.app.wizardOn = false;
  w.app.focus = Field::None;
  {
    // The own member at a free spot of the living room, already drawn.
    std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
    // Indexing creates the member if the replica has none yet.
    UserState& u = w.app.session.replica.users["u-Ana"];
    const Vec2 spot = w.app.session.replica.freeSpot(3, "u-Ana");
    // With the drawn position equal to the real one there is no distance left to animate, and the
    // 200 ms period can be reached.
    u.x = u.drawX = spot.x;
    u.y = u.drawY = spot.y;
    u.drawValid = true;
  }
  ASSERT_TRUE(w.pumpUntil([&] { return w.mapped(); }));
  EXPECT_EQ(w.app.frameIntervalMs, 33);

  // The 1500 ms pass at once on the manual clock, but the real timer still has to fire to see
  // them, hence the pump.
  clock.advance(1500);
  ASSERT_TRUE(w.pumpUntil([&] { return w.app.frameIntervalMs == 200; }));

  // A wake from a worker brings the period back at once.
  std::thread([&] { w.app.wakeUiThread(); }).join();
  // The worker only queues the wake; the loop on this thread runs it. The clock stands still
  // meanwhile, so the period read next cannot have gone idle again.
  ASSERT_TRUE(w.pumpUntil([&] { return w.wakes > 0; }));
  EXPECT_EQ(w.app.frameIntervalMs, 33);

  clock.advance(1500);
  ASSERT_TRUE(w.pumpUntil([&] { return w.app.frameIntervalMs == 200; }));
  // Walking a path runs the fast period.
  w.app.session.walkToRoom(RoomId::Kitchen);
  ASSERT_TRUE(w.pumpUntil([&] { return w.app.frameIntervalMs == 15; }));
  // No pump comes between this and the check: close() has to destroy the window before it returns.
  w.port.close();
  EXPECT_TRUE(w.destroyed);
}

// Fifty calls, ten from each of five threads, must merge into one wake. wakePending is set while
// that wake is queued and clear once the loop has run it.
TEST_F(DesktopTest, ManyWakesWhileTheWindowThreadIsBusyGiveOneWakeAndOnePaint) {
  LiveWindow w;
  ASSERT_TRUE(w.open(quietOptions("Ana"), /*holdFrameTimer=*/true));
  ASSERT_TRUE(w.pumpUntil([&] { return w.mapped() && w.paints > 0; }));
  // Let the first exposures settle.
  int seen = -1;
  // The predicate pumps by itself and holds only when two looks in a row find the same number of
  // paints. seen starts at -1, so the first look cannot match.
  ASSERT_TRUE(w.pumpUntil([&] {
    const int now = w.paints;
    if (now == seen) return true;
    seen = now;
    w.pumpFor(milliseconds(150));
    return false;
  }));
  // Zeroed only after the paints have settled, so the totals below belong to the fifty calls
  // alone.
  w.paints = 0;
  w.wakes = 0;

  // The test thread is the window thread: while it runs this, nothing is
  // dispatched.
  std::vector<std::thread> workers;
  for (int t = 0; t < 5; ++t)
    workers.emplace_back([&] {
      for (int i = 0; i < 10; ++i) w.app.wakeUiThread();
    });
  // Joined before the loop runs again, so none of the calls can come after the wake and queue a
  // second one.
  for (std::thread& t : workers) t.join();
  EXPECT_TRUE(w.app.wakePending);

  ASSERT_TRUE(w.pumpUntil([&] { return w.wakes > 0 && w.paints > 0; }));
  // A second wake or paint would show up in these 300 ms; without them the counts would be read
  // too early to catch it.
  w.pumpFor(milliseconds(300));
  EXPECT_EQ(w.wakes.load(), 1);
  EXPECT_EQ(w.paints.load(), 1);
  EXPECT_FALSE(w.app.wakePending);
}

TEST_F(DesktopTest, KeysCharactersButtonsAndTheWheelAsTheWindowCodes) {
  LiveWindow w;
  ASSERT_TRUE(w.open(quietOptions("Ana"), true));
  ASSERT_TRUE(w.pumpUntil([&] { return w.mapped(); }));
  // No window manager: the window is given the keyboard, and the pointer
  // sits over it for the clicks. The two keys the keyboard map lacks get
  // key codes of their own first.
  ASSERT_TRUE(w.look.mapSpareKeys({"ntilde", "U1F600"}));
  ASSERT_EQ(w.runTool({"xdotool", "mousemove", "300", "300"}), 0);
  ASSERT_EQ(w.runTool({"xdotool", "windowfocus", "--sync", std::to_string(w.xwindow())}), 0);
  // Until nothing more arrives, so a late event of one case is never
  // counted in the next.
  const auto settle = [&w] {
    // before starts at the largest size_t, which no total reaches, so at least one 150 ms pump
    // runs before the loop can stop.
    for (size_t before = ~size_t{0};;) {
      const size_t now = w.got.keyDown.size() + w.got.keyUp.size() + w.got.chars.size() +
                         w.got.buttons.size() + w.got.wheel.size();
      if (now == before) return;
      before = now;
      w.pumpFor(milliseconds(150));
    }
  };
  settle();

  // down lists a modifier's own press first, 16 for shift and 17 for ctrl. It is empty for the two
  // spare keys, whose codes are not compared. chars is UTF-16, so U+1F600 counts as two.
  struct Case {
    std::vector<std::string> tool;
    std::vector<int32_t> down;
    std::u16string chars;
  };
  const Case cases[] = {
      {{"key", "a"}, {65}, u"a"},
      {{"key", "shift+a"}, {16, 65}, u"A"},
      {{"key", "Return"}, {13}, u"\r"},
      {{"key", "KP_Enter"}, {13}, u"\r"},
      {{"key", "ctrl+Return"}, {17, 13}, u"\n"},
      {{"key", "BackSpace"}, {8}, u"\b"},
      {{"key", "ctrl+BackSpace"}, {17, 8}, u"\x7f"},
      {{"key", "Tab"}, {9}, u""},
      {{"key", "Escape"}, {27}, u""},
      {{"key", "F5"}, {116}, u""},
      {{"key", "Left"}, {37}, u""},
      {{"key", "ntilde"}, {}, u"\u00F1"},
      {{"key", "U1F600"}, {}, u"\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool[1]);
    w.got = {};
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), c.tool.begin(), c.tool.end());
    ASSERT_EQ(w.runTool(argv), 0);
    // Surplus events pass this wait and fail in the comparisons below; an exact count here could
    // be stepped over and run into the deadline.
    ASSERT_TRUE(w.pumpUntil([&] {
      return w.got.chars.size() >= c.chars.size() && w.got.keyUp.size() >= c.down.size();
    }));
    settle();
    if (!c.down.empty()) {
      EXPECT_EQ(w.got.keyDown, c.down);
    }
    EXPECT_EQ(w.got.chars, c.chars);
  }

  // A press is recorded as the button number and a release as its negative. X reports the wheel as
  // buttons 4 and 5, which must arrive as steps of 1 and -1 and not as buttons.
  struct Click {
    const char* button;
    std::vector<int> buttons;
    std::vector<int> wheel;
  };
  for (const Click& c : {Click{"1", {1, -1}, {}}, Click{"2", {2, -2}, {}}, Click{"3", {3, -3}, {}},
                         Click{"8", {8, -8}, {}}, Click{"9", {9, -9}, {}}, Click{"4", {}, {1}},
                         Click{"5", {}, {-1}}}) {
    SCOPED_TRACE(c.button);
    w.got = {};
    ASSERT_EQ(w.runTool({"xdotool", "click", c.button}), 0);
    ASSERT_TRUE(w.pumpUntil([&] { return w.got.buttons.size() + w.got.wheel.size() >= c.buttons.size() + c.wheel.size(); }));
    settle();
    EXPECT_EQ(w.got.buttons, c.buttons);
    EXPECT_EQ(w.got.wheel, c.wheel);
  }
  // The window kept the keyboard through Tab: GTK moved no focus.
  EXPECT_TRUE(w.port.isForeground());
}

TEST_F(DesktopTest, CtrlShiftMBringsBackTheWindowFromTheTray) {
  LiveWindow w;
  ASSERT_TRUE(w.open(quietOptions("Ana")));
  ASSERT_TRUE(w.pumpUntil([&] { return w.mapped(); }));
  // As the tray action hides it.
  w.port.killTimer(kFrameTimer);
  w.port.hide();
  w.app.hiddenInTray = true;
  // Once the window is really unmapped, the mapped() below can only come from the hotkey.
  ASSERT_TRUE(w.pumpUntil([&] { return !w.mapped(); }));

  ASSERT_EQ(w.runTool({"xdotool", "key", "ctrl+shift+m"}), 0);
  ASSERT_TRUE(w.pumpUntil([&] { return !w.app.hiddenInTray && w.mapped(); }));
  EXPECT_EQ(w.got.hotkeys, std::vector<int>{kHotkeyShow});
  EXPECT_EQ(w.app.frameIntervalMs, 33);
}

// The window is never given the keyboard here, so the answer has to come from the state of the
// display and not from key events.
TEST_F(DesktopTest, ThePushToTalkKeyIsReadFromTheDisplay) {
  LiveWindow w;
  ASSERT_TRUE(w.open(quietOptions("Ana")));
  ASSERT_TRUE(w.pumpUntil([&] { return w.mapped(); }));
  const auto held = [&](int32_t vk) {
    std::function<bool(int32_t)> f;
    {
      // The function is copied under the lock and called after it is released; an empty one counts
      // as not held.
      std::lock_guard<std::mutex> lock(w.app.voice.sendMutex);
      f = w.app.voice.keyState;
    }
    return f && f(vk);
  };
  EXPECT_FALSE(held(86));
  ASSERT_EQ(w.runTool({"xdotool", "keydown", "v"}), 0);
  EXPECT_TRUE(w.pumpUntil([&] { return held(86); }));
  // 86 is V and 66 is B: holding one key must not make another read as held.
  EXPECT_FALSE(held(66));
  ASSERT_EQ(w.runTool({"xdotool", "keyup", "v"}), 0);
  EXPECT_TRUE(w.pumpUntil([&] { return !held(86); }));
}

TEST_F(DesktopTest, AHotkeyHeldByAnotherProgramCostsOnlyThatHotkey) {
  XLook other;
  // Grabbed before the window opens, since X gives a key combination to the first client that
  // grabs it and refuses the next.
  ASSERT_TRUE(other.grabHotkey('m'));

  LiveWindow w;
  ASSERT_TRUE(w.open(quietOptions("Ana")));
  ASSERT_TRUE(w.pumpUntil([&] { return w.mapped(); }));
  ASSERT_EQ(w.runTool({"xdotool", "key", "ctrl+shift+m"}), 0);
  // Sent after m, so if m had got through it would already stand in the list ahead of d.
  ASSERT_EQ(w.runTool({"xdotool", "key", "ctrl+shift+d"}), 0);
  ASSERT_TRUE(w.pumpUntil([&] { return !w.got.hotkeys.empty(); }));
  w.pumpFor(milliseconds(100));
  EXPECT_EQ(w.got.hotkeys, std::vector<int>{kHotkeyDnd});
  EXPECT_FALSE(w.destroyed);
  EXPECT_TRUE(w.mapped());
}

TEST_F(DesktopTest, ClosingJoinsEveryWorkerAndDropsAWakeStillQueued) {
  const uint16_t port = freeLoopbackPortRun(3);
  {
    LiveWindow w;
    ASSERT_TRUE(w.open(ownHouseOptions(dir, "u-ana", "Ana", port)));
    ASSERT_TRUE(w.pumpUntil([&] { return w.app.session.hosting && w.app.session.connected; }));
    w.pumpFor(milliseconds(100));
    w.wakes = 0;
    // Cleared by hand, so that the next call queues a wake of its own and does not merge with an
    // earlier one.
    w.app.wakePending = false;
    std::thread([&] { w.app.wakeUiThread(); }).join();
    ASSERT_TRUE(w.app.wakePending); // queued, not yet run
    w.port.close();
    ASSERT_TRUE(w.destroyed);
    // This pump would run the queued wake; a count of zero shows that it was dropped.
    w.pumpFor(milliseconds(100));
    EXPECT_EQ(w.wakes.load(), 0);
    EXPECT_FALSE(w.app.session.running);
  }
  // Listening on the port again works only once the window's host has let go of it.
  net::Socket again = net::listenTcp("127.0.0.1", port);
  EXPECT_TRUE(again.valid());
}

TEST_F(DesktopTest, APaintedFramesHitAreasAreTheRenderersForTheSameModel) {
  LiveWindow w;
  ASSERT_TRUE(w.open(quietOptions("Ana"), /*holdFrameTimer=*/true));
  w.app.wizardOn = false;
  w.app.focus = Field::None;
  {
    std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
    UserState& u = w.app.session.replica.users["u-Ana"];
    const Vec2 spot = w.app.session.replica.freeSpot(3, "u-Ana");
    u.x = u.drawX = spot.x;
    u.y = u.drawY = spot.y;
    u.drawValid = true;
  }
  ASSERT_TRUE(w.pumpUntil([&] { return w.mapped() && w.app.clientWidth == 1120 && w.paints > 0; }));
  const int before = w.paints;
  // An earlier paint may date from before the final size, so one more is asked for and its hit
  // areas are the ones copied.
  w.port.invalidate();
  ASSERT_TRUE(w.pumpUntil([&] { return w.paints > before; }));
  const UiHitAreas painted = w.app.hits;

  UiHitAreas offscreen;
  const CanvasTarget shot =
      w.app.renderer.renderFrame(w.app.buildModel(), w.app.clientWidth, w.app.clientHeight, 96, offscreen);
  ASSERT_TRUE(shot.valid());
  // Two empty lists would compare as equal, and the loop needs equal sizes to index both.
  ASSERT_FALSE(painted.actions.empty());
  ASSERT_EQ(painted.actions.size(), offscreen.actions.size());
  for (size_t i = 0; i < painted.actions.size(); ++i) {
    SCOPED_TRACE(painted.actions[i].id);
    EXPECT_EQ(painted.actions[i].id, offscreen.actions[i].id);
    EXPECT_EQ(painted.actions[i].rect, offscreen.actions[i].rect);
  }
  EXPECT_EQ(painted.worldRect, offscreen.worldRect);
  EXPECT_FLOAT_EQ(painted.worldScale, offscreen.worldScale);
  // The one avatar is the own member placed above.
  ASSERT_EQ(painted.avatars.size(), 1u);
  EXPECT_EQ(offscreen.avatars.size(), 1u);
  EXPECT_EQ(painted.props.size(), offscreen.props.size());
}

TEST_F(DesktopTest, InterruptAndTerminateCloseTheWindow) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    // Made anew for each signal, as the first signal destroys its window.
    LiveWindow w;
    ASSERT_TRUE(w.open(quietOptions("Ana")));
    ASSERT_TRUE(w.pumpUntil([&] { return w.mapped(); }));
    // The signal goes to the whole test process. The window's handler must be in place by now,
    // because the default action of either signal would end the run.
    kill(getpid(), sig);
    ASSERT_TRUE(w.pumpUntil([&] { return w.destroyed; }));
    EXPECT_FALSE(w.app.windowUp);
  }
}

} // namespace
} // namespace vl::test

#include "media/grabber.h"

#include "platform/x11_display.h"

#include "tests/media/capture_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace vl {
namespace {

using test::patternMisses;
using test::XServer;
using test::XWindows;

ShareSource windowSource(uint32_t id) {
  ShareSource s;
  s.window = id;
  return s;
}

ShareSource firstMonitor(const std::string& display) {
  const auto m = Grabber::monitors(desktopOn(x11::Display::open(display)));
  return m.empty() ? ShareSource{} : m[0];
}

class GrabberOnXvfb : public test::OnXvfb {};

TEST(GrabberNoDisplay, NoSourcesAndEveryGrabAnswersGone) {
  test::ScopedEnv env("DISPLAY", ":9876");
  EXPECT_TRUE(Grabber::monitors().empty());
  EXPECT_TRUE(Grabber::windows().empty());
  Grabber g;
  ShareSource s;
  s.monitor = 1;
  g.open(s);
  PictureView v;
  EXPECT_EQ(g.grab(v), 2);
  g.open(windowSource(5));
  EXPECT_EQ(g.grab(v), 2);
}

// What each rule leaves out, on a real server with the stacking list and
// the current desktop written as a window manager would.
TEST_F(GrabberOnXvfb, ListsExactlyTheShareableWindowsTopFirst) {
  test::ScopedEnv env("DISPLAY", display());
  XWindows helper(display());
  ASSERT_TRUE(helper.ok());
  const std::string pid = " pid=" + std::to_string(helper.pid());
  const uint32_t editor = helper.create("x=100 y=100 w=300 h=200 title=Editor extents=1,1,20,1" + pid);
  ASSERT_TRUE(editor);
  EXPECT_TRUE(Grabber::windows().empty()); // no stacking list yet: no windows
  ASSERT_EQ(helper.command("desktop 1"), "ok");
  const uint32_t terminal = helper.create("x=0 y=0 w=200 h=100 wmname=Terminal" + pid);
  const uint32_t everywhere = helper.create("x=0 y=0 w=80 h=60 title=Todos desktop=0xFFFFFFFF" + pid);
  // Transient for the root, None or a window that does not exist: no owner.
  const auto root = x11::Display::open(display())->root();
  std::vector<uint32_t> ownerless;
  for (uint32_t owner : {root, 0u, 0x7fffffu})
    ownerless.push_back(helper.create("x=0 y=0 w=200 h=100 title=Free transient=" + std::to_string(owner) + pid));
  const std::vector<std::pair<const char*, std::string>> excluded = {
      {"own process", "title=Mine pid=" + std::to_string(getpid())},
      {"utility", "title=Tool type=utility" + pid},
      {"dock", "title=Dock type=dock" + pid},
      {"desktop", "title=Desk type=desktop" + pid},
      {"transient", "title=Dialog transient=" + std::to_string(editor) + pid},
      {"minimised", "title=Hidden hidden=1" + pid},
      {"unmapped", "title=Unmapped map=0" + pid},
      {"79 wide", "title=Narrow w=79 h=60" + pid},
      {"59 high", "title=Low w=80 h=59" + pid},
      {"untitled", "x=0" + pid},
      {"other desktop", "title=Away desktop=0" + pid},
  };
  std::vector<uint32_t> stack = {editor, terminal};
  for (const auto& [what, options] : excluded) {
    const uint32_t id = helper.create("x=0 y=0 w=200 h=100 " + options);
    ASSERT_TRUE(id) << what;
    stack.push_back(id);
  }
  stack.insert(stack.end(), ownerless.begin(), ownerless.end());
  stack.push_back(everywhere);
  ASSERT_TRUE(helper.stack(stack));

  const auto w = Grabber::windows();
  ASSERT_EQ(w.size(), 6u);
  EXPECT_EQ(w[0].window, everywhere);
  EXPECT_EQ(w[0].title, u"Todos");
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(w[1 + i].window, ownerless[2 - i]) << i;
  EXPECT_EQ(w[4].window, terminal);
  EXPECT_EQ(w[4].title, u"Terminal");
  EXPECT_EQ(w[5].window, editor);
  EXPECT_EQ(w[5].title, u"Editor");
  EXPECT_EQ(w[5].width, 302);
  EXPECT_EQ(w[5].height, 221);
  for (const ShareSource& s : w) {
    EXPECT_EQ(s.pid, static_cast<uint32_t>(helper.pid()));
    EXPECT_EQ(s.app, u"Vl_x_windows");
    EXPECT_EQ(s.monitor, 0u);
    EXPECT_EQ(s.unreadableDepth, 0);
  }
  ASSERT_TRUE(helper.stack({}));
}

// The monitor order on real RandR: Xvfb's own "screen" alone, then with
// more monitors the primary first.
TEST(GrabberMonitors, FollowRandrWithThePrimaryFirst) {
  XServer server;
  ASSERT_TRUE(server.ok());
  auto desk = [&] { return desktopOn(x11::Display::open(server.display())); };
  auto one = Grabber::monitors(desk());
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].title, u"Pantalla 1");
  EXPECT_EQ(one[0].width, 1920);
  EXPECT_EQ(one[0].height, 1080);

  for (const char* args : {"A 640/169x1080/286+0+0", "*B 640/169x540/143+640+0", "C 640/169x1080/286+1280+0"}) {
    std::vector<std::string> cmd = {"xrandr", "--setmonitor"};
    std::string a(args);
    for (size_t p; (p = a.find(' ')) != std::string::npos; a.erase(0, p + 1)) cmd.push_back(a.substr(0, p));
    cmd.push_back(a);
    cmd.push_back("none");
    ASSERT_EQ(test::runOnDisplay(server.display(), cmd), 0) << args;
  }
  const auto m = Grabber::monitors(desk());
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0].height, 540); // B, the primary
  EXPECT_EQ(m[0].title, u"Pantalla 1");
  EXPECT_EQ(m[1].width, 640);
  EXPECT_EQ(m[3].width, 1920); // "screen"
  EXPECT_EQ(m[3].title, u"Pantalla 4");

  Grabber g(server.display());
  g.open(m[0]);
  PictureView v;
  EXPECT_EQ(g.grab(v), 1);
  EXPECT_EQ(v.width, 640);
  EXPECT_EQ(v.height, 540);
  ASSERT_EQ(test::runOnDisplay(server.display(), {"xrandr", "--delmonitor", "B"}), 0);
  EXPECT_EQ(g.grab(v), 2); // no longer listed
}

TEST_F(GrabberOnXvfb, AWindowIsGrabbedPixelExactAlsoWhileCovered) {
  XWindows helper(display());
  ASSERT_TRUE(helper.ok());
  ASSERT_EQ(helper.command("warp 1900 1070"), "ok");
  const uint32_t w = helper.create("x=200 y=150 w=320 h=240 pattern=3 title=P");
  ASSERT_TRUE(w);

  Grabber window(display()), screen(display());
  window.open(windowSource(w));
  EXPECT_EQ(window.path(), Grabber::Path::Session);
  screen.open(firstMonitor(display()));
  EXPECT_EQ(screen.path(), Grabber::Path::Duplicating);
  PictureView wv, sv;
  ASSERT_EQ(window.grab(wv), 1);
  EXPECT_EQ(wv.width, 320);
  EXPECT_EQ(wv.height, 240);
  EXPECT_EQ(patternMisses(wv, 3, 0, 0, 320, 240), 0);
  ASSERT_EQ(screen.grab(sv), 1);
  EXPECT_EQ(sv.width, 1920);
  EXPECT_EQ(patternMisses(sv, 3, 200, 150, 320, 240), 0); // at its place

  const uint32_t cover = helper.create("x=150 y=100 w=500 h=400 pattern=4 title=Cover");
  ASSERT_TRUE(cover);
  ASSERT_EQ(helper.command("paint " + std::to_string(w) + " 5"), "ok");
  ASSERT_EQ(window.grab(wv), 1);
  EXPECT_EQ(patternMisses(wv, 5, 0, 0, 320, 240), 0);
  ASSERT_EQ(screen.grab(sv), 1);
  EXPECT_EQ(patternMisses(sv, 4, 150, 100, 500, 400), 0);

  // Named again after a resize: later pictures have the new size.
  ASSERT_EQ(helper.command("destroy " + std::to_string(cover)), "ok");
  ASSERT_EQ(helper.command("resize " + std::to_string(w) + " 400 300"), "ok");
  ASSERT_EQ(window.grab(wv), 1);
  EXPECT_EQ(wv.width, 400);
  EXPECT_EQ(wv.height, 300);
  EXPECT_EQ(patternMisses(wv, 5, 0, 0, 400, 300), 0);
  ASSERT_EQ(helper.command("destroy " + std::to_string(w)), "ok");
}

// Damage and the pointer decide; only the first grab after an open answers
// 1 for a still picture.
TEST_F(GrabberOnXvfb, AnswersFollowRepaintsPointerMovesAndTheEnd) {
  XWindows helper(display());
  ASSERT_TRUE(helper.ok());
  ASSERT_EQ(helper.command("warp 1900 1070"), "ok");
  const uint32_t w = helper.create("x=200 y=150 w=320 h=240 pattern=1 title=P");
  ASSERT_TRUE(w);
  const std::string id = std::to_string(w);
  Grabber screen(display()), window(display());
  screen.open(firstMonitor(display()));
  window.open(windowSource(w));
  ASSERT_EQ(helper.command("sync"), "ok"); // the repaint a redirection exposes is done
  PictureView v;
  auto answers = [&](Grabber& g) {
    const int a = g.grab(v);
    return std::pair{a, g.grab(v)};
  };
  using A = std::pair<int, int>;
  EXPECT_EQ(answers(screen), (A{1, 0}));
  EXPECT_EQ(answers(window), (A{1, 0}));

  ASSERT_EQ(helper.command("paint " + id + " 2"), "ok");
  EXPECT_EQ(answers(screen), (A{1, 0}));
  EXPECT_EQ(answers(window), (A{1, 0}));
  EXPECT_EQ(patternMisses(v, 2, 0, 0, 320, 240), 0);

  ASSERT_EQ(helper.command("warp 300 200"), "ok"); // onto the window
  EXPECT_EQ(answers(screen), (A{1, 0}));
  EXPECT_EQ(answers(window), (A{1, 0}));
  EXPECT_GT(patternMisses(v, 2, 0, 0, 320, 240), 0); // the pointer is in the picture
  ASSERT_EQ(helper.command("warp 1800 1000"), "ok"); // off it
  EXPECT_EQ(answers(window), (A{1, 0}));
  EXPECT_EQ(patternMisses(v, 2, 0, 0, 320, 240), 0);
  ASSERT_EQ(helper.command("warp 1700 900"), "ok"); // elsewhere: not this window's news
  EXPECT_EQ(window.grab(v), 0);
  EXPECT_EQ(answers(screen), (A{1, 0}));

  ASSERT_EQ(helper.command("destroy " + id), "ok");
  EXPECT_EQ(window.grab(v), 2);
}

// No first picture within 2500 ms: plain GetImage from then on, unless the
// window is minimised, which keeps its session.
TEST_F(GrabberOnXvfb, ASessionWithoutAFirstPictureGivesWayAfter2500Ms) {
  XWindows helper(display());
  ASSERT_TRUE(helper.ok());
  const uint32_t unmapped = helper.create("x=10 y=10 w=200 h=100 pattern=2 title=U map=0");
  const uint32_t minimised = helper.create("x=400 y=10 w=200 h=100 pattern=2 title=M map=0 hidden=1");
  ASSERT_TRUE(unmapped && minimised);
  test::ManualClock mc;
  Grabber a(display(), mc.clock()), b(display(), mc.clock());
  a.open(windowSource(unmapped));
  b.open(windowSource(minimised));
  PictureView v;
  EXPECT_EQ(a.grab(v), 0);
  EXPECT_EQ(b.grab(v), 0);
  mc.advance(2500);
  EXPECT_EQ(a.grab(v), 0);
  EXPECT_EQ(a.path(), Grabber::Path::Session);
  mc.advance(1);
  EXPECT_EQ(a.grab(v), 0);
  EXPECT_EQ(a.path(), Grabber::Path::WindowDrawing);
  EXPECT_EQ(b.grab(v), 0);
  EXPECT_EQ(b.path(), Grabber::Path::Session);

  // Mapped again: its new pixmap is named and read.
  ASSERT_EQ(helper.command("map " + std::to_string(minimised)), "ok");
  ASSERT_EQ(b.grab(v), 1);
  EXPECT_EQ(patternMisses(v, 2, 0, 0, 200, 100), 0);
  ASSERT_EQ(helper.command("map " + std::to_string(unmapped)), "ok");
  ASSERT_EQ(a.grab(v), 1);
  EXPECT_EQ(patternMisses(v, 2, 0, 0, 200, 100), 0);
}

TEST_F(GrabberOnXvfb, AWindowPastTheSizeLimitGivesNoPicture) {
  XWindows helper(display());
  ASSERT_TRUE(helper.ok());
  const uint32_t huge = helper.create("x=0 y=0 w=20000 h=500 title=Huge");
  ASSERT_TRUE(huge);
  Grabber g(display());
  g.open(windowSource(huge));
  PictureView v;
  EXPECT_EQ(g.grab(v), 0);
  EXPECT_EQ(v.data, nullptr);
  ASSERT_EQ(helper.command("destroy " + std::to_string(huge)), "ok");
}

// Without Composite and MIT-SHM (DAMAGE and XFixes stay): plain GetImage of
// the window and of the screen, a new picture on every grab.
TEST(GrabberFallback, PlainGetImageAnswersOneOnEveryGrab) {
  XServer bare({"-extension", "Composite", "-extension", "MIT-SHM"});
  ASSERT_TRUE(bare.ok());
  XWindows helper(bare.display());
  ASSERT_TRUE(helper.ok());
  ASSERT_EQ(helper.command("warp 1900 1070"), "ok");
  const uint32_t w = helper.create("x=100 y=120 w=256 h=128 pattern=6 title=F");
  ASSERT_TRUE(w);
  Grabber window(bare.display()), screen(bare.display());
  window.open(windowSource(w));
  screen.open(firstMonitor(bare.display()));
  EXPECT_EQ(window.path(), Grabber::Path::WindowDrawing);
  EXPECT_EQ(screen.path(), Grabber::Path::ScreenCopy);
  PictureView v;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(window.grab(v), 1) << i;
    EXPECT_EQ(patternMisses(v, 6, 0, 0, 256, 128), 0);
    ASSERT_EQ(screen.grab(v), 1) << i;
    EXPECT_EQ(patternMisses(v, 6, 100, 120, 256, 128), 0);
  }
  EXPECT_EQ(screen.path(), Grabber::Path::ScreenCopy);
  ASSERT_EQ(helper.command("destroy " + std::to_string(w)), "ok");
  EXPECT_EQ(window.grab(v), 2);
}

} // namespace
} // namespace vl

namespace vl {
namespace {

// A screen read that fails drops to plain copies; the better path is tried
// again at most once every 2000 ms.
TEST(GrabberMonitors, ALostScreenReadIsRetriedEvery2000Ms) {
  XServer server;
  ASSERT_TRUE(server.ok());
  XWindows helper(server.display());
  ASSERT_TRUE(helper.ok());
  auto setMonitor = [&](const char* geometry) {
    return test::runOnDisplay(server.display(), {"xrandr", "--setmonitor", "X", geometry, "none"});
  };
  ASSERT_EQ(setMonitor("640/169x540/143+0+0"), 0);
  ShareSource x;
  for (const ShareSource& s : Grabber::monitors(desktopOn(x11::Display::open(server.display()))))
    if (s.width == 640) x = s;
  ASSERT_NE(x.monitor, 0u);

  test::ManualClock mc;
  Grabber g(server.display(), mc.clock());
  g.open(x);
  ASSERT_EQ(g.path(), Grabber::Path::Duplicating);
  PictureView v;
  ASSERT_EQ(g.grab(v), 1);

  // Moved partly off the screen: the server refuses to read it.
  ASSERT_EQ(test::runOnDisplay(server.display(), {"xrandr", "--delmonitor", "X"}), 0);
  ASSERT_EQ(setMonitor("640/169x540/143+1600+0"), 0);
  ASSERT_EQ(helper.command("warp 1700 100"), "ok");
  EXPECT_EQ(g.grab(v), 0);
  EXPECT_EQ(g.path(), Grabber::Path::ScreenCopy);
  // The first retry since the open comes at once; a new watch reports the
  // whole screen, so the read is tried and fails again.
  EXPECT_EQ(g.grab(v), 0);
  EXPECT_EQ(g.path(), Grabber::Path::ScreenCopy);

  // Back on the screen: plain copies until the next retry, 2000 ms on.
  ASSERT_EQ(test::runOnDisplay(server.display(), {"xrandr", "--delmonitor", "X"}), 0);
  ASSERT_EQ(setMonitor("640/169x540/143+100+0"), 0);
  EXPECT_EQ(g.grab(v), 1);
  EXPECT_EQ(g.path(), Grabber::Path::ScreenCopy);
  mc.advance(2000);
  EXPECT_EQ(g.grab(v), 1);
  EXPECT_EQ(g.path(), Grabber::Path::ScreenCopy);
  mc.advance(1);
  EXPECT_EQ(g.grab(v), 1);
  EXPECT_EQ(g.path(), Grabber::Path::Duplicating);
  EXPECT_EQ(g.grab(v), 0);
  EXPECT_EQ(v.width, 640);
}

} // namespace
} // namespace vl

#include "platform/vk_keysyms.h"
#include "platform/x11_capture.h"
#include "platform/x11_display.h"
#include "platform/x11_keys.h"
#include "shell/ptt_keys.h"

#include "tests/support/test_support.h"
#include "tests/support/xvfb_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace vl {
namespace {

using test::XServer;
using test::XWindows;

class X11 : public test::OnXvfb {};

TEST(X11NoServer, NoDisplayMeansNothingAndNeverPressed) {
  EXPECT_EQ(x11::Display::open(":9876"), nullptr);
  KeyState keys(":9876");
  for (int32_t vk : {16, 86, 4, 5, 6}) EXPECT_FALSE(keys.pressed(vk));
  const Desktop d = desktopOn(nullptr);
  EXPECT_TRUE(d.monitors().empty());
  EXPECT_TRUE(d.windows().empty());
  const DesktopPresence p = d.presence();
  EXPECT_EQ(p.activePid, 0);
  EXPECT_EQ(p.idleMs, 0u);
  EXPECT_TRUE(p.windows.empty());
  // The processes still come from /proc: this one among them.
  const auto ids = d.processes();
  EXPECT_NE(std::find(ids.begin(), ids.end(), d.ownPid), ids.end());
}

// Without Composite and MIT-SHM their pieces do not start, and since their
// presence is checked first the connection survives (one Composite request
// would close it).
TEST(X11NoServer, MissingExtensionsTurnTheirPiecesOff) {
  XServer bare({"-extension", "Composite", "-extension", "MIT-SHM"});
  ASSERT_TRUE(bare.ok());
  auto d = x11::Display::open(bare.display());
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->hasShm());
  EXPECT_FALSE(d->hasComposite());
  EXPECT_TRUE(d->hasDamage());
  EXPECT_TRUE(d->hasXFixes());
  EXPECT_EQ(x11::ShmImage::attach(d, 4096), nullptr);
  EXPECT_EQ(x11::Redirect::window(d, d->root()), nullptr);
  EXPECT_NE(x11::DamageWatch::watch(d, d->root()), nullptr);
  EXPECT_TRUE(d->cursor().valid);
  EXPECT_FALSE(d->broken());
  EXPECT_EQ(d->monitors().size(), 1u);
}

TEST_F(X11, FindsEveryExtensionAndTheScreen) {
  auto d = x11::Display::open(display());
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->hasShm());
  EXPECT_TRUE(d->hasComposite());
  EXPECT_TRUE(d->hasDamage());
  EXPECT_TRUE(d->hasXFixes());
  EXPECT_TRUE(d->hasMonitorList());
  EXPECT_EQ(d->screen().width, 1920);
  EXPECT_EQ(d->screen().height, 1080);
  const auto m = d->monitors();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_FALSE(m[0].primary); // Xvfb's one monitor, "screen"
  EXPECT_EQ(m[0].rect.width, 1920);
  EXPECT_EQ(m[0].rect.height, 1080);
  EXPECT_NE(x11::ShmImage::attach(d, 1920 * 1080 * 4), nullptr);
}

// What the layer reads of each client window, top of the stacking first.
TEST_F(X11, ReadsTheClientWindowFacts) {
  XWindows helper(display());
  ASSERT_TRUE(helper.ok());
  ASSERT_EQ(helper.command("desktop 1"), "ok");
  const uint32_t plain = helper.create("x=10 y=20 w=300 h=200 pattern=1 title=Caf%C3%A9 pid=4242");
  const uint32_t framed = helper.create("x=400 y=50 w=200 h=100 pattern=2 wmname=Old%20name extents=2,3,20,4");
  const uint32_t latin = helper.create("x=0 y=0 w=100 h=100 wmname=Ni\xF1o");
  const uint32_t tool = helper.create("x=0 y=0 w=100 h=100 title=T type=utility transient=" +
                                      std::to_string(plain));
  const uint32_t away = helper.create("x=0 y=0 w=100 h=100 title=A desktop=0 hidden=1 map=0");
  const uint32_t everywhere = helper.create("x=0 y=0 w=100 h=100 title=E desktop=0xFFFFFFFF");
  ASSERT_TRUE(plain && framed && latin && tool && away && everywhere);
  ASSERT_TRUE(helper.stack({plain, framed, latin, tool, away, everywhere, 0x7fffff}));

  auto d = x11::Display::open(display());
  ASSERT_NE(d, nullptr);
  const auto w = d->clientWindows();
  // The unknown id is gone; the rest come top first.
  ASSERT_EQ(w.size(), 6u);
  EXPECT_EQ(w[0].id, everywhere);
  EXPECT_EQ(w[5].id, plain);

  const DesktopWindow& p = w[5];
  EXPECT_TRUE(p.viewable);
  EXPECT_FALSE(p.hidden);
  EXPECT_EQ(p.pid, 4242);
  EXPECT_FALSE(p.owned);
  EXPECT_FALSE(p.toolType);
  EXPECT_EQ(p.title, "Caf\xC3\xA9");
  EXPECT_TRUE(p.hasRect);
  EXPECT_EQ(p.rect.x, 10);
  EXPECT_EQ(p.rect.y, 20);
  EXPECT_EQ(p.rect.width, 300);
  EXPECT_EQ(p.rect.height, 200);
  EXPECT_FALSE(p.cloaked);

  const DesktopWindow& f = w[4];
  EXPECT_EQ(f.title, "Old name");
  EXPECT_EQ(f.pid, helper.pid()); // no _NET_WM_PID: the server knows who made it
  EXPECT_EQ(f.rect.x, 398);
  EXPECT_EQ(f.rect.y, 30);
  EXPECT_EQ(f.rect.width, 205);
  EXPECT_EQ(f.rect.height, 124);

  EXPECT_EQ(w[3].title, "Ni\xC3\xB1o"); // WM_NAME in Latin-1
  EXPECT_TRUE(w[2].owned);
  EXPECT_TRUE(w[2].toolType);
  EXPECT_FALSE(w[1].viewable);
  EXPECT_TRUE(w[1].hidden);
  EXPECT_TRUE(w[1].cloaked);
  EXPECT_FALSE(w[0].cloaked);

  const x11::WindowPlace gone = d->place(0x7fffff);
  EXPECT_FALSE(gone.exists);
  const x11::WindowPlace here = d->place(plain);
  EXPECT_TRUE(here.exists);
  EXPECT_EQ(here.depth, 24);
  EXPECT_EQ(here.rect.x, 10);
}

// A window without _NET_WM_PID takes its client leader's, else the
// process that made it as the server saw it connect; with neither, and on
// a server without X-Resource, it stays unknown (0).
TEST_F(X11, AWindowWithoutItsPidIsResolvedThroughItsLeaderOrItsMaker) {
  XWindows helper(display());
  ASSERT_TRUE(helper.ok());
  const uint32_t leader = helper.create("w=10 h=10 pid=4242 map=0");
  const uint32_t bareLeader = helper.create("w=10 h=10 map=0"); // a leader without a pid of its own
  ASSERT_TRUE(leader && bareLeader);
  const uint32_t led = helper.create("w=100 h=100 title=L leader=" + std::to_string(leader));
  const uint32_t ledBare = helper.create("w=100 h=100 title=B leader=" + std::to_string(bareLeader));
  const uint32_t self = helper.create("w=100 h=100 title=S leader=0x7fffff"); // a leader that is gone
  const uint32_t own = helper.create("w=100 h=100 title=O pid=777 leader=" + std::to_string(leader));
  ASSERT_TRUE(led && ledBare && self && own);
  ASSERT_TRUE(helper.stack({led, ledBare, self, own}));
  auto d = x11::Display::open(display());
  ASSERT_NE(d, nullptr);
  const auto w = d->clientWindows();
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[3].pid, 4242);
  EXPECT_EQ(w[2].pid, helper.pid());
  EXPECT_EQ(w[1].pid, helper.pid());
  EXPECT_EQ(w[0].pid, 777);

  XServer bare({"-extension", "X-Resource"});
  ASSERT_TRUE(bare.ok());
  XWindows there(bare.display());
  ASSERT_TRUE(there.ok());
  const uint32_t lead = there.create("w=10 h=10 pid=99 map=0");
  const uint32_t a = there.create("w=100 h=100 title=A");
  const uint32_t b = there.create("w=100 h=100 title=B leader=" + std::to_string(lead));
  ASSERT_TRUE(lead && a && b);
  ASSERT_TRUE(there.stack({a, b}));
  auto bd = x11::Display::open(bare.display());
  ASSERT_NE(bd, nullptr);
  const auto bw = bd->clientWindows();
  ASSERT_EQ(bw.size(), 2u);
  EXPECT_EQ(bw[0].pid, 99);
  EXPECT_EQ(bw[1].pid, 0);
}

// The active window is the one the root's _NET_ACTIVE_WINDOW names; its
// _NET_WM_PID is the foreground process. The windows come with their pids
// and titles, top first.
TEST_F(X11, PresenceReadsTheActiveProcessAndTheWindows) {
  XWindows helper(display());
  ASSERT_TRUE(helper.ok());
  const uint32_t a = helper.create("x=0 y=0 w=50 h=50 title=Tema%20-%20Spotify pid=777");
  const uint32_t b = helper.create("x=60 y=0 w=50 h=50 wmname=Ni\xF1o");
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(helper.stack({a, 0x7fffff, b}));
  const Desktop d = desktopOn(x11::Display::open(display()));
  const DesktopPresence p = d.presence();
  ASSERT_EQ(p.windows.size(), 2u);
  EXPECT_EQ(p.windows[0].id, b);
  EXPECT_EQ(p.windows[0].pid, 0);
  EXPECT_EQ(p.windows[0].title, "Ni\xC3\xB1o");
  EXPECT_EQ(p.windows[1].id, a);
  EXPECT_EQ(p.windows[1].pid, 777);
  EXPECT_EQ(p.windows[1].title, "Tema - Spotify");
  const struct {
    std::string active;
    int32_t pid;
  } cases[] = {
      {"0", 0},                      // nothing active
      {std::to_string(a), 777},      //
      {std::to_string(b), 0},        // a window without _NET_WM_PID
      {std::to_string(0x7fffff), 0}, // a window that is gone
  };
  for (const auto& c : cases) {
    ASSERT_EQ(helper.command("active " + c.active), "ok");
    EXPECT_EQ(d.presence().activePid, c.pid) << c.active;
  }
}

// The idle time grows while nobody touches the display and starts again
// from zero with any input, here XTEST's.
TEST_F(X11, InputResetsTheIdleTime) {
  auto display_ = x11::Display::open(display());
  ASSERT_NE(display_, nullptr);
  ASSERT_TRUE(display_->hasScreenSaver());
  const Desktop d = desktopOn(display_);
  ASSERT_EQ(test::runOnDisplay(display(), {"xdotool", "mousemove", "5", "5"}), 0);
  const uint32_t start = d.presence().idleMs;
  EXPECT_LT(start, 2000u);
  ASSERT_TRUE(test::waitFor([&] { return d.presence().idleMs >= start + 300; }));
  const uint32_t idle = d.presence().idleMs;
  ASSERT_EQ(test::runOnDisplay(display(), {"xdotool", "mousemove", "40", "40"}), 0);
  EXPECT_LT(d.presence().idleMs, idle);
}

TEST_F(X11, KeysAndButtonsHeldThroughXTestReadAsPressed) {
  KeyState keys(display());
  struct Case {
    std::vector<std::string> down, up;
    int32_t vk;
  } cases[] = {
      {{"xdotool", "keydown", "v"}, {"xdotool", "keyup", "v"}, 86},
      {{"xdotool", "keydown", "Shift_R"}, {"xdotool", "keyup", "Shift_R"}, 16},
      {{"xdotool", "keydown", "Control_L"}, {"xdotool", "keyup", "Control_L"}, 17},
      {{"xdotool", "keydown", "F5"}, {"xdotool", "keyup", "F5"}, 116},
      {{"xdotool", "keydown", "grave"}, {"xdotool", "keyup", "grave"}, 192},
      {{"xdotool", "mousedown", "2"}, {"xdotool", "mouseup", "2"}, 4},
      {{"xdotool", "mousedown", "8"}, {"xdotool", "mouseup", "8"}, 5},
      {{"xdotool", "mousedown", "9"}, {"xdotool", "mouseup", "9"}, 6},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(keys.pressed(c.vk)) << c.vk;
    ASSERT_EQ(test::runOnDisplay(display(), c.down), 0);
    EXPECT_TRUE(test::waitFor([&] { return keys.pressed(c.vk); })) << c.vk;
    EXPECT_FALSE(keys.pressed(c.vk == 86 ? 66 : 86)) << c.vk; // nothing else is
    ASSERT_EQ(test::runOnDisplay(display(), c.up), 0);
    EXPECT_TRUE(test::waitFor([&] { return !keys.pressed(c.vk); })) << c.vk;
  }
  EXPECT_FALSE(keys.pressed(0));
  EXPECT_FALSE(keys.pressed(255));
}

// Every key the push-to-talk setting can store maps to a keysym, and each
// keysym back to its code.
TEST(VkKeysyms, EveryStorableKeyHasAKeysym) {
  std::vector<int32_t> codes;
  for (const NamedKey& k : kNamedKeys)
    if (k.code > 6) codes.push_back(k.code);
  for (int32_t c = '0'; c <= '9'; ++c) codes.push_back(c);
  for (int32_t c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
  for (int32_t c = 112; c <= 135; ++c) codes.push_back(c);
  for (int32_t vk : codes) {
    const auto row = std::find_if(std::begin(kVkKeysyms), std::end(kVkKeysyms),
                                  [vk](const VkKeysym& k) { return k.vk == vk; });
    ASSERT_NE(row, std::end(kVkKeysyms)) << vk;
    EXPECT_EQ(vkOfKeysym(row->keysym), vk);
  }
  EXPECT_EQ(vkOfKeysym(0x41), 65); // A
  EXPECT_EQ(vkOfKeysym(0x61), 65); // a
  EXPECT_EQ(vkOfKeysym(0xffe2), 16); // Shift_R
  EXPECT_EQ(vkOfKeysym(0x12345), 0);
  for (const NamedKey& k : kNamedKeys) {
    if (k.code > 6) continue;
    EXPECT_TRUE(std::any_of(std::begin(kVkButtons), std::end(kVkButtons),
                            [&](const VkButton& b) { return b.vk == k.code; }))
        << k.name;
  }
}

} // namespace
} // namespace vl

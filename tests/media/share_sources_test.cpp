/*
 * Checks how Grabber turns the monitors, windows and program names of a desktop into the sources
 * offered for sharing. Each test fills a FakeDesktop, hands it over through desktop() and compares
 * the result, so no display is needed; only the last check asks the running system. The windows
 * start from one that passes every filter, and a test changes just what it is about.
 */
#include "media/grabber.h"

#include "tests/support/fake_desktop.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

using test::FakeDesktop;

DesktopMonitor monitor(uint64_t handle, bool primary, int32_t w, int32_t h) {
  return {handle, primary, {0, 0, w, h}};
}

TEST(ShareSources, MonitorsAreNumberedAfterThePrimaryMovesFirst) {
  FakeDesktop one;
  // Not marked as primary, yet it is still listed and numbered 1.
  one.monitors = {monitor(7, false, 1920, 1080)};
  const auto single = Grabber::monitors(one.desktop());
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].monitor, 7u);
  EXPECT_EQ(single[0].window, 0u);
  EXPECT_EQ(single[0].pid, 0u);
  EXPECT_EQ(single[0].title, u"Pantalla 1");
  EXPECT_EQ(single[0].app, u"Pantalla 1");
  EXPECT_EQ(single[0].width, 1920);
  EXPECT_EQ(single[0].height, 1080);

  FakeDesktop three;
  three.monitors = {monitor(1, false, 1280, 1024), monitor(2, true, 2560, 1440),
                    monitor(3, false, 1080, 1920), monitor(4, false, 0, 0)};
  const auto m = Grabber::monitors(three.desktop());
  ASSERT_EQ(m.size(), 3u); // the one without a size is skipped
  // The primary, handle 2, moves to the front and the others keep their order. Numbers follow the
  // new places, so handle 1 becomes "Pantalla 2".
  const uint64_t handles[] = {2, 1, 3};
  const char16_t* titles[] = {u"Pantalla 1", u"Pantalla 2", u"Pantalla 3"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m[i].monitor, handles[i]);
    EXPECT_EQ(m[i].title, titles[i]);
    EXPECT_EQ(m[i].app, titles[i]);
  }
  EXPECT_EQ(m[0].width, 2560);
}

DesktopWindow shareable(uint64_t id) {
  DesktopWindow w;
  w.id = id;
  w.viewable = true;
  w.pid = 500;
  w.title = "Ventana";
  w.hasRect = true;
  // Exactly the smallest size that is listed; 79 wide or 59 high is already too small.
  w.rect = {10, 10, 80, 60};
  return w;
}

// Each row breaks one rule of an otherwise shareable window.
TEST(ShareSources, EachWindowFilterLeavesOutWhatItShould) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(DesktopWindow&);
    bool listed;
  } cases[] = {
      {"shareable at the smallest size", [](DesktopWindow&) {}, true},
      {"not viewable", [](DesktopWindow& w) { w.viewable = false; }, false},
      {"minimised", [](DesktopWindow& w) { w.hidden = true; }, false},
      {"this program's own", [](DesktopWindow& w) { w.pid = 1000; }, false},
      {"without a process", [](DesktopWindow& w) { w.pid = 0; }, true},
      {"owned by another window", [](DesktopWindow& w) { w.owned = true; }, false},
      {"a tool, dock or desktop", [](DesktopWindow& w) { w.toolType = true; }, false},
      {"without a title", [](DesktopWindow& w) { w.title.clear(); }, false},
      {"without a rectangle", [](DesktopWindow& w) { w.hasRect = false; }, false},
      {"on another desktop", [](DesktopWindow& w) { w.cloaked = true; }, false},
      {"79 wide", [](DesktopWindow& w) { w.rect.width = 79; }, false},
      {"59 high", [](DesktopWindow& w) { w.rect.height = 59; }, false},
  };
  FakeDesktop d;
  d.exes[500] = "editor";
  for (const Case& c : cases) {
    // Made anew for each row, so that one row's change does not carry over to the next.
    DesktopWindow w = shareable(42);
    c.change(w);
    d.windows = {w};
    EXPECT_EQ(Grabber::windows(d.desktop()).size(), c.listed ? 1u : 0u) << c.what;
  }
}

TEST(ShareSources, WindowsKeepTheStackingOrderWithTheirNamesAndSizes) {
  FakeDesktop d;
  d.exes[500] = "firefox-esr";
  d.windows = {shareable(3), shareable(1), shareable(2)};
  // Window 1 now names no process: it stays in the list but takes the general name instead of a
  // program's.
  d.windows[1].pid = 0;
  // A window partly off the screen is still listed, with its full size.
  d.windows[2].rect = {-5, 4, 1024, 768};
  d.windows[2].title = "Documento – ñandú";
  d.monitors = {monitor(9, true, 1920, 1080)};
  const auto w = Grabber::windows(d.desktop());
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0].window, 3u);
  EXPECT_EQ(w[0].monitor, 0u);
  EXPECT_EQ(w[0].pid, 500u);
  EXPECT_EQ(w[0].app, u"Firefox-esr");
  EXPECT_EQ(w[1].window, 1u);
  EXPECT_EQ(w[1].app, u"una aplicación");
  // Only a window that names no process goes without program sound.
  EXPECT_FALSE(programUnknown(w[0]));
  EXPECT_TRUE(programUnknown(w[1]));
  // A monitor has pid 0 as well, so the pid alone does not decide this.
  EXPECT_FALSE(programUnknown(Grabber::monitors(d.desktop()).at(0)));
  EXPECT_EQ(w[2].title, u"Documento – ñandú");
  EXPECT_EQ(w[2].width, 1024);
  EXPECT_EQ(w[2].height, 768);
}

// At most 255 UTF-16 units, as the title buffer holds, never half a pair.
TEST(ShareSources, LongTitlesAreCutTo255Units) {
  FakeDesktop d;
  DesktopWindow a = shareable(1), b = shareable(2);
  a.title = std::string(300, 'x');
  // 254 units and then a pair, units 255 and 256. Cutting at 255 would keep half of it, so the
  // whole pair goes and 254 units remain.
  b.title = std::string(254, 'y') + "\xF0\x9F\x98\x80" + "z"; // an emoji across the cut
  d.windows = {a, b};
  const auto w = Grabber::windows(d.desktop());
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0].title, std::u16string(255, u'x'));
  EXPECT_EQ(w[1].title, std::u16string(254, u'y'));
}

TEST(ShareSources, AppNameIsTheExecutableWithoutWinesExtension) {
  // Only a final ".exe" is removed, in either case, so "python3.11" stays whole. The first letter
  // is raised if it is ASCII and the rest is kept, and of a path only the last part counts. If
  // nothing is left, as with ".exe", the general name stands in.
  struct Case {
    const char* exe;
    const char16_t* name;
  } cases[] = {
      {"chrome.exe", u"Chrome"},   {"my.tool.exe", u"My.tool"},  {"python3.11", u"Python3.11"},
      {"x", u"X"},                 {"GAME.EXE", u"GAME"},        {"Steam", u"Steam"},
      {"ñandú", u"ñandú"},         {".exe", u"una aplicación"}, {"", u"una aplicación"},
      {"/usr/bin/vim", u"Vim"},
  };
  FakeDesktop d;
  for (const Case& c : cases) {
    // Every row reuses pid 77, so a name remembered by pid would fail from the second row on.
    d.exes[77] = c.exe;
    EXPECT_EQ(Grabber::appName(77, d.desktop()), c.name) << c.exe;
  }
  EXPECT_EQ(Grabber::appName(0, d.desktop()), u"una aplicación");
  // The real /proc: this test program.
  EXPECT_EQ(Grabber::appName(static_cast<uint32_t>(getpid())), u"Vl_media_tests");
}

} // namespace
} // namespace vl

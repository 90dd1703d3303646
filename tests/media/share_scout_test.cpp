/*
 * Runs a ShareScout over a scripted feed and over real X servers, and checks the lists it
 * publishes. One scan publishes four times: the monitors bare, the monitors with thumbnails, then
 * the windows in the same two steps. Each time the scout calls back from its own thread, and the
 * callback or the test reads the lists with list(). Tests change the desktop between scans and
 * then wait for enough further publications that a whole scan has seen the change. start() may
 * follow an earlier start(), and stop() leaves both lists empty.
 */
#include "media/share_scout.h"

#include "media/pixels.h"

#include "tests/media/capture_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace vl {
namespace {

using Found = ShareScout::Found;
using test::waitFor;

// Leaves the monitor at its default; ids() tells the two kinds of source apart by whether the
// window is 0.
ShareSource win(uint64_t id) {
  ShareSource s;
  s.window = id;
  s.title.assign(1, u'W');
  return s;
}

ShareSource mon(uint64_t id) {
  ShareSource s;
  s.monitor = id;
  return s;
}

std::vector<uint64_t> ids(const std::vector<Found>& l) {
  std::vector<uint64_t> out;
  // A monitor's source has window 0, so one function serves both lists.
  for (const Found& f : l) out.push_back(f.source.window ? f.source.window : f.source.monitor);
  return out;
}

size_t withThumbnails(const std::vector<Found>& l) {
  size_t n = 0;
  for (const Found& f : l) n += f.thumbnail != nullptr;
  return n;
}

// A desktop the test changes between scans; thumbnails are 1 x 1 pictures
// numbered by capture, and a source in `failing` gets none.
struct FakeFeed {
  // Guards the lists and `failing`, which the test changes while the scout's thread reads them.
  std::mutex m;
  std::vector<ShareSource> monitors, windows;
  std::vector<uint64_t> failing;
  std::atomic<int> captures{0};
  // Called on the scout's thread, so it has to be set before start().
  std::function<void(const ShareSource&)> onCapture;

  // The functions keep a pointer to this feed, so the feed has to outlive the scout; the tests
  // declare it first.
  ShareScout::Feed feed() {
    ShareScout::Feed f;
    f.monitors = [this] {
      std::lock_guard<std::mutex> lock(m);
      return monitors;
    };
    f.windows = [this] {
      std::lock_guard<std::mutex> lock(m);
      return windows;
    };
    f.thumbnail = [this](const ShareSource& s) {
      const int n = ++captures;
      // Called before the mutex is taken, so a callback that blocks does not lock the test out of
      // the lists.
      if (onCapture) onCapture(s);
      std::lock_guard<std::mutex> lock(m);
      // Only window ids are compared, so a monitor still gets its picture. An empty Picture is how
      // a capture reports failure.
      for (uint64_t id : failing)
        if (id == s.window) return Picture{};
      return Picture{1, 1, {static_cast<uint8_t>(n), 0, 0, 255}};
    };
    // A millisecond between scans keeps the waits for several publications short.
    f.nap = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
    return f;
  }
};

// Every publication as the window thread would see it right then.
struct Seen {
  std::mutex m;
  // The monitors come first in each pair, then the windows.
  std::vector<std::pair<std::vector<Found>, std::vector<Found>>> shots;
  size_t count() {
    std::lock_guard<std::mutex> lock(m);
    return shots.size();
  }
};

TEST(ShareScout, PublishesTwicePerScanAndKeepsTheOrder) {
  FakeFeed fake;
  fake.monitors = {mon(1)};
  fake.windows = {win(10), win(11), win(12)};
  ShareScout scout;
  Seen seen;
  scout.start(
      [&] {
        std::lock_guard<std::mutex> lock(seen.m);
        // Both lists are copied inside the callback, because the next step of the scan would
        // already change them.
        seen.shots.emplace_back(scout.list(ShareScout::kMonitors), scout.list(ShareScout::kWindows));
      },
      fake.feed());
  ASSERT_TRUE(waitFor([&] { return seen.count() >= 4; }));
  {
    std::lock_guard<std::mutex> lock(seen.m);
    // Monitors at once without thumbnails, then with; the windows likewise.
    const size_t want[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 3, 0}, {1, 1, 3, 3}};
    // The columns are monitors, monitors with a thumbnail, windows, and windows with a thumbnail.
    // Row {1, 1, 3, 0} is thus the third publication: the monitor is finished and three windows
    // are listed bare.
    for (int i = 0; i < 4; ++i) {
      const auto& [m, w] = seen.shots[i];
      EXPECT_EQ(m.size(), want[i][0]) << i;
      EXPECT_EQ(withThumbnails(m), want[i][1]) << i;
      EXPECT_EQ(w.size(), want[i][2]) << i;
      EXPECT_EQ(withThumbnails(w), want[i][3]) << i;
    }
  }
  // The order here is 10, 11, 12, so first[2] is window 12, which moves up to index 1 once 11 is
  // gone.
  const auto first = scout.list(ShareScout::kWindows);

  // The stacking changes, one window goes, a new one comes and one stops
  // giving thumbnails: old ones keep their places, the new one goes last.
  {
    std::lock_guard<std::mutex> lock(fake.m);
    fake.windows = {win(13), win(12), win(10)};
    fake.failing = {12};
  }
  const size_t before = seen.count();
  // A scan under way may have read the old windows already. Its last two publications and the four
  // of the next scan make six, so eight surely include both steps for the new windows.
  ASSERT_TRUE(waitFor([&] { return seen.count() >= before + 8; }));
  std::lock_guard<std::mutex> lock(seen.m);
  // The first publication of a scan that saw the change.
  size_t i = before;
  while (ids(seen.shots[i].second) != std::vector<uint64_t>{10, 12, 13}) ASSERT_LT(++i, seen.shots.size());
  // This is the bare step of the scan, so any thumbnail in it was carried over from an earlier
  // one.
  const auto& shown = seen.shots[i].second;
  EXPECT_EQ(shown[0].thumbnail, first[0].thumbnail); // taken over
  EXPECT_EQ(shown[1].thumbnail, first[2].thumbnail);
  EXPECT_EQ(shown[2].thumbnail, nullptr); // new: none yet
  // The next publication belongs to the same scan, after its captures.
  const auto& done = seen.shots[i + 1].second;
  EXPECT_NE(done[0].thumbnail, first[0].thumbnail); // captured again
  EXPECT_EQ(done[1].thumbnail, first[2].thumbnail);  // failed: keeps its old one
  EXPECT_NE(done[2].thumbnail, nullptr);
}

TEST(ShareScout, AStopDuringCapturesEndsWithinOneCaptureAndEmptiesTheLists) {
  FakeFeed fake;
  fake.monitors = {mon(1)};
  fake.windows = {win(10), win(11), win(12)};
  ShareScout scout;
  std::atomic<bool> inCapture{false};
  std::atomic<int> windowCaptures{0};
  fake.onCapture = [&](const ShareSource& s) {
    if (!s.window) return;
    // Counts windows only, so this is window 11. The monitor's capture has already returned above.
    if (++windowCaptures == 2) {
      inCapture = true;
      // The capture lasts until the stop has begun, so the stop falls inside it every time and not
      // between two captures.
      waitFor([&] { return !scout.isRunning(); });
    }
  };
  std::atomic<int> wakes{0};
  std::atomic<int> wakesWithWindowThumbnails{0};
  scout.start(
      [&] {
        ++wakes;
        if (withThumbnails(scout.list(ShareScout::kWindows)) > 0) ++wakesWithWindowThumbnails;
      },
      fake.feed());
  ASSERT_TRUE(waitFor([&] { return inCapture.load(); }));
  scout.stop();
  EXPECT_FALSE(scout.isRunning());
  EXPECT_EQ(windowCaptures.load(), 2); // the third window was never captured
  EXPECT_EQ(wakes.load(), 3);          // monitors twice, windows once
  EXPECT_EQ(wakesWithWindowThumbnails.load(), 0);
  EXPECT_TRUE(scout.list(ShareScout::kMonitors).empty());
  EXPECT_TRUE(scout.list(ShareScout::kWindows).empty());
  scout.stop(); // without a thread: nothing happens
}

TEST(ShareScout, StartingAgainBeginsFromEmptyLists) {
  FakeFeed fake;
  fake.monitors = {mon(1), mon(2)};
  ShareScout scout;
  scout.start([] {}, fake.feed());
  // Makes sure there are old thumbnails that the second start could wrongly keep.
  ASSERT_TRUE(waitFor([&] { return withThumbnails(scout.list(ShareScout::kMonitors)) == 2; }));
  std::mutex m;
  std::vector<size_t> thumbs;
  // Starts again without a stop() in between, while the first run is still going.
  scout.start(
      [&] {
        std::lock_guard<std::mutex> lock(m);
        thumbs.push_back(withThumbnails(scout.list(ShareScout::kMonitors)));
      },
      fake.feed());
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> lock(m);
    return !thumbs.empty();
  }));
  // The read below takes no lock, so it relies on no callback running once stop() has returned.
  scout.stop();
  EXPECT_EQ(thumbs[0], 0u); // the old thumbnails went with the old lists
}

class ShareScoutOnXvfb : public test::OnXvfb {};

TEST_F(ShareScoutOnXvfb, PublishesTheDesktopWithThumbnailsAndKeepsItsOrder) {
  test::XWindows helper(display());
  ASSERT_TRUE(helper.ok());
  const uint32_t a = helper.create("x=50 y=60 w=300 h=200 pattern=1 title=A");
  const uint32_t b = helper.create("x=500 y=60 w=400 h=100 pattern=2 title=B");
  ASSERT_TRUE(a && b);
  // stack() takes the windows from the bottom up, while the scout lists them from the top: {a, b}
  // here becomes {b, a} in the list.
  ASSERT_TRUE(helper.stack({a, b}));

  ShareScout scout;
  std::atomic<int> wakes{0};
  scout.start([&] { ++wakes; }, ShareScout::desktopFeed(display()));
  // The lists fill step by step, so the test waits until the monitor and both windows have their
  // thumbnails.
  auto complete = [&] {
    const auto m = scout.list(ShareScout::kMonitors);
    const auto w = scout.list(ShareScout::kWindows);
    return m.size() == 1 && withThumbnails(m) == 1 && w.size() == 2 && withThumbnails(w) == 2;
  };
  ASSERT_TRUE(waitFor(complete, std::chrono::milliseconds(2000)));
  const auto m = scout.list(ShareScout::kMonitors);
  EXPECT_EQ(m[0].source.title, u"Pantalla 1");
  EXPECT_EQ(m[0].thumbnail->width, 320);
  EXPECT_EQ(m[0].thumbnail->height, 180);
  auto w = scout.list(ShareScout::kWindows);
  EXPECT_EQ(ids(w), (std::vector<uint64_t>{b, a})); // top first
  // Each window is shrunk to fit 320 x 180 in its own proportions. For b, 400 x 100, the width
  // decides: 320 / 400 = 0.8 gives 320 x 80. For a, 300 x 200, the height does: 180 / 200 = 0.9
  // gives 270 x 180.
  const PictureSize sizes[] = {{320, 80}, {270, 180}};
  for (size_t i = 0; i < 2; ++i) {
    const Picture& t = *w[i].thumbnail;
    EXPECT_EQ(PictureSize({t.width, t.height}), sizes[i]);
    bool opaque = true, varied = false;
    // Steps by pixels of four bytes, the last being alpha. Comparing first bytes with the first
    // pixel's tells a painted window from one flat colour.
    for (size_t k = 0; k < t.bytes.size(); k += 4) {
      opaque = opaque && t.bytes[k + 3] == 255;
      varied = varied || t.bytes[k] != t.bytes[0];
    }
    EXPECT_TRUE(opaque);
    EXPECT_TRUE(varied);
  }

  // A new stacking keeps the listed order; a new window is appended.
  ASSERT_TRUE(helper.stack({b, a}));
  int seen = wakes.load();
  // Four more calls are as many as one scan makes.
  ASSERT_TRUE(waitFor([&] { return wakes.load() >= seen + 4; }));
  EXPECT_EQ(ids(scout.list(ShareScout::kWindows)), (std::vector<uint64_t>{b, a}));
  const uint32_t c = helper.create("x=100 y=400 w=200 h=150 pattern=3 title=C");
  ASSERT_TRUE(c);
  ASSERT_TRUE(helper.stack({b, a, c}));
  seen = wakes.load();
  ASSERT_TRUE(waitFor([&] { return wakes.load() >= seen + 4; }));
  EXPECT_EQ(ids(scout.list(ShareScout::kWindows)), (std::vector<uint64_t>{b, a, c}));

  scout.stop();
  EXPECT_TRUE(scout.list(ShareScout::kWindows).empty());
  ASSERT_TRUE(helper.stack({}));
}

// Thumbnails are taken 1:1 here (320 x 180 windows), so they must match
// what each window painted: whole where another covers it, as the share
// sends it; on a server without Composite only the plain grab is left.
TEST(ShareScoutThumbnails, ACoveredWindowShowsWhatItPainted) {
  const struct {
    const char* what;
    std::vector<std::string> serverArgs;
    std::vector<int> whole; // patterns whose thumbnails must match
  } cases[] = {{"composite", {}, {1, 2, 3}}, {"no composite", {"-extension", "Composite"}, {3}}};
  for (const auto& c : cases) {
    // Each case needs a server of its own, since extensions are chosen when it starts.
    test::XServer x(c.serverArgs);
    ASSERT_TRUE(x.ok()) << c.what;
    test::XWindows helper(x.display());
    ASSERT_TRUE(helper.ok());
    ASSERT_EQ(helper.command("warp 1900 1070"), "ok");
    const uint32_t half = helper.create("x=100 y=100 w=320 h=180 pattern=1 title=Half");
    const uint32_t hidden = helper.create("x=600 y=100 w=320 h=180 pattern=2 title=Hidden");
    const uint32_t open = helper.create("x=100 y=600 w=320 h=180 pattern=3 title=Open");
    // The cover spans x 260 to 960 and y 50 to 350. It hides the right half of the first window,
    // from 260 of 100 to 420, and all of the second, while the third starts below it at y 600.
    const uint32_t cover = helper.create("x=260 y=50 w=700 h=300 pattern=4 title=Cover");
    ASSERT_TRUE(half && hidden && open && cover);
    // The cover comes last and so lies on top.
    ASSERT_TRUE(helper.stack({half, hidden, open, cover}));
    const std::map<uint64_t, int> patterns{{half, 1}, {hidden, 2}, {open, 3}};

    ShareScout scout;
    scout.start([] {}, ShareScout::desktopFeed(x.display()));
    ASSERT_TRUE(waitFor([&] { return withThumbnails(scout.list(ShareScout::kWindows)) == 4; },
                        std::chrono::milliseconds(3000)))
        << c.what;
    for (const Found& f : scout.list(ShareScout::kWindows)) {
      const auto p = patterns.find(f.source.window);
      // The cover has no entry in the map: its thumbnail is waited for but not compared.
      if (p == patterns.end()) continue;
      if (std::find(c.whole.begin(), c.whole.end(), p->second) == c.whole.end()) continue;
      const Picture& t = *f.thumbnail;
      // The view only points into the thumbnail, which the list being looped over keeps alive.
      const PictureView v{t.bytes.data(), t.width, t.height, t.width * 4};
      EXPECT_EQ(test::patternMisses(v, p->second, 0, 0, 320, 180), 0) << c.what << " pattern " << p->second;
    }
    scout.stop();
  }
}

} // namespace
} // namespace vl

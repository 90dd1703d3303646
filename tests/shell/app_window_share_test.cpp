// Steering a share from the window: the picker's pages, tabs and picks, the
// options and when they save and restart, what every frame shows of the
// picker and the share, the sender's network callbacks over the session's
// stream state, and a share started and stopped in a real house.

#include "shell/app_window.h"
#include "tests/shell/house_members.h"

#include "media/stream_packet.h"
#include "model/json.h"
#include "model/text.h"
#include "transport/invite.h"

#include <gtest/gtest.h>

#include <thread>

namespace vl {
namespace {

using test::Member;
using test::Offline;
using test::TempDir;

// The upper limit for waits on other threads and on the network. A wait ends as soon as its
// condition holds, so the full time is spent only on a failure.
constexpr std::chrono::milliseconds kDeadline{10000};

// Sets the monitor handle and leaves the window handle alone; which of the two is set tells the
// kinds of source apart. A monitor has one text for both title and app.
ShareSource monitor(uint64_t id, const char16_t* title, int32_t w, int32_t h) {
  ShareSource s;
  s.monitor = id;
  s.title = s.app = title;
  s.width = w;
  s.height = h;
  return s;
}

// The pid is a made-up process. A test that needs a window of an unknown program sets it to 0
// afterwards.
ShareSource window(uint64_t id, const char16_t* title, const char16_t* app, int32_t w, int32_t h) {
  ShareSource s;
  s.window = id;
  s.pid = 4242;
  s.title = title;
  s.app = app;
  s.width = w;
  s.height = h;
  return s;
}

// The picker's lists without a desktop.
ShareScout::Feed feedOf(std::vector<ShareSource> monitors, std::vector<ShareSource> windows) {
  // The lists are captured by value, so the feed stays usable after the arguments are gone. The
  // short nap keeps the lister's rounds quick without a busy loop.
  ShareScout::Feed f;
  f.monitors = [monitors] { return monitors; };
  f.windows = [windows] { return windows; };
  f.thumbnail = [](const ShareSource&) { return Picture{}; };
  f.nap = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
  return f;
}

// The handles 11, 12 and 21 all differ, so one number is enough to tell which source was picked.
const std::vector<ShareSource> kMonitors{monitor(11, u"Pantalla 1", 1920, 1080), monitor(12, u"Pantalla 2", 1280, 1024)};
const std::vector<ShareSource> kWindows{window(21, u"Nivel 3 - Juego", u"Juego", 1280, 720)};

// Waits for both lists, since the scout fills them in the background and a pick made before that
// would find nothing. A failed ASSERT leaves only this helper, not the test that called it.
void startScout(AppWindow& app) {
  app.scout.start([] {}, feedOf(kMonitors, kWindows));
  ASSERT_TRUE(test::waitFor([&] {
    return app.scout.list(ShareScout::kMonitors).size() == 2 && app.scout.list(ShareScout::kWindows).size() == 1;
  }, kDeadline));
}

// A share of a source nothing captures: nobody watches it.
void startIdleShare(AppWindow& app, const ShareSource& source, std::atomic<int>* watchedCalls = nullptr) {
  ScreenShare::Network n;
  // Counts the calls so that a test can see whether the sender still uses these callbacks. The
  // counter is held by pointer and must outlive the running share.
  n.watched = [watchedCalls] {
    if (watchedCalls) ++*watchedCalls;
    return false;
  };
  n.canSend = [] { return true; };
  n.keyRequested = [] { return false; };
  n.slowCount = [] { return 0; };
  n.send = [](const std::vector<uint8_t>&) {};
  ShareOptions o = app.options.share;
  app.screenShare.start(source, o, n, [] {});
}

// Gives a null value when the profile is empty or does not parse, which the tests take as nothing
// saved.
JsonValue savedShare(const Offline& w) {
  JsonValue v;
  const std::string text = test::readFile(w.dir.path() / "config" / "profile.json");
  if (text.empty() || !JsonValue::parse(text, v)) return {};
  return v.get("share");
}

// A mark in the sender's statistics, which nothing else writes while
// nobody watches: a restart zeroes it.
void markStats(AppWindow& app) {
  std::lock_guard<std::mutex> lock(app.screenShare.statsMutex);
  app.screenShare.stats.width = 77;
}
// Holds only for the time since the last markStats(), so the mark has to be set again before each
// action that is checked.
bool restarted(AppWindow& app) { return app.screenShare.currentStats().width != 77; }

// --- the picker --------------------------------------------------------------

TEST(SharePicker, PagesTabsAndPicksChangeNoOptionAndRestartNothing) {
  Offline w;
  w.app.options.share.audio = false;
  startScout(w.app);
  startIdleShare(w.app, kMonitors[0]);
  markStats(w.app);

  // The value is a step, not a page number. The page is held between 0 and 50: a step back from 0
  // stays there, and 60 steps forward end at 50.
  w.app.shareAction("page", -1);
  EXPECT_EQ(w.app.sharePage, 0);
  for (int i = 0; i < 60; ++i) w.app.shareAction("page", 1);
  EXPECT_EQ(w.app.sharePage, 50);
  // Here the value is the tab itself. Changing tabs goes back to page 0, and 7, which is no tab,
  // ends on tab 0.
  w.app.shareAction("tab", 1);
  EXPECT_EQ(w.app.shareTab, 1);
  EXPECT_EQ(w.app.sharePage, 0);
  w.app.shareAction("tab", 7);
  EXPECT_EQ(w.app.shareTab, 0);

  struct Pick {
    uint8_t tab;
    int32_t index;
    std::optional<uint64_t> monitor; // the picked source afterwards
    std::optional<uint64_t> window;
  };
  // The rows build on each other, because a refused pick leaves the earlier one in place. Index 2
  // of two monitors picks nothing, index 1 picks 12, and 12 survives both an index of -1 and an
  // index past the only window. Picking window 21 then replaces the monitor.
  const Pick picks[] = {
      {0, 2, {}, {}},      // beyond the list
      {0, 1, 12, {}},      //
      {0, -1, 12, {}},     // before it
      {1, 1, 12, {}},      // the windows tab has one entry
      {1, 0, {}, 21},      //
      {0, 0, 11, {}},      //
  };
  for (const Pick& p : picks) {
    SCOPED_TRACE(p.index);
    w.app.shareTab = p.tab;
    w.app.shareAction("pick", p.index);
    // Fatal on a mismatch, because the picked source is dereferenced next.
    ASSERT_EQ(w.app.pickedSource.has_value(), p.monitor || p.window);
    if (p.monitor) {
      EXPECT_EQ(w.app.pickedSource->monitor, *p.monitor);
    }
    if (p.window) {
      EXPECT_EQ(w.app.pickedSource->window, *p.window);
    }
  }
  w.app.shareAction("nada", 1);
  // The mark was set once, before the first action, so this covers the pages, tabs, picks and the
  // unknown verb together.
  EXPECT_FALSE(restarted(w.app));
  EXPECT_TRUE(savedShare(w).isNull()); // nothing saved
}

TEST(SharePicker, OptionsSaveAndRestartOnlyWhenOneOfTheFiveChanges) {
  Offline w;
  w.app.options.share.audio = false;
  std::atomic<int> watchedCalls{0};
  startIdleShare(w.app, kWindows[0], &watchedCalls);
  const std::filesystem::path profile = w.dir.path() / "config" / "profile.json";

  struct Step {
    const char* verb;
    int32_t value;
    // The complete options after the step, in the order height, fps, text, audio, hardware, so a
    // verb that changes a neighbour by mistake is caught.
    ShareOptions after;
    bool saves;
  };
  // "text" sets three options: 1 gives 1440 at 15 frames and 0 gives 1080 at 30, which is why
  // "height" 1080 right after it changes nothing. "audio" and "hardware" flip: with the same value
  // of 0, audio goes on and hardware goes off.
  const Step steps[] = {
      {"text", 1, {1440, 15, true, false, true}, true},
      {"text", 1, {1440, 15, true, false, true}, false},
      {"text", 0, {1080, 30, false, false, true}, true},
      {"height", 1080, {1080, 30, false, false, true}, false},
      {"height", 720, {720, 30, false, false, true}, true},
      {"fps", 60, {720, 60, false, false, true}, true},
      {"fps", 60, {720, 60, false, false, true}, false},
      {"audio", 0, {720, 60, false, true, true}, true},
      {"hardware", 0, {720, 60, false, true, false}, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.verb) + " " + std::to_string(s.value));
    // With the file gone and the statistics marked before each step, a file or a zeroed mark
    // afterwards can only come from this step.
    std::filesystem::remove(profile);
    markStats(w.app);
    w.app.shareAction(s.verb, s.value);
    const ShareOptions& o = w.app.options.share;
    EXPECT_EQ(o.height, s.after.height);
    EXPECT_EQ(o.fps, s.after.fps);
    EXPECT_EQ(o.text, s.after.text);
    EXPECT_EQ(o.audio, s.after.audio);
    EXPECT_EQ(o.hardware, s.after.hardware);
    EXPECT_EQ(std::filesystem::exists(profile), s.saves);
    // A change restarts the running share with it; nothing else does.
    EXPECT_EQ(restarted(w.app), s.saves);
    // A step that changes nothing must leave the share running too, and the options it runs with
    // have to match the window's in both cases.
    ASSERT_TRUE(w.app.screenShare.running);
    EXPECT_EQ(w.app.screenShare.options.height, o.height);
    EXPECT_EQ(w.app.screenShare.options.fps, o.fps);
    EXPECT_EQ(w.app.screenShare.options.audio, o.audio);
    if (s.saves) {
      const JsonValue saved = savedShare(w);
      EXPECT_EQ(saved.get("height").numberOr(0), o.height);
      EXPECT_EQ(saved.get("fps").numberOr(0), o.fps);
      // Each fallback is the opposite of the expected value, so a key left out of the file cannot
      // pass.
      EXPECT_EQ(saved.get("text").boolOr(!o.text), o.text);
      EXPECT_EQ(saved.get("audio").boolOr(!o.audio), o.audio);
      EXPECT_EQ(saved.get("hardware").boolOr(!o.hardware), o.hardware);
    }
  }
  // The restarts kept the source and the callbacks.
  EXPECT_EQ(w.app.screenShare.source.window, 21u);
  // A count that rises after the last restart shows that the new sender still polls the callback
  // given to the first one.
  const int calls = watchedCalls;
  EXPECT_TRUE(test::waitFor([&] { return watchedCalls > calls; }, kDeadline));
  // Without a running share an option only saves.
  w.app.screenShare.stop();
  w.app.shareAction("fps", 15);
  EXPECT_FALSE(w.app.screenShare.running);
  EXPECT_EQ(savedShare(w).get("fps").numberOr(0), 15);
}

TEST(SharePicker, TheHintIsTheSendersCeilingForThePickedSizeInTheBox) {
  struct Case {
    const char* what;
    std::optional<ShareSource> picked;
    int32_t height, fps;
    const char* shown;
  };
  // The size is only ever reduced to fit the box. A 1280 x 720 window in the 1080 box stays as it
  // is, and a 3840 x 2160 screen in the 720 box shrinks to a third, also 1280 x 720, so both read
  // 2.7.
  const Case cases[] = {
      {"a 1280 x 720 window fits 1080 unchanged", kWindows[0], 1080, 30, "2.7"},
      {"nothing picked: 1920 x 1080", {}, 1440, 60, "7.6"},
      {"a large screen in the 720 box", monitor(1, u"Pantalla 1", 3840, 2160), 720, 30, "2.7"},
      {"the least", window(2, u"x", u"x", 16, 16), 720, 30, "0.6"},
      {"the most", monitor(1, u"Pantalla 1", 2560, 1440), 1440, 240, "20.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Offline w;
    // fillShare() fills in the estimate only while the picker is open.
    w.app.modal = ModalKind::Share;
    w.app.pickedSource = c.picked;
    w.app.options.share.height = c.height;
    w.app.options.share.fps = c.fps;
    RenderModel m;
    w.app.fillShare(m);
    EXPECT_EQ(m.shareEstimate, utf8ToWide(std::string("Hasta ") + c.shown +
                                          " Mbps de subida por cada persona que mira, desde la PC que tiene la "
                                          "casa abierta"));
  }
}

// A window that names no process says on its tile and in the options that
// it goes without sound; one whose program is known does not.
TEST(SharePicker, AWindowOfAnUnknownProgramSaysItIsSharedWithoutSound) {
  Offline w;
  ShareSource unknown = window(22, u"Sin dueño", u"una aplicación", 640, 480);
  // A pid of 0 means that no process is known, and so no program whose sound could be captured.
  unknown.pid = 0;
  ShareSource deep = window(23, u"Vieja", u"Vieja", 640, 480);
  // The colour depth in bits that the capture cannot read. Sources without the problem keep the
  // default and get an empty refusal.
  deep.unreadableDepth = 16;
  ShareSource deepScreen = kMonitors[1];
  deepScreen.unreadableDepth = 15;
  w.app.scout.start([] {}, feedOf({kMonitors[0], deepScreen}, {kWindows[0], unknown, deep}));
  ASSERT_TRUE(test::waitFor([&] { return w.app.scout.list(ShareScout::kWindows).size() == 3; }, kDeadline));
  w.app.modal = ModalKind::Share;
  w.app.shareTab = 1;
  const struct {
    std::optional<ShareSource> picked;
    bool noSound;
  } cases[] = {{kWindows[0], false}, {unknown, true}, {kMonitors[0], false}, {std::nullopt, false}};
  // A tile's mark depends on the tile's own window, while sharePickedNoSound follows the picked
  // source. A monitor gets no pid from its helper either, yet must not be marked.
  for (const auto& c : cases) {
    w.app.pickedSource = c.picked;
    RenderModel m;
    w.app.fillShare(m);
    ASSERT_EQ(m.shareTiles.size(), 3u);
    EXPECT_FALSE(m.shareTiles[0].noSound);
    EXPECT_TRUE(m.shareTiles[1].noSound);
    EXPECT_EQ(m.sharePickedNoSound, c.noSound);
  }
  // A source of colours the capture cannot read says so on its tile.
  const struct {
    int32_t tab;
    std::vector<std::u16string> refusals;
  } tabs[] = {{1, {u"", u"", u"No se puede transmitir esa ventana: usa colores de 16 bits"}},
              {0, {u"", u"No se puede transmitir esa pantalla: usa colores de 15 bits"}}};
  // There is one refusal per tile, in list order. The wording follows the kind of source and the
  // number its unreadableDepth.
  for (const auto& t : tabs) {
    w.app.shareTab = t.tab;
    RenderModel m;
    w.app.fillShare(m);
    std::vector<std::u16string> refusals;
    for (const auto& tile : m.shareTiles) refusals.push_back(tile.refusal);
    EXPECT_EQ(refusals, t.refusals) << t.tab;
  }
}

TEST(SharePicker, EachFrameShowsTheListThePickAndTheShare) {
  Offline w;
  w.app.options.share = {720, 60, false, false, true};
  startScout(w.app);
  w.app.modal = ModalKind::Share;
  w.app.shareTab = 0;
  // The page is passed on as it is, even past the end of a list of two, and the tiles still hold
  // the whole list.
  w.app.sharePage = 3;
  w.app.pickedSource = kMonitors[1];
  RenderModel m;
  w.app.fillShare(m);
  EXPECT_FALSE(m.sharing);
  EXPECT_FALSE(m.shareWindows);
  EXPECT_EQ(m.sharePage, 3);
  EXPECT_EQ(m.shareHeight, 720);
  EXPECT_EQ(m.shareFps, 60);
  EXPECT_FALSE(m.shareAudio);
  ASSERT_EQ(m.shareTiles.size(), 2u);
  EXPECT_EQ(m.shareTiles[0].title, u"Pantalla 1");
  EXPECT_EQ(m.shareTiles[0].sizeText, u"1920x1080");
  EXPECT_EQ(m.shareTiles[1].sizeText, u"1280x1024");
  EXPECT_EQ(m.shareSelected, 1);
  // The same window handle and monitor handle, whatever else differs.
  ShareSource same = kWindows[0];
  // Only the handles are compared, so a window that changes its title while the picker is open
  // stays selected.
  same.title = u"otro título";
  w.app.pickedSource = same;
  w.app.shareTab = 1;
  RenderModel windows;
  w.app.fillShare(windows);
  EXPECT_TRUE(windows.shareWindows);
  ASSERT_EQ(windows.shareTiles.size(), 1u);
  EXPECT_EQ(windows.shareTiles[0].title, u"Nivel 3 - Juego");
  EXPECT_EQ(windows.shareSelected, 0);

  // The status under the options: the application until pictures go out,
  // then what the sender reports.
  w.app.screenShare.source = kWindows[0];
  struct Status {
    ShareStats stats;
    const char16_t* text;
  };
  // A width of 0 means that no picture has gone out yet, so the application's name is shown. The
  // rate is given in bits per second: 4,200,000 reads 4.2, and 949,999 reads 0.9, just below the
  // point where rounding would give 1.0. The last field chooses between video card and processor.
  const Status statuses[] = {
      {{}, u"Transmitiendo Juego"},
      {{1920, 1080, 30, 4'200'000, true}, u"1920x1080 · 30 cuadros · 4.2 Mbps · placa de video"},
      {{1280, 720, 15, 949'999, false}, u"1280x720 · 15 cuadros · 0.9 Mbps · procesador"},
  };
  for (const Status& s : statuses) {
    {
      // Held only for the assignment, so that fillShare() can read the statistics without the test
      // holding their mutex.
      std::lock_guard<std::mutex> lock(w.app.screenShare.statsMutex);
      w.app.screenShare.stats = s.stats;
    }
    RenderModel status;
    w.app.fillShare(status);
    EXPECT_EQ(status.shareStats, s.text);
  }

  // A closed picker fills none of it and stops the lister.
  w.app.modal = ModalKind::None;
  RenderModel closed;
  w.app.fillShare(closed);
  EXPECT_TRUE(closed.shareTiles.empty());
  EXPECT_TRUE(closed.shareEstimate.empty());
  EXPECT_FALSE(w.app.scout.isRunning());
}

TEST(SharePicker, WhileSharingViewersByNameTheSoundWarningOnceAndTheEndOfTheSource) {
  Offline w;
  w.app.options.share.audio = false;
  startIdleShare(w.app, kWindows[0]);
  {
    std::lock_guard<std::mutex> lock(w.app.session.streamMutex);
    // "fantasma" is not among the house's users and is left out. The others keep the order of this
    // list, not that of the user map.
    w.app.session.streamViewers = {"u2", "fantasma", "u1"};
  }
  RenderModel m;
  m.house.users["u1"].name = "Ana";
  m.house.users["u2"].name = "Beto";
  w.app.fillShare(m);
  EXPECT_TRUE(m.sharing);
  EXPECT_EQ(m.viewerNames, (std::vector<std::string>{"Beto", "Ana"}));
  EXPECT_EQ(w.toast(), "");

  // The program's sound could not be captured: said once per share.
  w.app.screenShare.audio.failed = true;
  RenderModel once;
  w.app.fillShare(once);
  EXPECT_EQ(w.toast(), "Este sistema no permite transmitir el audio (hace falta PulseAudio o PipeWire)");
  // Cleared so that a second warning would show up in the toast.
  w.app.setToast("");
  RenderModel twice;
  w.app.fillShare(twice);
  EXPECT_EQ(w.toast(), "");

  // The sender saw its source go: the next frame ends the share.
  w.app.modal = ModalKind::Share;
  // The flag is all the sender leaves behind. The frame does the stopping, closing and telling,
  // then resets the flag so that it happens once.
  w.app.shareEnded = true;
  RenderModel ended;
  w.app.fillShare(ended);
  EXPECT_FALSE(ended.sharing);
  EXPECT_FALSE(w.app.screenShare.running);
  EXPECT_FALSE(w.app.shareEnded);
  EXPECT_EQ(w.app.modal, ModalKind::None);
  EXPECT_EQ(w.toast(), "Se cerró la ventana que transmitías");
  RenderModel after;
  w.app.fillShare(after);
  EXPECT_TRUE(after.viewerNames.empty());

  // A source whose colours cannot be read ends it saying why.
  const struct {
    ShareSource source;
    const char* toast;
  } unreadable[] = {{kWindows[0], "No se puede transmitir esa ventana: usa colores de 16 bits"},
                    {kMonitors[0], "No se puede transmitir esa pantalla: usa colores de 16 bits"}};
  // The same flag with a depth set gives another message: the depth takes the place of the news
  // that the window was closed.
  for (const auto& c : unreadable) {
    w.app.screenShare.source = c.source;
    w.app.screenShare.unreadableDepth = 16;
    w.app.shareEnded = true;
    RenderModel m;
    w.app.fillShare(m);
    EXPECT_EQ(w.toast(), c.toast);
  }
}

// --- the network callbacks ------------------------------------------------------

TEST(ShareNetwork, WhatMayBeSentFollowsThePacketsInFlight) {
  Offline w;
  ScreenShare::Network n = w.app.shareNetwork();
  HostManager& s = w.app.session;
  // Puts the session in a given state of sending. inFlightBytes has to equal the sum of
  // inFlightSizes, so both are set together under the lock.
  auto inFlight = [&](std::vector<uint64_t> sizes, int64_t lastNextAgoMs) {
    std::lock_guard<std::mutex> lock(s.streamMutex);
    s.inFlightSizes.assign(sizes.begin(), sizes.end());
    s.inFlightBytes = 0;
    for (uint64_t v : sizes) s.inFlightBytes += v;
    s.lastStreamNextMs = w.clock.monotonicMs() - lastNextAgoMs;
  };
  struct Case {
    const char* what;
    std::vector<uint64_t> sizes;
    int64_t agoMs;
    bool can;
    size_t left; // entries kept
  };
  // A single packet never blocks the next, whatever its size. From two on the sum must stay under
  // 614,400 bytes: 200,000 + 200,000 + 214,399 passes and one byte more does not. Forty packets
  // are too many at any size. After more than 5000 ms without an answer the queue is dropped and
  // sending goes on.
  const Case cases[] = {
      {"nothing in flight", {}, 0, true, 0},
      {"one packet of 700,000 bytes", {700'000}, 0, true, 1},
      {"two of 400,000", {400'000, 400'000}, 0, false, 2},
      {"39 small ones", std::vector<uint64_t>(39, 1000), 0, true, 39},
      {"40 small ones", std::vector<uint64_t>(40, 1000), 0, false, 40},
      {"three, a byte under the limit", {200'000, 200'000, 214'399}, 0, true, 3},
      {"three at the limit", {200'000, 200'000, 214'400}, 0, false, 3},
      {"two of 400,000 unanswered for 5000 ms", {400'000, 400'000}, 5000, false, 2},
      {"two of 400,000 unanswered for 5001 ms: given up", {400'000, 400'000}, 5001, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    inFlight(c.sizes, c.agoMs);
    // More than a question: when the wait has been too long, this call also empties the queue, as
    // checked below.
    EXPECT_EQ(n.canSend(), c.can);
    std::lock_guard<std::mutex> lock(s.streamMutex);
    EXPECT_EQ(s.inFlightSizes.size(), c.left);
    if (c.left == 0) {
      EXPECT_EQ(s.inFlightBytes, 0u);
    }
  }

  // Requests and congestion are taken once.
  s.streamKeyRequested = true;
  EXPECT_TRUE(n.keyRequested());
  EXPECT_FALSE(n.keyRequested());
  s.streamSlowLevel = 2;
  EXPECT_EQ(n.slowCount(), 2);
  EXPECT_EQ(n.slowCount(), 0);

  // Watched: connected with somebody watching.
  {
    std::lock_guard<std::mutex> lock(s.streamMutex);
    // With a viewer present, only the lack of a connection can make watched() false.
    s.streamViewers = {"u2"};
  }
  EXPECT_FALSE(n.watched()); // this session is not connected
}

TEST(ShareNetwork, OnlyPacketsWithinTheTransportsBoundsGoAndOnlyPicturesAreCounted) {
  Offline w;
  ScreenShare::Network n = w.app.shareNetwork();
  HostManager& s = w.app.session;
  // Writes the header fields that the sender checks: the tag at byte 0, the kind at 5, then width
  // and height with the low byte first. A width of 1280 becomes 0 and 5, since 5 * 256 = 1280.
  // Everything else stays zero.
  auto packet = [](size_t size, uint8_t kind, uint16_t width, uint16_t height) {
    std::vector<uint8_t> p(size, 0);
    if (size >= 10) {
      p[0] = 'S';
      p[5] = kind;
      p[6] = static_cast<uint8_t>(width);
      p[7] = static_cast<uint8_t>(width >> 8);
      p[8] = static_cast<uint8_t>(height);
      p[9] = static_cast<uint8_t>(height >> 8);
    }
    return p;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    // Whether the packet joins those in flight. False covers both the refused packets and sound,
    // which does not enter the queue.
    bool counted;
  };
  // Right in size, kind and measures, so the first byte is the only reason to refuse it.
  std::vector<uint8_t> untagged = packet(500, 1, 640, 480);
  untagged[0] = 'V';
  // Kinds 0 to 2 are pictures and 3 is sound. Pictures may measure from 16 x 16 to 2560 x 1440,
  // and the refused rows go just past one bound at a time. A packet of 10 bytes is all header and
  // carries no picture.
  const Case cases[] = {
      {"a key frame", packet(5000, 1, 1280, 720), true},
      {"a JPEG picture at the least size", packet(600, 0, 16, 16), true},
      {"a delta at the largest size", packet(kMaxStreamPacketSize, 2, 2560, 1440), true},
      {"sound of 994 bytes at 0 x 0", packet(994, 3, 0, 0), false},
      {"2562 wide", packet(5000, 1, 2562, 1440), false},
      {"15 high", packet(5000, 1, 640, 15), false},
      {"1441 high", packet(5000, 2, 640, 1441), false},
      {"kind 4", packet(5000, 4, 640, 480), false},
      {"too long", packet(kMaxStreamPacketSize + 1, 1, 640, 480), false},
      {"header only", packet(10, 0, 640, 480), false},
      {"not a stream packet", untagged, false},
  };
  uint64_t bytes = 0;
  size_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the time before the first packet, so the value checked at the end must have been set
    // by a send.
    if (count == 0) {
      std::lock_guard<std::mutex> lock(s.streamMutex);
      s.lastStreamNextMs = 0;
    }
    // Every case gets its own time, which lets the last check tell which send set the clock mark.
    w.clock.advance(10);
    n.send(c.bytes);
    if (c.counted) {
      bytes += c.bytes.size();
      ++count;
    }
    std::lock_guard<std::mutex> lock(s.streamMutex);
    EXPECT_EQ(s.inFlightSizes.size(), count);
    EXPECT_EQ(s.inFlightBytes, bytes);
    if (c.counted) {
      EXPECT_EQ(s.inFlightSizes.back(), c.bytes.size());
    }
  }
  // The wait for an answer starts with the first picture of an empty queue.
  std::lock_guard<std::mutex> lock(s.streamMutex);
  // With 11 cases the clock has moved 110 ms and the first packet went out at 10, so the mark lies
  // 100 ms back. The later pictures found the queue occupied and did not move it. This relies on
  // the first case being a counted one.
  EXPECT_EQ(s.lastStreamNextMs, w.clock.monotonicMs() - 10 * static_cast<int64_t>(std::size(cases) - 1));
}

// --- in a house ----------------------------------------------------------------

TEST(ShareInHouse, OpenStartAndStop) {
  test::ScopedEnv noDisplay("DISPLAY", ":4094"); // no monitors to pick from
  Offline offline;
  offline.app.openShare(); // not connected: nothing
  EXPECT_EQ(offline.app.modal, ModalKind::None);
  offline.app.pickedSource = kWindows[0];
  offline.app.startShare();
  EXPECT_FALSE(offline.app.screenShare.running);

  Member a;
  ASSERT_TRUE(a.open("aaaa", "Ana", test::freeLoopbackPortRun(3), [](AppLaunchOptions& o) { o.share.audio = false; }));
  ASSERT_TRUE(a.sees({"aaaa"}));
  // Everything openShare() has to reset is first given another value; otherwise the checks below
  // would pass without it doing anything.
  a.app.panel = PanelKind::Sounds;
  a.app.focus = Field::Chat;
  a.app.walkKeys = {0, 1, 0, 0};
  a.app.sharePage = 4;
  a.app.shareTab = 1;
  a.app.pickedSource = kWindows[0];
  a.app.openShare();
  EXPECT_EQ(a.app.modal, ModalKind::Share);
  EXPECT_EQ(a.app.panel, PanelKind::None);
  EXPECT_EQ(a.app.focus, Field::None);
  EXPECT_EQ(a.app.walkKeys, (std::array<uint8_t, 4>{}));
  EXPECT_EQ(a.app.sharePage, 0);
  EXPECT_EQ(a.app.shareTab, 0);
  EXPECT_FALSE(a.app.pickedSource); // no monitor on this desktop
  EXPECT_TRUE(a.app.scout.isRunning());
  a.app.shareAction("go", 0); // nothing picked: nothing starts
  EXPECT_FALSE(a.app.screenShare.running);
  // Colours the capture cannot read: refused at the pick, saying why.
  ShareSource deep = kWindows[0];
  deep.unreadableDepth = 16;
  a.app.pickedSource = deep;
  a.app.shareAction("go", 0);
  EXPECT_FALSE(a.app.screenShare.running);
  // The picker stays open after a refusal, so another source can be picked.
  EXPECT_EQ(a.app.modal, ModalKind::Share);
  EXPECT_EQ(a.toast(), "No se puede transmitir esa ventana: usa colores de 16 bits");

  // The house hears the program's name, not the window's title.
  a.app.pickedSource = kWindows[0];
  a.app.shareAction("go", 0);
  EXPECT_TRUE(a.app.screenShare.running);
  EXPECT_EQ(a.app.modal, ModalKind::None);
  EXPECT_EQ(a.toast(), "Transmitiendo Juego");
  // The title travels through the house before it shows in the user's entry, so it is waited for.
  EXPECT_TRUE(test::waitFor([&] { return a.user("aaaa").stream == "Juego"; }, kDeadline));
  RenderModel m;
  a.app.fillShare(m);
  // "go" closed the picker, and the frame just filled stopped the lister.
  EXPECT_FALSE(a.app.scout.isRunning());

  // Reopened during the share: its window is picked on the windows tab.
  a.app.openShare();
  EXPECT_EQ(a.app.shareTab, 1);
  ASSERT_TRUE(a.app.pickedSource);
  EXPECT_EQ(a.app.pickedSource->window, 21u);

  a.app.shareAction("stop", 0);
  EXPECT_FALSE(a.app.screenShare.running);
  EXPECT_EQ(a.app.modal, ModalKind::None);
  EXPECT_EQ(a.toast(), "Dejaste de transmitir");
  EXPECT_TRUE(test::waitFor([&] { return a.user("aaaa").stream.empty(); }, kDeadline));
  // Declared after the member, so the lock is released before the member is torn down.
  std::lock_guard<std::mutex> lock(a.app.session.streamMutex);
  EXPECT_TRUE(a.app.session.streamTitle.empty());
}

// The share belongs to the house it was started in: the new house never
// hears of it, since the session announces its stream again on arrival.
TEST(ShareInHouse, JoiningAnotherHouseWhileSharingEndsTheShareFirst) {
  test::ScopedEnv noDisplay("DISPLAY", ":4094");
  TempDir xdg;
  test::ScopedEnv keys("XDG_CONFIG_HOME", xdg.path().string()); // the joining code is kept sealed
  test::House old(realClock(), test::noSound(), test::noSound(), {},
                  [](AppLaunchOptions& o) { o.share.audio = false; });
  ASSERT_TRUE(old.ok);
  Member c;
  const uint16_t otherPort = test::freeLoopbackPortRun(3);
  ASSERT_TRUE(c.open("cccc", "Carla", otherPort));
  ASSERT_TRUE(c.sees({"cccc"}));

  AppWindow& b = old.b.app;
  std::filesystem::create_directories(old.b.dir.path() / "config"); // where the new house is kept
  b.pickedSource = kWindows[0];
  b.shareAction("go", 0);
  ASSERT_TRUE(b.screenShare.running);
  // The old house must have heard of the share first; only then does the empty title at the end
  // show that it was withdrawn.
  ASSERT_TRUE(test::waitFor([&] { return old.a.user("bbbb").stream == "Juego"; }, kDeadline));

  // Puts the invitation together from the second house's own key and port, at the loopback
  // address.
  Invite invite;
  invite.port = otherPort;
  invite.key = c.app.session.houseKey();
  invite.addresses = {"127.0.0.1"};
  ASSERT_TRUE(b.joinRoom(invite.encode()));
  // Checked without a wait: the share has to be over by the time joinRoom() returns.
  EXPECT_FALSE(b.screenShare.running);
  {
    std::lock_guard<std::mutex> lock(b.session.streamMutex);
    EXPECT_TRUE(b.session.streamTitle.empty());
  }
  EXPECT_EQ(old.b.toast(), "Dejaste de transmitir");
  // Both sides must have met in the new house before the missing title means anything.
  ASSERT_TRUE(c.sees({"cccc", "bbbb"}));
  ASSERT_TRUE(old.b.sees({"cccc", "bbbb"}));
  // Long enough for an announcement made on arrival to reach the new host.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // An absence cannot be waited for, so it is checked once after the fixed pause; the old house's
  // news below is an event and can be.
  EXPECT_TRUE(c.user("bbbb").stream.empty());
  EXPECT_TRUE(test::waitFor([&] { return old.a.user("bbbb").stream.empty(); }, kDeadline));
}

} // namespace
} // namespace vl

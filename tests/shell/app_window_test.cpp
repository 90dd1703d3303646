// The main window's logic without a display: creation and its failure,
// the wake, input, the frame tick and its period, unread counts, the
// paint's model from a real session, opening one's own new match, closing.

#include "shell/app_window.h"
#include "tests/shell/fake_window.h"
#include "shell/command_line.h"

#include "model/catalog.h"
#include "model/convert.h"
#include "model/map_grid.h"
#include "platform/net.h"
#include "tests/support/http_server.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace vl {
namespace {

using test::FakeWindow;
using test::ManualClock;
using test::TempDir;

// Passed to each waitFor in this file that depends on other threads, such as the house connecting
// or a picture arriving. A wait that runs out fails its ASSERT_TRUE instead of hanging the run.
constexpr std::chrono::milliseconds kDeadline{8000};

// A window whose session is only prepared: nothing connects, the replica is
// the test's to fill.
struct OfflineWindow {
  // The initializer list replaces the default initializer of app, so the window reads the manual
  // clock and time stands still until a test advances it. This relies on clock being declared
  // before app, since members are built in declaration order.
  explicit OfflineWindow(AppLaunchOptions o = {}) : app(test::heldClock(clock), test::noSound()) {
    // The same id is the replica key in dropOwn, addOwn and own, so these four places must agree.
    o.userId = "me";
    o.showSetup = true; // the wizard only prepares the session
    o.statePath = (dir.path() / "house_state.json").string();
    o.look = "x";
    o.rulesPath = (dir.path() / "config" / "rules.json").string();
    // EXPECT is used because gtest's ASSERT macros return from the enclosing function, which a
    // constructor does not allow. A failed create is therefore reported, but the test body still
    // runs.
    EXPECT_TRUE(app.create(o, fake.port()));
    EXPECT_TRUE(test::soundSettled(app)); // the voice engine runs
    // This has to come after create, which reads showSetup to decide whether the session is
    // started. Clearing the flag afterwards gives ordinary window behaviour on a session that is
    // still only prepared.
    app.wizardOn = false; // the tests drive the ordinary window
    // The wizard's first step leaves the focus on the profile name. A focused field counts as
    // activity on every tick, so leaving it there would keep the idle period from ever being
    // reached.
    app.focus = Field::None;
  }
  // Erasing an absent member does nothing, so a test can call this without knowing whether
  // preparing the session has already put the own member into the replica.
  void dropOwn() {
    std::lock_guard<std::mutex> lock(app.session.stateMutex);
    app.session.replica.users.erase("me");
  }
  // Sets the real and the drawn position together and marks the drawn one valid, so the very next
  // tick can walk. With drawValid left false, the first tick would only place the avatar.
  void addOwn(Vec2 at) {
    std::lock_guard<std::mutex> lock(app.session.stateMutex);
    UserState& u = app.session.replica.users["me"];
    u.id = "me";
    u.x = u.drawX = at.x;
    u.y = u.drawY = at.y;
    u.drawValid = true;
  }
  // Returns a copy taken under the lock, so checks do not race with the session. The lookup uses
  // operator[], so calling this after dropOwn puts an empty own member back into the replica.
  UserState own() {
    std::lock_guard<std::mutex> lock(app.session.stateMutex);
    return app.session.replica.users["me"];
  }
  // The order of these members matters: app is declared last, so it is destroyed first, while the
  // folder, the clock and the fake window it uses still exist.
  TempDir dir;
  ManualClock clock;
  FakeWindow fake;
  AppWindow app{realClock(), test::noSound()};
};

// --- creation ---------------------------------------------------------------

TEST(AppWindowCreate, StartsEverythingInOrderAndStopsItOnDestroy) {
  TempDir dir;
  FakeWindow fake;
  AppWindow app{realClock(), test::noSound()};
  // Kept in a variable because the end of the test listens on the same port to show that shutdown
  // has released it.
  const uint16_t port = test::freeLoopbackPortRun(3);
  ASSERT_TRUE(app.create(test::ownHouseOptions(dir, "u1", "Ana", port), fake.port()));
  // The two escapes are the UTF-8 bytes of the middle dot. The space after them matters: a hex
  // escape takes in every hex digit that follows, so an A directly behind it would become part of
  // the escape.
  EXPECT_EQ(fake.spec.title, "Velmora \xC2\xB7 Ana");
  EXPECT_EQ(fake.spec.widthDip, 1120);
  EXPECT_EQ(fake.spec.heightDip, 740);
  EXPECT_EQ(fake.spec.minWidthDip, 560);
  EXPECT_EQ(fake.spec.minHeightDip, 420);
  const std::vector<std::string> started{"create",   "addTray",          "watchSession",
                                         "registerHotkeys", "show", "setTimer 1 33",
                                         "setTimer 2 2500"};
  EXPECT_EQ(fake.calls, started);
  // Fatal on purpose, as the next lines index the vector and would read past its end if fewer
  // hotkeys had been registered.
  ASSERT_EQ(fake.hotkeys.size(), 3u);
  EXPECT_EQ(fake.hotkeys[0].vk, 'A');
  EXPECT_EQ(fake.hotkeys[1].vk, 'M');
  EXPECT_EQ(fake.hotkeys[2].vk, 'D');
  for (const Hotkey& h : fake.hotkeys) EXPECT_TRUE(h.ctrl && h.shift);
  EXPECT_TRUE(app.session.running);
  // Both flags are set by the session's own threads some time after create returns, so they are
  // polled. Waiting for them also means that onDestroy below has to stop a session that is fully
  // up.
  ASSERT_TRUE(test::waitFor([&] { return app.session.hosting && app.session.connected; }, kDeadline));
  ASSERT_TRUE(test::soundSettled(app)); // the sound worker has started the engine
  EXPECT_TRUE(app.voice.mixer.joinable()); // the mixer runs without any device
  // The share picker's lister, as its dialog starts it.
  ShareScout::Feed feed;
  // The feed returns no monitors, no windows and empty pictures, so the scout's thread runs
  // without touching a real screen. The short nap keeps its loop from spinning while letting it
  // come round quickly to a stop request.
  feed.monitors = [] { return std::vector<ShareSource>{}; };
  feed.windows = [] { return std::vector<ShareSource>{}; };
  feed.thumbnail = [](const ShareSource&) { return Picture{}; };
  feed.nap = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
  app.scout.start([&app] { app.wakeUiThread(); }, feed);

  // Forgets the calls made during creation, so the next comparison covers the shutdown alone.
  fake.calls.clear();
  app.onDestroy();
  const std::vector<std::string> stopped{"unregisterHotkeys", "unwatchSession", "killTimer 1",
                                         "killTimer 2", "removeTray"};
  EXPECT_EQ(fake.calls, stopped);
  EXPECT_FALSE(app.session.running);
  EXPECT_FALSE(app.session.managerThread.joinable());
  EXPECT_FALSE(app.session.hosting);
  EXPECT_FALSE(app.voice.mixer.joinable());
  EXPECT_FALSE(app.scout.isRunning());
  // Every worker joined: the house port is free again.
  net::Socket again = net::listenTcp("127.0.0.1", port);
  EXPECT_TRUE(again.valid());
  // A wake after the window went posts nothing.
  const int posted = fake.wakesPosted;
  // A wake that is still pending would swallow the next one, and the count would then stay the
  // same for the wrong reason. Clearing the flag leaves the missing window as the cause.
  app.wakePending = false;
  app.wakeUiThread();
  EXPECT_EQ(fake.wakesPosted.load(), posted);
}

// The fake refuses to make a window. Its log must then end at the create call, with no tray,
// hotkeys, timers or session, so a caller that gets false has nothing to undo.
TEST(AppWindowCreate, NoWindowMeansNothingStarted) {
  TempDir dir;
  FakeWindow fake;
  fake.createResult = false;
  AppWindow app{realClock(), test::noSound()};
  EXPECT_FALSE(app.create(test::ownHouseOptions(dir, "u1", "Ana", test::freeLoopbackPort()), fake.port()));
  EXPECT_EQ(fake.calls, std::vector<std::string>{"create"});
  EXPECT_FALSE(app.session.running);
  EXPECT_TRUE(fake.timers.empty());
  // There is no window to receive a post, so the wake must be dropped rather than counted.
  app.wakeUiThread();
  EXPECT_EQ(fake.wakesPosted.load(), 0);
}

// Each row gives the launch options and the window state expected right after create. The wizard
// decides whether the session starts, setupDone moves the wizard to step 3, and inChat picks the
// view; the focus follows from these.
TEST(AppWindowCreate, ViewFocusAndFieldsFollowTheOptions) {
  struct Case {
    const char* what;
    bool wizard;
    bool setupDone;
    bool inChat;
    std::string name;
    int32_t step;
    int32_t view;
    int32_t focus;
    std::u16string nameField;
  };
  // The first row's default name becomes an empty field in the wizard, so the user types a name of
  // their own. The fourth row has the same name without a wizard, and there it stays in the field.
  const Case cases[] = {
      {"wizard, default name", true, false, false, "Jugador", 0, MainView::House, Field::ProfileName, u""},
      {"wizard, own name", true, false, false, "Ana", 0, MainView::House, Field::ProfileName, u"Ana"},
      {"wizard at the room choice", true, true, true, "Ana", 3, MainView::Chat, Field::Chat, u"Ana"},
      {"no wizard, chat first", false, false, true, "Jugador", 0, MainView::Chat, Field::Chat, u"Jugador"},
      {"no wizard, house", false, false, false, "Ana", 0, MainView::House, Field::None, u"Ana"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Every case gets its own folder, fake and window, because create leaves state behind that
    // would leak into the next row.
    FakeWindow fake;
    AppWindow app{realClock(), test::noSound()};
    AppLaunchOptions o = test::ownHouseOptions(dir, "u1", c.name, test::freeLoopbackPortRun(3));
    o.showSetup = c.wizard;
    o.setupDone = c.setupDone;
    o.startInChat = c.inChat;
    o.bio = "hola";
    ASSERT_TRUE(app.create(o, fake.port()));
    EXPECT_EQ(app.wizardOn, c.wizard);
    EXPECT_EQ(app.wizardStep, c.step);
    EXPECT_EQ(app.view, c.view);
    EXPECT_EQ(app.focus, c.focus);
    EXPECT_EQ(app.fields[Field::ProfileName].text, c.nameField);
    EXPECT_EQ(app.fields[Field::ProfileBio].text, u"hola");
    // Only prepared while the wizard shows; started otherwise.
    EXPECT_EQ(app.session.running.load(), !c.wizard);
    // A user without a look gets one before the session is prepared.
    if (c.wizard) {
      EXPECT_FALSE(app.options.look.empty());
    }
    // These limits count UTF-16 units, since the field's text is a u16string. An emoji outside the
    // basic plane uses up two of them.
    EXPECT_EQ(app.fields[Field::Chat].maxLength, 480u);
    EXPECT_EQ(app.fields[Field::InviteCode].maxLength, 600u);
    EXPECT_EQ(app.fields[Field::Search].maxLength, 200u);
    app.onDestroy();
  }
}

// Runs the same damaged file through both ways of starting. Without a name the wizard opens and
// carries the notice; with a name given there is no wizard and the toast carries it. In both, the
// damaged text is kept and a new valid profile is written.
TEST(AppWindowCreate, ADamagedProfileIsToldOnTheWizardsFirstStep) {
  namespace fs = std::filesystem;
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "--name given" : "first start");
    TempDir dir;
    const fs::path profile = dir.path() / "config" / "profile.json";
    fs::create_directories(profile.parent_path());
    // The object is cut off after its first member, so parsing fails although a name can be read
    // in the text. The name field checked below must be empty, which shows that nothing is
    // salvaged from a broken file.
    test::writeFile(profile, "{\"name\": \"Ana\",");
    AppLaunchOptions o = buildLaunchOptions(profile.string());
    // Remembered before create, so the id found in the saved file can be compared with the one
    // made here. A second id made later on would split the user's identity between this run and
    // the next.
    const std::string madeId = o.userId;
    o.statePath = (dir.path() / "house_state.json").string();
    o.rulesPath = (dir.path() / "config" / "rules.json").string();
    o.port = test::freeLoopbackPortRun(3);
    o.discoveryPort = 0;
    CommandLine cl;
    // A name from the command line is what turns the wizard off for this start, as the wizardOn
    // check below shows.
    if (named) cl.nameOverride = "Bea";
    applyOverrides(o, cl);
    const std::string notice = "Tu perfil estaba dañado: lo guardé aparte como profile.json.corrupt";

    FakeWindow fake;
    AppWindow app{realClock(), test::noSound()};
    ASSERT_TRUE(app.create(o, fake.port()));
    EXPECT_EQ(app.wizardOn, !named);
    if (named) {
      // No wizard to show it: the toast says it instead.
      std::lock_guard<std::mutex> lock(app.toastMutex);
      EXPECT_EQ(app.toast, notice);
    } else {
      EXPECT_EQ(app.wizardStep, 0);
      EXPECT_EQ(app.buildModel().wizardNotice, notice);
      EXPECT_EQ(app.fields[Field::ProfileName].text, u"");
      // The new profile takes the wizard's keys under the id made now.
      app.fields[Field::ProfileName].set(u"Ana");
      // Leaving the first step is what saves the profile: the file read below holds the name typed
      // on the line before. No toast may appear, since the wizard has already shown the notice.
      app.startStep(1);
      EXPECT_EQ(app.wizardStep, 1);
      std::lock_guard<std::mutex> lock(app.toastMutex);
      EXPECT_EQ(app.toast, "");
    }
    JsonValue saved;
    ASSERT_TRUE(JsonValue::parse(test::readFile(profile), saved));
    EXPECT_EQ(readString(saved, "userId", ""), madeId);
    // The overriding name is not written to the file. The run with Bea saves an empty name, while
    // the wizard run saves the Ana that was typed.
    EXPECT_EQ(readString(saved, "name", ""), named ? "" : "Ana");
    // The copy has to match the damaged text byte for byte, so that the user can still recover
    // something from it by hand.
    EXPECT_EQ(test::readFile(dir.path() / "config" / "profile.json.corrupt"), "{\"name\": \"Ana\",");
    app.onDestroy();
  }
}

// --- the wake ---------------------------------------------------------------

TEST(AppWindowWake, ManyWakesQueueOneUntilItIsHandled) {
  OfflineWindow w;
  std::vector<std::thread> workers;
  for (int t = 0; t < 5; ++t)
    workers.emplace_back([&] {
      for (int i = 0; i < 10; ++i) w.app.wakeUiThread();
    });
  // All workers have to be finished before the counters are read, or a late call could change them
  // between two checks.
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(w.fake.wakesPosted.load(), 1);
  EXPECT_TRUE(w.app.wakePending);

  const int before = w.fake.invalidations;
  w.app.onWake();
  EXPECT_FALSE(w.app.wakePending);
  EXPECT_EQ(w.fake.invalidations, before + 1);
  w.app.wakeUiThread();
  EXPECT_EQ(w.fake.wakesPosted.load(), 2);

  // A post that fails leaves the way open for the next one.
  w.app.onWake();
  w.fake.postSucceeds = false;
  w.app.wakeUiThread();
  EXPECT_FALSE(w.app.wakePending);
  w.app.wakeUiThread();
  // The fake also counts attempts that fail: two posts from before plus two failed ones make 4.
  // Had the first failure left wakePending set, the second attempt would have been swallowed and
  // the count would be 3.
  EXPECT_EQ(w.fake.wakesPosted.load(), 4);

  // Hidden in the tray: handled, but nothing is repainted.
  w.app.hiddenInTray = true;
  const int hidden = w.fake.invalidations;
  w.app.onWake();
  EXPECT_EQ(w.fake.invalidations, hidden);
}

// After joinOwnMatchSoon, each wake looks through the match list for a match owned by this user
// that was not there before. Finding one opens it and resets whatever could cover it or keep
// sending input elsewhere.
TEST(AppWindowWake, OpensTheFirstOwnMatchThatIsNew) {
  OfflineWindow w;
  // Replaces the whole list under matchesMutex, the way a new list from the host would. The order
  // of the entries is kept, and the expected result depends on it.
  auto list = [&](std::vector<std::pair<int32_t, std::string>> ms) {
    std::lock_guard<std::mutex> lock(w.app.session.matchesMutex);
    w.app.session.matches.clear();
    for (const auto& [id, owner] : ms) {
      Match m;
      m.id = id;
      m.owner = owner;
      w.app.session.matches.push_back(m);
    }
  };
  // An older match of one's own is listed while the new one is on its way.
  list({{4, "me"}, {5, "other"}});
  // The dialog, panel, focus and held keys are all set to something, so the checks after the
  // opening show that each of them was really reset and not just empty from the start.
  w.app.modal = ModalKind::Settings;
  w.app.panel = PanelKind::Rooms;
  w.app.focus = Field::Chat;
  w.app.walkKeys = {1, 0, 0, 0};
  w.app.matchKeys = kMatchUp;
  w.app.joinOwnMatchSoon();
  w.app.onWake();
  EXPECT_TRUE(w.app.joinOwnMatchPending);
  EXPECT_EQ(w.app.openMatchId, 0);
  EXPECT_EQ(w.app.modal, ModalKind::Settings);

  // Traced in list order: 12 belongs to someone else, 4 is one's own but was listed before the
  // request, 9 is one's own and new, so it is opened. 11 would qualify too but comes later.
  list({{12, "other"}, {4, "me"}, {9, "me"}, {11, "me"}});
  w.app.onWake();
  EXPECT_FALSE(w.app.joinOwnMatchPending);
  EXPECT_EQ(w.app.openMatchId, 9);
  EXPECT_EQ(w.app.view, MainView::Games);
  EXPECT_EQ(w.app.panel, PanelKind::None);
  EXPECT_EQ(w.app.modal, ModalKind::None);
  EXPECT_EQ(w.app.focus, Field::None);
  EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{}));
  EXPECT_EQ(w.app.matchKeys, 0);

  // Once opened, later wakes leave the view alone.
  w.app.openMatchId = 0;
  w.app.onWake();
  EXPECT_EQ(w.app.openMatchId, 0);
}

// The first request for a remote picture returns an empty path and starts the download; its
// completion wakes the window, and the next request finds the file. A paint can therefore ask
// every time without waiting for the network.
TEST(AppWindowWake, APictureDownloadWakesTheWindowAndThenResolves) {
  TempDir cache;
  // Sends the picture cache to a temporary folder, so the test neither reads nor fills the cache
  // of the user running it. It must be in place before the window is created.
  test::ScopedEnv home("XDG_CACHE_HOME", cache.str());
  test::HttpServer server([](const test::HttpRequest&) { return test::HttpReply(200, "picture"); });
  server.start();
  OfflineWindow w;
  const std::string url = server.url("/fondo.png");
  EXPECT_EQ(w.app.resolveImage(url), std::filesystem::path()); // on its way
  ASSERT_TRUE(test::waitFor([&] { return w.fake.wakesPosted > 0; }, kDeadline));
  const std::filesystem::path file = w.app.resolveImage(url);
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(test::readFile(file), "picture");

  // Local pictures: relative ones live in the theme folder.
  EXPECT_EQ(w.app.resolveImage("fondos/a.png"), w.dir.path() / "config" / "fondos" / "a.png");
  EXPECT_EQ(w.app.resolveImage("/srv/b.png"), std::filesystem::path("/srv/b.png"));
  // A picture id that is no stored file is not found.
  EXPECT_TRUE(w.app.resolvePicture("0123456789abcdef0123456789abcdef").empty());

  // The shutdown stops the cache: nothing wakes the window afterwards.
  w.app.onDestroy();
  // The optional is empty after the shutdown, so code that may run later has to check it before
  // use.
  EXPECT_FALSE(w.app.themes.has_value());
}

// --- input --------------------------------------------------------------------

TEST(AppWindowInput, ClicksFocusTheComposerPressTheActionOrLeaveFocusAreasAlone) {
  OfflineWindow w;
  w.app.view = MainView::Chat;
  // A held walk key is set before the click. Once the composer has the focus, keys go to the text,
  // so the walk must end here or the avatar would keep going.
  w.app.walkKeys = {0, 1, 0, 0};
  w.app.onLeftClick(500, 300);
  EXPECT_EQ(w.app.focus, Field::Chat);
  EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{}));

  // With a dialog open the focus leaves the composer.
  w.app.modal = ModalKind::Fridge;
  w.app.onLeftClick(500, 300);
  EXPECT_EQ(w.app.focus, Field::None);

  // A "focus:" area sets the focus itself: the click does not move it first.
  w.app.modal = ModalKind::None;
  w.app.focus = Field::Note;
  // The area covers x from 100 to 150 and y from 100 to 120. The click below at (150, 120) lands
  // on the last point that still counts, so the hit test includes its far edges.
  w.app.hits.add("focus:2", RectF{100, 100, 50, 20});
  w.app.onLeftClick(150, 120); // on the right and bottom edges
  EXPECT_EQ(w.app.focus, Field::Note);

  // In the games view with a match open the click holds the action key.
  w.app.view = MainView::Games;
  w.app.openMatchId = 3;
  // Outside the area registered above, so the click reaches the match instead. The action bit
  // stays set until the button is released.
  w.app.onLeftClick(700, 500);
  EXPECT_EQ(w.app.matchKeys, kMatchAction);
  w.app.onButtonUp(1, 700, 500);
  EXPECT_EQ(w.app.matchKeys, 0);

  // Device pixels become DIPs at the window's DPI; a click is activity.
  w.fake.dpi = 144;
  // Pretends that the window is idle. The click has to change both the remembered interval and the
  // running timer, or the next frame would still come at the slow pace.
  w.app.frameIntervalMs = 200;
  w.app.onLeftClick(300, 150);
  EXPECT_FLOAT_EQ(w.app.mousePos.x, 200);
  EXPECT_FLOAT_EQ(w.app.mousePos.y, 100);
  EXPECT_EQ(w.app.frameIntervalMs, 33);
  EXPECT_EQ(w.fake.timers[kFrameTimer], 33);
}

// The modal is looked at first, then the sounds panel, then the view. Direction 1 means away from
// the user and -1 towards. Fields ending in 0 are starting values; the same names without it are
// what the wheel must leave behind.
TEST(AppWindowInput, WheelScrollsZoomsAndTurnsPages) {
  struct Case {
    const char* what;
    int32_t view;
    int32_t panel;
    int32_t modal;
    bool decor;
    Vec2 at;
    int direction;
    float chat0, side0;
    int32_t page0, zoom0;
    float chat, side;
    int32_t page, zoom;
    bool repaint;
  };
  // Side list at (0,0)-(200,400); chat max 300, side max 100.
  const Case cases[] = {
      {"modal: nothing", MainView::Chat, 0, ModalKind::Card, false, {50, 50}, 1, 10, 10, 1, 2, 10, 10, 1, 2, false},
      {"sounds panel, towards", MainView::House, PanelKind::Sounds, 0, false, {50, 50}, -1, 0, 0, 1, 2, 0, 0, 2, 2, true},
      {"sounds panel, away, not below 0", MainView::House, PanelKind::Sounds, 0, false, {50, 50}, 1, 0, 0, 0, 2, 0, 0, 0, 2, true},
      {"chat, messages away", MainView::Chat, 0, 0, false, {500, 50}, 1, 10, 0, 0, 2, 74, 0, 0, 2, true},
      {"chat, messages towards, floor 0", MainView::Chat, 0, 0, false, {500, 50}, -1, 10, 0, 0, 2, 0, 0, 0, 2, true},
      {"chat, messages away, capped", MainView::Chat, 0, 0, false, {500, 50}, 1, 280, 0, 0, 2, 300, 0, 0, 2, true},
      {"chat, side list towards", MainView::Chat, 0, 0, false, {200, 400}, -1, 0, 60, 0, 2, 0, 100, 0, 2, true},
      {"chat, side list away", MainView::Chat, 0, 0, false, {20, 20}, 1, 0, 60, 0, 2, 0, 6, 0, 2, true},
      {"decor panel", MainView::House, 0, 0, true, {700, 650}, -1, 0, 0, 0, 3, 0, 0, 1, 3, true},
      {"house, zoom in", MainView::House, 0, 0, false, {700, 300}, 1, 0, 0, 0, 4, 0, 0, 0, 5, true},
      {"house, zoom stops at 5", MainView::House, 0, 0, false, {700, 300}, 1, 0, 0, 0, 5, 0, 0, 0, 5, true},
      {"house, zoom stops at 1", MainView::House, 0, 0, false, {700, 300}, -1, 0, 0, 0, 1, 0, 0, 0, 1, true},
      {"games: repaint only", MainView::Games, 0, 0, false, {700, 300}, 1, 0, 0, 0, 2, 0, 0, 0, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OfflineWindow w;
    // Areas and scroll limits normally come from a paint. No frame is drawn here, so they are
    // filled in by hand, and before the wheel event that reads them.
    w.app.hits.sidebarListRect = RectF{0, 0, 200, 400};
    w.app.hits.decorPanelRect = RectF{600, 600, 400, 100};
    w.app.hits.chatMaxScroll = 300;
    w.app.hits.sidebarMaxScroll = 100;
    w.app.view = c.view;
    w.app.panel = c.panel;
    w.app.modal = c.modal;
    w.app.decorMode = c.decor;
    w.app.mousePos = c.at;
    w.app.chatScroll = c.chat0;
    w.app.sideScroll = c.side0;
    w.app.decorPage = c.page0;
    w.app.zoom = c.zoom0;
    const int before = w.fake.invalidations;
    w.app.onMouseWheel(c.direction);
    EXPECT_FLOAT_EQ(w.app.chatScroll, c.chat);
    EXPECT_FLOAT_EQ(w.app.sideScroll, c.side);
    EXPECT_EQ(w.app.decorPage, c.page);
    EXPECT_EQ(w.app.zoom, c.zoom);
    // Compares for more than before, not for exactly one more, so a handler may ask for several
    // repaints. The modal row is the one that must ask for none.
    EXPECT_EQ(w.fake.invalidations > before, c.repaint);
  }
}

TEST(AppWindowInput, CharacterInput) {
  // One visible character but two UTF-16 units. That is why the caret stands at 3 at the end of
  // the text made of one letter and this emoji.
  const std::u16string emoji = u"\U0001F600"; // a surrogate pair
  struct Case {
    const char* what;
    int32_t focus;
    std::u16string text;
    // Equal caret and anchor mean no selection. The anchor may lie on either side: (1, 3) and (3,
    // 1) both select the middle two letters of abcd.
    size_t caret, anchor;
    std::u16string units;
    std::u16string want;
  };
  const Case cases[] = {
      {"letters go in at the caret", Field::Chat, u"ac", 1, 1, u"b", u"abc"},
      {"a pair arrives unit by unit", Field::Chat, u"a", 1, 1, emoji, u"a" + emoji},
      {"backspace removes one unit", Field::Chat, u"abc", 3, 3, u"\b", u"ab"},
      {"backspace removes a whole pair", Field::Chat, u"a" + emoji, 3, 3, u"\b", u"a"},
      {"backspace at the start", Field::Chat, u"abc", 0, 0, u"\b", u"abc"},
      {"backspace erases the selection", Field::Chat, u"abcd", 1, 3, u"\b", u"ad"},
      {"typing replaces the selection", Field::Chat, u"abcd", 3, 1, u"x", u"axd"},
      {"control characters are ignored", Field::Chat, u"ab", 2, 2, u"\t\n\x1b\x7f", u"ab"},
      {"no focused field, nothing", Field::None, u"", 0, 0, u"abc", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OfflineWindow w;
    w.app.focus = c.focus;
    // Field::None is not the index of a field. For that row the composer's field is watched
    // instead, to show that characters without a focus do not end up there.
    TextField& f = w.app.fields[c.focus == Field::None ? Field::Chat : c.focus];
    f.text = c.text;
    f.caret = c.caret;
    f.anchor = c.anchor;
    // Characters are delivered one UTF-16 unit at a time, so half of a surrogate pair has to be
    // stored as it comes. Dropping a lone half would lose every emoji.
    for (char16_t u : c.units) w.app.onChar(u);
    EXPECT_EQ(f.text, c.want);
  }

  // Enter with no field: the composer in the chat and house views, nothing
  // in the games view or with a dialog open.
  struct EnterCase {
    int32_t view;
    int32_t modal;
    int32_t focus;
  };
  for (const EnterCase c : {EnterCase{MainView::Chat, 0, Field::Chat}, EnterCase{MainView::House, 0, Field::Chat},
                            EnterCase{MainView::Games, 0, Field::None},
                            EnterCase{MainView::Chat, ModalKind::Search, Field::None}}) {
    OfflineWindow w;
    w.app.view = c.view;
    w.app.modal = c.modal;
    w.app.walkKeys = {1, 1, 0, 0};
    // 13 is the carriage return that Enter sends. The walk keys set above must be cleared in the
    // rows where the focus moves to the composer.
    w.app.onChar(13);
    EXPECT_EQ(w.app.focus, c.focus) << c.view << " " << c.modal;
    if (c.focus == Field::Chat) {
      EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{}));
    }
  }
}

// One window goes through all of these steps, so state carries over: the Card dialog opened in the
// key part is still open during the focus loss and hotkey parts.
TEST(AppWindowInput, KeysTrayHotkeysAndFocusLoss) {
  OfflineWindow w;
  // A released key lets go of its match bit, only in an open match.
  w.app.view = MainView::Games;
  w.app.openMatchId = 2;
  w.app.matchKeys = kMatchLeft | kMatchUp | kMatchAction;
  w.app.onKeyUp('A');
  EXPECT_EQ(w.app.matchKeys, kMatchUp | kMatchAction);
  // Here 32 is the space bar, which holds the action bit, and 38 further down is the up arrow.
  // These are key codes, not characters.
  w.app.onKeyUp(32);
  EXPECT_EQ(w.app.matchKeys, kMatchUp);
  w.app.modal = ModalKind::Card;
  w.app.onKeyUp(38);
  // With a dialog open the release is not taken by the match, so the bit stays set. Losing the
  // focus is what clears it just below.
  EXPECT_EQ(w.app.matchKeys, kMatchUp);
  w.app.walkKeys = {1, 1, 1, 1};
  // Releases that happen while another window has the focus are not delivered here. Without this
  // reset, a key held during the switch would stay pressed for good.
  w.app.onFocusOut();
  EXPECT_EQ(w.app.matchKeys, 0);
  EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{}));

  // Hotkey 2 restores from the tray, or brings the window forward.
  w.fake.calls.clear();
  w.app.hiddenInTray = true;
  w.app.frameIntervalMs = 250;
  w.app.onHotkey(kHotkeyShow);
  EXPECT_FALSE(w.app.hiddenInTray);
  EXPECT_EQ(w.app.frameIntervalMs, 33);
  EXPECT_EQ(w.fake.timers[kFrameTimer], 33);
  w.app.onHotkey(kHotkeyShow);
  // The first press restores the window from the tray and the second finds it already visible.
  // Both must present it, hence two calls.
  EXPECT_EQ(w.fake.callsStarting("present").size(), 2u);

  // The tray menu in its order; the do-not-disturb entry follows the status.
  auto labels = [&] {
    std::vector<std::string> out;
    for (const TrayEntry& e : w.app.trayMenu()) out.push_back(std::to_string(e.id) + " " + e.label);
    return out;
  };
  // The entries with id 0 and no label are separators. They take up positions as well, which puts
  // the microphone entry at index 9 and the do-not-disturb entry at index 10.
  const std::vector<std::string> menu{"1001 Abrir Velmora", "0 ", "1002 Modo Auto",
                                      "1003 Gaming Room", "1004 Cocina", "1005 Estudio",
                                      "1006 Living", "1007 Patio", "0 ", "1008 Mutear Mic",
                                      "1009 Activar No molestar (DND)", "1099 Salir"};
  EXPECT_EQ(labels(), menu);
  {
    std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
    w.app.session.localUser.status = UserStatus::Dnd;
  }
  EXPECT_EQ(labels()[10], "1009 Salir de No molestar");

  w.fake.calls.clear();
  w.app.onCommand(kTrayQuit);
  // Quitting asks the window to close and does nothing else directly, so it takes the same path as
  // closing the window by other means.
  EXPECT_EQ(w.fake.calls, std::vector<std::string>{"close"});

  // Locking is remembered until the unlock.
  w.app.onSessionLock(true);
  EXPECT_TRUE(w.app.sessionLocked);
  // Sleep and lock are tracked separately: waking up must not clear the lock, because the computer
  // can come back from sleep with the session still locked.
  w.app.onSleep(true);
  w.app.onSleep(false);
  EXPECT_TRUE(w.app.sessionLocked);
  w.app.onSessionLock(false);
  EXPECT_FALSE(w.app.sessionLocked);
}

// --- the frame tick -----------------------------------------------------------

TEST(FramePeriod, Rule) {
  struct Case {
    const char* what;
    FramePace pace;
    int period;
  };
  // Starts every row at 5000 ms without activity, which alone would be idle. Whatever the row sets
  // is then the sole reason for a faster period.
  auto pace = [](auto&& set) {
    FramePace p;
    p.sinceActivityMs = 5000;
    set(p);
    return p;
  };
  // Walking gives 15 ms and wins over everything else. Any other activity gives 33, even on
  // battery. Idle gives 200, or 250 when the power line is known to be off. The paired rows fix
  // the limits: a level of 0.05 counts and 0.04 does not, and 1499 ms is still recent while 1500
  // is not.
  const Case cases[] = {
      {"idle, battery unknown", pace([](FramePace&) {}), 200},
      {"idle on AC", pace([](FramePace& p) { p.ac = AcLine::Online; }), 200},
      {"idle on battery", pace([](FramePace& p) { p.ac = AcLine::Offline; }), 250},
      {"walking", pace([](FramePace& p) { p.fast = true; }), 15},
      {"walking beats busy", pace([](FramePace& p) { p.fast = p.busy = true; }), 15},
      {"busy", pace([](FramePace& p) { p.busy = true; p.ac = AcLine::Offline; }), 33},
      {"nudges", pace([](FramePace& p) { p.nudges = true; }), 33},
      {"speaking", pace([](FramePace& p) { p.speaking = true; }), 33},
      {"mic level 0.05", pace([](FramePace& p) { p.micLevel = 0.05f; }), 33},
      {"mic level 0.04", pace([](FramePace& p) { p.micLevel = 0.04f; }), 200},
      {"1499 ms after activity", pace([](FramePace& p) { p.sinceActivityMs = 1499; }), 33},
      {"1500 ms after activity", pace([](FramePace& p) { p.sinceActivityMs = 1500; }), 200},
  };
  for (const Case& c : cases) EXPECT_EQ(framePeriod(c.pace), c.period) << c.what;
}

TEST(AppWindowTick, PeriodFollowsActivityAndIsLeftAloneInTheTray) {
  OfflineWindow w;
  w.app.onAnimTick();
  EXPECT_EQ(w.app.frameIntervalMs, 33);
  // Exactly the limit from the rule above, counted from the activity recorded at creation, so this
  // tick is the first idle one.
  w.clock.advance(1500);
  const int repaints = w.fake.invalidations;
  w.app.onAnimTick();
  EXPECT_EQ(w.app.frameIntervalMs, 200);
  EXPECT_EQ(w.fake.timers[kFrameTimer], 200);
  EXPECT_EQ(w.fake.invalidations, repaints + 1); // every tick repaints
  w.fake.ac = AcLine::Offline;
  w.app.onAnimTick();
  EXPECT_EQ(w.fake.timers[kFrameTimer], 250);
  // Resets the timer at once instead of on the next tick, which on battery could be 250 ms away
  // and would be felt as lag.
  w.app.bumpActivity();
  EXPECT_EQ(w.fake.timers[kFrameTimer], 33);

  // A focused field counts as activity on every tick.
  w.app.focus = Field::Chat;
  w.clock.advance(5000);
  w.app.onAnimTick();
  EXPECT_EQ(w.app.frameIntervalMs, 33);

  w.app.focus = Field::None;
  w.app.hiddenInTray = true;
  // Long enough to be idle, but a hidden window keeps the 33 it had. Neither the tick nor the bump
  // may repaint or change the interval while it is in the tray.
  w.clock.advance(5000);
  const int hidden = w.fake.invalidations;
  w.app.onAnimTick();
  w.app.bumpActivity();
  EXPECT_EQ(w.app.frameIntervalMs, 33);
  EXPECT_EQ(w.fake.invalidations, hidden);
}

TEST(AppWindowTick, NudgesAgeOut) {
  OfflineWindow w;
  const int64_t t0 = w.clock.monotonicMs();
  {
    std::lock_guard<std::mutex> lock(w.app.toastMutex);
    // The manual clock does not move between here and the tick, so these ages are exact. The one
    // at 1800 ms is kept and the one at 1900 is dropped; the age is also stored as the kind, to
    // tell which ones remain.
    for (int64_t age : {1900, 1800, 100}) {
      NudgeEvent n;
      n.kind = std::to_string(age);
      n.receivedMs = t0 - age;
      w.app.nudges.push_back(n);
    }
  }
  w.app.onAnimTick();
  std::lock_guard<std::mutex> lock(w.app.toastMutex);
  ASSERT_EQ(w.app.nudges.size(), 2u);
  EXPECT_EQ(w.app.nudges[0].kind, "1800");
  EXPECT_EQ(w.app.nudges[1].kind, "100");
}

// A spot of the plan where a 4-unit footprint can move `room` units in the
// directions asked for (or is stopped where asked).
struct Spot {
  Vec2 at;
  bool found = false;
};
// Searches the real plan instead of using fixed coordinates, so editing the map does not break the
// walking test as long as some spot fits. The outermost tiles are skipped. When nothing fits,
// found stays false, and callers must check it before using the position.
Spot findSpot(const std::function<bool(const MapGrid&, Vec2)>& fits) {
  const MapGrid& g = MapGrid::instance();
  for (int row = 1; row + 1 < MapGrid::kRows; ++row)
    for (int col = 1; col + 1 < MapGrid::kCols; ++col)
      for (float fx : {0.5f, 0.9f}) {
        const Vec2 c = MapGrid::tileCenter(col, row);
        // A factor of 0.5 gives the tile's centre; 0.9 gives 6.4 units right and down of it (-8 +
        // 14.4). The second point is near the edge, where a short step can run into the next tile,
        // as the wall case needs.
        const Vec2 p{c.x - 8 + 16 * fx, c.y - 8 + 16 * fx};
        if (fits(g, p)) return {p, true};
      }
  return {};
}

TEST(AppWindowTick, WalkingKeysMoveTheOwnAvatar) {
  const float step = 15;                 // 150 units/s for the 0.1 s cap
  // 0.7071 is one over the square root of two. A diagonal step of about 10.6 on each axis is as
  // long as a straight one of 15, so walking diagonally is no faster.
  const float diag = 15 * 0.7071f;
  // Checks the footprint at the start and at the end of the move, not in between.
  auto free = [](const MapGrid& g, Vec2 p, float dx, float dy) {
    return g.isFootprintWalkable(p.x, p.y, 4) && g.isFootprintWalkable(p.x + dx, p.y + dy, 4);
  };
  // The spot must allow each move that the open rows make: up and right, right alone, and down
  // alone.
  const Spot open = findSpot([&](const MapGrid& g, Vec2 p) {
    return free(g, p, diag, -diag) && free(g, p, step, 0) && free(g, p, 0, step);
  });
  ASSERT_TRUE(open.found);
  // Right is blocked, down is free: holding both slides down.
  const Spot wall = findSpot([&](const MapGrid& g, Vec2 p) {
    return g.isFootprintWalkable(p.x, p.y, 4) && !g.isFootprintWalkable(p.x + diag, p.y + diag, 4) &&
           !g.isFootprintWalkable(p.x + diag, p.y, 4) && g.isFootprintWalkable(p.x, p.y + diag, 4);
  });
  ASSERT_TRUE(wall.found);

  struct Case {
    const char* what;
    Vec2 start;
    std::array<uint8_t, 4> keys; // up, left, down, right
    int64_t stall;
    Vec2 moved;
    uint8_t facing;
  };
  // At 150 units per second, 50 ms gives 7.5 units. The 5000 ms stall would give 750 and is cut to
  // 15, so a hung frame cannot throw the avatar across the house. Facing 0 is down and 2 is right;
  // with both kinds of key held, the horizontal one decides.
  const Case cases[] = {
      {"right, one tick", open.at, {0, 0, 0, 1}, 50, {7.5f, 0}, 2},
      {"a long stall moves 0.1 s worth", open.at, {0, 0, 0, 1}, 5000, {step, 0}, 2},
      {"down", open.at, {0, 0, 1, 0}, 100, {0, step}, 0},
      {"up and right: diagonal, facing right", open.at, {1, 0, 0, 1}, 100, {diag, -diag}, 2},
      {"into a wall: slides along the free axis", wall.at, {0, 0, 1, 1}, 100, {0, diag}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OfflineWindow w;
    w.addOwn(c.start);
    {
      std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
      w.app.session.replica.users["me"].path = {Vec2{0, 0}};
    }
    w.app.walkKeys = c.keys;
    // No tick has run since creation and the clock is manual, so this is all the time the first
    // tick can measure.
    w.clock.advance(c.stall);
    w.app.onAnimTick();
    const UserState u = w.own();
    EXPECT_NEAR(u.x - c.start.x, c.moved.x, 0.01);
    EXPECT_NEAR(u.y - c.start.y, c.moved.y, 0.01);
    // The own avatar is drawn exactly where it stands, with no smoothing behind the real position.
    EXPECT_FLOAT_EQ(u.drawX, u.x);
    EXPECT_EQ(u.facing, c.facing);
    EXPECT_TRUE(u.moving);
    EXPECT_TRUE(u.path.empty()); // a click-to-walk path is abandoned
    EXPECT_EQ(w.app.frameIntervalMs, 15);
  }

  // Left and right together hold no direction: nothing moves.
  OfflineWindow both;
  both.addOwn(open.at);
  both.app.walkKeys = {0, 1, 0, 1};
  both.clock.advance(100);
  both.app.onAnimTick();
  // Compared for exact equality, since opposite keys must cancel out completely and leave no
  // rounding residue.
  EXPECT_EQ(both.own().x, open.at.x);
  EXPECT_FALSE(both.own().moving);

  // A clock that went back moves no more than the cap.
  OfflineWindow back;
  back.addOwn(open.at);
  back.app.walkKeys = {0, 0, 0, 1};
  // The elapsed time is now negative. It must count as one full cap, giving 15 units to the right,
  // and neither walk the avatar backwards nor freeze it.
  back.clock.setMonotonic(back.clock.monotonicMs() - 10'000);
  back.app.onAnimTick();
  EXPECT_NEAR(back.own().x - open.at.x, step, 0.01);

  // Keys released and no path: the avatar stops.
  back.app.walkKeys = {};
  back.clock.advance(30);
  back.app.onAnimTick();
  EXPECT_FALSE(back.own().moving);
}

TEST(AppWindowTick, HeldKeysNeedTheOwnMemberDrawn) {
  OfflineWindow w;
  w.dropOwn();
  w.app.walkKeys = {0, 0, 0, 1};
  w.app.onAnimTick(); // no own member: nothing to move
  {
    std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
    // The tick must look the member up without inserting it. An empty own member created by
    // accident would appear in the house at a made-up position.
    EXPECT_EQ(w.app.session.replica.users.count("me"), 0u);
    // Added without drawValid, unlike in addOwn, which is the state of a member that has just
    // arrived from the host.
    UserState& u = w.app.session.replica.users["me"];
    u.x = 1000;
    u.y = 780;
  }
  // The first tick only places the drawn position; the next one walks.
  w.clock.advance(100);
  w.app.onAnimTick();
  // The key for right is held and 100 ms have passed, yet x has not changed: this tick was spent
  // on placing the drawn position.
  EXPECT_FLOAT_EQ(w.own().x, 1000);
}

// --- unread counts ----------------------------------------------------------

TEST(AppWindowPaint, UnreadCounts) {
  OfflineWindow w;
  w.app.session.connected = true;
  w.app.session.sessionId = 7;
  // Ids rise with each post, as they would coming from a host, so a later message is always newer
  // than any mark set on an earlier one.
  uint64_t next = 1;
  auto post = [&](const std::string& channel, const std::string& author) {
    std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
    ChatMessage m;
    m.id = next++;
    m.channel = channel;
    m.authorId = author;
    w.app.session.replica.chat.push_back(m);
  };
  w.dropOwn();
  post("general", "ana");
  post("memes", "ana");
  // Before the own member is in the copy nothing is marked read.
  w.app.buildModel();
  EXPECT_FALSE(w.app.readMarksReady);
  // general is position 0 of the array and memes position 3. The counts are already shown, but
  // without read marks they are not final yet.
  EXPECT_EQ(w.app.unread, (std::array<int32_t, 4>{1, 0, 0, 1}));

  w.addOwn(Vec2{1000, 780});
  RenderModel m = w.app.buildModel();
  // Once the own member is in the copy, everything already in the chat becomes the starting point
  // and counts as read. Otherwise the whole history would show up as unread on joining.
  EXPECT_TRUE(w.app.readMarksReady);
  EXPECT_EQ(m.unread, (std::array<int32_t, 4>{0, 0, 0, 0}));

  // Another's message in a closed channel counts; one's own never does.
  post("buscar-grupo", "ana");
  post("buscar-grupo", "me");
  post("clips", "bea");
  post("general", "bea");
  w.app.view = MainView::Chat;
  w.app.channel = 1;
  w.fake.foreground = false;
  m = w.app.buildModel();
  // buscar-grupo received two messages but shows 1, as one of them is one's own. Channel 1 is open
  // and still counts, because the window is not in the foreground.
  EXPECT_EQ(m.unread, (std::array<int32_t, 4>{1, 1, 1, 0}));

  // Reading the open channel in the foreground clears that channel only.
  w.fake.foreground = true;
  m = w.app.buildModel();
  EXPECT_EQ(m.unread, (std::array<int32_t, 4>{1, 0, 1, 0}));

  // Not connected: the counts stay as they were.
  w.app.session.connected = false;
  post("memes", "bea");
  m = w.app.buildModel();
  EXPECT_EQ(m.unread, (std::array<int32_t, 4>{1, 0, 1, 0}));
}

TEST(AppWindowPaint, VoiceMarksVolumesAndTheEngineInputs) {
  AppLaunchOptions o;
  // Saved volumes are kept by user id, while the engine wants them by session id. On the way they
  // are limited to the range 0 to 2, so 3.5 arrives as 2 and -1 as 0. cai has no saved volume and
  // must get no entry.
  o.volumes = {{"ana", 3.5f}, {"bea", 0.5f}, {"me", -1.0f}};
  OfflineWindow w(o);
  {
    std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
    for (const auto& [id, sid] : std::vector<std::pair<std::string, uint32_t>>{{"ana", 11}, {"bea", 12}, {"cai", 13}, {"me", 5}}) {
      UserState& u = w.app.session.replica.users[id];
      u.id = id;
      u.sessionId = sid;
      u.room = RoomId::Kitchen;
    }
    UserState& own = w.app.session.replica.users["me"];
    // Puts the own member at a real free position in the kitchen, so the coordinates and the room
    // field agree when the tick works out the room.
    const Vec2 spot = w.app.session.replica.freeSpot(static_cast<int>(RoomId::Kitchen), "me");
    own.x = own.drawX = spot.x;
    own.y = own.drawY = spot.y;
    own.drawValid = true;
  }
  // Voice heard from a sender goes to its queue and wakes the window.
  std::function<void(const VoicePacket&)> onVoice;
  {
    std::lock_guard<std::mutex> lock(w.app.session.callbacksMutex);
    // Copied under the lock and called after it is released, so the handler does not run while
    // callbacksMutex is held.
    onVoice = w.app.session.onVoice;
  }
  VoicePacket p;
  const int64_t now = w.clock.monotonicMs();
  for (uint32_t sender : {11u, 12u, 5u}) {
    p.sender = sender;
    onVoice(p);
  }
  // Three packets but one post: the first wake is still pending when the other two arrive.
  EXPECT_EQ(w.fake.wakesPosted.load(), 1);
  {
    std::lock_guard<std::mutex> lock(w.app.voice.peersMutex);
    ASSERT_EQ(w.app.voice.peerStreams.count(11), 1u);
    // Tests both sides of the limit: 349 ms after the last packet still counts as speaking and 350
    // does not. The own stream gets the freshest packet possible and must stay unmarked all the
    // same.
    w.app.voice.peerStreams[11].lastPacketMs = now - 349;
    w.app.voice.peerStreams[12].lastPacketMs = now - 350;
    w.app.voice.peerStreams[5].lastPacketMs = now;
  }
  w.app.voice.muted = true;
  w.app.voice.megaphone = true;
  w.app.voice.level = 0.5f;
  const RenderModel m = w.app.buildModel();
  EXPECT_TRUE(m.house.users.at("ana").speaking);
  EXPECT_FALSE(m.house.users.at("bea").speaking); // 350 ms is too long ago
  EXPECT_FALSE(m.house.users.at("cai").speaking);
  EXPECT_FALSE(m.house.users.at("me").speaking); // the own voice is never marked
  EXPECT_TRUE(m.muted);
  EXPECT_TRUE(m.megaphone);
  EXPECT_FLOAT_EQ(m.micLevel, 0.5f);
  EXPECT_EQ(w.app.trayMenu()[9].label, "Desmutear Mic");
  {
    std::lock_guard<std::mutex> lock(w.app.voice.peersMutex);
    EXPECT_EQ(w.app.voice.userVolumes, (std::map<uint32_t, float>{{11, 2.0f}, {12, 0.5f}, {5, 0.0f}}));
  }

  // The tick hands the engine the own session and room and the typing flag.
  w.app.session.sessionId = 5;
  w.app.focus = Field::Chat;
  w.app.onAnimTick();
  EXPECT_EQ(w.app.voice.senderId.load(), 5u);
  EXPECT_EQ(w.app.voice.room.load(), static_cast<uint8_t>(RoomId::Kitchen));
  // The flag needs a focused field and the window in the foreground together. The steps below take
  // away one of these at a time.
  EXPECT_TRUE(w.app.voice.typingInField);
  w.fake.foreground = false;
  w.app.onAnimTick();
  EXPECT_FALSE(w.app.voice.typingInField);
  w.fake.foreground = true;
  // Raises the flag again, so the next check shows that onFocusOut itself clears it without
  // waiting for a tick.
  w.app.onAnimTick();
  w.app.onFocusOut();
  EXPECT_FALSE(w.app.voice.typingInField);
  // Without the own member the room is the living room.
  w.dropOwn();
  w.app.onAnimTick();
  EXPECT_EQ(w.app.voice.room.load(), static_cast<uint8_t>(RoomId::Living));

  // Starting to speak is activity: an idle period drops to 33 at once.
  w.app.focus = Field::None;
  // The level of 0.5 set earlier is above the 0.05 limit and would by itself keep the period at
  // 33, so the idle state below would not be reached.
  w.app.voice.level = 0;
  w.clock.advance(5000);
  w.app.onAnimTick();
  ASSERT_EQ(w.app.frameIntervalMs, 200);
  w.app.voice.speaking = true;
  w.app.onAnimTick();
  EXPECT_TRUE(w.app.lastSentSpeaking);
  EXPECT_EQ(w.app.frameIntervalMs, 33);
}

TEST(AppWindowPaint, AWatchedStreamTakesItsVolumeAndDecoderState) {
  AppLaunchOptions o;
  o.streamVolume = 3.0f;
  OfflineWindow w(o);
  {
    std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
    UserState& u = w.app.session.replica.users["ana"];
    u.id = "ana";
    u.stream = "Juego";
  }
  w.app.watchedId = "ana";
  w.app.buildModel();
  EXPECT_FLOAT_EQ(w.app.viewer.volume, 3.0f);
  // The viewer keeps the volume as the user chose it, and the limit is applied just to the value
  // handed to the speaker.
  EXPECT_FLOAT_EQ(w.app.viewer.speaker.volume, 2.0f); // the speaker takes at most 2
  // Deafening sets both volumes to 0 without changing the stored setting, which the options still
  // hold.
  w.app.voice.deafened = true;
  w.app.viewer.status = 2;
  const RenderModel m = w.app.buildModel();
  EXPECT_FLOAT_EQ(w.app.viewer.volume, 0.0f);
  EXPECT_FLOAT_EQ(w.app.viewer.speaker.volume, 0.0f);
  EXPECT_TRUE(m.noVideoDecoder);
  EXPECT_EQ(m.watchedId, "ana");
}

TEST(AppWindowPaint, TheWindowTargetFollowsTheSurfaceAndIsMadeAgainAfterAFailedFrame) {
  OfflineWindow w;
  w.app.wizardOn = false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1120, 740);
  cairo_t* good = cairo_create(surface);
  cairo_t* failed = cairo_create(surface);
  // Cairo keeps an error on a context once it has occurred, so this one stays unusable for the
  // whole test. The surface and the other context are not affected.
  cairo_restore(failed); // a restore without a save: the context's error state
  ASSERT_NE(cairo_status(failed), CAIRO_STATUS_SUCCESS);

  EXPECT_TRUE(w.app.onPaint(good, 1120, 740));
  ASSERT_TRUE(w.app.renderer.windowTarget);
  EXPECT_FALSE(w.app.renderer.windowTarget->cr); // the context is only lent
  EXPECT_FALSE(w.app.hits.actions.empty());
  // The serial tells a new target from the old one. Comparing pointers could mislead, since a new
  // object may be given the address of a freed one.
  const uint64_t first = w.app.renderer.windowTarget->serial;

  // A frame lost in a failed context drops the target; the next paint
  // makes a new one.
  EXPECT_FALSE(w.app.onPaint(failed, 1120, 740));
  EXPECT_FALSE(w.app.renderer.windowTarget);
  EXPECT_TRUE(w.app.onPaint(good, 1120, 740));
  ASSERT_TRUE(w.app.renderer.windowTarget);
  EXPECT_NE(w.app.renderer.windowTarget->serial, first);

  w.app.onResize(800, 600);
  // A resize adjusts the existing target in place, while a lost surface or a new DPI drops it
  // until the next paint.
  EXPECT_EQ(w.app.renderer.windowTarget->width, 800);
  EXPECT_EQ(w.app.renderer.windowTarget->height, 600);
  // Unrealized, or at a new DPI: made again by the next paint.
  w.app.onSurfaceLost();
  EXPECT_FALSE(w.app.renderer.windowTarget);
  EXPECT_TRUE(w.app.onPaint(good, 1120, 740));
  EXPECT_EQ(w.app.renderer.windowTarget->width, 1120);
  w.app.onDpiChanged(144);
  EXPECT_FALSE(w.app.renderer.windowTarget);
  w.fake.dpi = 144;
  EXPECT_TRUE(w.app.onPaint(good, 1120, 740));
  EXPECT_FLOAT_EQ(w.app.renderer.windowTarget->dpi, 144);

  // Each context holds its own reference to the surface, so all three must be released for the
  // memory to be freed.
  cairo_destroy(failed);
  cairo_destroy(good);
  cairo_surface_destroy(surface);
}

// buildModel compares the open dialog with the one it last saw. When they differ, the hovered
// action belongs to a layout that is gone and is cleared. A hover set after the change stays until
// the dialog changes again.
TEST(AppWindowPaint, AModalChangeClearsTheHover) {
  OfflineWindow w;
  w.app.hoverAction = "rail:chat";
  EXPECT_EQ(w.app.buildModel().hoverId, "rail:chat");
  w.app.modal = ModalKind::Settings;
  EXPECT_EQ(w.app.buildModel().hoverId, "");
  w.app.hoverAction = "settings:2";
  EXPECT_EQ(w.app.buildModel().hoverId, "settings:2");
  w.app.modal = ModalKind::None;
  EXPECT_EQ(w.app.buildModel().hoverId, "");
}

// --- the model from a real session --------------------------------------------

TEST(AppWindowPaint, ModelCopiesTheSessionAndTheWindow) {
  TempDir dir;
  FakeWindow fake;
  AppWindow app{realClock(), test::noSound()};
  AppLaunchOptions o = test::ownHouseOptions(dir, "u1", "Ana", test::freeLoopbackPortRun(3));
  o.houseKey = "k";
  o.internet = false;
  o.sounds = false;
  o.shareGame = false;
  o.shareMusic = false;
  o.pttKey = "F5";
  o.micGain = 1.5f;
  o.outputVolume = 0.5f;
  o.soundsVolume = 0.25f;
  o.vadThreshold = 1200;
  o.autoSensitivity = false;
  o.noiseReduction = false;
  o.streamVolume = 0.75f;
  o.volumes = {{"u2", 1.25f}};
  o.inputDevice = u"Mic";
  o.outputDevice = u"Out";
  ASSERT_TRUE(app.create(o, fake.port()));
  ASSERT_TRUE(test::waitFor([&] {
    // Being connected is not enough: the session id and the own member in the replica can arrive
    // later, and the checks on the house below need them.
    if (!app.session.connected || app.session.sessionId == 0) return false;
    std::lock_guard<std::mutex> lock(app.session.stateMutex);
    return app.session.replica.users.count("u1") == 1;
  }, kDeadline));

  app.pinned = true;
  app.lightMode = LightMode::Night;
  app.modal = ModalKind::Settings;
  app.settingsPage = 3;
  app.cardUserId = "u9";
  app.view = MainView::Chat;
  app.panel = PanelKind::Status;
  app.wizardJoining = true;
  app.wizardStep = 2;
  app.channel = 2;
  app.chatScroll = 12;
  app.sideScroll = 7;
  app.editingMessageId = 44;
  app.olderMessages.resize(2);
  app.searchResults.resize(3);
  app.played = {{"Ana", "Doom", 12}};
  app.botDraft.name = "Robi";
  app.matchSize = 3;
  app.capturingPttKey = true;
  app.streamSize = StreamSize::Big;
  app.itemPicture = "abc";
  app.itemWidth = 2;
  app.itemHeight = 3;
  app.itemWall = true;
  app.decorMode = true;
  app.zoom = 4;
  app.decorMoveId = "p1";
  app.decorFlip = true;
  app.decorTab = 5;
  app.decorPage = 6;
  app.posterSlot = "living";
  app.posterPreset = 4;
  app.mousePos = Vec2{12, 34};
  app.hoverAction = "x";
  app.hoverUser = "u2";
  app.hoverProp = "p2";
  app.fields[Field::Note].set(u"nota");
  app.focus = Field::Note;
  app.foregroundProgram = "juego";
  // Recent mouse movement is what brings up the stream controls, which are checked near the end.
  app.lastMouseMoveMs = app.clock.steadyNow();
  {
    std::lock_guard<std::mutex> lock(app.toastMutex);
    app.toast = "hola";
    // Copied as it is. The model passes the end time on together with the text and leaves it to
    // the drawing to compare it with the clock.
    app.toastUntilMs = 99;
    app.nudges.resize(1);
  }
  // Without this line, the first buildModel would see the dialog change from none to settings and
  // clear the hover set above.
  app.lastPaintedModal = ModalKind::Settings; // keep the hover

  // The host's own match list can still arrive after the welcome and
  // replace the test's: set it again until a model holds it.
  RenderModel m;
  ASSERT_TRUE(test::waitFor([&] {
    {
      std::lock_guard<std::mutex> lock(app.session.matchesMutex);
      // The block ends the lock before buildModel runs, as building the model reads the same list.
      // The lambda leaves the last model built in m for the checks below.
      app.session.matches.resize(2);
    }
    m = app.buildModel();
    return m.matches.size() == 2;
  }, kDeadline));
  EXPECT_EQ(m.house.users.count("u1"), 1u);
  EXPECT_EQ(m.myId, "u1");
  EXPECT_TRUE(m.hosting);
  EXPECT_TRUE(m.connected);
  EXPECT_FALSE(m.wrongKey);
  EXPECT_TRUE(m.hasHouseKey);
  EXPECT_FALSE(m.portBusy);
  EXPECT_EQ(m.role, 0);
  EXPECT_FALSE(m.internet);
  EXPECT_EQ(m.sessionStatus, "LOCALHOST:" + std::to_string(o.port));
  EXPECT_EQ(m.port, o.port);
  EXPECT_EQ(m.localIps, app.localAddresses);
  EXPECT_EQ(m.peers, std::vector<std::string>{"127.0.0.1"});
  EXPECT_TRUE(m.pinned);
  EXPECT_EQ(m.lightMode, LightMode::Night);
  EXPECT_EQ(m.modal, ModalKind::Settings);
  EXPECT_EQ(m.settingsPage, 3);
  EXPECT_EQ(m.cardUserId, "u9");
  EXPECT_EQ(m.view, MainView::Chat);
  EXPECT_EQ(m.panel, PanelKind::Status);
  // The wizard is not showing, yet its step and join choice are still copied, so the model does
  // not filter them by visibility.
  EXPECT_FALSE(m.wizard);
  EXPECT_TRUE(m.wizardJoin);
  EXPECT_EQ(m.wizardStep, 2);
  EXPECT_EQ(m.channel, 2);
  EXPECT_FLOAT_EQ(m.chatScroll, 12);
  EXPECT_FLOAT_EQ(m.sidebarScroll, 7);
  EXPECT_EQ(m.editingId, 44u);
  EXPECT_EQ(m.olderMessages.size(), 2u);
  EXPECT_EQ(m.searchHits.size(), 3u);
  ASSERT_EQ(m.mostPlayed.size(), 1u);
  EXPECT_EQ(m.mostPlayed[0].game, "Doom");
  EXPECT_EQ(m.botDraft.name, "Robi");
  EXPECT_EQ(m.teamSize, 3);
  EXPECT_TRUE(m.pttKeyArmed);
  EXPECT_EQ(m.streamSize, StreamSize::Big);
  EXPECT_EQ(m.addItemPicture, "abc");
  EXPECT_EQ(m.addItemW, 2);
  EXPECT_EQ(m.addItemH, 3);
  EXPECT_TRUE(m.addItemWall);
  EXPECT_TRUE(m.decorMode);
  EXPECT_EQ(m.zoom, 4);
  EXPECT_EQ(m.movingPropId, "p1");
  EXPECT_TRUE(m.ghostFlip);
  EXPECT_EQ(m.decorTab, 5);
  EXPECT_EQ(m.decorPage, 6);
  EXPECT_EQ(m.posterSlot, "living");
  EXPECT_EQ(m.posterPreset, 4);
  EXPECT_EQ(m.cursor, (Vec2{12, 34}));
  EXPECT_EQ(m.hoverId, "x");
  EXPECT_EQ(m.hoverUser, "u2");
  EXPECT_EQ(m.hoverProp, "p2");
  EXPECT_EQ(m.fields[Field::Note].text, u"nota");
  EXPECT_EQ(m.fields[Field::Chat].maxLength, 480u);
  EXPECT_EQ(m.focus, Field::Note);
  EXPECT_FALSE(m.sounds);
  EXPECT_FALSE(m.shareGame);
  EXPECT_FALSE(m.shareMusic);
  EXPECT_EQ(m.pttKey, "F5");
  EXPECT_FLOAT_EQ(m.micGain, 1.5f);
  EXPECT_FLOAT_EQ(m.outputVolume, 0.5f);
  EXPECT_FLOAT_EQ(m.soundsVolume, 0.25f);
  EXPECT_EQ(m.vadThreshold, 1200);
  EXPECT_FALSE(m.autoSensitivity);
  EXPECT_FALSE(m.noiseReduction);
  EXPECT_FLOAT_EQ(m.streamVolume, 0.75f);
  EXPECT_EQ(m.volumes, (std::map<std::string, float>{{"u2", 1.25f}}));
  EXPECT_EQ(m.inputDevice, u"Mic"); // settings page 3 is open
  EXPECT_EQ(m.outputDevice, u"Out");
  EXPECT_EQ(m.lastProgram, "juego");
  EXPECT_EQ(m.theme, "oscuro");
  ASSERT_FALSE(m.themeNames.empty()); // the settings dialog is open
  EXPECT_EQ(m.themeNames.front(), "oscuro");
  EXPECT_EQ(m.styleErrors, app.themes->sheet.errors());
  EXPECT_EQ(m.myStatus, UserStatus::Available);
  // -1 stands for no measurement. The first ping may not have returned by now, so it is accepted
  // here as well.
  EXPECT_GE(m.pingMs, -1);
  // Compared with the session's own state rather than a fixed value, because this test does not
  // control whether the history could be opened.
  EXPECT_EQ(m.historyAvailable, app.session.history.isOpen());
  EXPECT_EQ(m.matches.size(), 2u);
  EXPECT_EQ(m.openMatchId, 0);
  EXPECT_TRUE(m.streamControls);
  EXPECT_EQ(m.toast, "hola");
  EXPECT_EQ(m.toastUntil, 99);
  EXPECT_EQ(m.nudges.size(), 1u);

  // Device names only on the voice page, theme names only in the settings;
  // the ping only while connected.
  app.settingsPage = 2;
  app.modal = ModalKind::Card;
  // Stops the session but keeps the window, to show that a model can still be built afterwards.
  // The connection, ping and history must then read as absent instead of keeping their last
  // values.
  app.session.stop();
  const RenderModel later = app.buildModel();
  EXPECT_EQ(later.inputDevice, u"");
  EXPECT_TRUE(later.themeNames.empty());
  EXPECT_FALSE(later.connected);
  EXPECT_EQ(later.pingMs, -1);
  EXPECT_FALSE(later.historyAvailable);
  app.onDestroy();
}

} // namespace
} // namespace vl

// The house outside decor mode: left clicks (floor, card, furniture, the
// minimap), the right-click mate, E, emotes, the own bedroom, the poster
// editor and the nudges the session hands over. Real sessions on loopback
// where something must cross the wire; a prepared window otherwise.

#include "tests/shell/house_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace vl {
namespace {

using test::LoneWindow;
using test::LoopbackHouse;
using test::MapView;
using test::prop;

// A living room with a lamp (on), a fridge, a three-seat sofa, a chair and
// a whiteboard; every test here stands somewhere among them.
HouseState livingRoom() {
  HouseState h;
  h.props = {prop("lamp", "lampara", 36, 24, 1), prop("fridge", "heladera", 58, 24),
             prop("sofa", "sofa", 44, 34),       prop("chair", "silla", 54, 34),
             prop("board", "pizarra", 44, 40)};
  h.mapCurrent = true;
  return h;
}

const HouseProp* findProp(const HouseState& h, const std::string& id) {
  for (const HouseProp& p : h.props)
    if (p.id == id) return &p;
  return nullptr;
}

bool near(Vec2 a, Vec2 b, float d = 0.01f) { return std::fabs(a.x - b.x) <= d && std::fabs(a.y - b.y) <= d; }

Vec2 pathEnd(const UserState& u) { return u.path.empty() ? Vec2{-1, -1} : u.path.back(); }

// Puts a member at a world point and waits until the other one sees it there.
void standAt(test::Member& who, test::Member& seer, Vec2 at) {
  who.app.session.teleport(at.x, at.y);
  const std::string id = who.id();
  ASSERT_TRUE(test::waitFor([&] {
    return seer.sees([&](const HouseState& h) {
      auto it = h.users.find(id);
      return it != h.users.end() && near({it->second.x, it->second.y}, at, 0.05f);
    });
  }, test::kSettle));
}

UserState member(test::Member& m, const std::string& id) {
  std::lock_guard<std::mutex> lock(m.app.session.stateMutex);
  return m.app.session.replica.users[id];
}

// --- left clicks ------------------------------------------------------------

TEST(HouseClicks, FloorCardFurnitureAndMinimap) {
  const HouseState house = livingRoom();
  LoopbackHouse t(&house);
  ASSERT_TRUE(t.ok);
  AppWindow& a = t.a.app;
  standAt(t.b, t.a, {1000, 620});
  a.session.teleport(900, 500);
  const MapView v{.minimap = {700, 20, 192, 160}, .decorPanel = {0, 600, 900, 100}};
  t.a.frame(v);

  // The floor: a path to the clicked point.
  a.onWorldClick(v.toWindow({1100, 520}));
  UserState own = member(t.a, LoopbackHouse::kA);
  EXPECT_TRUE(own.moving);
  EXPECT_TRUE(near(pathEnd(own), {1100, 520}));

  // B's avatar opens B's card, releasing the keys and the focus.
  a.walkKeys = {1, 0, 0, 0};
  a.focus = Field::Chat;
  const AvatarArea& circle = *std::find_if(a.hits.avatars.begin(), a.hits.avatars.end(),
                                           [](const AvatarArea& c) { return c.userId == LoopbackHouse::kB; });
  a.onWorldClick({circle.x + circle.r, circle.y}); // on the circle's edge
  EXPECT_EQ(a.modal, ModalKind::Card);
  EXPECT_EQ(a.cardUserId, LoopbackHouse::kB);
  EXPECT_EQ(a.walkKeys, (std::array<uint8_t, 4>{}));
  EXPECT_EQ(a.focus, Field::None);

  // While a modal is open the map takes no click.
  a.session.teleport(900, 500);
  a.onWorldClick(v.tileCentre(36, 24));
  EXPECT_TRUE(t.settled(t.a));
  EXPECT_TRUE(t.got("PROP_INTERACT").empty());
  a.modal = ModalKind::None;

  // A lamp is switched at the host, and B's replica shows it off.
  a.onWorldClick(v.tileCentre(36, 24));
  ASSERT_TRUE(test::waitFor([&] {
    return t.b.sees([](const HouseState& h) { return findProp(h, "lamp")->counter == 0; });
  }, test::kSettle));
  ASSERT_EQ(t.got("PROP_INTERACT", LoopbackHouse::kA).size(), 1u);
  EXPECT_EQ(readString(t.got("PROP_INTERACT")[0], "propId"), "lamp");
  EXPECT_FALSE(member(t.a, LoopbackHouse::kA).moving); // using is not walking

  // A fridge opens its dialog with the note field focused and selected.
  a.fields[Field::Note].set(u"leche");
  a.onWorldClick(v.tileCentre(58, 24));
  EXPECT_EQ(a.modal, ModalKind::Fridge);
  EXPECT_EQ(a.focus, Field::Note);
  EXPECT_EQ(a.fields[Field::Note].anchor, 0u);
  EXPECT_EQ(a.fields[Field::Note].caret, 5u);
  a.modal = ModalKind::None;

  // A piece that is not usable, and one that is gone since the frame, are
  // floor: the click walks to the point (beside the sofa, which is solid).
  const MapGrid& grid = *t.a.copy().navGrid;
  for (Vec2 world : {Vec2{910, 690}, Vec2{1090, 690}}) {
    if (world.x > 1000) {
      std::lock_guard<std::mutex> lock(a.session.stateMutex);
      std::erase_if(a.session.replica.props, [](const HouseProp& p) { return p.id == "chair"; });
    }
    a.session.teleport(900, 500);
    a.onWorldClick(v.toWindow(world));
    EXPECT_TRUE(near(pathEnd(member(t.a, LoopbackHouse::kA)), grid.clampToNearestWalkable(world.x, world.y)))
        << world.x;
  }
  EXPECT_EQ(a.modal, ModalKind::None);

  // A member who left since the frame: nothing at all.
  a.hits.avatars.insert(a.hits.avatars.begin(), AvatarArea{"gone", 300, 300, 20});
  a.session.teleport(900, 500);
  a.onWorldClick({300, 300});
  EXPECT_EQ(a.modal, ModalKind::None);
  EXPECT_TRUE(member(t.a, LoopbackHouse::kA).path.empty());

  // The minimap walks at one scale (1920 / width) for both axes, also in
  // decor mode, and before the decor panel that lies under it.
  a.decorMode = true;
  a.hits.decorPanelRect = RectF{600, 0, 300, 300};
  a.onWorldClick({700 + 96, 20 + 80});
  EXPECT_TRUE(near(pathEnd(member(t.a, LoopbackHouse::kA)), {960, 800}));
  a.decorMode = false;

  // A minimap that was not drawn holds no click, not even on its corner:
  // that is the map there, and the walk ends at a real point.
  a.hits.minimapRect = RectF{700, 20, 0, 160};
  a.session.teleport(900, 500);
  a.onWorldClick({700, 20});
  const UserState after = member(t.a, LoopbackHouse::kA);
  ASSERT_FALSE(after.path.empty());
  for (const Vec2& p : after.path) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  EXPECT_TRUE(near(pathEnd(after), grid.clampToNearestWalkable(1300, 320), 20));
}

TEST(HouseClicks, OnlyTheOpenHouseMapTakesClicks) {
  struct Case {
    const char* what;
    int32_t view;
    bool wizard;
    int32_t modal;
    int32_t panel;
    Vec2 at;
    bool walks;
  };
  const Case cases[] = {
      {"the map", MainView::House, false, 0, 0, {300, 300}, true},
      {"the map's corner", MainView::House, false, 0, 0, {900, 700}, true},
      {"outside the map", MainView::House, false, 0, 0, {901, 300}, false},
      {"chat view", MainView::Chat, false, 0, 0, {300, 300}, false},
      {"wizard", MainView::House, true, 0, 0, {300, 300}, false},
      {"a modal", MainView::House, false, ModalKind::Settings, 0, {300, 300}, false},
      {"a panel", MainView::House, false, 0, PanelKind::Emotes, {300, 300}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoneWindow w;
    w.edit([&](HouseState& h) { w.place(h, "me", {1000, 600}); });
    w.frame();
    w.app.view = c.view;
    w.app.wizardOn = c.wizard;
    w.app.modal = c.modal;
    w.app.panel = c.panel;
    w.app.onWorldClick(c.at);
    EXPECT_EQ(!w.own().path.empty(), c.walks);
  }
}

// --- right clicks -----------------------------------------------------------

TEST(HouseRightClick, SendsAMateToAnotherMemberWithTheChimeWhereItBelongs) {
  const HouseState house = livingRoom();
  LoopbackHouse t(&house);
  ASSERT_TRUE(t.ok);
  AppWindow& a = t.a.app;
  AppWindow& b = t.b.app;
  standAt(t.b, t.a, {1000, 620});
  standAt(t.a, t.b, {800, 620});
  const MapView v;
  t.a.frame(v);
  // Device pixels at 192 dpi: twice the hit areas' units.
  t.a.fake.dpi = 192;
  auto rightClick = [&](Vec2 p) { a.onRightClick(static_cast<int>(p.x * 2), static_cast<int>(p.y * 2)); };
  const Vec2 onB = v.toWindow({1000, 620 - 12 * 1.25f});
  const Vec2 onA = v.toWindow({800, 620 - 12 * 1.25f});

  struct Case {
    const char* what;
    UserStatus status;
    bool sounds;
    bool chime;
  };
  const Case cases[] = {
      {"available", UserStatus::Available, true, true},
      {"do not disturb", UserStatus::Dnd, true, false},
      {"sounds off", UserStatus::Busy, false, false},
  };
  size_t sent = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    b.session.sendStatus(c.status);
    // The host echoes every status back, and an echo of the one before may
    // still be on its way: once the host has this one, its echo reaches B
    // ahead of the nudge.
    ASSERT_TRUE(t.settled(t.b));
    b.options.sounds = c.sounds;
    b.publishChatOptions();
    b.voice.chimeLeft = 0;
    test::clearToast(a);
    test::clearToast(b);
    {
      std::lock_guard<std::mutex> lock(b.toastMutex);
      b.nudges.clear();
    }
    const int repaints = t.a.fake.invalidations;
    rightClick(onB);
    EXPECT_GT(t.a.fake.invalidations, repaints);
    EXPECT_TRUE(test::toastIs(a, "Mandaste un mate"));
    ASSERT_TRUE(test::waitFor([&] {
      std::lock_guard<std::mutex> lock(b.toastMutex);
      return !b.nudges.empty();
    }, test::kSettle));
    ++sent;
    const auto nudges = t.got("NUDGE", LoopbackHouse::kA);
    ASSERT_EQ(nudges.size(), sent);
    EXPECT_EQ(readString(nudges.back(), "targetId"), LoopbackHouse::kB);
    EXPECT_EQ(readString(nudges.back(), "kind"), "mate");
    {
      std::lock_guard<std::mutex> lock(b.toastMutex);
      EXPECT_EQ(b.nudges.back().fromId, LoopbackHouse::kA);
      EXPECT_EQ(b.nudges.back().kind, "mate");
      EXPECT_EQ(b.toast, "Ana te mandó un mate");
      EXPECT_EQ(b.toastUntilMs, t.b.clock.monotonicMs() + 2600);
    }
    EXPECT_EQ(b.voice.chimeLeft.load(), c.chime ? 5333 : 0);
    EXPECT_GT(t.b.fake.wakesPosted.load(), 0);
  }

  // Nothing on the own avatar, on an action area, on the minimap, or with
  // a dialog open.
  test::clearToast(a);
  rightClick(onA);
  a.hits.add("mic", RectF{onB.x - 5, onB.y - 5, 10, 10});
  rightClick(onB);
  a.hits.actions.clear();
  a.hits.minimapRect = RectF{onB.x - 5, onB.y - 5, 10, 10};
  rightClick(onB);
  a.hits.minimapRect = RectF{};
  a.modal = ModalKind::Card;
  rightClick(onB);
  a.modal = ModalKind::None;
  EXPECT_TRUE(t.settled(t.a));
  EXPECT_EQ(t.got("NUDGE").size(), sent);
  EXPECT_EQ(test::toastOf(a), "");
}

// --- the E key --------------------------------------------------------------

TEST(HouseUseKey, UsesTheNearestPieceOrSitsOnTheNearestFreeSeat) {
  const HouseState house = livingRoom();
  LoopbackHouse t(&house);
  ASSERT_TRUE(t.ok);
  AppWindow& a = t.a.app;
  const Vec2 sofaLeft{890, 700.5f}, sofaMiddle{910, 700.5f}, chair{1090, 696};
  const Vec2 away{1400, 820};

  struct Case {
    const char* what;
    Vec2 at;
    Vec2 bAt;             // where B stands meanwhile
    const char* interact; // the piece switched, or null
    bool fridge;
    bool sits;
    Vec2 seat;
  };
  const Case cases[] = {
      {"beside the fridge", {1170, 520}, away, nullptr, true, false, {}},
      {"in front of the lamp", {730, 520}, away, "lamp", false, false, {}},
      {"60 from the board, 40 from the sofa", {890, 740.5f}, away, nullptr, false, true, sofaLeft},
      {"two spots as near: the first wins", {900, 740.5f}, away, nullptr, false, true, sofaLeft},
      {"B on the first spot: the next one", {900, 740.5f}, {893, 706}, nullptr, false, true, sofaMiddle},
      {"a chair that is not solid", {1090, 730}, away, nullptr, false, true, chair},
      {"nothing near", {1000, 820}, away, nullptr, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standAt(t.b, t.a, c.bAt);
    a.session.teleport(c.at.x, c.at.y);
    a.modal = ModalKind::None;
    ASSERT_TRUE(t.settled(t.a));
    const size_t mark = t.mark();
    a.useNearestProp();
    EXPECT_EQ(a.modal, c.fridge ? ModalKind::Fridge : ModalKind::None);
    const UserState own = member(t.a, LoopbackHouse::kA);
    if (c.sits) {
      EXPECT_TRUE(near({own.x, own.y}, c.seat));
      EXPECT_EQ(own.emote, "sentado");
    } else {
      EXPECT_TRUE(near({own.x, own.y}, c.at));
    }
    ASSERT_TRUE(t.settled(t.a));
    std::vector<std::string> want;
    if (c.interact) want = {"PROP_INTERACT"};
    if (c.sits) want = {"POS", "EMOTE"};
    want.push_back("TYPING_NONE");
    EXPECT_EQ(t.typesSince(mark, LoopbackHouse::kA), want);
    if (c.interact) {
      EXPECT_EQ(readString(t.got("PROP_INTERACT").back(), "propId"), c.interact);
    }
    if (c.sits) {
      EXPECT_EQ(readString(t.got("EMOTE").back(), "emote"), "sentado");
    }
  }
  // B sees A sitting.
  EXPECT_TRUE(test::waitFor([&] { return member(t.b, LoopbackHouse::kA).emote == "sentado"; }, test::kSettle));
}

TEST(HouseUseKey, NothingWithoutTheOwnMember) {
  LoneWindow w;
  w.edit([&](HouseState& h) {
    h.users.clear();
    h.props = {test::prop("fridge", "heladera", 58, 24)};
  });
  w.app.useNearestProp();
  EXPECT_EQ(w.app.modal, ModalKind::None);
}

// --- emotes, the own bedroom, posters ---------------------------------------

TEST(HouseEmotes, PlayLocallyAndReachTheOthers) {
  LoopbackHouse t;
  ASSERT_TRUE(t.ok);
  AppWindow& a = t.a.app;
  a.panel = PanelKind::Emotes;
  a.frameIntervalMs = 200;
  t.a.clock.advance(5);
  a.playEmote("cumbia");
  EXPECT_EQ(a.panel, PanelKind::None);
  EXPECT_EQ(a.frameIntervalMs, 33); // activity
  const UserState own = member(t.a, LoopbackHouse::kA);
  EXPECT_EQ(own.emote, "cumbia");
  EXPECT_EQ(own.emoteStartMs, t.a.clock.monotonicMs());
  EXPECT_TRUE(test::waitFor([&] { return member(t.b, LoopbackHouse::kA).emote == "cumbia"; }, test::kSettle));

  // Standing still stops the walk animation; a path keeps walking.
  {
    std::lock_guard<std::mutex> lock(a.session.stateMutex);
    UserState& u = a.session.replica.users[LoopbackHouse::kA];
    u.moving = true;
    u.path = {{1, 1}};
  }
  a.playEmote("robot");
  EXPECT_TRUE(member(t.a, LoopbackHouse::kA).moving);
  {
    std::lock_guard<std::mutex> lock(a.session.stateMutex);
    a.session.replica.users[LoopbackHouse::kA].path.clear();
  }
  a.playEmote("robot");
  EXPECT_FALSE(member(t.a, LoopbackHouse::kA).moving);
}

TEST(HouseOwnRoom, WalksHomeOrSaysNoneIsLeft) {
  LoopbackHouse t;
  ASSERT_TRUE(t.ok);
  AppWindow& b = t.b.app;
  const HouseState h = t.b.copy();
  int room = -1;
  for (const auto& [r, owner] : h.roomOwners)
    if (owner.userId == LoopbackHouse::kB) room = r;
  ASSERT_GE(room, 6);
  b.goToMyRoom();
  const UserState own = member(t.b, LoopbackHouse::kB);
  ASSERT_FALSE(own.path.empty());
  const TileCoord end = MapGrid::worldToTile(own.path.back().x, own.path.back().y);
  EXPECT_EQ(MapGrid::instance().roomOfTile(end.x, end.y), room);
  EXPECT_EQ(test::toastOf(b), "");

  // Without a bedroom of one's own (another's does not count).
  LoneWindow w;
  w.edit([&](HouseState& s) {
    w.place(s, "me", {1000, 600});
    s.roomOwners[6] = RoomOwner{"ana", "Ana"};
  });
  w.app.goToMyRoom();
  EXPECT_TRUE(w.own().path.empty());
  EXPECT_TRUE(test::toastIs(w.app, "No quedan cuartos libres. El host puede liberar uno con /liberar <n>"));
}

TEST(HousePoster, OpensTheEditorWithTheSlotsPoster) {
  struct Case {
    const char* what;
    std::string slot;
    std::string wantSlot;
    int32_t focus;
    std::u16string title, phrase;
    int32_t preset;
    size_t anchor;
  };
  const std::u16string longPhrase(46, u'f');
  const Case cases[] = {
      {"the living room's poster", "living", "living", Field::None, u"Asado", longPhrase, 3, 0},
      {"any other slot is the gaming room's, without a poster", "patio", "gaming", Field::None, u"", u"", 0, 0},
      {"the title had the focus: its caret stays", "living", "living", Field::PosterTitle, u"Asado", longPhrase, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoneWindow w;
    w.edit([&](HouseState& h) {
      h.posters.clear();
      WallPoster p;
      p.slotId = "living";
      p.title = "Asado";
      p.subtitle = std::string(60, 'f'); // longer than the field
      p.presetIdx = 3;
      h.posters.push_back(p);
    });
    w.app.fields[Field::PosterTitle].set(u"viejo");
    w.app.fields[Field::PosterPhrase].set(u"vieja");
    w.app.focus = c.focus;
    if (c.focus == Field::PosterTitle) w.app.fields[Field::PosterTitle].anchor = 5;
    w.app.walkKeys = {0, 0, 1, 0};
    w.app.openPoster(c.slot);
    EXPECT_EQ(w.app.posterSlot, c.wantSlot);
    EXPECT_EQ(w.app.modal, ModalKind::Poster);
    EXPECT_EQ(w.app.focus, Field::PosterTitle);
    EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{}));
    const TextField& title = w.app.fields[Field::PosterTitle];
    const TextField& phrase = w.app.fields[Field::PosterPhrase];
    EXPECT_EQ(title.text, c.title);
    EXPECT_EQ(title.caret, c.title.size());
    EXPECT_EQ(title.anchor, c.anchor);
    EXPECT_EQ(phrase.text, c.phrase);
    EXPECT_EQ(phrase.caret, c.phrase.size());
    EXPECT_EQ(phrase.anchor, c.phrase.size());
    EXPECT_EQ(w.app.posterPreset, c.preset);
  }
}

// --- nudges -----------------------------------------------------------------

TEST(HouseNudges, KeptForEveryoneToastAndChimeOnlyForTheOwnUser) {
  struct Case {
    const char* what;
    std::string to;
    std::string kind;
    UserStatus status;
    bool sounds;
    std::string toast;
    bool chime;
  };
  const Case cases[] = {
      {"a hug for me", "me", "abrazo", UserStatus::Available, true, "Ana te dio un abrazo", true},
      {"a call while busy", "me", "llamar", UserStatus::Busy, true, "Ana te está llamando", true},
      {"not a gesture: drawn, no toast", "me", "zumbido", UserStatus::Available, true, "", true},
      {"for somebody else", "bea", "mate", UserStatus::Available, true, "", false},
      {"do not disturb", "me", "mate", UserStatus::Dnd, true, "Ana te mandó un mate", false},
      {"sounds off", "me", "almohadazo", UserStatus::Available, false, "Ana te revoleó una almohada", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoneWindow w;
    {
      std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
      w.app.session.localUser.status = c.status;
    }
    w.app.options.sounds = c.sounds;
    w.app.publishChatOptions();
    NudgeEvent n{"ana", c.to, "Ana", c.kind, w.clock.monotonicMs()};
    std::thread io([&] { w.app.onNudge(n); }); // the session's receiving thread
    io.join();
    EXPECT_EQ(w.app.voice.chimeLeft.load(), c.chime ? 5333 : 0);
    EXPECT_EQ(w.app.voice.chimePos.load(), 0);
    EXPECT_EQ(w.fake.wakesPosted.load(), 1);
    std::lock_guard<std::mutex> lock(w.app.toastMutex);
    ASSERT_EQ(w.app.nudges.size(), 1u);
    EXPECT_EQ(w.app.nudges[0].kind, c.kind);
    EXPECT_EQ(w.app.toast, c.toast);
    EXPECT_EQ(w.app.toastUntilMs, c.toast.empty() ? 0 : w.clock.monotonicMs() + 2600);
  }
}

TEST(HouseNudges, TheSoundsSwitchMayFlipWhileNudgesArrive) {
  LoneWindow w;
  std::atomic<bool> done{false};
  std::thread io([&] {
    NudgeEvent n{"ana", "me", "Ana", "mate", 0};
    for (int i = 0; i < 200; ++i) w.app.onNudge(n);
    done = true;
  });
  for (int i = 0; !done; ++i) {
    w.app.options.sounds = i % 2 == 0;
    w.app.publishChatOptions();
  }
  io.join();
  std::lock_guard<std::mutex> lock(w.app.toastMutex);
  EXPECT_EQ(w.app.nudges.size(), 200u);
}

} // namespace
} // namespace vl

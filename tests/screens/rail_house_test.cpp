// The rail and the house view through whole frames: the rail's items and
// their places at two heights, the unread badge, the match dot, the own
// status button and its tooltip; the house view's dock, its keys, the
// microphone bar and the viewer badge, the composer, the place header and
// the closed-room card.

#include "tests/screens/screens_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace vl::test {
namespace {

// The ids recorded in an x range, in order.
std::vector<std::string> idsBetween(const Shot& s, float x0, float x1) {
  std::vector<std::string> out;
  // An action counts only when it lies wholly inside the range, both edges included, so one that
  // straddles x0 or x1 is left out. The order is the one in which the frame recorded its actions,
  // not the order on screen.
  for (const HitArea& a : s.areas.actions)
    if (a.rect.x >= x0 && a.rect.x + a.rect.w <= x1) out.push_back(a.id);
  return out;
}

// Operations are kept in drawing order, so a higher index means drawn later and therefore on top.
// The pointer must point into this same shot's ops; the subtraction means nothing for null or for
// a pointer taken from another shot.
size_t indexOf(const Shot& s, const DrawOp* op) { return static_cast<size_t>(op - s.ops.data()); }

// The key of the box drawn over an action's rectangle.
std::string keyOver(const Shot& s, std::string_view id) {
  // The first box whose rectangle equals the action's exactly gives the key. A missing action and
  // a missing box both give an empty string, so the caller's comparison fails with a readable
  // value.
  const HitArea* a = s.action(id);
  if (!a) return {};
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Box && op.rect == a->rect) return op.key;
  return {};
}

class RailTest : public ScreenTest {};

TEST_F(RailTest, ItemsFollowTheWindowsHeight) {
  struct Case {
    int32_t h;
    float settings, status;
  };
  // The two lower items keep their distance from the bottom edge: settings starts 106 above it
  // (740 - 634 = 420 - 314) and the status button 58 above it (740 - 682 = 420 - 362). The upper
  // four are counted from the top, 46 apart, and don't move.
  for (const Case& c : {Case{740, 634, 682}, Case{420, 314, 362}}) {
    SCOPED_TRACE(c.h);
    const Shot s = shot(houseModel(), 1120, c.h);
    const std::vector<std::string> want = {"view:house", "view:chat", "view:games", "search", "panel:status",
                                           "settings:0"};
    // The status button is recorded before settings although it lies below it on screen, so this
    // list can't be sorted by y.
    EXPECT_EQ(idsBetween(s, 0, 60), want);
    expectRect(s.action("view:house")->rect, {10, 12, 40, 40});
    expectRect(s.action("view:chat")->rect, {10, 58, 40, 40});
    expectRect(s.action("view:games")->rect, {10, 104, 40, 40});
    expectRect(s.action("search")->rect, {10, 150, 40, 40});
    expectRect(s.action("settings:0")->rect, {10, c.settings, 40, 40});
    expectRect(s.action("panel:status")->rect, {8, c.status, 44, 44});
    // The rail lies over the view's left edge.
    const DrawOp* rail = s.boxWithKey(".rail");
    ASSERT_TRUE(rail);
    expectRect(rail->rect, {0, 0, 60, float(c.h)});
    EXPECT_GT(indexOf(s, rail), indexOf(s, s.boxWithKey(".place")));
  }
  // Before the own member arrives: no status button, the rest stays.
  RenderModel m = houseModel();
  m.house.users.erase("u_norte");
  const Shot s = shot(m);
  EXPECT_EQ(idsBetween(s, 0, 60),
            (std::vector<std::string>{"view:house", "view:chat", "view:games", "search", "settings:0"}));
}

TEST_F(RailTest, TheUnreadBadgeAndTheMatchDot) {
  struct Case {
    std::array<int32_t, 4> unread;
    int32_t view;
    const char16_t* badge; // null: none
  };
  // The badge shows the sum of the four counts, stopped at 99: 50 + 50 + 50 = 150 shows 99, and 99
  // itself shows unchanged. A sum of zero draws no badge, and neither does the chat view, however
  // much is unread.
  const Case cases[] = {
      {{0, 2, 0, 0}, MainView::House, u"2"},
      {{50, 50, 50, 0}, MainView::House, u"99"},
      {{99, 0, 0, 0}, MainView::Games, u"99"},
      {{50, 50, 50, 0}, MainView::Chat, nullptr},
      {{0, 0, 0, 0}, MainView::House, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " first " << c.unread[0]);
    RenderModel m = houseModel();
    m.unread = c.unread;
    m.view = c.view;
    const Shot s = shot(m);
    const DrawOp* badge = nullptr;
    // The dock's viewer badge uses the same key, so the x limit keeps the search inside the rail.
    for (const DrawOp& op : s.ops)
      if (op.kind == DrawKind::Box && op.key == ".badge" && op.rect.x < 60) badge = &op;
    EXPECT_EQ(badge != nullptr, c.badge != nullptr);
    // Once presence has been compared, a case without a badge is finished. Testing both sides also
    // keeps a failed comparison from dereferencing null below.
    if (!badge || !c.badge) continue;
    // The badge hangs over the top right corner of the chat item {10, 58, 40, 40}: it ends at x
    // 52, 2 past the item's right edge, and starts 3 above its top.
    expectRect(badge->rect, {32, 55, 20, 16});
    const DrawOp* number = s.textOf(c.badge);
    ASSERT_TRUE(number);
    EXPECT_EQ(number->key, ".badge");
    // Over the chat item, under the games item.
    const auto games = std::find_if(s.ops.begin(), s.ops.end(), [](const DrawOp& op) {
      return op.kind == DrawKind::Box && op.rect == RectF{10, 104, 40, 40};
    });
    ASSERT_NE(games, s.ops.end());
    EXPECT_LT(indexOf(s, number), indexOf(s, &*games));
  }

  // The dot is found by its exact place, in the top right corner of the games item: its right
  // edge, 42 + 8 = 50, is the item's own, and it starts 2 below the item's top at 104.
  auto dotIn = [](const Shot& s) {
    return std::any_of(s.ops.begin(), s.ops.end(), [](const DrawOp& op) {
      return op.kind == DrawKind::FillEllipse && op.rect == RectF{42, 106, 8, 8};
    });
  };
  // The waiting match keeps the default phase, and that is what lights the dot; a match in phase 2
  // doesn't. In the two-match list the waiting one comes second, so looking at the first match
  // alone would not be enough. The games view hides the dot even with a match waiting.
  Match waiting, playing;
  waiting.id = 1;
  playing.id = 2;
  playing.phase = 2;
  RenderModel m = houseModel();
  m.matches = {playing};
  EXPECT_FALSE(dotIn(shot(m)));
  m.matches = {playing, waiting};
  EXPECT_TRUE(dotIn(shot(m)));
  m.view = MainView::Chat;
  EXPECT_TRUE(dotIn(shot(m)));
  m.view = MainView::Games;
  EXPECT_FALSE(dotIn(shot(m)));
}

TEST_F(RailTest, ActiveItemsAndTheOwnStatusButton) {
  struct Case {
    int32_t view, modal, panel;
    std::string hover;
    float activeY; // the item drawn ".active"
    std::string statusKey;
    bool tooltip;
  };
  // The search dialog marks the search item active without taking the mark from the current view's
  // item. Hovering the status button brings its tooltip only while its panel is closed: the third
  // case hovers too, but the open panel gives the active key and no tooltip.
  const Case cases[] = {
      {MainView::House, 0, 0, "", 12, ".rail .icon-button", false},
      {MainView::Games, ModalKind::Search, 0, "", 104, ".rail .icon-button", false},
      {MainView::House, 0, PanelKind::Status, "panel:status", 12, ".rail .icon-button.active:hover", false},
      {MainView::House, 0, 0, "panel:status", 12, ".rail .icon-button:hover", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " panel " << c.panel << " hover " << c.hover);
    RenderModel m = houseModel();
    m.view = c.view;
    m.modal = c.modal;
    m.panel = c.panel;
    m.hoverId = c.hover;
    m.myStatus = UserStatus::Busy;
    const Shot s = shot(m);
    bool activeAt = false, search = false;
    for (const DrawOp& op : s.ops) {
      // Only the start of the key is compared, so an active item under the pointer, with ":hover"
      // at the end, counts as well. The status button passes this test too when its panel is open,
      // but its rectangle matches neither of the two below.
      if (op.kind != DrawKind::Box || op.key.rfind(".rail .icon-button.active", 0) != 0) continue;
      activeAt |= op.rect == RectF{10, c.activeY, 40, 40};
      search |= op.rect == RectF{10, 150, 40, 40};
    }
    EXPECT_TRUE(activeAt);
    EXPECT_EQ(search, c.modal == ModalKind::Search);
    const DrawOp* status = nullptr;
    for (const DrawOp& op : s.ops)
      if (op.kind == DrawKind::Box && op.rect == RectF{8, 682, 44, 44}) status = &op;
    ASSERT_TRUE(status);
    EXPECT_EQ(status->key, c.statusKey);
    // The ring in the rail's colour, then the busy dot in it.
    std::vector<const DrawOp*> rings;
    // Both circles share a centre 6 inside the button's right and bottom edges: 8 + 44 - 6 = 46
    // and 682 + 44 - 6 = 720. Searching by centre collects them whatever their size, in drawing
    // order, so the wider ring must come first and the dot on top of it.
    for (const DrawOp& op : s.ops)
      if (op.kind == DrawKind::FillEllipse && std::fabs(op.rect.x + op.rect.w / 2 - 46) < 0.01f &&
          std::fabs(op.rect.y + op.rect.h / 2 - 720) < 0.01f)
        rings.push_back(&op);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_FLOAT_EQ(rings[0]->rect.w, 14);
    EXPECT_FLOAT_EQ(rings[1]->rect.w, 10);
    const css::Color busy = renderer->fillOf(".status-busy");
    EXPECT_FLOAT_EQ(rings[1]->color.r, busy.r);
    const DrawOp* tip = s.boxWithKey(".tooltip");
    EXPECT_EQ(tip != nullptr, c.tooltip);
    if (tip) {
      EXPECT_FLOAT_EQ(tip->rect.x, 60); // right of the rail
      EXPECT_TRUE(s.textOf(u"Vos"));
    }
  }
}

class HouseViewTest : public ScreenTest {};

TEST_F(HouseViewTest, TheDocksButtonsInOrder) {
  // A 1000 DIP view: the dock starts at vx + 318.
  RenderModel m = houseModel();
  const Shot s = shot(m, 1060, 740);
  ASSERT_TRUE(s.action("dock"));
  expectRect(s.action("dock")->rect, {378, 674, 364, 52});
  const std::vector<std::string> want = {"dock", "mic", "deaf", "panel:emotes", "panel:sounds",
                                         "share", "decor", "type", "mega"};
  std::vector<std::string> got;
  // The dock's own area starts exactly at these limits, so it is included, and it must be recorded
  // ahead of its buttons. The x limit leaves out the rail's status button, which also lies below y
  // 674.
  for (const HitArea& a : s.areas.actions)
    if (a.rect.y >= 674 && a.rect.x >= 378) got.push_back(a.id);
  EXPECT_EQ(got, want);
  // The list's first entry is the dock itself, so buttons start at index 1. They are 40 wide with
  // gaps of 4: the eighth starts at 386 + 44 x 7 = 694 and ends at 734, 8 short of the dock's
  // right edge at 742.
  for (int i = 1; i < 9; ++i) expectRect(s.action(want[i])->rect, {386 + 44.0f * (i - 1), 680, 40, 40});
}

TEST_F(HouseViewTest, DockKeysIconsAndTheMicrophoneBar) {
  struct Case {
    bool muted, deafened, sharing, megaphone;
    float micLevel;
    std::string hover;
    std::string micKey, micIcon;
    float bar; // 0: none
  };
  // The bar is 24 wide at full level: 0.5 gives 12, and 1.3 is held at 24. A level of 0.02 would
  // give 0.48 but draws nothing, as very quiet input is dropped, and muting hides the bar whatever
  // the level. Deafening alone leaves the microphone's key and icon as they were.
  const Case cases[] = {
      {false, false, false, false, 0.5f, "", ".dock .icon-button", "mic", 12},
      {false, false, false, false, 1.3f, "", ".dock .icon-button", "mic", 24},
      {false, false, false, false, 0.02f, "", ".dock .icon-button", "mic", 0},
      {true, false, false, false, 0.8f, "mic", ".dock .icon-button.off:hover", "mic-off", 0},
      {false, true, true, true, 0, "mic", ".dock .icon-button:hover", "mic", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "muted " << c.muted << " level " << c.micLevel);
    RenderModel m = houseModel();
    m.muted = c.muted;
    m.deafened = c.deafened;
    m.sharing = c.sharing;
    m.megaphone = c.megaphone;
    m.micLevel = c.micLevel;
    m.hoverId = c.hover;
    const Shot s = shot(m, 1060, 740);
    const RectF mic = s.action("mic")->rect;
    const DrawOp* box = nullptr;
    const DrawOp* icon = nullptr;
    // The box kept is the last one drawn at the button's place, while the icon kept is the first
    // one in its middle, 10 in from each side.
    for (const DrawOp& op : s.ops) {
      if (op.kind == DrawKind::Box && op.rect == mic) box = &op;
      if (op.kind == DrawKind::Icon && op.rect == RectF{mic.x + 10, mic.y + 10, 20, 20} && !icon) icon = &op;
    }
    ASSERT_TRUE(box && icon);
    EXPECT_EQ(box->key, c.micKey);
    EXPECT_EQ(icon->key, c.micKey);
    float bar = 0;
    // The bar is recognised by its left edge, height and row, since its width is what is being
    // measured. When none is drawn the width stays 0, which is what the cases without a bar
    // expect.
    for (const DrawOp* op : s.opsOf(DrawKind::FillRoundRect))
      if (op->rect.x == mic.x + 8 && op->rect.y == 715 && op->rect.h == 2.5f) bar = op->rect.w;
    EXPECT_NEAR(bar, c.bar, 0.001f);
    // The other buttons' states.
    EXPECT_EQ(keyOver(s, "deaf"), c.deafened ? ".dock .icon-button.off" : ".dock .icon-button");
    EXPECT_EQ(keyOver(s, "share"), c.sharing ? ".dock .icon-button.active" : ".dock .icon-button");
    EXPECT_EQ(keyOver(s, "mega"), c.megaphone ? ".dock .icon-button.active" : ".dock .icon-button");
    EXPECT_EQ(keyOver(s, "decor"), ".dock .icon-button");
    if (!c.hover.empty()) {
      EXPECT_TRUE(s.textOf(c.muted ? u"Activar micrófono" : u"Silenciarte"));
    }
  }
}

TEST_F(HouseViewTest, TheViewerBadgeAndTheComposer) {
  RenderModel m = houseModel();
  m.sharing = true;
  m.viewerNames = {"Sur", "Este"};
  Shot s = shot(m, 1060, 740);
  const RectF share = s.action("share")->rect;
  const DrawOp* badge = nullptr;
  // The unread badge in the rail has the same key, so only badges to the right of it are
  // considered.
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Box && op.key == ".badge" && op.rect.x > 60) badge = &op;
  ASSERT_TRUE(badge);
  // The badge reaches 4 past the share button's right edge (27 + 17 against 40) and starts 3 above
  // its top at 680.
  expectRect(badge->rect, {share.x + 27, 677, 17, 17});
  ASSERT_TRUE(s.textOf(u"2"));
  // Sharing stays on here, so it is the empty viewer list alone that removes the badge. Assigning
  // the new shot replaces the operations, so the earlier badge pointer must not be used after it.
  m.viewerNames.clear();
  s = shot(m, 1060, 740);
  for (const DrawOp& op : s.ops) EXPECT_FALSE(op.kind == DrawKind::Box && op.key == ".badge" && op.rect.x > 60);

  m.focus = Field::Chat;
  m.fields[Field::Chat].text = u"hola";
  // Caret and anchor are equal, so nothing is selected; 4 is the end of the text.
  m.fields[Field::Chat].caret = m.fields[Field::Chat].anchor = 4;
  s = shot(m, 1060, 740);
  ASSERT_TRUE(s.action("focus:1"));
  // The composer has the dock's left edge and width and ends at 626 + 40 = 666, 8 above the dock.
  expectRect(s.action("focus:1")->rect, {378, 626, 364, 40});
  EXPECT_EQ(keyOver(s, "focus:1"), ".dock .input:focus");
  EXPECT_EQ(keyOver(s, "type"), ".dock .icon-button.active");
  // The composer follows the focus, not its content: the text is still in the field, but moving
  // the focus to search removes it.
  m.focus = Field::Search;
  EXPECT_FALSE(shot(m, 1060, 740).action("focus:1"));
}

TEST_F(HouseViewTest, ThePlaceHeaderNamesTheRoomAndTheConnection) {
  struct Case {
    bool connected, wrongKey, present;
    int32_t role;
    std::u16string status;
  };
  // A wrong key is reported first, even when connected. Otherwise a connected house shows its head
  // count, and an unconnected one shows waiting for role 2 and opening for roles 0 and 1. The
  // count includes the own member: erasing it turns 6 into 5.
  const Case cases[] = {
      {true, false, true, 1, u"6 en casa"}, // the bot is not counted
      {false, false, true, 1, u"Abriendo la sala..."},
      {false, false, true, 0, u"Abriendo la sala..."},
      {false, false, true, 2, u"Esperando a que abran la sala"},
      {true, true, true, 1, u"La clave no coincide"},
      {false, true, false, 2, u"La clave no coincide"},
      {true, false, false, 1, u"5 en casa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "connected " << c.connected << " wrong key " << c.wrongKey << " role "
                                    << c.role);
    RenderModel m = houseModel();
    m.connected = c.connected;
    m.wrongKey = c.wrongKey;
    m.role = c.role;
    if (!c.present) m.house.users.erase("u_norte");
    const Shot s = shot(m);
    const DrawOp* status = s.textOf(c.status);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->key, ".place .dim");
    const DrawOp* header = s.boxWithKey(".place");
    ASSERT_TRUE(header);
    // Without the own member there is no room to name, so the title is absent and takes no width;
    // the header shrinks and the status moves left to 74 + 24.
    const float tw = c.present ? renderer->textWidth(u"Gaming Room", ".place .title") : 0;
    const float dw = renderer->textWidth(c.status, ".place .dim");
    expectRect(header->rect, {74, 14, tw + dw + 58, 34});
    expectRect(s.action("panel:rooms")->rect, header->rect);
    expectRect(status->rect, {74 + 24 + tw, 14, dw + 4, 34});
    // The title (the map names its rooms too, so by the header's key).
    std::vector<std::string> titles;
    // Matching by text would also find the map's label, and an empty list proves that no title was
    // drawn.
    for (const DrawOp* op : s.opsOf(DrawKind::Text))
      if (op->key == ".place .title") titles.push_back(op->text);
    EXPECT_EQ(titles, c.present ? std::vector<std::string>{"Gaming Room"} : std::vector<std::string>{});
  }
  RenderModel m = houseModel();
  m.hoverId = "panel:rooms";
  EXPECT_TRUE(shot(m).boxWithKey(".place:hover"));
}

TEST_F(HouseViewTest, AGuestOfAClosedRoomSeesTheCard) {
  struct Case {
    int32_t role;
    bool connected, wrongKey, decor;
    bool card, dock;
    const char16_t* title;
  };
  // The card needs both role 2 and no connection; a wrong key only changes its words. The dock
  // shows when there is neither a card nor decor mode.
  const Case cases[] = {
      {2, false, false, false, true, false, u"La sala está cerrada"},
      {2, false, true, false, true, false, u"Ese código ya no sirve"},
      {2, false, false, true, true, false, u"La sala está cerrada"}, // the card wins over decor mode
      {2, true, false, false, false, true, nullptr},
      {1, false, false, false, false, true, nullptr},
      {1, true, false, true, false, false, nullptr}, // decor mode: the decor panel, no dock
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "role " << c.role << " connected " << c.connected << " decor " << c.decor);
    RenderModel m = houseModel();
    m.role = c.role;
    m.connected = c.connected;
    m.wrongKey = c.wrongKey;
    m.decorMode = c.decor;
    const Shot s = shot(m);
    EXPECT_EQ(s.action("room:make") != nullptr, c.card);
    EXPECT_EQ(s.action("settings:7") != nullptr, c.card);
    EXPECT_EQ(s.action("dock") != nullptr, c.dock);
    EXPECT_EQ(s.action("mic") != nullptr, c.dock);
    if (!c.card) continue;
    EXPECT_TRUE(s.textOf(c.title));
    EXPECT_TRUE(s.textOf(c.wrongKey ? u"La sala cambió de clave. Pedile a tu amigo un código nuevo."
                                    : u"Entrás solo cuando tu amigo la abra."));
    const DrawOp* card = s.boxWithKey(".modal");
    ASSERT_TRUE(card);
    // The card is centred in the view beside the rail, not in the window: 60 + (1060 - 420) / 2 =
    // 380 and (740 - 170) / 2 = 285.
    expectRect(card->rect, {380, 285, 420, 170});
    // The map is dimmed under it.
    bool dimmed = false;
    // The dimming must cover exactly the view, starting at the rail's edge, so the rail keeps its
    // full brightness.
    for (const DrawOp* op : s.opsOf(DrawKind::FillRect))
      dimmed |= op->rect == RectF{60, 0, 1060, 740} && std::fabs(op->color.a - 0.8f) < 1e-4f;
    EXPECT_TRUE(dimmed);
    EXPECT_TRUE(s.textOf(u"Abrir mi sala"));
    EXPECT_TRUE(s.textOf(u"Usar otro código"));
  }
}

} // namespace
} // namespace vl::test

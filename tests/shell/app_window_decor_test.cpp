// Decor mode: where a piece's footprint lands under the mouse, placing,
// moving, picking up and removing pieces across the wire, the bedroom rule
// (a refusal is a toast and nothing is sent), the verdict under the mouse,
// the floor and wall of the room, and a picture turned into furniture.

#include "tests/shell/house_fixture.h"

#include "model/file_store.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

using test::LoneWindow;
using test::LoopbackHouse;
using test::MapView;

// The result points into h.props, so it lives only as long as h and its vector stay unchanged.
// Callers that need the piece later copy it within the same expression. A missing id gives null.
const HouseProp* findProp(const HouseState& h, const std::string& id) {
  for (const HouseProp& p : h.props)
    if (p.id == id) return &p;
  return nullptr;
}
// Returns the first piece of that kind in list order, so a test that looks a piece up this way
// should have one of its kind in the house.
const HouseProp* findKind(const HouseState& h, const std::string& kind) {
  for (const HouseProp& p : h.props)
    if (p.kind == kind) return &p;
  return nullptr;
}

// A real two-by-one RGBA PNG.
const std::vector<uint8_t>& picture() {
  static const std::vector<uint8_t> png{
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4, 0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00,
      0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x84, 0x01, 0x11, 0xf7, 0x03,
      0xfd, 0xe3, 0xc5, 0xf5, 0xef, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  return png;
}

// With a prefix such as "u4x4f:" (6 characters) these 32 lower-case hex digits make a picture kind
// of 38 characters.
const std::string kHash = "0123456789abcdef0123456789abcdef";

// A tile of a room, a few tiles in from its corner.
TileCoord inside(int room, int dx = 4, int dy = 4) {
  // The index is not checked. The -1 that bedroomOf gives for "no bedroom" would turn into a huge
  // size_t here, so a caller has to rule it out first.
  const TileRect r = kRooms[static_cast<size_t>(room)];
  return {r.x + dx, r.y + dy};
}

// Searches by owner, although the map is keyed by room, and returns the first match, or -1 when
// the member owns none.
int bedroomOf(const HouseState& h, const std::string& id) {
  for (const auto& [room, owner] : h.roomOwners)
    if (owner.userId == id) return room;
  return -1;
}

// --- the footprint under the mouse -------------------------------------------

TEST(DecorFootprint, TheMouseTileIsTheBottomRowCentred) {
  struct Case {
    const char* what;
    std::string kind;
    Vec2 world; // the mouse, in world units
    // The top-left tile of the footprint. A tile is 20 world units, so (210, 410) lies on tile
    // (10, 20). The first column is 10 - (w - 1) / 2 in whole numbers and the first row is 20 - (h
    // - 1): 3 x 2 gives (9, 19), 2 x 1 gives (10, 20), 4 x 4 gives (9, 17).
    TileCoord first;
  };
  const Case cases[] = {
      {"3 x 2 on tile (10, 20)", "mesa", {210, 410}, {9, 19}},
      {"2 x 1 on tile (10, 20): left of centre", "banco", {210, 410}, {10, 20}},
      {"1 x 1", "silla", {210, 410}, {10, 20}},
      {"4 x 4 picture", "u4x4f:" + kHash, {210, 410}, {9, 17}},
      {"on the tile's top-left corner", "mesa", {200, 400}, {9, 19}},
      {"just left of it", "mesa", {199.9f, 400}, {8, 19}},
      {"left of the plan floors, not truncates", "silla", {-0.5f, -19.5f}, {-1, -1}},
  };
  // The same world points are tried under a shifted and zoomed map as well, so a footprint that
  // ignored the frame's origin or scale would pass the first view and fail the second.
  for (const MapView& v : {MapView{}, MapView{.origin = {40, -100}, .scale = 2.5f}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      LoneWindow w;
      w.frame(v);
      const TileCoord got = w.app.footprintAt(*findFurniture(c.kind), v.toWindow(c.world));
      EXPECT_EQ(got, c.first) << got.x << "," << got.y;
    }
  }
  // A frame without a usable scale lands far outside the plan, never on it.
  LoneWindow w;
  // Turning a window point into a world point divides by this scale, so zero has to be handled
  // apart. The answer must be a tile outside the grid, which the verdict then refuses like any
  // other spot off the plan.
  w.app.hits.worldScale = 0;
  w.app.decorKind = "silla";
  const TileCoord far = w.app.footprintAt(*findFurniture("silla"), {10, 10});
  EXPECT_FALSE(MapGrid::inside(far.x, far.y));
  EXPECT_EQ(w.app.placementErrorAt(w.app.session.getStateCopy(), {10, 10}), "No entra ahí");
}

// --- placing, moving and removing across the wire ------------------------------

TEST(DecorPieces, PlaceMovePickUpAndRemoveReachTheHostAndTheOtherMember) {
  LoopbackHouse t(&test::bareHouse());
  ASSERT_TRUE(t.ok);
  AppWindow& a = t.a.app;
  const MapView v;
  a.session.teleport(900, 500);
  t.a.frame(v);
  a.setDecorMode(true);
  a.decorKind = "mesa";
  a.decorFlip = true;
  // The mouse on tile (50, 30) puts the 3 x 2 table on columns 49 to 51 and rows 29 to 30.
  EXPECT_EQ(a.placementErrorAt(t.a.copy(), v.tileCentre(50, 30)), "");
  a.onDecorClick(v.tileCentre(50, 30));
  ASSERT_TRUE(test::waitFor([&] { return t.b.sees([](const HouseState& h) { return findKind(h, "mesa"); }); },
                            test::kSettle));
  const JsonValue place = t.got("PROP_PLACE", LoopbackHouse::kA).at(0);
  EXPECT_EQ(readString(place, "kind"), "mesa");
  // The message carries the centre of the footprint's first tile, not of the whole piece: 49 * 20
  // + 10 = 990 and 29 * 20 + 10 = 590.
  EXPECT_FLOAT_EQ(static_cast<float>(place.get("x").numberOr(0)), 990);
  EXPECT_FLOAT_EQ(static_cast<float>(place.get("y").numberOr(0)), 590);
  // The absence of an id is what marks a new piece; the move further down sends the same message
  // type with one.
  EXPECT_FALSE(place.has("propId"));
  // Copied out in one expression because the id is needed until the end of the test, long after
  // this view of the host's house.
  const HouseProp placed = *findKind(t.host(), "mesa");
  EXPECT_EQ(placed.tiles(), (TileRect{49, 29, 3, 2}));
  EXPECT_TRUE(placed.flip);
  // A new piece stays selected for the next copy.
  EXPECT_EQ(a.decorKind, "mesa");
  EXPECT_EQ(a.decorMoveId, "");

  // Where it overlaps itself the verdict refuses: a toast, nothing sent.
  ASSERT_TRUE(test::waitFor([&] { return t.a.sees([](const HouseState& h) { return findKind(h, "mesa"); }); },
                            test::kSettle));
  t.a.frame(v);
  // From tile (51, 30) the table would cover columns 50 to 52, and the placed one holds 49 to 51.
  // The selection carries no id here, so it counts as a second table and the two collide.
  EXPECT_EQ(a.placementErrorAt(t.a.copy(), v.tileCentre(51, 30)), "Ya hay algo ahí");
  // Marks the current end of the recorded traffic. The list is compared as a whole after things
  // have settled, so a PROP_PLACE sent by the refused click would show up as an extra entry.
  size_t mark = t.mark();
  a.onDecorClick(v.tileCentre(51, 30));
  EXPECT_TRUE(test::toastIs(a, "Ya hay algo ahí"));
  ASSERT_TRUE(t.settled(t.a));
  EXPECT_EQ(t.typesSince(mark, LoopbackHouse::kA), std::vector<std::string>{"TYPING_NONE"});

  // A right click drops the selection and sends nothing; a click then
  // picks the piece up with its flip.
  mark = t.mark();
  a.onRightClick(static_cast<int>(v.tileCentre(40, 36).x), static_cast<int>(v.tileCentre(40, 36).y));
  EXPECT_EQ(a.decorKind, "");
  // Cleared by hand so that the true expected after the click can come from nowhere but the placed
  // piece, which was sent flipped.
  a.decorFlip = false;
  a.onDecorClick(v.tileCentre(49, 29));
  EXPECT_EQ(a.decorKind, "mesa");
  EXPECT_EQ(a.decorMoveId, placed.id);
  EXPECT_TRUE(a.decorFlip);
  ASSERT_TRUE(t.settled(t.a));
  EXPECT_EQ(t.typesSince(mark, LoopbackHouse::kA), std::vector<std::string>{"TYPING_NONE"});

  // The piece is no obstacle to itself: one tile to the right fits, goes
  // out with its id, and the finished move drops the selection.
  EXPECT_EQ(a.placementErrorAt(t.a.copy(), v.tileCentre(51, 30)), "");
  // Changed between picking up and putting down: a move carries the current flip as well as the
  // new place, which the host's copy confirms below.
  a.decorFlip = false;
  a.onDecorClick(v.tileCentre(51, 30));
  // Unlike placing a new piece, which keeps the kind selected for another copy, a finished move
  // clears kind, id and flip together. A leftover id would turn the next click into another move
  // of the same piece.
  EXPECT_EQ(a.decorKind, "");
  EXPECT_EQ(a.decorMoveId, "");
  EXPECT_FALSE(a.decorFlip);
  ASSERT_TRUE(test::waitFor([&] {
    return t.b.sees([&](const HouseState& h) {
      // The lookup is checked for null because this runs repeatedly while the house is still
      // changing. The expected column is 51 - 1 = 50.
      const HouseProp* p = findProp(h, placed.id);
      return p && p->tiles().x == 50;
    });
  }, test::kSettle));
  EXPECT_EQ(readString(t.got("PROP_PLACE").back(), "propId"), placed.id);
  EXPECT_FALSE(findProp(t.host(), placed.id)->flip);

  // With nothing selected a right click removes it.
  ASSERT_TRUE(test::waitFor([&] {
    return t.a.sees([&](const HouseState& h) { return findProp(h, placed.id)->tiles().x == 50; });
  }, test::kSettle));
  t.a.frame(v);
  // Tile (52, 30) belongs to the moved table (columns 50 to 52) but not to its old place (49 to
  // 51), so the removal also shows that the new position is the one that counts.
  a.onRightClick(static_cast<int>(v.tileCentre(52, 30).x), static_cast<int>(v.tileCentre(52, 30).y));
  ASSERT_TRUE(test::waitFor([&] { return t.b.sees([&](const HouseState& h) { return !findProp(h, placed.id); }); },
                            test::kSettle));
  EXPECT_EQ(readString(t.got("PROP_REMOVE").back(), "propId"), placed.id);
  EXPECT_FALSE(findProp(t.host(), placed.id));
}

// Uses two members because the rule depends on who acts: the same bedroom accepts A's chair and
// then refuses B's placing, picking up, removing and painting.
TEST(DecorPieces, AnotherMembersBedroomRefusesEveryChangeWithoutSending) {
  LoopbackHouse t(&test::bareHouse());
  ASSERT_TRUE(t.ok);
  AppWindow& a = t.a.app;
  AppWindow& b = t.b.app;
  const int room = bedroomOf(t.host(), LoopbackHouse::kA);
  // Stops the test if A has no bedroom, since -1 must not reach inside().
  ASSERT_GE(room, 6);
  // A furnishes its own bedroom.
  const TileCoord chairAt = inside(room);
  MapView v;
  // Shifts the map so that the chair's tile starts at window point (300, 300), counting 20 units a
  // tile, which keeps it and its neighbours within the drawn part wherever the bedroom lies.
  v.origin = {-static_cast<float>(chairAt.x) * 20 + 300, -static_cast<float>(chairAt.y) * 20 + 300};
  t.a.frame(v);
  a.setDecorMode(true);
  a.decorKind = "silla";
  a.onDecorClick(v.tileCentre(chairAt.x, chairAt.y));
  ASSERT_TRUE(test::waitFor([&] { return t.b.sees([](const HouseState& h) { return findKind(h, "silla"); }); },
                            test::kSettle));
  const std::string chair = findKind(t.host(), "silla")->id;

  // B, standing in A's bedroom, may neither place, pick up nor remove.
  b.session.teleport(static_cast<float>(chairAt.x + 5) * 20, static_cast<float>(chairAt.y + 2) * 20);
  // B's teleport has to be finished before the mark is taken, or its traffic would be counted
  // among the messages of the refused clicks.
  ASSERT_TRUE(t.settled(t.b));
  t.b.frame(v);
  b.setDecorMode(true);
  const size_t mark = t.mark();
  b.decorKind = "silla";
  // Two tiles to the right of the 1 x 1 chair, so nothing is in the way and the refusal can come
  // only from the ownership of the room.
  const Vec2 free = v.tileCentre(chairAt.x + 2, chairAt.y);
  EXPECT_EQ(b.placementErrorAt(t.b.copy(), free), "Ese cuarto es de otra persona");
  b.onDecorClick(free);
  EXPECT_TRUE(test::toastIs(b, "Ese cuarto es de otra persona"));
  EXPECT_EQ(b.decorKind, "silla"); // still selected
  // With a kind selected the click would try to place again; emptying it makes the next click an
  // attempt to pick the chair up.
  b.decorKind.clear();
  // Each attempt is answered with the same text, so a toast left over from the previous one would
  // let the next check pass without any refusal.
  test::clearToast(b);
  b.onDecorClick(v.tileCentre(chairAt.x, chairAt.y));
  EXPECT_TRUE(test::toastIs(b, "Ese cuarto es de otra persona"));
  EXPECT_EQ(b.decorMoveId, "");
  test::clearToast(b);
  const Vec2 onChair = v.tileCentre(chairAt.x, chairAt.y);
  b.onRightClick(static_cast<int>(onChair.x), static_cast<int>(onChair.y));
  EXPECT_TRUE(test::toastIs(b, "Ese cuarto es de otra persona"));
  // B's paint would not change the room either.
  test::clearToast(b);
  b.paintRoom(true, 3);
  EXPECT_TRUE(test::toastIs(b, "Ese cuarto es de otra persona"));
  ASSERT_TRUE(t.settled(t.b));
  EXPECT_EQ(t.typesSince(mark, LoopbackHouse::kB), std::vector<std::string>{"TYPING_NONE"});
  EXPECT_TRUE(findProp(t.host(), chair));
}

// Clicks on an occupied tile, where the two outcomes are easy to tell apart. A kind that resolves
// to furniture is refused for the overlap and stays selected, while one that does not resolve
// counts as no selection, so the lamp underneath is picked up.
TEST(DecorPieces, AKindWithoutARowPicksUpInsteadOfPlacing) {
  // Valid picture kinds have exactly 32 digits here. Dropping one gives 6 + 31 = 37 characters and
  // adding one gives 39, so both length cases miss by a single character.
  const std::string hex = "0123456789abcdef0123456789abcdef";
  struct Case {
    const char* what;
    std::string kind;
    bool places; // a real kind: the click tries to place it there
  };
  const Case cases[] = {
      {"a picture kind", "u1x1f:" + hex, true},
      {"a catalogue kind", "silla", true},
      {"an upper-case digit", "u1x1f:0123456789ABCDEF0123456789abcdef", false},
      {"width 5", "u5x1f:" + hex, false},
      {"37 characters", "u1x1f:" + hex.substr(1), false},
      {"39 characters", "u1x1f:" + hex + "0", false},
      {"neither floor nor wall", "u1x1x:" + hex, false},
      {"no such piece", "trampolin", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoneWindow w;
    w.edit([&](HouseState& h) {
      w.place(h, "me", {1000, 700});
      h.props = {test::prop("lamp", "lampara", 40, 30)};
    });
    const MapView v;
    w.frame(v);
    w.app.setDecorMode(true);
    w.app.decorKind = c.kind;
    w.app.onDecorClick(v.tileCentre(40, 30));
    if (c.places) {
      EXPECT_EQ(w.app.decorKind, c.kind);
      EXPECT_EQ(w.app.decorMoveId, "");
      EXPECT_TRUE(test::toastIs(w.app, "Ya hay algo ahí"));
    } else {
      EXPECT_EQ(w.app.decorKind, "lampara");
      EXPECT_EQ(w.app.decorMoveId, "lamp");
      EXPECT_EQ(test::toastOf(w.app), "");
    }
  }
}

// Picking up needs a positive match between the room's owner and the member. A bedroom without an
// owner is refused with the same toast as somebody else's, so a missing entry must not be read as
// permission.
TEST(DecorPieces, PickingUpInABedroomNeedsItsOwner) {
  struct Case {
    const char* what;
    std::string owner;
    bool picks;
  };
  const Case cases[] = {
      {"the own bedroom", "me", true},
      {"another's bedroom", "ana", false},
      {"a bedroom of nobody", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoneWindow w;
    const TileCoord at = inside(8);
    w.edit([&](HouseState& h) {
      w.place(h, "me", MapGrid::tileCenter(at.x + 2, at.y));
      h.props = {test::prop("chair", "silla", at.x, at.y)};
      // For the empty owner no entry is added at all, rather than one with an empty user id.
      if (!c.owner.empty()) h.roomOwners[8] = RoomOwner{c.owner, "X"};
    });
    MapView v;
    v.origin = {-static_cast<float>(at.x) * 20 + 300, -static_cast<float>(at.y) * 20 + 300};
    w.frame(v);
    w.app.setDecorMode(true);
    w.app.onDecorClick(v.tileCentre(at.x, at.y));
    EXPECT_EQ(w.app.decorMoveId, c.picks ? "chair" : "");
    EXPECT_TRUE(test::toastIs(w.app, c.picks ? "" : "Ese cuarto es de otra persona"));
  }
}

// --- the mode, the map and the verdict -----------------------------------------

TEST(DecorMode, EnteringAndLeavingDropTheSelectionAndTheSearch) {
  for (bool on : {true, false}) {
    for (int32_t focused : {Field::DecorSearch, Field::Chat}) {
      LoneWindow w;
      // Set directly to the opposite value, so that setDecorMode makes a real change in both
      // directions and the state filled in below is still there when it runs.
      w.app.decorMode = !on;
      w.app.decorKind = "mesa";
      w.app.decorMoveId = "p1";
      w.app.decorFlip = true;
      w.app.decorTab = 4;
      w.app.decorPage = 2;
      w.app.fields[Field::DecorSearch].set(u"sil");
      w.app.focus = focused;
      // A walking key is held down. It is released only when the focus is dropped from the search
      // field; with the focus in the chat, both the focus and the key stay as they were.
      w.app.walkKeys = {1, 0, 0, 0};
      w.app.setDecorMode(on);
      EXPECT_EQ(w.app.decorMode, on);
      EXPECT_EQ(w.app.decorKind, "");
      EXPECT_EQ(w.app.decorMoveId, "");
      EXPECT_FALSE(w.app.decorFlip);
      EXPECT_EQ(w.app.fields[Field::DecorSearch].text, u"");
      // The tab and page are the member's place in the catalogue, not part of the selection, so
      // they survive the switch.
      EXPECT_EQ(w.app.decorTab, 4);
      EXPECT_EQ(w.app.decorPage, 2);
      const bool dropped = focused == Field::DecorSearch;
      EXPECT_EQ(w.app.focus, dropped ? Field::None : Field::Chat);
      EXPECT_EQ(w.app.walkKeys[0], dropped ? 0 : 1);
    }
  }
}

// Varies one condition at a time from a plain open map. The borders matter: the map's far corner
// (900, 700) still counts as world, and in decor mode y = 559 does while y = 560 already belongs
// to the panel.
TEST(DecorMode, OverTheWorldMeansTheFreePartOfTheOpenMap) {
  struct Case {
    const char* what;
    int32_t view;
    bool wizard;
    int32_t modal;
    int32_t panel;
    bool decor;
    Vec2 at;
    bool over;
  };
  // Map 0..900 x 0..700, minimap 920..1112 (outside it), panel 0..900 x 560..700.
  const Case cases[] = {
      {"the map", MainView::House, false, 0, 0, false, {100, 100}, true},
      {"the map's edge", MainView::House, false, 0, 0, false, {900, 700}, true},
      {"beyond it", MainView::House, false, 0, 0, false, {900.5f, 100}, false},
      {"the panel's place outside decor mode", MainView::House, false, 0, 0, false, {100, 600}, true},
      {"the panel in decor mode", MainView::House, false, 0, 0, true, {100, 560}, false},
      {"the map in decor mode", MainView::House, false, 0, 0, true, {100, 559}, true},
      {"the chat view", MainView::Chat, false, 0, 0, false, {100, 100}, false},
      {"the games view", MainView::Games, false, 0, 0, false, {100, 100}, false},
      {"the wizard", MainView::House, true, 0, 0, false, {100, 100}, false},
      {"a modal", MainView::House, false, ModalKind::Poster, 0, false, {100, 100}, false},
      {"a panel", MainView::House, false, 0, PanelKind::Rooms, false, {100, 100}, false},
  };
  for (const Case& c : cases) {
    LoneWindow w;
    w.frame();
    // These are set after the frame, so the hit areas stay the same in every case and the answer
    // has to come from the window's current state.
    w.app.view = c.view;
    w.app.wizardOn = c.wizard;
    w.app.modal = c.modal;
    w.app.panel = c.panel;
    w.app.decorMode = c.decor;
    EXPECT_EQ(w.app.overWorld(c.at), c.over) << c.what;
  }
  // The minimap inside the map is not the world; one that was not drawn is.
  LoneWindow w;
  w.frame();
  // Moved inside the map, covering x 700 to 892 and y 20 to 180, so that (800, 100) lies on both.
  w.app.hits.minimapRect = RectF{700, 20, 192, 160};
  EXPECT_FALSE(w.app.overWorld({800, 100}));
  // An empty rectangle still has a corner at (0, 0). As edges count as inside, a plain bounds test
  // could claim that point for a minimap that is not there, so the corner itself is tried.
  w.app.hits.minimapRect = RectF{};
  EXPECT_TRUE(w.app.overWorld({0, 0}));
}

// An empty verdict has two meanings: the piece fits, or there is no usable piece to judge. An
// unknown kind therefore gives no error even on the lamp's tile, where a chair is refused.
TEST(DecorMode, TheVerdictNeedsAPieceWithARow) {
  LoneWindow w;
  w.edit([&](HouseState& h) {
    w.place(h, "me", MapGrid::tileCenter(48, 25));
    w.place(h, "ana", MapGrid::tileCenter(45, 25));
    h.props = {test::prop("lamp", "lampara", 40, 30)};
    // The pieces were replaced directly in the state, so whatever is derived from them for walking
    // has to be rebuilt by hand.
    h.rebuildNav();
  });
  const MapView v;
  w.frame(v);
  const HouseState h = w.app.session.getStateCopy();
  EXPECT_EQ(w.app.placementErrorAt(h, v.tileCentre(40, 30)), ""); // nothing selected
  w.app.decorKind = "trampolin";
  EXPECT_EQ(w.app.placementErrorAt(h, v.tileCentre(40, 30)), "");
  w.app.decorKind = "silla";
  EXPECT_EQ(w.app.placementErrorAt(h, v.tileCentre(40, 30)), "Ya hay algo ahí");
  EXPECT_EQ(w.app.placementErrorAt(h, v.tileCentre(41, 30)), "");
  w.app.decorKind = "mesa"; // solid: nobody may stand under it
  // The table would cover columns 44 to 46 and rows 24 to 25, and Ana stands on (45, 25). Four
  // rows lower it covers rows 28 to 29, clear of both members and of the lamp on (40, 30).
  EXPECT_EQ(w.app.placementErrorAt(h, v.tileCentre(45, 25)), "Hay alguien parado ahí");
  EXPECT_EQ(w.app.placementErrorAt(h, v.tileCentre(45, 29)), "");
  // The lamp being moved is no obstacle to itself.
  w.app.decorKind = "lampara";
  w.app.decorMoveId = "lamp";
  EXPECT_EQ(w.app.placementErrorAt(h, v.tileCentre(40, 30)), "");
  // The paint draws the verdict under the mouse while a piece is selected.
  w.app.decorMode = true;
  w.app.decorKind = "silla";
  w.app.decorMoveId.clear();
  // The model takes its point from the stored mouse position, not from an argument, so it must be
  // set before buildModel is called.
  w.app.mousePos = v.tileCentre(40, 30);
  EXPECT_EQ(w.app.buildModel().placementError, "Ya hay algo ahí");
}

// --- floors and walls --------------------------------------------------------

TEST(DecorRoomStyle, ASecondClickOnTheCurrentChoiceGoesBackToTheDefault) {
  LoopbackHouse t(&test::bareHouse());
  ASSERT_TRUE(t.ok);
  AppWindow& a = t.a.app;
  a.session.teleport(900, 600); // the living room
  struct Step {
    bool floor;
    int32_t index;
    // The style of the whole room after the click, floor first and then wall; -1 stands for the
    // room's own. The steps build on each other, so a click on one part must leave the other as
    // the previous step set it.
    RoomStyle after;
  };
  const Step steps[] = {
      {true, 5, {5, -1}},
      {false, 2, {5, 2}},
      {true, 5, {-1, 2}}, // the current floor again: the room's own
      {false, 7, {-1, 7}},
      {false, 7, {-1, -1}},
  };
  size_t n = 0;
  for (const Step& s : steps) {
    a.paintRoom(s.floor, s.index);
    ++n;
    ASSERT_TRUE(test::waitFor([&] {
      return t.b.sees([&](const HouseState& h) {
        auto it = h.roomStyles.find(static_cast<int>(RoomId::Living));
        return it != h.roomStyles.end() && it->second == s.after;
      });
    }, test::kSettle)) << s.index;
    // Both parts are sent; the copy of the house is A's own, updated too.
    ASSERT_TRUE(test::waitFor([&] {
      return t.a.sees([&](const HouseState& h) {
        auto it = h.roomStyles.find(static_cast<int>(RoomId::Living));
        return it != h.roomStyles.end() && it->second == s.after;
      });
    }, test::kSettle));
    // One message per click, so the n-th step is at index n - 1.
    const JsonValue msg = t.got("ROOM_STYLE", LoopbackHouse::kA).at(n - 1);
    EXPECT_EQ(readString(msg, "room"), "living");
    // The fallback of 99 differs from every expected value, so a part left out of the message
    // fails here instead of passing for -1.
    EXPECT_EQ(msg.get("floor").numberOr(99), s.after.floor);
    EXPECT_EQ(msg.get("wall").numberOr(99), s.after.wall);
  }

  // The balcony has neither floor nor walls; A's own bedroom may change.
  a.session.teleport(400, 1400);
  const size_t mark = t.mark();
  for (bool floor : {true, false}) {
    test::clearToast(a);
    a.paintRoom(floor, 1);
    EXPECT_TRUE(test::toastIs(a, "El patio no tiene piso ni paredes para cambiar"));
  }
  const int room = bedroomOf(t.host(), LoopbackHouse::kA);
  const TileCoord in = inside(room);
  a.session.teleport(static_cast<float>(in.x) * 20, static_cast<float>(in.y) * 20);
  a.paintRoom(false, 4);
  ASSERT_TRUE(test::waitFor([&] {
    return t.b.sees([&](const HouseState& h) {
      auto it = h.roomStyles.find(room);
      // The floor was not touched in this bedroom, so it stays at -1 while the wall becomes 4.
      return it != h.roomStyles.end() && it->second == RoomStyle{-1, 4};
    });
  }, test::kSettle));
  std::vector<std::string> types;
  // Position messages from the teleport are left out, as their number is not what is being tested.
  // A single ROOM_STYLE remaining means that the two clicks on the balcony sent nothing.
  for (const std::string& type : t.typesSince(mark, LoopbackHouse::kA))
    if (type != "POS") types.push_back(type);
  EXPECT_EQ(types, std::vector<std::string>{"ROOM_STYLE"});
}

// --- a picture as furniture ------------------------------------------------

TEST(DecorPicture, ASavedPictureIsSharedAndSelectedAsTheOwnPiece) {
  LoopbackHouse t(&test::bareHouse());
  ASSERT_TRUE(t.ok);
  AppWindow& a = t.a.app;

  // Bytes that are no picture: the toast, and no decor mode.
  a.modal = ModalKind::AddItem;
  a.itemPictureBytes = {1, 2, 3};
  a.saveItem();
  EXPECT_TRUE(test::toastIs(a, "No se pudo compartir"));
  EXPECT_FALSE(a.decorMode);

  a.modal = ModalKind::AddItem;
  a.view = MainView::Chat;
  a.itemPictureBytes = picture();
  a.itemWidth = 2;
  a.itemHeight = 1;
  a.itemWall = false;
  // Padded with spaces and a tab at the ends; the library entry checked below must hold the
  // trimmed name with its inner space intact.
  a.fields[Field::ItemName].set(u"  Cuadro lindo \t");
  // A search text and another tab are left in place on purpose: saving has to clear the one and
  // switch the other, so that the new piece is not hidden behind an old filter.
  a.fields[Field::DecorSearch].set(u"mesa");
  a.decorTab = 3;
  a.saveItem();
  const std::string hash = FileStore::hashOf(picture());
  EXPECT_TRUE(a.decorMode);
  EXPECT_EQ(a.decorTab, 11);
  // The kind is built from the form and the content: width 2, height 1, f because it is not for
  // the wall, then the hash of the bytes. Together that is 6 + 32 = 38 characters.
  EXPECT_EQ(a.decorKind, "u2x1f:" + hash);
  EXPECT_EQ(a.decorKind.size(), 38u);
  EXPECT_NE(findCustomFurniture(a.decorKind), nullptr);
  EXPECT_EQ(a.decorMoveId, "");
  EXPECT_EQ(a.fields[Field::DecorSearch].text, u"");

  auto inLibrary = [&](const HouseState& h) {
    for (const SharedFile& f : h.library)
      if (f.hash == hash) return f.kind == "prop" && f.name == "Cuadro lindo" && f.w == 2 && f.h == 1 && !f.wall;
    return false;
  };
  ASSERT_TRUE(test::waitFor([&] { return t.b.sees(inLibrary); }, test::kSettle));
  EXPECT_TRUE(inLibrary(t.host()));

  // The next click places it.
  a.view = MainView::House;
  a.modal = ModalKind::None;
  a.session.teleport(900, 500);
  const MapView v;
  t.a.frame(v);
  a.onDecorClick(v.tileCentre(50, 30));
  ASSERT_TRUE(test::waitFor([&] {
    return t.b.sees([&](const HouseState& h) { return findKind(h, "u2x1f:" + hash) != nullptr; });
  }, test::kSettle));
}

} // namespace
} // namespace vl

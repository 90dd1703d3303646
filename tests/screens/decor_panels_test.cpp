// The decor panel (its layout at two widths, paging by modulo, the floor
// and wall swatches with and without a tileset, the own pictures, the
// search over label, kind and category, the hint) and the floating panels
// (status, rooms, emotes and the sounds board).

#include "tests/screens/screens_fixture.h"

#include "model/catalog.h"
#include "model/text.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace vl::test {
namespace {

// The results follow the order in which the frame registered its areas, which several tests
// compare. They point into s.areas.actions, so they hold only while that Shot lives and isn't
// assigned again. rfind from position 0 can match at the first character only, which makes it a
// starts-with test.
std::vector<const HitArea*> areasWithPrefix(const Shot& s, std::string_view prefix) {
  std::vector<const HitArea*> out;
  for (const HitArea& a : s.areas.actions)
    if (a.id.rfind(prefix, 0) == 0) out.push_back(&a);
  return out;
}

std::vector<std::string> idsWithPrefix(const Shot& s, std::string_view prefix) {
  std::vector<std::string> out;
  for (const HitArea* a : areasWithPrefix(s, prefix)) out.push_back(a->id);
  return out;
}

// The tiles of the grid, in order: every item, floor, wall and add area.
std::vector<const HitArea*> tiles(const Shot& s) {
  std::vector<const HitArea*> out;
  for (const HitArea& a : s.areas.actions)
    for (std::string_view p : {"item:", "floor:", "wall:", "add-item"})
      if (a.id.rfind(p, 0) == 0) out.push_back(&a);
  return out;
}

// Ties a clickable area to its style: the first Box in draw order whose rectangle equals the
// area's exactly gives the key. A missing area and an area without such a box both give an empty
// string, so a comparison with a real key fails instead of crashing.
std::string keyOver(const Shot& s, std::string_view id) {
  const HitArea* a = s.action(id);
  if (!a) return {};
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Box && op.rect == a->rect) return op.key;
  return {};
}

// Finds a text by its place, so a test can check what a fixed slot such as the page counter says.
// The match is exact; a slot that has moved at all gives nullptr.
const DrawOp* textIn(const Shot& s, const RectF& r) {
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Text && op.rect == r) return &op;
  return nullptr;
}

RenderModel decorModel() {
  RenderModel m = houseModel();
  m.decorMode = true;
  return m;
}

// Leaves the caret and the anchor together at the end, so nothing is selected. The length is read
// back from the stored string because `text` has already been moved from.
void setText(RenderModel& m, int32_t field, std::u16string text) {
  m.fields[size_t(field)].text = std::move(text);
  m.fields[size_t(field)].caret = m.fields[size_t(field)].anchor = m.fields[size_t(field)].text.size();
}

class DecorTest : public ScreenTest {};

TEST_F(DecorTest, PanelGridAndTabsAtTwoWidths) {
  // The numbers follow from W: at 724 the content is 664 and the panel 664 - 24 = 640, centred at
  // 60 + 12 = 72. Seven cells take 7 * 74 - 4 = 514, so the first starts at 72 + (640 - 514) / 2 =
  // 135. The two narrow cases lie on either side of the width where the search field disappears.
  struct Case {
    int32_t W;
    RectF panel;
    int columns;
    float firstCellX;
    bool search;
  };
  // The content is W - 60 wide; 900 and 640 wide panels.
  const Case cases[] = {
      {1120, {140, 572, 900, 154}, 11, 185, true},
      {724, {72, 572, 640, 154}, 7, 135, true},
      {700, {72, 572, 616, 154}, 7, 123, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.W);
    const Shot s = shot(decorModel(), c.W, 740);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.areas.decorPanelRect, c.panel);
    ASSERT_TRUE(s.action("decor-panel"));
    EXPECT_EQ(s.action("decor-panel")->rect, c.panel);
    // No dock in decor mode; the panel comes before everything drawn on it.
    EXPECT_FALSE(s.action("dock"));
    // The ASSERT on "decor-panel" above guarantees a hit, so std::next has something to step from.
    // The order matters because a click goes to the last registered area under it: a panel
    // registered after its tabs would take their clicks.
    const auto first = std::find_if(s.areas.actions.begin(), s.areas.actions.end(),
                                    [](const HitArea& a) { return a.id == "decor-panel"; });
    EXPECT_EQ(std::next(first)->id, "tab:0");

    // Tab 0 ("Muebles", 28 items): one row of `columns` cells at a pitch of 74.
    const auto t = tiles(s);
    ASSERT_EQ(t.size(), size_t(c.columns));
    for (int k = 0; k < c.columns; ++k) expectRect(t[size_t(k)]->rect, {c.firstCellX + 74.0f * k, 615, 70, 78});
    expectRect(s.action("page:-1")->rect, {c.panel.x + 8, 616, 24, 76});
    expectRect(s.action("page:1")->rect, {c.panel.x + c.panel.w - 32, 616, 24, 76});
    expectRect(s.action("decor")->rect, {c.panel.x + c.panel.w - 40, 530, 36, 36});

    // Twelve tabs touching each other from px + 10, sharing the room left.
    const auto tabs = areasWithPrefix(s, "tab:");
    ASSERT_EQ(tabs.size(), 12u);
    EXPECT_FLOAT_EQ(tabs[0]->rect.x, c.panel.x + 10);
    for (size_t j = 1; j < tabs.size(); ++j)
      EXPECT_NEAR(tabs[j]->rect.x, tabs[j - 1]->rect.x + tabs[j - 1]->rect.w, 0.01f);
    // They share the width less the margins and the field, or just touch
    // when their labels need more.
    float sum = 0;
    // Ten categories come first, then the floors and walls (tab 10) and the own pictures (tab 11);
    // the tests below set decorTab by these numbers.
    for (size_t j = 0; j < 10; ++j) sum += renderer->textWidth(utf8ToWide(kFurnitureCategories()[j]), ".decor .button.flat");
    sum += renderer->textWidth(u"Pisos", ".decor .button.flat") + renderer->textWidth(u"Propios", ".decor .button.flat");
    // At 1120 the room is 900 - 28 - 150 = 722. Tabs whose labels fit in it end at 140 + 10 + 722
    // = 872, eight before the search field at 880.
    const float room = c.panel.w - 28 - (c.search ? 150 : 0);
    EXPECT_NEAR(tabs.back()->rect.right(), c.panel.x + 10 + std::max(sum, room), 0.05f);
    EXPECT_EQ(keyOver(s, "tab:0"), ".decor .button.active");
    EXPECT_EQ(keyOver(s, "tab:1"), ".decor .button.flat");
    if (c.search)
      expectRect(s.action("focus:9")->rect, {c.panel.x + c.panel.w - 160, 581, 150, 26});
    else
      EXPECT_FALSE(s.action("focus:9"));
  }
}

TEST_F(DecorTest, PagesWrapAndFloorsAndWallsFillThreeRows) {
  RenderModel m = decorModel();
  // Tab 10 holds 16 floors followed by 11 walls: 27 tiles at 11 a page make pages of 11, 11 and 5.
  m.decorTab = 10;
  struct Case {
    int32_t page;
    std::vector<std::string> ids;
    const char16_t* counter;
  };
  const Case cases[] = {
      {0, {"floor:0", "floor:1", "floor:2", "floor:3", "floor:4", "floor:5", "floor:6", "floor:7", "floor:8",
           "floor:9", "floor:10"}, u"1 / 3"},
      {-1, {"floor:0", "floor:1", "floor:2", "floor:3", "floor:4", "floor:5", "floor:6", "floor:7", "floor:8",
            "floor:9", "floor:10"}, u"1 / 3"},
      {1, {"floor:11", "floor:12", "floor:13", "floor:14", "floor:15", "wall:0", "wall:1", "wall:2", "wall:3",
           "wall:4", "wall:5"}, u"2 / 3"},
      {5, {"wall:6", "wall:7", "wall:8", "wall:9", "wall:10"}, u"3 / 3"},
  };
  // Page 5 wraps to 5 mod 3 = 2, the third page, while -1 gives the first page and not the last.
  // Floors and walls form one run, so the second page crosses from one to the other.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    m.decorPage = c.page;
    const Shot s = shot(m);
    std::vector<std::string> got;
    for (const HitArea* a : tiles(s)) got.push_back(a->id);
    EXPECT_EQ(got, c.ids);
    const DrawOp* counter = textIn(s, {950, 699, 78, 20});
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->text, wideToUtf8(c.counter));
    EXPECT_EQ(counter->key, ".decor .dim");
    // Style tiles are never chosen, whatever kind is.
    for (const std::string& id : c.ids) EXPECT_EQ(keyOver(s, id), ".decor .item");
  }
  m.decorPage = 5;
  const Shot s = shot(m);
  const auto wall = s.textOf(u"Pared " + foldCase(utf8ToWide(kWalls()[6].name)));
  ASSERT_TRUE(wall);
  expectRect(wall->rect, {187, 674, 66, 16});
}

TEST_F(DecorTest, SwatchesShowTheirTilesetCellsOrAPlainColour) {
  RenderModel m = decorModel();
  m.decorTab = 10;
  m.decorPage = 1; // floor:11 .. floor:15 then wall:0 .. wall:5
  const Picture tileset = StyledCanvas::decode(artHome() / "assets" / "tiles" / "tileset.png", 4096);
  ASSERT_GT(tileset.width, 0);
  // Tiles are 16 pixels wide and lie side by side from the tileset's left edge, so a texture
  // number is a column and y stays in the top row.
  auto tilePixel = [&](int cell, int x, int y) {
    return pixelAt(tileset, 16 * cell + x, y);
  };

  const Shot s = shot(m);
  const Picture p = s.pixels();
  struct Probe {
    const char* id;
    int square;
    int cell;
  };
  const auto& floors = kFloors();
  const auto& walls = kWalls();
  const Probe probes[] = {
      {"floor:12", 0, floors[12].texture},
      {"floor:12", 3, floors[12].texture},
      {"wall:2", 0, walls[2].texture},
      {"wall:2", 1, walls[2].texture},
      {"wall:2", 2, walls[2].texture + 1}, // the lower row shows the wall's face
      {"wall:2", 3, walls[2].texture + 1},
  };
  for (const Probe& pr : probes) {
    SCOPED_TRACE(std::string(pr.id) + " square " + std::to_string(pr.square));
    const RectF cell = s.action(pr.id)->rect;
    // The square's pixel (12, 12) samples art pixel (8, 8): 24 DIPs show 16.
    const float sx = cell.x + 11 + 24.0f * float(pr.square % 2) + 12;
    const float sy = cell.y + 7 + 24.0f * float(pr.square / 2) + 12;
    const Rgba got = pixelAt(p, int(sx), int(sy));
    const Rgba want = tilePixel(pr.cell, 8, 8);
    EXPECT_EQ(got.r, want.r);
    EXPECT_EQ(got.g, want.g);
    EXPECT_EQ(got.b, want.b);
  }

  // Without a tileset every square is the same brown.
  TempDir empty;
  // Changed only after the art was decoded and the first frame drawn, since both need the real
  // asset home. No call drops the loaded sprites, so the brown appears only if the next shot takes
  // its art from the new home.
  renderer->assetHome = empty.path();
  const Shot bare = shot(m);
  const Picture q = bare.pixels();
  for (const char* id : {"floor:12", "wall:2"}) {
    const RectF cell = bare.action(id)->rect;
    for (int j = 0; j < 4; ++j) {
      const Rgba c = pixelAt(q, int(cell.x + 11 + 24 * (j % 2) + 12), int(cell.y + 7 + 24 * (j / 2) + 12));
      EXPECT_EQ(c.r, 138);
      EXPECT_EQ(c.g, 106);
      EXPECT_EQ(c.b, 80);
    }
  }
}

TEST_F(DecorTest, OwnPicturesStartWithAdd) {
  RenderModel m = decorModel();
  m.decorTab = 11;
  m.decorKind = "u2x1f:0123456789abcdef0123456789abcdef";
  SharedFile prop;
  prop.hash = "0123456789abcdef0123456789abcdef";
  prop.kind = "prop";
  prop.name = "Mi sillón";
  prop.w = 2;
  // A copy of the prop with another kind and hash, so its kind is what keeps it off the tab.
  // Standing first in the library, it must not leave a gap either.
  SharedFile sound = prop;
  sound.kind = "sound";
  sound.hash = "ffffffffffffffffffffffffffffffff";
  m.house.library = {sound, prop};
  const Shot s = shot(m);
  std::vector<std::string> ids;
  for (const HitArea* a : tiles(s)) ids.push_back(a->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"add-item", "item:u2x1f:0123456789abcdef0123456789abcdef"}));
  EXPECT_EQ(keyOver(s, "add-item"), ".decor .item");
  EXPECT_EQ(keyOver(s, "item:u2x1f:0123456789abcdef0123456789abcdef"), ".decor .item.active");
  ASSERT_TRUE(s.textOf(u"Agregar"));
  // The first tile spans x 185 to 255, so its centre is 220 = 208 + 12. Vertically 634 + 12 = 646
  // is the middle of the 48-DIP picture area that starts at 615 + 7.
  bool plus = false;
  // The 24-DIP "plus" centred in the picture area, in the tile's key.
  for (const DrawOp* op : s.opsOf(DrawKind::Icon))
    plus |= op->text == "plus" && op->key == ".decor .item" && op->rect == RectF{208, 634, 24, 24};
  EXPECT_TRUE(plus);

  // No own pictures: the add tile alone.
  m.house.library.clear();
  // A kind still chosen would put the placing keys in the hint line, and the tab's own hint
  // checked below would not show.
  m.decorKind.clear();
  const Shot none = shot(m);
  EXPECT_EQ(tiles(none).size(), 1u);
  EXPECT_TRUE(none.textOf(u"Imágenes de tu PC que se vuelven muebles para todos"));
}

TEST_F(DecorTest, SearchMatchesLabelKindAndCategoryForAnyTab) {
  RenderModel m = decorModel();
  m.decorTab = 11;
  auto count = [](auto pred) {
    size_t n = 0;
    for (const FurnitureDef& d : kFurniture()) n += pred(d) ? 1 : 0;
    return n;
  };
  struct Case {
    const char16_t* text;
    size_t matches;
    std::string firstId;
  };
  std::string firstKitchen;
  const size_t kitchen = count([&](const FurnitureDef& d) {
    // The spaces keep a match from running across two fields, as "cocina" has none.
    const std::string hay = std::string(d.label) + " " + std::string(d.kind) + " " + std::string(d.category);
    const bool hit = toLowerAscii(hay).find("cocina") != std::string::npos;
    if (hit && firstKitchen.empty()) firstKitchen = "item:" + std::string(d.kind);
    return hit;
  });
  ASSERT_GE(kitchen, 20u); // every kitchen item, by its category
  const Case cases[] = {
      {u"COCINA", kitchen, firstKitchen},
      {u"heladera_negra", 1, "item:heladera_negra"}, // a kind, not a label
      {u"zzzz", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(wideToUtf8(c.text));
    setText(m, Field::DecorSearch, c.text);
    const Shot s = shot(m);
    const auto t = tiles(s);
    EXPECT_EQ(t.size(), std::min<size_t>(c.matches, 11));
    // With no match the grid is empty, without even "add-item", although tab 11 is selected;
    // front() on an empty list would be undefined.
    if (!c.firstId.empty()) {
      EXPECT_EQ(t.front()->id, c.firstId);
    }
    for (const HitArea* tab : areasWithPrefix(s, "tab:")) EXPECT_EQ(keyOver(s, tab->id), ".decor .button.flat");
    // Division rounded up, with one page as the least: 1 match gives 11 / 11 = 1, 20 give 30 / 11
    // = 2, and 0 give 10 / 11 = 0, raised to 1. The arrows exist only from two pages on.
    const size_t pages = std::max<size_t>(1, (c.matches + 10) / 11);
    EXPECT_EQ(textIn(s, {950, 699, 78, 20})->text, std::to_string(1) + " / " + std::to_string(pages));
    EXPECT_EQ(bool(s.action("page:1")), pages > 1);
    EXPECT_TRUE(s.textOf(u"Elegí un objeto o hacé clic en uno de la casa para moverlo · Clic derecho: quitar"));
  }
  // A narrow panel shows no field, yet the typed text still applies.
  setText(m, Field::DecorSearch, u"heladera_negra");
  // Only the size is read: the Shot is a temporary, and the pointers in the list are dead once it
  // goes.
  EXPECT_EQ(tiles(shot(m, 700, 740)).size(), 1u);
}

// The error shows only when three things hold together: there is one, the pointer is over the
// world and a kind is chosen. Without the pointer the placing keys return; without a kind the
// tab's hint does, whatever the error says.
TEST_F(DecorTest, TheHintFollowsTheChosenKindAndThePointer) {
  struct Case {
    const char* error;
    bool overWorld;
    const char* kind;
    const char16_t* text;
    const char* key;
  };
  const char16_t* tabHint = u"Elegí un objeto o hacé clic en uno de la casa para moverlo · Clic derecho: quitar";
  const Case cases[] = {
      {"No entra ahí", true, "sillon", u"No entra ahí", ".decor .error"},
      {"No entra ahí", false, "sillon", u"Clic: colocar · R: girar · Esc: soltar", ".decor .dim"},
      {"No entra ahí", true, "", tabHint, ".decor .dim"},
      {"", true, "sillon", u"Clic: colocar · R: girar · Esc: soltar", ".decor .dim"},
      {"", false, "", tabHint, ".decor .dim"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.error) + "|" + c.kind + "|" + std::to_string(c.overWorld));
    RenderModel m = decorModel();
    m.placementError = c.error;
    m.cursorOverWorld = c.overWorld;
    m.decorKind = c.kind;
    const Shot s = shot(m);
    const DrawOp* hint = textIn(s, {152, 699, 790, 20});
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text, wideToUtf8(c.text));
    EXPECT_EQ(hint->key, c.key);
  }
  RenderModel m = decorModel();
  m.decorTab = 10;
  EXPECT_TRUE(shot(m).textOf(u"Se aplica a la habitación donde estás parado"));
}

class PanelTest : public ScreenTest {};

TEST_F(PanelTest, StatusMenuRows) {
  RenderModel m = houseModel();
  EXPECT_FALSE(shot(m).action("panel:close"));
  m.panel = PanelKind::Status;
  m.myStatus = UserStatus::Dnd;
  m.pinned = true;
  const Shot s = shot(m);
  const auto close = std::find_if(s.areas.actions.begin(), s.areas.actions.end(),
                                  [](const HitArea& a) { return a.id == "panel:close"; });
  ASSERT_NE(close, s.areas.actions.end());
  // Covers the whole window but is registered before the panel, so it gets just the clicks that
  // the panel and its rows don't take.
  EXPECT_EQ(close->rect, (RectF{0, 0, 1120, 740}));
  EXPECT_EQ(std::next(close)->id, "dock");
  expectRect(std::next(close)->rect, {66, 474, 210, 252});
  const std::vector<std::string> rows = {"status:0", "status:1", "status:2", "status:3", "settings:0", "pin", "tray"};
  std::vector<std::string> after;
  for (auto it = std::next(close, 2); it != s.areas.actions.end(); ++it) after.push_back(it->id);
  EXPECT_EQ(after, rows);
  for (int i = 0; i < 4; ++i) expectRect(s.action("status:" + std::to_string(i))->rect, {74, 482.0f + 34 * i, 194, 32});
  // The rail has a "settings:0" as well, so this row is taken by position: index 4 of the seven
  // rows is third from the end.
  expectRect(s.areas.actions[s.areas.actions.size() - 3].rect, {74, 629, 194, 28});
  expectRect(s.action("tray")->rect, {74, 687, 194, 28});
  EXPECT_EQ(keyOver(s, "status:2"), ".panel .channel.active");
  EXPECT_EQ(keyOver(s, "status:0"), ".panel .channel");
  EXPECT_EQ(keyOver(s, "pin"), ".panel .channel.active");
  EXPECT_EQ(keyOver(s, "tray"), ".panel .channel");
  // A click outside lands on "panel:close", on the background on "dock".
  EXPECT_EQ(s.areas.actionAt({600, 300})->id, "panel:close");
  EXPECT_EQ(s.areas.actionAt({70, 478})->id, "dock");
}

TEST_F(PanelTest, RoomsListCommonRoomsMineAndOwnedBedrooms) {
  RenderModel m = houseModel();
  m.panel = PanelKind::Rooms;
  m.house.roomOwners[9] = {"u_este", "Este"};
  const Shot s = shot(m);
  // u_norte owns bedroom 6 (reached as "Mi cuarto"), u_sur 7, u_este 9.
  const std::vector<std::string> want = {"go:0", "go:1", "go:2", "go:3", "go:4", "go:mine", "go:7", "go:9"};
  EXPECT_EQ(idsWithPrefix(s, "go:"), want);
  expectRect(s.action("dock")->rect, {74, 54, 230, 32 * 8 + 16});
  for (size_t k = 0; k < want.size(); ++k) expectRect(s.action(want[k])->rect, {82, 62.0f + 32 * k, 214, 30});
  EXPECT_TRUE(s.textOf(u"Mi cuarto"));
  EXPECT_TRUE(s.textOf(u"Cuarto de Sur"));

  // Member counts: on rooms with someone in them only.
  std::map<int, int> inRoom;
  for (const auto& [id, u] : m.house.users) ++inRoom[int(u.room)];
  for (size_t k = 0; k < want.size(); ++k) {
    const int room = want[k] == "go:mine" ? 6 : std::stoi(want[k].substr(3));
    const DrawOp* count = textIn(s, {260, 62.0f + 32 * k, 24, 30});
    // operator[] gives 0 for a room that nobody is in; such a row must have no count at all, not a
    // "0".
    if (inRoom[room] > 0) {
      ASSERT_TRUE(count) << want[k];
      EXPECT_EQ(count->text, std::to_string(inRoom[room]));
    } else {
      EXPECT_FALSE(count) << want[k];
    }
  }

  // A low window stops the panel at H - 70 and drops what does not fit.
  const Shot low = shot(m, 1120, 300);
  expectRect(low.action("dock")->rect, {74, 54, 230, 230});
  // The panel ends at 54 + 230 = 284. Row 6 ends at 62 + 192 + 30 = 284 and just fits; row 7 would
  // end at 316.
  EXPECT_EQ(idsWithPrefix(low, "go:").size(), 7u);
}

TEST_F(PanelTest, EmotesFillEightEightAndSix) {
  RenderModel m = houseModel();
  m.panel = PanelKind::Emotes;
  m.hoverId = "emote:saludo";
  const Shot s = shot(m);
  expectRect(s.action("dock")->rect, {330, 394, 520, 268});
  const auto cells = areasWithPrefix(s, "emote:");
  ASSERT_EQ(cells.size(), 22u);
  int perRow[3] = {};
  for (size_t i = 0; i < cells.size(); ++i) {
    // The last cell, 21, is in column 21 % 8 = 5 of row 21 / 8 = 2: x is 342 + 310 = 652 and y is
    // 408 + 160 = 568.
    expectRect(cells[i]->rect, {342.0f + 62 * (i % 8), 408.0f + 80 * (i / 8), 58, 76});
    ++perRow[i / 8];
    EXPECT_EQ(cells[i]->id, "emote:" + std::string(kEmotes()[i].id));
  }
  EXPECT_EQ(perRow[0], 8);
  EXPECT_EQ(perRow[1], 8);
  EXPECT_EQ(perRow[2], 6);
  for (const HitArea* c : cells)
    EXPECT_EQ(keyOver(s, c->id), c->id == m.hoverId ? ".panel .item:hover" : ".panel .item");
  // Keys 1 to 9 are marked on the first nine.
  EXPECT_TRUE(textIn(s, {347, 411, 12, 12}));
  // Column 1 of the second row is index 9, the tenth emote, so it carries no key mark.
  EXPECT_FALSE(textIn(s, {347 + 62 * 1, 491, 12, 12}));

  // Another view puts it near the content's left; without me, only its frame.
  m.view = MainView::Games;
  m.myId = "u_nadie";
  const Shot other = shot(m);
  expectRect(other.action("dock")->rect, {72, 372, 520, 268});
  EXPECT_TRUE(areasWithPrefix(other, "emote:").empty());
}

TEST_F(PanelTest, SoundsBoardPagesByTwentyFour) {
  RenderModel m = houseModel();
  m.panel = PanelKind::Sounds;
  // Builds a 32-character hash from i alone: thirty 'a', a letter for the tens and a digit for the
  // units, so clip 12 ends in "b2". As `by` plays no part in it, shared(i, "").hash names the same
  // clip again later.
  auto shared = [](int i, std::string by) {
    SharedFile f;
    f.kind = "sound";
    f.hash = std::string(30, 'a') + char('a' + i / 10) + char('0' + i % 10);
    f.name = "clip " + std::to_string(i);
    f.by = std::move(by);
    return f;
  };
  // Clip 0 belongs to the viewer and the others to somebody else, which the deletion cases at the
  // end rely on. These twelve bring the board to exactly one full page.
  for (int i = 0; i < 12; ++i) m.house.library.push_back(shared(i, i == 0 ? "u_norte" : "u_sur"));
  m.hosting = false;
  Shot s = shot(m);
  expectRect(s.action("dock")->rect, {330, 302, 520, 360});
  // These pointers go into s, which is assigned anew further down; the list must not be read after
  // that.
  auto sounds = areasWithPrefix(s, "sound:");
  ASSERT_EQ(sounds.size(), 24u);
  EXPECT_FALSE(s.action("page:1"));
  expectRect(sounds[0]->rect, {342, 344, 119, 33});
  expectRect(sounds[5]->rect, {342 + 124, 382, 119, 33});
  expectRect(s.action("focus:16")->rect, {342, 616, 288, 34});
  EXPECT_EQ(keyOver(s, "sound-url"), ".panel .button");

  // The 25th entry opens a second page.
  m.house.library.push_back(shared(12, "u_sur"));
  setText(m, Field::SoundUrl, u"https://x/y.mp3");
  s = shot(m);
  ASSERT_TRUE(s.action("page:1"));
  expectRect(s.action("page:-1")->rect, {752, 311, 26, 26});
  EXPECT_EQ(textIn(s, {778, 311, 32, 26})->text, "1/2");
  EXPECT_EQ(keyOver(s, "sound-url"), ".panel .button.active");
  m.decorPage = 3; // shared with the decor panel: 3 mod 2
  s = shot(m);
  // 3 mod 2 = 1 is the second page. It holds the 25th entry alone, the clip pushed last.
  EXPECT_EQ(idsWithPrefix(s, "sound:").front(), "sound:" + shared(12, "").hash);
  EXPECT_EQ(textIn(s, {778, 311, 32, 26})->text, "2/2");

  // Trash: only over a deletable shared sound.
  m.decorPage = 0;
  // The trash appears for the user who shared the clip, and for the host over somebody else's.
  // "bocina" is not one of the shared clips, so even the host gets none. Hovering the trash itself
  // must keep it, or it would vanish as the pointer moved onto it from the sound.
  struct Case {
    std::string hover;
    bool hosting;
    std::string trash;
  };
  const std::string mine = shared(0, "").hash, theirs = shared(1, "").hash;
  const Case cases[] = {
      {"sound:" + mine, false, "file-del:" + mine},
      {"file-del:" + mine, false, "file-del:" + mine},
      {"sound:" + theirs, false, ""},
      {"sound:" + theirs, true, "file-del:" + theirs},
      {"sound:bocina", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hover);
    m.hoverId = c.hover;
    m.hosting = c.hosting;
    s = shot(m);
    const auto trash = idsWithPrefix(s, "file-del:");
    if (c.trash.empty()) {
      EXPECT_TRUE(trash.empty());
    } else {
      ASSERT_EQ(trash, std::vector<std::string>{c.trash});
      // When the trash itself is hovered, the id names no sound button, so the rectangle comes
      // from clip 0, which that case uses. The trash ends 2 before the button's right edge and
      // leaves 4 above and below: 4 + 25 + 4 = 33.
      const RectF b = s.action(c.hover.rfind("sound:", 0) == 0 ? c.hover : "sound:" + mine)->rect;
      expectRect(s.action(c.trash)->rect, {b.x + b.w - 26, b.y + 4, 24, 25});
    }
  }
}

} // namespace
} // namespace vl::test

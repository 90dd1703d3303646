// The decor panel that takes the dock's place in decor mode: tabs for the
// catalogue's categories, the floor and wall styles and the members' own
// pictures, a search box, one row of tiles paged a row at a time, a hint, a
// page counter and the "done" button above the panel. Nothing is kept
// between frames: the tiles are rebuilt from the tables every time.

#include "screens/layout.h"
#include "screens/renderer.h"

#include "model/catalog.h"
#include "model/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace vl {

namespace {

// Builds the ids under which controls are recorded, so idWith("tab:", 3) gives "tab:3".
std::string idWith(std::string_view prefix, int64_t n) {
  std::string id(prefix);
  id += std::to_string(n);
  return id;
}

// One tile of the row. drawDecorPanel picks the picture from two fields: a def means a furniture
// sprite, no def with a tile of 0 or more means a floor or wall texture, and neither means the
// plus icon.
struct Item {
  std::string id;
  std::u16string label;
  const FurnitureDef* def = nullptr;
  // Column of the 16 by 16 cell in the tileset's top row, or -1 when the tile shows no texture.
  int32_t tile = -1;
  std::string kind;
};

std::u16string folded(std::string_view utf8) { return foldCase(utf8ToWide(utf8)); }

// A search ignores the open tab and looks only through kFurniture(), so floors, walls and the
// members' pictures never turn up in it. Without a search the tab decides: 0 to 9 are categories,
// 10 the floors and walls, 11 the own pictures, and any other value gives an empty list.
std::vector<Item> decorItems(const RenderModel& model, const std::u16string& search) {
  std::vector<Item> items;
  if (!search.empty()) {
    const std::u16string q = foldCase(search);
    for (const FurnitureDef& def : kFurniture()) {
      // The query has to occur as one unbroken piece of this joined text. Both sides are
      // case-folded first, so capitals make no difference.
      std::string hay(def.label);
      hay += ' ';
      hay += def.kind;
      hay += ' ';
      hay += def.category;
      if (folded(hay).find(q) != std::u16string::npos)
        items.push_back({"item:" + std::string(def.kind), utf8ToWide(def.label), &def, -1, std::string(def.kind)});
    }
    return items;
  }
  const int32_t tab = model.decorTab;
  // The range is checked before the cast, because a negative tab turned into size_t would index
  // far outside the categories.
  if (tab >= 0 && tab < 10) {
    const std::string_view category = kFurnitureCategories()[static_cast<size_t>(tab)];
    for (const FurnitureDef& def : kFurniture())
      if (def.category == category)
        items.push_back({"item:" + std::string(def.kind), utf8ToWide(def.label), &def, -1, std::string(def.kind)});
  } else if (tab == 10) {
    const auto& floors = kFloors();
    for (size_t i = 0; i < floors.size(); ++i)
      items.push_back({idWith("floor:", int64_t(i)), utf8ToWide(floors[i].name), nullptr, floors[i].texture, {}});
    // Walls follow the floors in the same list. Their ids start with "w", which the drawing code
    // reads to tell a wall from a floor.
    const auto& walls = kWalls();
    for (size_t k = 0; k < walls.size(); ++k)
      items.push_back({idWith("wall:", int64_t(k)), u"Pared " + folded(walls[k].name), nullptr, walls[k].texture, {}});
  } else if (tab == 11) {
    // With no def and no tile this entry draws as a plus. It is added unconditionally, so the tab
    // has a first tile even when the library holds no props.
    items.push_back({"add-item", u"Agregar", nullptr, -1, {}});
    for (const SharedFile& f : model.house.library) {
      if (f.kind != "prop") continue;
      std::string k = f.propKind();
      items.push_back({"item:" + k, utf8ToWide(f.name), findFurniture(k), -1, k});
    }
  }
  return items;
}

// Rejects NaN and infinity as well as zero and negatives, so a scale from a division by an odd
// size is never used for drawing.
bool positive(float v) { return std::isfinite(v) && v > 0; }

} // namespace

// Works from the outside in: the panel, the tabs with the search box, then the items cut into rows
// of which one is shown, and last the hint and counter. Each tile is recorded under its item's id,
// the same id that hovered() is asked about.
void Renderer2D::drawDecorPanel(const RenderModel& model, SpritePack& pack, const RectF& area,
                                UiHitAreas& areas) {
  // At most 900 wide and centred: an area of 1000 leaves 50 on either side, one of 600 gives a
  // panel of 576.
  const float pw = std::min(area.w - 24, 900.0f);
  const float px = area.x + (area.w - pw) / 2;
  const float py = area.y + area.h - 168;
  const RectF panel{px, py, pw, 154};
  areas.decorPanelRect = panel;
  box(panel, ".decor");
  areas.add("decor-panel", panel);
  // Below 640 the search box is dropped. The zero also hands its 150 back to the tabs in the gap
  // sum.
  const float sw = pw >= 640 ? 150 : 0;

  const std::u16string& search = model.fields[Field::DecorSearch].text;
  const bool searching = !search.empty();

  // Tabs: the ten categories, the floors and walls, the own pictures.
  std::array<std::u16string, 12> labels;
  for (size_t j = 0; j < 10; ++j) labels[j] = utf8ToWide(kFurnitureCategories()[j]);
  labels[10] = u"Pisos";
  labels[11] = u"Propios";
  std::array<float, 12> widths{};
  float sum = 0;
  for (size_t j = 0; j < 12; ++j) sum += widths[j] = textWidth(labels[j], ".decor .button.flat");
  // Shares the spare width equally among the twelve tabs. With pw 900 and labels adding up to 600,
  // (900 - 28 - 150 - 600) / 12 adds about 10 to each. The floor of zero keeps a tab from getting
  // narrower than its text.
  const float gap = std::max(0.0f, (pw - 28 - sw - sum) / 12);
  float x = px + 10;
  for (size_t j = 0; j < 12; ++j) {
    // No tab is lit during a search, since the results do not come from the open one.
    const bool active = !searching && model.decorTab == static_cast<int32_t>(j);
    button(model, areas, ".decor", idWith("tab:", int64_t(j)), {x, py + 9, widths[j] + gap, 26}, labels[j],
           active, active ? "" : ".flat");
    x += widths[j] + gap;
  }
  if (sw > 0)
    input(model, areas, ".decor", Field::DecorSearch, {px + pw - 160, py + 9, 150, 26}, u"Buscar objeto",
          false);

  const std::vector<Item> items = decorItems(model, search);
  const int64_t n = static_cast<int64_t>(items.size());
  // The 76 keeps 38 clear at each side for the arrows, and a tile takes 74. A panel of 900 gives
  // 824 / 74, so 11 columns. The minimum of one column keeps the divisions below defined.
  const float fit = (pw - 76) / 74;
  const int64_t columns = fit > 1 ? static_cast<int64_t>(fit) : 1;
  const float gx = px + (pw - 74.0f * columns) / 2;
  // Rounds up: 25 items in 11 columns make 3 rows. An empty list still counts as one page, so the
  // remainder below never divides by zero.
  const int64_t rows = (n + columns - 1) / columns;
  const int64_t pages = std::max<int64_t>(1, rows);
  // Going past the last page wraps round, so decorPage 3 with 3 pages shows page 0. Negative
  // values are held at 0.
  const int64_t page = std::max<int64_t>(0, model.decorPage) % pages;

  if (rows > 1) {
    iconButton(model, areas, ".decor", "page:-1", {px + 8, py + 44, 24, 76}, "left", {}, false, {}, 16);
    iconButton(model, areas, ".decor", "page:1", {px + pw - 32, py + 44, 24, 76}, "right", {}, false, {}, 16);
  }

  // The last row may be short: page 2 of 25 items in 11 columns runs from 22 up to 25, three
  // tiles.
  const int64_t first = page * columns, last = std::min(first + columns, n);
  for (int64_t i = first; i < last; ++i) {
    const Item& item = items[static_cast<size_t>(i)];
    const float cx = gx + 74.0f * float(i - first) + 2, cy = py + 43;
    const RectF cell{cx, cy, 70, 78};
    std::string key = ".decor .item";
    if (item.def && model.decorKind == item.kind) key += ".active";
    if (hovered(model, item.id)) key += ":hover";
    box(cell, key);

    if (item.def) {
      const Bitmap bmp = furnitureSprite(pack, item.kind, item.def->switchable);
      if (!bmp.empty()) {
        const float bw = float(bmp.width()), bh = float(bmp.height());
        // Fits the sprite into 58 by 50 without changing its proportions and enlarges it at most
        // twice. A 32 by 32 sprite is scaled by 50 / 32 to 50 by 50, while a 16 by 16 one stops at
        // 32 by 32.
        const float s = std::min({50 / bh, 58 / bw, 2.0f});
        if (positive(s))
          drawSprite(bmp, {cx + (70 - bw * s) / 2, cy + 6 + (50 - bh * s) / 2, bw * s, bh * s});
      }
    } else if (item.tile < 0) {
      icon("plus", {cx, cy + 6, 70, 50}, key, 24);
    } else {
      // Four squares, two by two, show how the texture repeats. A floor uses one cell for all
      // four; a wall takes its own cell for the upper pair and the next cell for the lower pair,
      // as j / 2 is 0 for the first two and 1 for the rest.
      const bool wall = !item.id.empty() && item.id[0] == 'w';
      for (int j = 0; j < 4; ++j) {
        const RectF square{cx + 11 + 24.0f * float(j % 2), cy + 7 + 24.0f * float(j / 2), 24, 24};
        if (pack.tileset.empty()) {
          fillRect(square, {138 / 255.0f, 106 / 255.0f, 80 / 255.0f, 1});
          continue;
        }
        const int32_t t = item.tile + (wall ? j / 2 : 0);
        // The cell {16t, 0, 16, 16} as left, top, right, bottom.
        const SourceRect source{16.0f * float(t), 0, 16.0f * float(t) + 16, 16};
        drawSprite(pack.tileset, square, false, 1, &source);
      }
    }
    text(item.label, {cx + 2, cy + 59, 66, 16}, key, Align::Center);
    areas.add(item.id, cell);
  }

  const std::u16string tabHint =
      !searching && model.decorTab == 10   ? u"Se aplica a la habitación donde estás parado"
      : !searching && model.decorTab == 11 ? u"Imágenes de tu PC que se vuelven muebles para todos"
                                           : u"Elegí un objeto o hacé clic en uno de la casa para moverlo · Clic derecho: quitar";
  const RectF hintRect{px + 12, py + 127, pw - 110, 20};
  const bool chosen = !model.decorKind.empty();
  // A placement error replaces the hint only while the cursor is over the world and a piece is
  // chosen. With the cursor there but nothing chosen, the tab's hint stays.
  if (!model.placementError.empty() && model.cursorOverWorld && chosen)
    text(utf8ToWide(model.placementError), hintRect, ".decor .error", Align::Left);
  else if (!model.placementError.empty() && model.cursorOverWorld)
    text(tabHint, hintRect, ".decor .dim", Align::Left);
  else
    text(chosen ? u"Clic: colocar · R: girar · Esc: soltar" : tabHint, hintRect, ".decor .dim", Align::Left);

  // Carries the same id as the dock's decorate button, so one id serves for entering and leaving
  // decor mode.
  iconButton(model, areas, ".decor", "decor", {px + pw - 40, py - 42, 36, 36}, "check", u"Listo", false,
             ".solid", 18);
  text(decimal16(page + 1) + u" / " + decimal16(pages), {px + pw - 90, py + 127, 78, 20}, ".decor .dim",
       Align::Right);
}

} // namespace vl

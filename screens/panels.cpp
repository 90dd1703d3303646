// The floating panels over the content: the status menu, the rooms to walk
// to, the emotes grid and the board of shared sounds. At most one is open;
// a click outside it closes it ("panel:close" under everything), a click on
// its background does nothing ("dock").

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

// Builds an action id from a fixed prefix and a decimal number, so idWith("go:", 4) gives "go:4".
std::string idWith(std::string_view prefix, int64_t n) {
  std::string id(prefix);
  id += std::to_string(n);
  return id;
}

// The position in this array, not the enum value, becomes the number in the "status:" id: Busy is
// "status:1". Reordering the entries therefore changes the ids as well as the rows.
constexpr std::array<UserStatus, 4> kAll{UserStatus::Available, UserStatus::Busy, UserStatus::Dnd,
                                         UserStatus::Away};

struct MoreRow {
  std::u16string_view label;
  std::string_view icon;
  std::string_view id;
};
// The ids are the actions a click records. drawPanel also compares them with "pin" to decide which
// row can look active, so renaming that one must be done in both places.
constexpr std::array<MoreRow, 3> kMore{{
    {u"Editar perfil", "user", "settings:0"},
    {u"Siempre visible", "pin", "pin"},
    {u"Ocultar en la bandeja", "tray", "tray"},
}};

std::u16string_view statusText(UserStatus s) {
  switch (s) {
  case UserStatus::Busy: return u"Ocupado";
  case UserStatus::Dnd: return u"No molestar";
  case UserStatus::Away: return u"Ausente";
  default: return u"Disponible";
  }
}

} // namespace

// Overlapping areas are recorded from back to front: the closing area first, then the panel's
// "dock", then its rows. Keep that order when adding a panel, or the large areas would cover the
// small ones.
void Renderer2D::drawPanel(const RenderModel& model, SpritePack& pack, const RectF& content,
                           UiHitAreas& areas) {
  if (model.panel == PanelKind::None) return;
  const float x = content.x, w = content.w, h = content.h;
  // Starts at 0 rather than at content.x, so the rail is covered too: with the content drawScene
  // passes, x + w is the whole window width.
  areas.add("panel:close", {0, 0, x + w, h});

  if (model.panel == PanelKind::Status) {
    // Anchored to the bottom edge, ending at h - 14. The four status rows run from h - 258 to h -
    // 124, the separator lies at h - 117 and the three further rows end at h - 25; another row in
    // either array needs a taller panel and new offsets.
    const RectF panel{66, h - 266, 210, 252};
    box(panel, ".panel");
    areas.add("dock", panel);
    for (size_t i = 0; i < kAll.size(); ++i) {
      const float r = h - 258 + 34.0f * float(i);
      const UserStatus s = kAll[i];
      // The indent of 32 starts the label at x = 106, clear of the status dot, whose right edge is
      // at 94.5.
      rowItem(model, areas, idWith("status:", int64_t(i)), {74, r, 194, 32}, statusText(s), s == model.myStatus, 32);
      statusDot(s, 90, r + 16, 4.5f);
    }
    const float r2 = h - 122;
    line(82, r2 + 5, 260, r2 + 5, styleOf(".panel").borderColor, 1);
    for (size_t k = 0; k < kMore.size(); ++k) {
      const float r = r2 + 11 + 29.0f * float(k);
      const MoreRow& row = kMore[k];
      rowItem(model, areas, row.id, {74, r, 194, 28}, row.label, row.id == "pin" && model.pinned, 32);
      icon(row.icon, {81, r, 18, 28}, ".panel .dim", 16);
    }
    return;
  }

  if (model.panel == PanelKind::Rooms) {
    struct Entry {
      std::string id;
      int32_t room;
    };
    // Rooms 0 to 4 are listed unconditionally, then the own bedroom as "go:mine", then those of
    // rooms 6 to 15 that have an owner and are not the own one. With bedroom 7 and owners in 6, 7
    // and 9 the list ends with "go:mine", "go:6", "go:9".
    std::vector<Entry> entries;
    for (int32_t r = 0; r <= 4; ++r) entries.push_back({idWith("go:", r), r});
    const int32_t mine = model.house.bedroomOf(model.myId);
    entries.push_back({"go:mine", mine});
    for (int32_t r = 6; r <= 15; ++r)
      if (r != mine && model.house.roomOwners.count(r)) entries.push_back({idWith("go:", r), r});
    // 32 per entry plus 16 of padding, so 8 entries want 272. The cap of h - 70 keeps the bottom
    // edge at least 16 above the window's.
    const float ph = std::min(32.0f * float(entries.size()) + 16, h - 70);
    const RectF panel{x + 14, 54, 230, ph};
    box(panel, ".panel");
    areas.add("dock", panel);
    float r = 62;
    for (const Entry& e : entries) {
      // Rows that would cross the panel's bottom edge are neither drawn nor clickable. With h =
      // 300 and 8 entries the panel is 230 high and ends at 284, so the seventh row (254 to 284)
      // still fits and the eighth is dropped.
      if (r + 30 > ph + 54) break;
      const std::u16string label =
          e.id == "go:mine" ? std::u16string(u"Mi cuarto")
                            : utf8ToWide(model.house.roomTitle(static_cast<RoomId>(e.room)));
      rowItem(model, areas, e.id, {x + 22, r, 214, 30}, label, false, 12);
      int64_t k = 0;
      // A negative room skips the count and leaves the row without a number. The own user is
      // counted like everyone else.
      if (e.room >= 0)
        for (const auto& [id, u] : model.house.users)
          if (static_cast<int32_t>(u.room) == e.room) ++k;
      if (k > 0) text(decimal16(k), {x + 200, r, 24, 30}, ".panel .dim", Align::Right);
      r += 32;
    }
    return;
  }

  if (model.panel == PanelKind::Emotes || model.panel == PanelKind::Sounds) {
    const bool emotes = model.panel == PanelKind::Emotes;
    const float pw = std::min(w - 24, 520.0f), ph = emotes ? 268.0f : 360.0f;
    // In the house view the panel is centred with its bottom 78 above the window's. Elsewhere it
    // sits at the left, 100 above the bottom, but never starts higher than 12: with h = 400 the
    // sounds panel would begin at -60 and is moved to 12.
    const RectF panel = model.view == MainView::House
                            ? RectF{x + (w - pw) / 2, h - ph - 78, pw, ph}
                            : RectF{x + 12, std::max(12.0f, h - ph - 100), pw, ph};
    box(panel, ".panel");
    areas.add("dock", panel);
    if (emotes)
      drawEmotes(model, pack, panel, areas);
    else
      drawSounds(model, panel, areas);
  }
}

// Each preview is the own character drawn with a different emote, so nothing is drawn on the panel
// while the own user is not in the house.
void Renderer2D::drawEmotes(const RenderModel& model, SpritePack& pack, const RectF& panel,
                            UiHitAreas& areas) {
  const auto me = model.house.users.find(model.myId);
  if (me == model.house.users.end()) return;
  // Eight columns share the inner width: a panel 520 wide gives a step of 62 and cells of 58.
  // Emote 9 then lands in column 1 of row 1, at panel.x + 74, panel.y + 94.
  const float b = (panel.w - 24) / 8, cw = b - 4;
  const int64_t now = clock.monotonicMs();
  const auto& emotes = kEmotes();
  for (size_t i = 0; i < emotes.size(); ++i) {
    const EmoteDef& e = emotes[i];
    const float xc = panel.x + 12 + b * float(i % 8), yc = panel.y + 14 + 80.0f * float(i / 8);
    const RectF cell{xc, yc, cw, 76};
    std::string id = "emote:";
    id += e.id;
    const bool hover = hovered(model, id);
    const std::string key = hover ? ".panel .item:hover" : ".panel .item";
    box(cell, key);

    // Works on a copy, because the model must stay as it is; facing and emote are changed for the
    // preview only.
    UserState posed = me->second;
    posed.facing = 0;
    posed.emote = std::string(e.id);
    if (hover) {
      const int64_t period = e.loops ? 100000 : static_cast<int64_t>(1000.0 * e.seconds + 400);
      // Derives the start from the clock, so the animation repeats without any state kept between
      // frames. An emote of 1.5 s has a period of 1900 ms; at now = 10000 it started at 9500 and
      // is 500 ms in.
      posed.emoteStartMs = period > 0 ? now - (now % period) : now;
    } else {
      // Moving the start along with the clock holds the elapsed time at 420 ms, so a cell that is
      // not hovered keeps to one moment of its emote.
      posed.emoteStartMs = now - 420;
    }
    // Keeps a pose that reaches out of its cell from painting over the neighbours. The clip must
    // be popped before the next cell is drawn.
    pushClip(cell);
    drawPosed(posed, pack, {std::floor(xc + (cw - 30) / 2), yc + 11, 30, 42}, 1.5f);
    popClip();
    if (!e.label.empty() && cw - 2 > 0) text(utf8ToWide(e.label), {xc + 1, yc + 58, cw - 2, 16}, key, Align::Center);
    if (i < 9) text(decimal16(int64_t(i) + 1), {xc + 5, yc + 3, 12, 12}, ".panel .key", Align::Left);
    areas.add(id, cell);
  }
}

void Renderer2D::drawSounds(const RenderModel& model, const RectF& panel, UiHitAreas& areas) {
  const float x = panel.x, y = panel.y, w = panel.w, h = panel.h;
  text(u"Sonidos", {x + 16, y + 10, 120, 24}, ".panel .title", Align::Left);
  text(u"Los escucha toda la casa", {x + 100, y + 11, 200, 24}, ".panel .dim", Align::Left);

  struct Entry {
    std::string key;
    std::u16string label;
    bool deletable;
  };
  std::vector<Entry> entries;
  for (const SoundDef& s : kSounds()) entries.push_back({std::string(s.id), utf8ToWide(s.label), false});
  // Shared sounds follow the built-in ones and are keyed by file hash. Only the user who added
  // one, or the host, gets the delete button.
  for (const SharedFile& f : model.house.library)
    if (f.kind == "sound") entries.push_back({f.hash, utf8ToWide(f.name), f.by == model.myId || model.hosting});

  const int64_t n = static_cast<int64_t>(entries.size());
  const float fitRows = (h - 98) / 38;
  // The grid leaves 42 above and 56 below for the title and the link row: h = 360 gives 6.89, so 6
  // full rows and 24 sounds a page. The finite test comes first because converting an infinity or
  // NaN to an integer is undefined.
  const int64_t rows = std::isfinite(fitRows) && fitRows > 0 ? static_cast<int64_t>(fitRows) : 0;
  const int64_t perPage = 4 * rows;
  // Rounds up, so 25 sounds at 24 a page need 2 pages. With no room for a row it avoids dividing
  // by zero, and the loop below then draws nothing.
  const int64_t needed = perPage > 0 ? (n + perPage - 1) / perPage : 1;
  const int64_t pages = std::max<int64_t>(1, needed);
  // The model's page number may run past the end and wraps here: 3 with 2 pages shows page 1, the
  // second. Negative numbers show the first.
  const int64_t page = std::max<int64_t>(0, model.decorPage) % pages;
  const float c = (w - 24) / 4;
  const int64_t first = page * perPage, last = std::min(first + perPage, n);
  for (int64_t i = first; i < last; ++i) {
    const Entry& e = entries[static_cast<size_t>(i)];
    const int64_t k = i - first;
    const RectF r{x + 12 + c * float(k % 4), y + 42 + 38.0f * float(k / 4), c - 5, 33};
    const std::string id = "sound:" + e.key;
    const std::string del = "file-del:" + e.key;
    button(model, areas, ".panel", id, r, e.label, false, {});
    // Both ids are tested because the pointer leaves the sound's id when it reaches the trash
    // icon; with the first test alone the icon would vanish under it.
    if (e.deletable && (model.hoverId == id || model.hoverId == del))
      iconButton(model, areas, ".panel", del, {r.x + r.w - 26, r.y + 4, 24, 25}, "trash", u"Quitar", false,
                 {}, 14);
  }
  if (needed > 1) {
    iconButton(model, areas, ".panel", "page:-1", {x + w - 98, y + 9, 26, 26}, "left", {}, false, {}, 14);
    text(decimal16(page + 1) + u"/" + decimal16(pages), {x + w - 72, y + 9, 32, 26}, ".panel .dim",
         Align::Center);
    iconButton(model, areas, ".panel", "page:1", {x + w - 40, y + 9, 26, 26}, "right", {}, false, {}, 14);
  }
  input(model, areas, ".panel", Field::SoundUrl, {x + 12, y + h - 46, w - 232, 34},
        u"Pegá un enlace directo a un audio", false);
  // Drawn as active only once the link field holds some text.
  button(model, areas, ".panel", "sound-url", {x + w - 212, y + h - 46, 92, 34}, u"Descargar",
         !model.fields[Field::SoundUrl].text.empty(), {});
  button(model, areas, ".panel", "sound-file", {x + w - 114, y + h - 46, 102, 34}, u"Desde mi PC", false, {});
}

} // namespace vl

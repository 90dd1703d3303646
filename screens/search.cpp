// The search box and the rows it lists, which Enter also runs: the other
// members, the places to walk to, and while something is typed the games,
// settings pages and emotes; the history's message hits come last and are
// never clickable. Only the title is matched, with A to Z folded and
// nothing else (accents count).

#include "screens/renderer.h"

#include "model/catalog.h"
#include "model/text.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vl {

namespace {

std::string idWith(std::string_view prefix, int64_t n) {
  std::string id(prefix);
  id += std::to_string(n);
  return id;
}

} // namespace

// Builds the whole list anew on each call, in the order it is shown. Rows carry the id that a
// click reports, and an id left empty marks a row that can't be clicked.
std::vector<SearchRow> Renderer2D::searchRows(const RenderModel& model) const {
  // With nothing typed, q is empty and offer lets every candidate through, so members and places
  // are listed straight away.
  const std::u16string q = foldCase(model.fields[Field::Search].text);
  std::vector<SearchRow> rows;
  // Folding is done on a copy for the comparison, so the row keeps the title's own capitals. The
  // title is moved only after the test, because it is still read there.
  auto offer = [&](std::string id, std::u16string title, std::u16string subtitle, std::string_view icon) {
    if (!q.empty() && foldCase(title).find(q) == std::u16string::npos) return;
    rows.push_back({std::move(id), std::move(title), std::move(subtitle), icon});
  };

  for (const auto& [id, u] : model.house.users) {
    if (id == model.myId) continue;
    offer("user:" + id, utf8ToWide(u.name), utf8ToWide(activityOf(u).text), u.bot ? "bot" : "user");
  }
  for (int32_t r = 0; r <= 4; ++r)
    offer(idWith("go:", r), utf8ToWide(model.house.roomTitle(static_cast<RoomId>(r))), u"Ir caminando", "place");
  offer("go:mine", u"Mi cuarto", u"Ir caminando", "place");

  if (!q.empty()) {
    for (const GameDef& g : kGames())
      offer("new-match:" + std::string(g.id), utf8ToWide(g.name), u"Crear partida", "games");
    const auto& pages = kSettingsPages();
    // The number is the page's position in the list, which gives the same ids as the tabs in
    // drawSettings.
    for (size_t i = 0; i < pages.size(); ++i)
      offer(idWith("settings:", int64_t(i)), utf8ToWide(pages[i].label), u"Ajustes", "settings");
    for (const EmoteDef& e : kEmotes()) offer("emote:" + std::string(e.id), utf8ToWide(e.label), u"Emote", "dance");
  }

  // Hits are pushed directly, not through offer, so a message stays listed even if its text lacks
  // the typed words. Their empty id keeps drawSearch from adding a hit area.
  for (const ChatMessage& m : model.searchHits) {
    std::u16string sub = utf8ToWide(m.author);
    sub += u" en #";
    sub += utf8ToWide(m.channel);
    sub += u", ";
    sub += dayText(m.ts);
    rows.push_back({{}, utf8ToWide(m.text), std::move(sub), "chat"});
  }
  return rows;
}

void Renderer2D::drawSearch(const RenderModel& model, float W, float H, UiHitAreas& areas) {
  const float c = std::min(W - 40, 620.0f);
  const float x = std::floor((W - c) / 2);
  const float y = std::max(0.14f * H, 20.0f);
  const float h = std::min(0.74f * H, 460.0f);
  box({x, y, c, h}, ".modal");
  areas.add("modal", {x, y, c, h});
  input(model, areas, ".modal", Field::Search, {x + 14, y + 14, c - 28, 44},
        u"Buscar personas, lugares, juegos o mensajes", false);

  const std::vector<SearchRow> rows = searchRows(model);
  for (size_t i = 0; i < rows.size(); ++i) {
    const float t = y + 68 + 36.0f * float(i);
    // Stops before a row would touch the panel's last 8 units. With h at 460, row 9 ends at 428,
    // under 452, and row 10 would end at 464, so ten rows fit. Rows past that are neither drawn
    // nor clickable.
    if (!(t + 36 < y + h - 8)) break;
    const SearchRow& row = rows[i];
    const RectF r{x + 10, t, c - 20, 34};
    std::string key = ".modal .channel";
    // The first row looks chosen only while the pointer is over nothing, so it does not compete
    // with a hovered row.
    if (i == 0 && model.hoverId.empty()) key += ".active";
    if (hovered(model, row.id)) key += ":hover";
    box(r, key);
    icon(row.icon, {x + 18, t, 20, 34}, ".modal .dim", 16);
    // The title takes its measured width up to 60 % of the row, and the subtitle gets what is
    // left. With c at 620 a long title stops at 360, leaving 180 for the subtitle.
    const float u = std::min(textWidth(row.title, key) + 4, 0.6f * (c - 20));
    text(row.title, {x + 48, t, u, 34}, key, Align::Left);
    text(row.subtitle, {x + 58 + u, t, c - 80 - u, 34}, ".modal .dim", Align::Left);
    if (!row.id.empty()) areas.add(row.id, r);
  }
  if (rows.empty()) text(u"Nada con ese texto", {x, y + 68, c, 60}, ".modal .dim", Align::Center);
}

} // namespace vl

// The games view: the team size, one card per game, the open matches and,
// on a wide window, the ranking and the games most played this week.

#include "screens/layout.h"
#include "screens/match_text.h"
#include "screens/renderer.h"

#include "model/catalog.h"
#include "model/text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vl {

namespace {

// Wins and losses over all games; 64 bits, so no sum of host counts wraps.
struct Tally {
  // Points into model.house.stats and owns nothing. It is valid because the ranking lives only
  // inside one drawGames call, and sorting moves this pointer instead of the stats.
  const PlayerStats* stats = nullptr;
  int64_t wins = 0;
  int64_t losses = 0;
};

// Up to 59 the minutes stand alone. From 60 on the hours are split off, so 135 reads "2 h 15 min"
// and 60 reads "1 h 0 min".
std::u16string minutesText(int minutes) {
  if (minutes < 60) return decimal16(minutes) + u" min";
  return decimal16(minutes / 60) + u" h " + decimal16(minutes % 60) + u" min";
}

} // namespace

// An open match takes over the whole area and nothing below runs. Otherwise the main column is
// stacked from the top: sizes, game cards, then as many matches as fit.
void Renderer2D::drawGames(const RenderModel& model, SpritePack& pack, const RectF& r, UiHitAreas& areas) {
  if (model.openMatchId != 0) {
    drawMatch(model, pack, r, areas);
    return;
  }
  box(r, ".games");
  // The side column takes 250 off the width from 900 on, so the card grid can lose a column as the
  // window grows: a width of 880 leaves d at 824 and three columns, while 900 leaves 594 and two.
  const bool side = r.w >= 900;
  const float b = r.x + 28;
  const float d = side ? r.w - 250 - 56 : r.w - 56;
  const int n = d > 640 ? 3 : 2;
  const float g = n == 3 ? (d - 24) / 3 : (d - 12) / 2;

  // Vertical positions are plain numbers without r.y, and the fit tests below compare them with
  // r.h, so the view counts on r starting at the top.
  text(u"Minijuegos", {b, 20, d, 30}, ".games .title", Align::Left);
  text(u"Los lugares vacíos los ocupan bots", {b, 48, d, 18}, ".games .dim", Align::Left);
  for (int i = 1; i <= 4; ++i) {
    const bool active = i == model.teamSize;
    const std::u16string label = decimal16(i) + u"v" + decimal16(i);
    // Laid out from the right: the fourth button starts at b + d - 50 and is 50 wide, ending flush
    // with the column.
    button(model, areas, ".games", "size:" + std::to_string(i), {b + d - 212 + float(i - 1) * 54, 26, 50, 30}, label,
           active, active ? "" : ".flat");
  }

  const std::u16string size = decimal16(model.teamSize) + u"v" + decimal16(model.teamSize);
  const auto& games = kGames();
  // The count is fixed at five here and in the heading's position below, so kGames() must hold at
  // least five entries, and both places change together.
  for (int j = 0; j < 5; ++j) {
    const GameDef& game = games[static_cast<size_t>(j)];
    // Cards fill row by row with 12 between them. In three columns card 4 lands in column 1 of row
    // 1, at a height of 80 + 144 = 224.
    const RectF c{b + float(j % n) * (g + 12), 80 + float(j / n) * 144, g, 132};
    const std::string id = "new-match:" + std::string(game.id);
    std::string key = ".games .card";
    if (hovered(model, id)) key += ":hover";
    box(c, key);
    text(utf8ToWide(game.name), {c.x + 16, c.y + 12, g - 32, 22}, ".games .card .name", Align::Left);
    paragraph(utf8ToWide(game.rules), {c.x + 16, c.y + 38, g - 32, 60}, ".games .card .dim", Align::Left);
    text(u"Crear " + size, {c.x + 16, c.y + 104, g - 32, 18}, ".games .card .go", Align::Left);
    areas.add(id, c);
  }

  // Rounds the rows of cards up: three columns give 7 / 3 = 2 rows and a heading at 378, two
  // columns give 3 rows and 522.
  const float hy = float((5 + n - 1) / n) * 144 + 90;
  text(model.matches.empty() ? u"NO HAY PARTIDAS ABIERTAS" : u"PARTIDAS", {b, hy, d, 16}, ".games .heading",
       Align::Left);
  float u = hy + 24;
  for (const Match& m : model.matches) {
    // Stops at the first match that does not fit, so a match that is not drawn has no clickable
    // area either.
    if (!(u + 46 <= r.h)) break;
    const RectF row{b, u, d, 44};
    const std::string id = "open-match:" + std::to_string(m.id);
    std::string key = ".games .card";
    if (hovered(model, id)) key += ":hover";
    box(row, key);
    areas.add(id, row);
    // A kind that gameOf does not find leaves the name out, and the title is then just the size.
    const GameDef* game = gameOf(m.kind);
    std::u16string title = game ? utf8ToWide(game->name) : std::u16string();
    title += u" " + decimal16(m.size) + u"v" + decimal16(m.size);
    text(title, {b + 16, u, 200, 44}, ".games .card .name", Align::Left);
    std::u16string who;
    bool mine = false;
    // Membership is tested before bots are skipped; bots are left out of the list of names only.
    for (const Match::Player& p : m.players) {
      if (p.id == model.myId) mine = true;
      if (p.bot) continue;
      if (!who.empty()) who += u", ";
      who += utf8ToWide(p.name);
    }
    text(who, {b + 210, u, d - 330, 44}, ".games .card .dim", Align::Left);
    // Being in the match outranks its phase, so a member reads "Volver" even in the lobby. Others
    // may enter during the lobby and watch afterwards.
    text(mine ? u"Volver" : m.phase != Match::kLobby ? u"Mirar" : u"Entrar", {b + d - 100, u, 84, 44},
         ".games .card .go", Align::Right);
    u += 50;
  }

  if (!side) return;
  const float x = r.x + r.w - 250;
  box({x, 0, 250, r.h}, ".members");
  text(u"RANKING", {x + 18, 24, 214, 16}, ".members .heading", Align::Left);
  std::vector<Tally> ranking;
  ranking.reserve(model.house.stats.size());
  for (const auto& [id, s] : model.house.stats) {
    Tally t{&s};
    for (const auto& [game, wl] : s.games) {
      t.wins += wl.first;
      t.losses += wl.second;
    }
    ranking.push_back(t);
  }
  // More wins come first, and equal wins go to fewer losses: 5-3, then 5-4, then 4-0. Two equal
  // records compare false both ways, as std::sort requires, and their order among themselves is
  // not fixed.
  std::sort(ranking.begin(), ranking.end(), [](const Tally& a, const Tally& c) {
    return a.wins != c.wins ? a.wins > c.wins : a.losses < c.losses;
  });
  // Where the next heading goes. The 96 clears the one-line message; with entries it follows the
  // rows drawn, so eight of them put it at 48 + 224 + 24 = 296.
  float hw = 96;
  if (ranking.empty()) {
    text(u"Cuenta cuando hay gente en los dos equipos", {x + 18, 48, 220, 18}, ".members .activity", Align::Left);
  } else {
    const size_t rows = std::min<size_t>(ranking.size(), 8);
    for (size_t k = 0; k < rows; ++k) {
      const float y = 48 + 28 * float(k);
      const Tally& t = ranking[k];
      text(decimal16(int64_t(k) + 1), {x + 18, y, 20, 24}, ".members .activity", Align::Left);
      text(utf8ToWide(t.stats->name), {x + 40, y, 120, 24}, ".members .member .name", Align::Left);
      text(decimal16(t.wins) + u" G · " + decimal16(t.losses) + u" P", {x + 152, y, 80, 24}, ".members .activity",
           Align::Right);
    }
    hw = 48 + 28 * float(rows) + 24;
  }
  if (model.mostPlayed.empty()) return;
  text(u"MÁS JUGADO ESTA SEMANA", {x + 18, hw, 214, 16}, ".members .heading", Align::Left);
  float y = hw + 24;
  for (const Database::Played& p : model.mostPlayed) {
    // Ends the list before an entry would reach the bottom edge.
    if (!(y + 40 < r.h)) break;
    text(utf8ToWide(p.game), {x + 18, y, 150, 19}, ".members .member .name", Align::Left);
    text(utf8ToWide(p.name), {x + 18, y + 18, 150, 16}, ".members .activity", Align::Left);
    text(minutesText(p.minutes), {x + 152, y, 80, 36}, ".members .activity", Align::Right);
    y += 40;
  }
}

} // namespace vl

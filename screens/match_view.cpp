// The open match: its lobby, the scores and clock, the five arenas with a
// big countdown before play and the result panel at the end.

#include "screens/layout.h"
#include "screens/match_text.h"
#include "screens/renderer.h"

#include "model/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace vl {

// The range test runs on the integer before it becomes an index. Callers must expect null:
// drawMatch tests the pointer before it reads the rules or controls, and nameOf turns null into an
// empty title.
const GameDef* gameOf(GameKind kind) {
  const int k = static_cast<int>(kind);
  return k >= 0 && k < 5 ? &kGames()[static_cast<size_t>(k)] : nullptr;
}

int32_t matchSeconds(float time) {
  // The finite test has to come first: clamp would let a NaN through, and converting that to an
  // integer is undefined.
  const float t = std::isfinite(time) ? std::clamp(time, 0.0f, 999999.0f) : 0.0f;
  // Rounding up keeps a running second on show until it is over: 2.1 reads 3, and 0 appears when
  // the time is really 0.
  return static_cast<int32_t>(std::ceil(t));
}

std::u16string clockText(int32_t seconds) {
  // A negative count reads as 0:00. Minutes are not folded into hours: 65 gives 1:05 and 3600
  // gives 60:00.
  const int32_t s = std::max(0, seconds);
  std::u16string out = decimal16(s / 60) + u":";
  if (s % 60 < 10) out += u"0";
  return out + decimal16(s % 60);
}

css::Color teamColor(int32_t team, float a) {
  // Every team number other than 0 comes out red, so a caller that must tell a stray number apart
  // tests it first, as drawField does for shots.
  if (team == 0) return {76 / 255.0f, 141 / 255.0f, 1, a};
  return {1, 107 / 255.0f, 92 / 255.0f, a};
}

namespace {

// Two runs of four: the first for team 0, the second for the other team. drawBikes computes its
// index from this order, and the first shade of each run equals teamColor for that team.
constexpr std::array<uint32_t, 8> kShades = {0x4C8DFF, 0x37C6F4, 0x7A6CFF, 0x2F6BD8,
                                             0xFF6B5C, 0xFFA03C, 0xFF5CA8, 0xD8453A};

// Red is in the top byte of the low 24 bits: 0xFF6B5C gives 255, 107 and 92, each divided by 255.
css::Color rgb(uint32_t v, float a) {
  return {float((v >> 16) & 0xFF) / 255, float((v >> 8) & 0xFF) / 255, float(v & 0xFF) / 255, a};
}

std::u16string nameOf(const GameDef* g) { return g ? utf8ToWide(g->name) : std::u16string(); }

// The member entry of a player, or a stand-in with the player's id.
const UserState& memberOf(const RenderModel& model, const std::string& id, UserState& standIn) {
  const auto it = model.house.users.find(id);
  if (it != model.house.users.end()) return it->second;
  // The object is reset on each miss because callers reuse one for a whole loop; otherwise fields
  // of an earlier player could remain. The returned reference then points into the caller's object
  // and changes with the next miss.
  standIn = UserState();
  standIn.id = id;
  return standIn;
}

// An empty id matches nobody, so a model without an id of its own is not taken for a player whose
// id is empty. The result points into m.players and lives as long as that list is unchanged.
const Match::Player* playerOf(const Match& m, const std::string& id) {
  for (const Match::Player& p : m.players)
    if (!id.empty() && p.id == id) return &p;
  return nullptr;
}

// The player whose turn it is: only while playing, and only a turn inside
// the player list (the reader hands turn 0 to an empty list).
const Match::Player* onTurn(const Match& m) {
  // The sign is tested before the cast, since a negative turn would become a huge size_t.
  if (m.phase != Match::kPlaying || m.turn < 0 || static_cast<size_t>(m.turn) >= m.players.size()) return nullptr;
  return &m.players[static_cast<size_t>(m.turn)];
}

// Used for sorting: a NaN compares false with everything, which breaks the strict ordering
// std::stable_sort requires.
float finiteOr0(float v) { return std::isfinite(v) ? v : 0.0f; }

} // namespace

// The lobby is drawn and left early. The other phases share the score line and the arena, whose
// painter depends on the kind, and then add their own layer: the countdown number, the result
// panel or the controls line.
void Renderer2D::drawMatch(const RenderModel& model, SpritePack& pack, const RectF& r, UiHitAreas& areas) {
  const Match& m = model.match;
  const GameDef* game = gameOf(m.kind);
  box(r, ".games");
  // Null for someone who is watching; this selects the back button's caption and the wording of
  // the result.
  const Match::Player* me = playerOf(m, model.myId);
  const bool owns = m.owner == model.myId;

  button(model, areas, ".games", "match-back", {r.x + 16, 14, 76, 30}, me ? u"Salir" : u"Volver", false, ".flat");
  text(nameOf(game), {r.x + 100, 14, 240, 30}, ".games .title", Align::Left);

  if (m.phase == Match::kLobby) {
    // Two columns with a gap of 20, at most 680 wide in all: a view 800 wide gives W 680 and
    // columns of 330.
    const float W = std::min(r.w - 48, 680.0f);
    const float col = (W - 20) / 2;
    const float x0 = r.x + (r.w - W) / 2;
    const float size = float(m.size);
    paragraph(game ? utf8ToWide(game->rules) : u"", {x0, 66, W, 40}, ".games .dim", Align::Center);
    UserState standIn;
    for (int t = 0; t < 2; ++t) {
      const float cx = x0 + float(t) * (col + 20);
      // The rows start 48 below the card's top and step by 54, so the height follows the team
      // size: for size 2 the card runs from 108 to 276 and its last row ends at 254.
      box({cx, 108, col, size * 54 + 60}, ".games .card");
      fillRoundRect({cx + 16, 128, 10, 10}, 5, teamColor(t));
      text(t == 0 ? u"Azul" : u"Rojo", {cx + 34, 120, 120, 26}, ".games .card .name", Align::Left);
      float sy = 156;
      int32_t count = 0;
      for (const Match::Player& p : m.players) {
        if (p.team != t) continue;
        drawHead(memberOf(model, p.id, standIn), pack, cx + 18, sy + 6, 32, false);
        text(utf8ToWide(p.name), {cx + 62, sy, col - 80, 44}, ".games .card .name", Align::Left);
        sy += 54;
        ++count;
      }
      // Free places continue where the players stopped: with size 3 and one player in team 0 the
      // ids are join:0:1 and join:0:2. A full team gets none.
      for (int32_t k = count; k < m.size; ++k) {
        const std::string id = "join:" + std::to_string(t) + ":" + std::to_string(k);
        const RectF slot{cx + 12, sy, col - 24, 44};
        std::string key = ".games .slot";
        if (hovered(model, id)) key += ":hover";
        box(slot, key);
        text(u"Sumarme acá", slot, ".games .slot", Align::Center);
        areas.add(id, slot);
        sy += 54;
      }
    }
    // The cards end at size * 54 + 168, so this leaves 22 DIPs under them.
    const float y = size * 54 + 190;
    if (owns)
      button(model, areas, ".games", "match-start", {x0 + (W - 220) / 2, y, 220, 42}, u"Empezar", true, {});
    else
      text(u"Empieza cuando lo diga quien la creó", {x0, y, W, 42}, ".games .dim", Align::Center);
    text(game ? utf8ToWide(game->controls) : u"", {x0, y + 48, W, 20}, ".games .dim", Align::Center);
    return;
  }

  // The arena is 800 x 440 units, scaled by the tighter of the two directions. 130 is the 66 above
  // it plus 64 below. For a view of 1000 x 700 the ratios are about 1.3 and 1.2, so c is 1.2 and
  // the arena 960 x 528. A tiny window gives 0, not a negative size.
  const float c = std::max(0.0f, std::min((r.h - 130) / 440, (r.w - 40) / 800));
  const RectF A{r.x + (r.w - 800 * c) / 2, 66, 800 * c, 440 * c};
  areas.arenaRect = A;
  const float mid = A.x + A.w / 2;
  text(decimal16(m.s0), {mid - 120, 12, 60, 38}, ".games .score", Align::Right);
  text(decimal16(m.s1), {mid + 60, 12, 60, 38}, ".games .score", Align::Left);
  fillRoundRect({mid - 52, 27, 8, 8}, 4, teamColor(0));
  fillRoundRect({mid + 44, 27, 8, 8}, 4, teamColor(1));
  const int32_t t = matchSeconds(m.time);
  if (m.phase == Match::kPlaying) text(clockText(t), {mid - 40, 12, 80, 38}, ".games .clock", Align::Center);

  box(A, ".arena");
  // Players, names and shots may reach past the arena's edge. The clip must be popped before the
  // layers below, two of which return early.
  pushClip(A);
  if (m.kind == GameKind::Cycles)
    drawBikes(model, m, A);
  else if (m.kind == GameKind::Four)
    drawFour(model, m, A, areas);
  else
    drawField(model, pack, m, A, c);
  popClip();

  if (m.phase == Match::kCountdown) {
    // At least 1, so the countdown does not show a 0 when its time has run out but the phase has
    // not changed yet.
    text(decimal16(std::max(1, t)), A, ".games .big", Align::Center);
    return;
  }
  if (m.phase == Match::kOver) {
    const RectF P{mid - 170, 66 + A.h / 2 - 72, 340, 144};
    box(P, ".panel");
    areas.add("dock", P);
    // Any winner other than 0 or 1 counts as a draw.
    const bool decided = m.winner == 0 || m.winner == 1;
    std::u16string result;
    if (!decided)
      result = u"Empate";
    else if (me)
      result = me->team == m.winner ? u"Ganaste" : u"Perdiste";
    else
      result = m.winner == 0 ? u"Ganó el azul" : u"Ganó el rojo";
    text(result, {P.x, P.y + 16, 340, 36}, ".games .title", Align::Center);
    // The strict comparison keeps the earlier player on a tie: points 3, 5, 5 pick the second.
    // With nobody above 0 the line is left out.
    const Match::Player* best = nullptr;
    for (const Match::Player& p : m.players)
      if (!best || p.pts > best->pts) best = &p;
    if (best && best->pts > 0)
      text(u"La figura: " + utf8ToWide(best->name), {P.x, P.y + 50, 340, 20}, ".panel .dim", Align::Center);
    if (owns) {
      button(model, areas, ".panel", "match-start", {P.x + 20, P.y + 90, 145, 36}, u"Revancha", true, {});
      button(model, areas, ".panel", "match-lobby", {P.x + 175, P.y + 90, 145, 36}, u"Cambiar equipos", false, {});
    } else {
      button(model, areas, ".panel", "match-back", {P.x + 97, P.y + 90, 146, 36}, u"Volver a la lista", false, {});
    }
    return;
  }
  if (m.phase == Match::kPlaying)
    text(game ? utf8ToWide(game->controls) : u"", {A.x, 66 + A.h + 10, A.w, 20}, ".games .dim", Align::Center);
}

// s is the scale drawMatch worked out, and X and Y turn arena units into DIPs, so positions and
// radii below are written in units of the 800 x 440 field.
void Renderer2D::drawField(const RenderModel& model, SpritePack& pack, const Match& m, const RectF& A, float s) {
  auto X = [&](float x) { return A.x + x * s; };
  auto Y = [&](float y) { return A.y + y * s; };
  const css::Style& arena = styleOf(".arena");
  css::Color lc = arena.borderColor;
  lc.a *= arena.opacity;

  if (m.kind == GameKind::Football) {
    // Every other one of eight equal stripes is lightened.
    for (int i = 0; i < 8; i += 2) fillRect({A.x + float(i) * A.w / 8, A.y, A.w / 8, A.h}, {1, 1, 1, 0.025f});
    line(A.x + A.w / 2, A.y, A.x + A.w / 2, A.y + A.h, lc, 2);
    drawEllipse(X(400), Y(220), 60 * s, 60 * s, lc, 2);
    // The goals are 8 units deep and span y 150 to 290, at x 0 and x 792.
    fillRect({X(0), Y(150), 8 * s, 140 * s}, teamColor(0));
    fillRect({X(792), Y(150), 8 * s, 140 * s}, teamColor(1));
  } else if (m.kind == GameKind::Balloons) {
    for (const Match::Wall& w : Match::kWallsAt) box({X(w.x), Y(w.y), w.w * s, w.h * s}, ".arena .wall");
  } else {
    fillEllipse(X(400), Y(220), 200 * s, 200 * s, fillOf(".arena .ring"));
    drawEllipse(X(400), Y(220), 200 * s, 200 * s, lc, 4);
  }

  const bool balloons = m.kind == GameKind::Balloons;
  std::vector<const Match::Player*> order;
  order.reserve(m.players.size());
  for (const Match::Player& p : m.players) order.push_back(&p);
  // Drawn from top to bottom, so a player lower in the field covers the one behind. The stable
  // sort keeps list order for equal y, so overlapping players do not swap between frames.
  std::stable_sort(order.begin(), order.end(),
                   [](const Match::Player* a, const Match::Player* b) { return finiteOr0(a->y) < finiteOr0(b->y); });
  // The figure grows in whole steps so its pixels stay even: s 1 gives q 3 and k 1, s 1.5 gives q
  // 4 and k 2. k does not fall below 1.
  const long q = std::lround(2.9 * double(s));
  const float k = float(std::max(1L, q / 2));
  // One clock drives the walk of all players: a new frame each 110 ms, four in a cycle.
  const int frame = int(clock.monotonicMs() / 110 % 4);
  UserState standIn;
  for (const Match::Player* p : order) {
    // In Balloons a player who is out stays as a faint disc with a name; in the other kinds drawn
    // here nothing is left.
    if (!p->alive && !balloons) continue;
    const float px = X(p->x), py = Y(p->y);
    const bool isMe = !model.myId.empty() && p->id == model.myId;
    fillEllipse(px, py, 15 * s, 13.5f * s, teamColor(p->team, p->alive ? 0.55f : 0.1375f));
    if (isMe) drawEllipse(px, py, 18 * s, 17 * s, {1, 1, 1, 0.9f}, 2);
    if (p->alive) {
      int facing;
      // The longer axis of the aim decides, and a tie goes to the horizontal one: 2 is right, 1
      // left, 3 up and 0 down. An aim of 0.6, -0.8 gives 3.
      if (std::fabs(p->ax) >= std::fabs(p->ay))
        facing = p->ax >= 0 ? 2 : 1;
      else
        facing = p->ay < 0 ? 3 : 0;
      const bool moving = std::hypot(double(p->vx), double(p->vy)) > 12;
      // Flooring puts the figure on whole DIPs. The box reaches 4 * k below the player's point, so
      // the feet stand on the disc.
      drawPerson(memberOf(model, p->id, standIn), pack,
                 {std::floor(px - 10 * k), std::floor(py - 24 * k), 20 * k, 28 * k}, facing, moving ? frame : 0);
    }
    text(utf8ToWide(p->name), {px - 60, py + 14 * s, 120, 14}, ".games .tag-name", Align::Center);
    if (balloons && p->alive) {
      // Three marks over the head; hp 2 colours the first two and leaves the third pale.
      for (int i = 0; i < 3; ++i)
        fillRoundRect({px - 14 + 10 * float(i), py - 28 * k, 8, 3}, 1.5f,
                      i < p->hp ? teamColor(p->team) : css::Color{1, 1, 1, 0.2f});
      if (isMe)
        line(px + 20 * s * p->ax, py + 20 * s * p->ay, px + 46 * s * p->ax, py + 46 * s * p->ay, {1, 1, 1, 0.5f}, 2);
    }
  }

  for (const Match::Shot& shot : m.shots) {
    // A shot of no team is not drawn (a host may send any number).
    if (shot.team != 0 && shot.team != 1) continue;
    const float cx = X(shot.x), cy = Y(shot.y);
    fillEllipse(cx, cy, 7 * s, 7 * s, teamColor(shot.team));
    fillEllipse(cx - 2 * s, cy - 2 * s, 2 * s, 2 * s, {1, 1, 1, 0.8f});
  }

  // The ball comes last so that no player hides it; its shadow goes under it.
  if (m.kind == GameKind::Football) {
    const float bx = X(m.bx), by = Y(m.by);
    dot(bx + 1, by + 3, 9 * s, {0, 0, 0, 0.3f});
    dot(bx, by, 9 * s, {246 / 255.0f, 247 / 255.0f, 251 / 255.0f, 1});
    dot(bx, by, 3.15f * s, {42 / 255.0f, 48 / 255.0f, 64 / 255.0f, 1});
  }
}

void Renderer2D::drawBikes(const RenderModel& model, const Match& m, const RectF& A) {
  const float cw = A.w / 64, ch = A.h / 35;
  std::vector<css::Color> colors(m.players.size());
  std::array<size_t, 2> seen{};
  for (size_t i = 0; i < m.players.size(); ++i) {
    // Everything but team 0 falls in the second run, which keeps the index inside kShades.
    const size_t team = m.players[i].team == 0 ? 0 : 1;
    // The count goes up per team after use: the third player of team 0 gets shade 2, the first of
    // team 1 shade 4, and a fifth in a team starts its run again.
    colors[i] = rgb(kShades[team * 4 + seen[team]++ % 4], 1);
  }
  // A grid that is too short is drawn as far as it goes, and extra cells are ignored.
  const size_t cells = std::min(m.grid.size(), Match::kCycleCells);
  for (size_t i = 0; i < cells; ++i) {
    // A cell holds 'a' plus the index of the player who owns it; any other character, or a letter
    // beyond the list, is left blank. Cells run row by row: cell 130 is column 2, row 2.
    const unsigned char c = static_cast<unsigned char>(m.grid[i]);
    if (c < 'a' || size_t(c - 'a') >= m.players.size()) continue;
    const size_t k = size_t(c - 'a');
    css::Color color = colors[k];
    if (!m.players[k].alive) color.a = 0.3f;
    // The extra half DIP makes neighbours overlap, which hides seams between cells at fractional
    // sizes.
    fillRect({A.x + float(i % 64) * cw, A.y + float(i / 64) * ch, cw + 0.5f, ch + 0.5f}, color);
  }
  for (const Match::Player& p : m.players) {
    if (!p.alive) continue;
    const float cx = A.x + (p.x + 0.5f) * cw, cy = A.y + (p.y + 0.5f) * ch;
    fillEllipse(cx, cy, 0.8f * cw, 0.8f * cw, {1, 1, 1, 1});
    const bool isMe = !model.myId.empty() && p.id == model.myId;
    text(utf8ToWide(p.name), {cx - 60, cy - 26, 120, 14}, isMe ? ".games .tag-name.me" : ".games .tag-name",
         Align::Center);
  }
}

void Renderer2D::drawFour(const RenderModel& model, const Match& m, const RectF& A, UiHitAreas& areas) {
  // The board is 7 x 6 cells, but the room is divided by 11 and 6.6 to leave a margin and space
  // for the turn caption at the left. In an 800 x 440 arena a cell is about 66.7 and the board
  // starts about 167 in.
  const float cell = std::min(A.h / 6.6f, A.w / 11);
  const float bx = A.x + (A.w - 7 * cell) / 2, by = A.y + (A.h - 6 * cell) / 2;
  const Match::Player* turn = onTurn(m);
  const bool myTurn = turn && !model.myId.empty() && turn->id == model.myId;
  box({bx - 8, by - 8, 7 * cell + 16, 6 * cell + 16}, ".arena .wall");
  // Empty holes take the arena's own fill, so they look cut through the board.
  const css::Color empty = fillOf(".arena");
  for (int c = 0; c < Match::kFourCols; ++c) {
    const RectF column{bx + float(c) * cell, by, cell, 6 * cell};
    // The columns can be hit only on the user's own turn. The tint goes down before the discs so
    // it stays behind them.
    if (myTurn) {
      const std::string id = "drop:" + std::to_string(c);
      if (hovered(model, id)) fillRoundRect(column, 10, teamColor(turn->team, 0.18f));
      areas.add(id, column);
    }
    for (int row = 0; row < Match::kFourRows; ++row) {
      // Row by row from the top: row 5, column 3 is index 38. A cell beyond a short grid counts as
      // empty.
      const size_t i = size_t(row) * 7 + size_t(c);
      const char piece = i < m.grid.size() ? m.grid[i] : '.';
      const css::Color color = piece == '.' ? empty : piece == '0' ? teamColor(0) : teamColor(1);
      fillEllipse(column.x + cell / 2, by + (float(row) + 0.5f) * cell, 0.4f * cell, 0.4f * cell, color);
    }
  }
  // onTurn is null outside play, so the caption goes away once the match is over.
  if (turn) {
    text(myTurn ? u"Tu turno" : u"Juega " + utf8ToWide(turn->name), {A.x + 12, A.y + 12, bx - A.x - 24, 24},
         ".games .card .name", Align::Left);
    dot(A.x + 20, A.y + 48, 7, teamColor(turn->team));
  }
}

} // namespace vl

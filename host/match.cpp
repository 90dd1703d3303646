// The match record: lobby, rounds, random numbers, stepping and the wire form.

#include "host/match.h"

#include "model/convert.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace vl {

namespace {

// Runs a match from lobby to result and turns it into JSON and back. join and leave change the
// seats; start fills empty ones with bots, sorts the teams and calls newRound; step then runs the
// countdown, lets bots choose and runs the game's own step until the match is over. After start a
// player's index carries meaning: turn and the light-cycle letters refer to it, so the list must
// keep its order during play. toJson leaves out velocities, keys and the random state, so fromJson
// gives a match to draw, not one to step on.
size_t teamCount(const std::vector<Match::Player>& players, int team) {
  return static_cast<size_t>(
      std::count_if(players.begin(), players.end(), [team](const Match::Player& p) { return p.team == team; }));
}

// Rounded in double so the wire carries 146.7, not the float's 146.699996948.
double round1(float v) { return std::round(static_cast<double>(v) * 10.0) / 10.0; }
double round2(float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Joining again first removes the old seat, so it does not count against the team. A team other
// than 0 or 1 means the smaller one, with ties going to team 0: 2 against 1 gives team 1.
bool Match::join(const std::string& pid, const std::string& pname, int team) {
  if (phase != kLobby) return false;
  std::erase_if(players, [&](const Player& p) { return p.id == pid; });
  if (team != 0 && team != 1) team = teamCount(players, 1) < teamCount(players, 0) ? 1 : 0;
  // A negative size is read as no seats, since the cast to size_t would make it huge.
  if (teamCount(players, team) >= static_cast<size_t>(std::max(size, 0))) return false;
  Player p;
  p.id = pid;
  p.name = pname;
  p.team = team;
  players.push_back(std::move(p));
  return true;
}

void Match::leave(const std::string& pid) {
  auto it = std::find_if(players.begin(), players.end(), [&](const Player& p) { return p.id == pid; });
  if (it == players.end()) return;
  if (phase == kCountdown || phase == kPlaying) {
    // A running match never loses a place: the seat goes on as a bot.
    it->bot = true;
    // A search for pid no longer finds this seat, while its index, score and position stay as they
    // were.
    it->id = "bot-" + pid;
    it->name += " (bot)";
    it->keys = 0;
  } else {
    std::erase_if(players, [&](const Player& p) { return p.id == pid; });
  }
  if (owner == pid) {
    // Runs after the seat was removed or turned into a bot, so the leaver is not chosen again.
    // With no human left the owner is empty.
    auto human = std::find_if(players.begin(), players.end(), [](const Player& p) { return !p.bot; });
    owner = human == players.end() ? std::string() : human->id;
  }
}

void Match::addBot(int team) {
  static constexpr const char* kNames[8] = {"Tostadora", "Lagarto", "Pixel", "Mandarina",
                                            "Bujía",     "Fideo",   "Chispa", "Turbo"};
  // Takes the lowest free number. With all eight taken nothing is added, which start uses to end
  // its filling loop.
  for (int i = 0; i < 8; ++i) {
    const std::string bid = "bot-" + std::to_string(i);
    if (std::any_of(players.begin(), players.end(), [&](const Player& p) { return p.id == bid; })) continue;
    Player p;
    p.id = bid;
    p.name = kNames[i];
    p.team = team;
    p.bot = true;
    players.push_back(std::move(p));
    return;
  }
}

void Match::start(uint32_t seed) {
  if (phase == kCountdown || phase == kPlaying) return;
  for (int team = 0; team < 2; ++team) {
    while (teamCount(players, team) < static_cast<size_t>(std::max(size, 0))) {
      const size_t before = players.size();
      addBot(team);
      if (players.size() == before) break;  // all eight bot numbers taken
    }
  }
  // Cleared before newRound, which reads the scores and the winner to decide whether the match
  // clock starts afresh.
  s0 = s1 = 0;
  winner = -1;
  // The lowest bit keeps the state from being 0, from which nextRandom would yield 0 for ever.
  rng = seed | 1u;
  for (Player& p : players) p.pts = 0;
  // Team 0 ends up in front with the joining order kept: with size 2, indexes 0 and 1 are team 0,
  // and 2 and 3 are team 1. The first turn below and the football bots' places count on this.
  std::stable_sort(players.begin(), players.end(),
                   [](const Player& a, const Player& b) { return a.team < b.team; });
  turn = (nextRandom() & 1u) ? size : 0;
  newRound();
}

void Match::newRound() {
  shots.clear();
  // A round that starts at 0 to 0 gets the full clock; a later one goes on with what matchClock
  // holds.
  if (winner == -1 && s0 + s1 == 0) matchClock = 180;
  bx = 400;
  by = 220;
  bvx = bvy = 0;
  if (kind == GameKind::Cycles) grid.assign(kCycleCells, '.');
  if (kind == GameKind::Four) grid.assign(kFourCells, '.');
  int placed[2] = {0, 0};
  const float sz = static_cast<float>(size);
  for (size_t i = 0; i < players.size(); ++i) {
    Player& p = players[i];
    const bool t0 = p.team == 0;
    // The player's place within the team, from 0, which spreads the team along its side.
    const int k = placed[t0 ? 0 : 1]++;
    const float kf = static_cast<float>(k);
    p.vx = p.vy = 0;
    p.alive = true;
    p.cooldown = 0;
    p.respawn = 0;
    p.keys = 0;
    p.hp = 3;
    p.ax = t0 ? 1.0f : -1.0f;
    p.ay = 0;
    if (kind == GameKind::Sumo) {
      p.x = t0 ? 290.0f : 510.0f;
      // Centres the team on y 220 with 45 between neighbours: size 2 gives 197.5 and 242.5.
      p.y = (kf - (sz - 1.0f) * 0.5f) * 45.0f + 220.0f;
    } else if (kind == GameKind::Cycles) {
      p.x = t0 ? 6.0f : 57.0f;
      // Rounded because a bike stands on a whole row: size 2 gives 11.67 and 23.33, so rows 12 and
      // 23.
      p.y = std::round((kf + 1.0f) * 35.0f / (sz + 1.0f));
      p.heading = p.lastHeading = t0 ? 3 : 1;
      // The start cell gets the letter of the player's index, a for the first, which is the form
      // fromJson accepts.
      const int c = static_cast<int>(p.x), r = static_cast<int>(p.y);
      if (c >= 0 && c < kCycleCols && r >= 0 && r < kCycleRows)
        grid[static_cast<size_t>(r * kCycleCols + c)] = static_cast<char>('a' + i);
    } else {
      p.x = t0 ? 100.0f : 700.0f;
      // Size 1 stands at 220, the middle; size 4 at 88, 176, 264 and 352.
      p.y = (kf + 1.0f) * 440.0f / (sz + 1.0f);
    }
  }
  phase = kCountdown;
  time = 3;
}

// From state 1 the three shifts give 270369. Adding, removing or reordering calls changes how a
// seed plays out.
uint32_t Match::nextRandom() {
  rng ^= rng << 13;
  rng ^= rng >> 17;
  rng ^= rng << 5;
  return rng;
}

int32_t Match::target(GameKind k) {
  switch (k) {
  case GameKind::Football: return 5;
  case GameKind::Balloons: return 10;
  case GameKind::Sumo: return 3;
  case GameKind::Cycles: return 3;
  case GameKind::Four: return 1;
  }
  return 1;
}

bool Match::step(float dt) {
  if (phase != kCountdown && phase != kPlaying) return false;
  if (phase == kCountdown) {
    time -= dt;
    if (time <= 0) {
      // This step only switches the phase; play is simulated from the next call on.
      phase = kPlaying;
      time = kind == GameKind::Four ? 30.0f : matchClock;
    }
    return false;
  }
  time -= dt;
  // Bots choose before the game moves, so their keys count in this same step.
  for (Player& p : players) {
    p.cooldown = std::max(p.cooldown - dt, 0.0f);
    if (p.bot) think(p, dt);
  }
  switch (kind) {
  case GameKind::Football: stepFootball(dt); break;
  case GameKind::Balloons: stepBalloons(dt); break;
  case GameKind::Sumo: stepSumo(dt); break;
  case GameKind::Cycles: stepBikes(dt); break;
  case GameKind::Four: stepFour(); break;
  }
  // The phase is tested again because the game's step may have changed it. Equal scores leave the
  // winner at -1, and connect four is not decided by this clock.
  if (phase == kPlaying && kind != GameKind::Four && time <= 0) {
    winner = s0 > s1 ? 0 : (s1 > s0 ? 1 : -1);
    phase = kOver;
    time = 0;
  }
  return phase == kOver;
}

// ---- Wire form ----

std::string Match::encodeGrid(std::string_view cells) {
  std::string out;
  size_t i = 0;
  while (i < cells.size()) {
    const char c = cells[i];
    size_t j = i + 1;
    while (j < cells.size() && cells[j] == c) ++j;
    const size_t run = j - i;
    // A single digit cell also gets a count, or the reader would take it for one: ..01 becomes
    // 2*.1*01*1, while a lone letter stays as it is.
    if (run >= 2 || isDigit(c)) {
      out += std::to_string(run);
      out += '*';
    }
    out += c;
    i = j;
  }
  return out;
}

std::string Match::decodeGrid(std::string_view text) {
  std::string cells;
  size_t i = 0;
  const size_t n = text.size();
  auto append = [&](size_t count, char c) {
    // cells never grows past kCycleCells, so this subtraction cannot wrap.
    if (count > kCycleCells - cells.size()) return false;
    cells.append(count, c);
    return true;
  };
  while (i < n) {
    size_t j = i;
    size_t count = 0;
    while (j < n && isDigit(text[j])) {
      // Saturates just past the largest grid: any such run empties the grid.
      count = std::min(count * 10 + static_cast<size_t>(text[j] - '0'), kCycleCells + 1);
      ++j;
    }
    // A run needs its mark and a cell after it; in a text ending in 3* both characters are read as
    // plain cells. A count of 0 adds nothing.
    if (j > i && j + 1 < n && text[j] == '*') {
      if (!append(count, text[j + 1])) return {};
      i = j + 2;
    } else if (j > i) {
      // Digits without a run mark: each is one cell (taken at once, so a
      // long digit string is read in one pass).
      for (size_t k = i; k < j; ++k)
        if (!append(1, text[k])) return {};
      i = j;
    } else {
      if (!append(1, text[i])) return {};
      ++i;
    }
  }
  return cells;
}

JsonValue Match::toJson() const {
  JsonValue o;
  o["id"] = id;
  o["kind"] = static_cast<int32_t>(kind);
  o["size"] = size;
  o["phase"] = phase;
  o["s0"] = s0;
  o["s1"] = s1;
  o["winner"] = winner;
  o["turn"] = turn;
  o["owner"] = owner;
  o["time"] = round1(time);
  JsonValue::Array list;
  list.reserve(players.size());
  for (const Player& p : players) {
    JsonValue j;
    j["id"] = p.id;
    j["name"] = p.name;
    j["team"] = p.team;
    j["hp"] = p.hp;
    j["pts"] = p.pts;
    j["x"] = round1(p.x);
    j["y"] = round1(p.y);
    j["ax"] = round2(p.ax);
    j["ay"] = round2(p.ay);
    // Sent only when set; fromJson reads an absent flag as not a bot and still in play.
    if (p.bot) j["bot"] = true;
    if (!p.alive) j["out"] = true;
    list.push_back(std::move(j));
  }
  o["players"] = std::move(list);
  if (kind == GameKind::Football) {
    o["bx"] = round1(bx);
    o["by"] = round1(by);
  }
  if (!shots.empty()) {
    JsonValue::Array flat;
    flat.reserve(shots.size() * 3);
    for (const Shot& s : shots) {
      flat.emplace_back(round1(s.x));
      flat.emplace_back(round1(s.y));
      flat.emplace_back(s.team);
    }
    o["shots"] = std::move(flat);
  }
  if (!grid.empty()) o["grid"] = encodeGrid(grid);
  return o;
}

Match Match::fromJson(const JsonValue& v) {
  Match m;
  m.id = readInt32(v, "id", 0);
  // Clamped before the cast, so kind names one of the five games whatever arrives.
  m.kind = static_cast<GameKind>(std::clamp(readInt32(v, "kind", 0), 0, 4));
  m.size = std::clamp(readInt32(v, "size", 1), 1, 4);
  m.phase = std::clamp(readInt32(v, "phase", 0), 0, 3);
  m.owner = readString(v, "owner");
  m.s0 = readInt32(v, "s0", 0);
  m.s1 = readInt32(v, "s1", 0);
  m.time = readFloat(v, "time", 0);
  m.winner = readInt32(v, "winner", -1);
  m.bx = readFloat(v, "bx", 0);
  m.by = readFloat(v, "by", 0);

  const JsonValue& list = v.get("players");
  if (list.isArray()) {
    m.players.reserve(list.asArray().size());
    for (const JsonValue& e : list.asArray()) {
      Player p;
      p.id = readString(e, "id");
      p.name = readString(e, "name");
      p.team = readInt32(e, "team", 0) & 1;
      p.bot = readBool(e, "bot", false);
      p.x = readFloat(e, "x", 0);
      p.y = readFloat(e, "y", 0);
      p.ax = readFloat(e, "ax", 0);
      p.ay = readFloat(e, "ay", 0);
      p.hp = readInt32(e, "hp", 0);
      p.alive = !readBool(e, "out", false);
      p.pts = readInt32(e, "pts", 0);
      m.players.push_back(std::move(p));
    }
  }

  // Needs the finished player list: turn is held between 0 and the last index, and is 0 with no
  // players.
  const int32_t last = m.players.empty() ? 0 : static_cast<int32_t>(m.players.size() - 1);
  m.turn = std::min(std::max(readInt32(v, "turn", 0), 0), last);

  const JsonValue& shots = v.get("shots");
  if (shots.isArray() && shots.asArray().size() >= 3) {
    const auto& a = shots.asArray();
    m.shots.reserve(a.size() / 3);
    // One or two numbers left over at the end are ignored.
    for (size_t i = 0; i + 3 <= a.size(); i += 3) {
      Shot s;
      s.x = finiteFloat(a[i]).value_or(0.0f);
      s.y = finiteFloat(a[i + 1]).value_or(0.0f);
      const auto team = finiteNumber(a[i + 2]);
      s.team = team ? saturateInt32(*team) : 0;
      m.shots.push_back(std::move(s));
    }
  }

  // A hostile host must not hand a member a board the view would index out of
  // range: only a board of the kind's size is kept, and a cell naming no
  // player (or no team) reads as empty.
  const JsonValue& g = v.get("grid");
  if (g.isString()) {
    std::string cells = decodeGrid(g.str());
    if (m.kind == GameKind::Cycles && cells.size() == kCycleCells) {
      const size_t n = m.players.size();
      for (char& c : cells) {
        const unsigned char u = static_cast<unsigned char>(c);
        // With four players the letters a to d stay and e becomes an empty cell.
        if (c != '.' && !(u >= 'a' && static_cast<size_t>(u - 'a') < n)) c = '.';
      }
      m.grid = std::move(cells);
    } else if (m.kind == GameKind::Four && cells.size() == kFourCells) {
      for (char& c : cells)
        if (c != '.' && c != '0' && c != '1') c = '.';
      m.grid = std::move(cells);
    }
  }
  return m;
}

} // namespace vl

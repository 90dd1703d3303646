// The match messages, the match list, the removal of matches without people
// and the game statistics a finished match leaves in the house.

#include "host/house_limits.h"
#include "host/play_server.h"

#include "model/catalog.h"
#include "model/convert.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace vl {

namespace {

// Applies members' match messages to the matches and watchers maps, both guarded by matchMutex.
// onMatch looks up the sender's name in the house, then handles one message type under the lock;
// key, column and watch messages end there, while those that alter the list go on to broadcast it
// once the lock is released. recordResult turns a finished match into wins and losses and works on
// the house state, not on the match table. The two helpers map a text id to a GameKind, and a
// GameKind to its catalog entry, by position in kGames().
std::optional<GameKind> kindFromText(std::string_view text) {
  const auto& games = kGames();
  for (size_t i = 0; i < games.size(); ++i)
    if (games[i].id == text) return static_cast<GameKind>(i);
  return std::nullopt;
}

// The kind serves as an index. A value past the end, including a negative one that turns huge as
// size_t, falls back to game 0, so the list must hold at least one game.
const GameDef& gameOf(GameKind kind) {
  const auto k = static_cast<size_t>(kind);
  return kGames()[k < kGames().size() ? k : 0];
}

} // namespace

// Takes no lock, so the caller must hold matchMutex. none_of is true for an empty list, so a match
// without any players goes the same way as one with bots alone.
void PlayServer::dropEmptyMatches() {
  std::erase_if(matches, [](const auto& entry) {
    const auto& players = entry.second.players;
    return std::none_of(players.begin(), players.end(), [](const Match::Player& p) { return !p.bot; });
  });
}

// Locks matchMutex itself, and std::mutex is not recursive, so onMatch has to let go of it before
// calling this.
std::string PlayServer::matchesJson() {
  JsonValue msg;
  msg["type"] = "MATCHES";
  {
    std::lock_guard<std::mutex> lock(matchMutex);
    JsonValue::Array& list = msg["matches"].asArrayMut();
    list.reserve(matches.size());
    for (const auto& [id, m] : matches) list.push_back(m.toJson());
  }
  return msg.dump();
}

void PlayServer::onMatch(uint32_t session, const std::string& userId, const std::string& type,
                         const JsonValue& msg) {
  std::string name;
  // Reads the name before matchMutex is taken. An id without a record leaves it empty, and the
  // message is dropped.
  hooks.editHouse([&](HouseState& house) {
    auto it = house.users.find(userId);
    if (it != house.users.end()) name = it->second.name;
    return false;
  });
  if (name.empty()) return;
  const int32_t id = readInt32(msg, "id", 0);

  bool sendList = false;
  std::string announcement;
  {
    std::lock_guard<std::mutex> lock(matchMutex);
    auto found = matches.find(id);
    Match* match = found == matches.end() ? nullptr : &found->second;

    if (type == "MATCH_KEYS") {
      // Keeps the five lowest bits only: 37 becomes 5.
      const int32_t keys = readInt32(msg, "keys", 0) & 31;
      const float ax = readFloat(msg, "ax", 0);
      const float ay = readFloat(msg, "ay", 0);
      const float length = std::sqrt(ax * ax + ay * ay);
      // A length near zero cannot be normalised, NaN fails the first test and infinity the second;
      // the last aim then stays. An aim of 3 and 4 has length 5 and is stored as 0.6 and 0.8.
      const bool aim = length > 0.01f && length <= std::numeric_limits<float>::max();
      for (auto& [mid, m] : matches) {
        for (Match::Player& p : m.players) {
          if (p.id != userId) continue;
          if (!p.bot) {
            p.keys = keys;
            if (aim) {
              p.ax = ax / length;
              p.ay = ay / length;
            }
          }
          break;
        }
      }
      return;
    }
    if (type == "MATCH_COL") {
      // The turn is checked against the player list before it serves as an index.
      if (match && match->kind == GameKind::Four && match->phase == Match::kPlaying &&
          match->turn >= 0 && static_cast<size_t>(match->turn) < match->players.size() &&
          match->players[static_cast<size_t>(match->turn)].id == userId) {
        match->playColumn(readInt32(msg, "col", -1));
        // Queues a copy while the lock is held, so the result does not depend on what happens to
        // the match afterwards.
        if (match->phase == Match::kOver) endedOutside.push_back(*match);
      }
      return;
    }
    if (type == "MATCH_WATCH") {
      if (match)
        watchers[session] = id;
      else
        watchers.erase(session);
      return;
    }
    if (type == "MATCH_NEW") {
      const std::optional<GameKind> kind = kindFromText(readString(msg, "kind"));
      // Tested before the sender leaves anything, so a refused request keeps them in their current
      // match.
      if (!kind || matches.size() >= kMaxMatches) return;
      for (auto& [mid, m] : matches) m.leave(userId);
      dropEmptyMatches();
      Match m;
      m.id = nextMatchId;
      // Goes from the largest int32 to 1, which avoids signed overflow and does not step onto 0,
      // the value read for a missing id.
      nextMatchId = nextMatchId == std::numeric_limits<int32_t>::max() ? 1 : nextMatchId + 1;
      m.kind = *kind;
      m.size = std::clamp(readInt32(msg, "size", 1), 1, 4);
      m.owner = userId;
      (void)m.join(userId, name, 0);
      watchers[session] = m.id;
      const std::string size = std::to_string(m.size);
      announcement = "Armé un " + size + "v" + size + " de " + std::string(gameOf(*kind).name) +
                     ". Entrá desde Juegos.";
      matches[m.id] = std::move(m);
      sendList = true;
    } else if (type == "MATCH_LEAVE") {
      for (auto& [mid, m] : matches) m.leave(userId);
      dropEmptyMatches();
      watchers.erase(session);
      sendList = true;
    } else if (!match) {
      return;
    } else if (type == "MATCH_JOIN") {
      if (match->phase != Match::kLobby) return;
      for (auto& [mid, m] : matches)
        if (mid != id) m.leave(userId);
      if (!match->join(userId, name, readInt32(msg, "team", -1))) return;
      watchers[session] = id;
      // Comes after the sender has left the other matches, as one of them may just have lost its
      // last person.
      dropEmptyMatches();
      sendList = true;
    } else if (type == "MATCH_START") {
      if (match->owner != userId) return;
      match->start(random(2147483647u));
      sendList = true;
    } else if (type == "MATCH_LOBBY") {
      if (match->owner != userId || match->phase != Match::kOver) return;
      // People stay for the next round; only the bots go out.
      std::erase_if(match->players, [](const Match::Player& p) { return p.bot; });
      match->phase = Match::kLobby;
      sendList = true;
    }
  }
  if (!sendList) return;
  hooks.broadcast(matchesJson());
  if (!announcement.empty()) hooks.postChat(userId, "buscar-grupo", announcement);
}

// Bots get no entry. The STATS text is built inside the edit, so it shows the totals just written,
// and sending it is left to the caller.
std::string PlayServer::recordResult(const Match& match) {
  std::string text;
  const std::string game(gameOf(match.kind).id);
  hooks.editHouse([&](HouseState& house) {
    for (const Match::Player& p : match.players) {
      if (p.bot) continue;
      // A newcomer takes the place of the entry with the fewest games.
      if (!house.stats.count(p.id)) trimStats(house.stats, kMaxStatsEntries - 1);
      PlayerStats& s = house.stats[p.id];
      s.name = p.name;
      auto& [wins, losses] = s.games[game];
      if (p.team == match.winner)
        ++wins;
      else
        ++losses;
    }
    JsonValue msg;
    msg["type"] = "STATS";
    msg["stats"] = house.statsJson();
    text = msg.dump();
    return true;
  });
  return text;
}

} // namespace vl

// The intake cleaning of members' messages and the clamp of a house to the
// limits that live messages respect.

#include "host/house_limits.h"

#include "host/play_server.h"
#include "model/catalog.h"
#include "model/text.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>

namespace vl {
namespace {

// Bounds what members send and what a HouseState may hold. cleanPeerJson() works on a parsed tree,
// squeezeControlRuns() on raw JSON text, both in place. clampToLiveLimits() goes through the house
// list by list, dropping surplus or unknown entries where a list has such a rule and cutting the
// strings of those kept. It ends by rebuilding the statistics and passing them to trimStats().
constexpr size_t kMaxProps = 800;
constexpr size_t kMaxNotes = 30;
constexpr size_t kMaxLibraryPerKind = 120;
constexpr uint64_t kIdBytes = 64;
constexpr uint64_t kNameBytes = 32;

void cut(std::string& s, uint64_t limit) { s = truncateUtf8(std::move(s), limit); }

// The longest kind a placement accepts: a catalogue kind, or a picture's
// custom kind ("u" w "x" h "f"|"w" ":" and 32 hex digits).
size_t longestKind() {
  // Worked out once. A custom kind needs 6 + 32 = 38 bytes, and a longer catalogue kind raises the
  // limit.
  static const size_t n = [] {
    size_t m = std::string_view("u1x1f:").size() + 32;
    for (const FurnitureDef& d : kFurniture()) m = std::max(m, d.kind.size());
    return m;
  }();
  return n;
}

bool acceptedChannel(std::string_view c) { return chatChannelIndex(c) >= 0; }

bool libraryKind(std::string_view k) { return k == "sound" || k == "prop" || k == "image"; }

int64_t gamesPlayed(const PlayerStats& s) {
  int64_t n = 0;
  // Widened before the addition, so two large counts cannot overflow.
  for (const auto& [game, wl] : s.games) n += int64_t{wl.first} + wl.second;
  return n;
}

} // namespace

// Recurses through arrays and objects; numbers, booleans and null pass unchanged.
void cleanPeerJson(JsonValue& v) {
  switch (v.kind()) {
  case JsonValue::Kind::String:
    if (!isCleanText(v.str())) v = JsonValue(cleanText(v.str(), kMaxFrameBytes));
    break;
  case JsonValue::Kind::Array:
    for (JsonValue& e : v.asArrayMut()) cleanPeerJson(e);
    break;
  case JsonValue::Kind::Object: {
    JsonValue::Object& members = v.asObjectMut();
    // Map keys cannot be edited in place, so the object is rebuilt only when some key needs
    // cleaning.
    const bool keysClean = std::all_of(members.begin(), members.end(),
                                       [](const auto& m) { return isCleanText(m.first); });
    if (keysClean) {
      for (auto& [key, value] : members) cleanPeerJson(value);
      break;
    }
    JsonValue::Object fresh;
    for (auto& [key, value] : members) {
      cleanPeerJson(value);
      // Two keys that become equal after cleaning merge into one, and the later value wins.
      fresh.insert_or_assign(cleanText(key, kMaxFrameBytes), std::move(value));
    }
    members = std::move(fresh);
    break;
  }
  default:
    break;
  }
}

// Inside strings, a run of control characters other than tab and newline shrinks to its first: a,
// 0x01, 0x02, b becomes a, 0x01, b. The write index never passes the read index, so one buffer is
// enough.
void squeezeControlRuns(std::string& json) {
  auto dropped = [](unsigned char c) { return c < 0x20 && c != '\t' && c != '\n'; };
  bool inString = false;
  bool escaped = false;
  bool lastDropped = false;
  size_t out = 0;
  for (size_t i = 0; i < json.size(); ++i) {
    const auto c = static_cast<unsigned char>(json[i]);
    if (inString) {
      // The byte after a backslash is copied unexamined, so an escaped quote does not end the
      // string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      } else if (dropped(c)) {
        if (lastDropped) continue;
        lastDropped = true;
        json[out++] = static_cast<char>(c);
        continue;
      }
    } else if (c == '"') {
      inString = true;
    }
    lastDropped = false;
    json[out++] = static_cast<char>(c);
  }
  json.resize(out);
}

// Removes the entry with the fewest games until keep remain. On a tie the first key in map order
// goes.
void trimStats(std::map<std::string, PlayerStats>& stats, size_t keep) {
  while (stats.size() > keep) {
    auto fewest = stats.begin();
    int64_t least = gamesPlayed(fewest->second);
    for (auto it = std::next(stats.begin()); it != stats.end(); ++it) {
      const int64_t n = gamesPlayed(it->second);
      if (n < least) {
        least = n;
        fewest = it;
      }
    }
    stats.erase(fewest);
  }
}

void clampToLiveLimits(HouseState& house) {
  if (house.props.size() > kMaxProps) house.props.resize(kMaxProps);
  for (HouseProp& p : house.props) {
    cut(p.id, kIdBytes);
    cut(p.kind, longestKind());
    cut(p.owner, kNameBytes);
  }

  // Notes lose their oldest positions, unlike props, which keep the front: of 35 notes the first 5
  // go.
  if (house.fridgeNotes.size() > kMaxNotes)
    house.fridgeNotes.erase(house.fridgeNotes.begin(),
                            house.fridgeNotes.end() - static_cast<std::ptrdiff_t>(kMaxNotes));
  for (FridgeNote& n : house.fridgeNotes) {
    cut(n.id, kIdBytes);
    cut(n.text, 120);
    cut(n.author, kNameBytes);
  }

  // The two slots, one poster each (the first); ensureDefaultPosters fills
  // a slot left empty.
  std::set<std::string, std::less<>> slots;
  // An unknown slot is refused before insert(), which then reports a repeated slot by returning
  // false.
  std::erase_if(house.posters, [&](const WallPoster& p) {
    return (p.slotId != "gaming" && p.slotId != "living") || !slots.insert(p.slotId).second;
  });
  for (WallPoster& p : house.posters) {
    cut(p.title, 36);
    cut(p.subtitle, 48);
    cut(p.author, kNameBytes);
  }
  house.ensureDefaultPosters();

  std::erase_if(house.chat, [](const ChatMessage& m) { return !acceptedChannel(m.channel); });
  for (ChatMessage& m : house.chat) {
    cut(m.text, 500);
    cut(m.author, kNameBytes);
    cut(m.authorId, kIdBytes);
  }

  for (auto& [room, owner] : house.roomOwners) {
    cut(owner.userId, kIdBytes);
    cut(owner.name, kNameBytes);
  }

  std::map<std::string, size_t, std::less<>> perKind;
  // Keeps the first 120 of each kind. Unknown kinds are dropped before the count, and the counters
  // are captured by reference so that copies of the predicate share them.
  std::erase_if(house.library, [&](const SharedFile& f) {
    return !libraryKind(f.kind) || ++perKind[f.kind] > kMaxLibraryPerKind;
  });
  for (SharedFile& f : house.library) {
    cut(f.name, kNameBytes);
    cut(f.by, kIdBytes);
  }

  if (house.bots.size() > PlayServer::kMaxBots) house.bots.resize(PlayServer::kMaxBots);
  for (HouseBot& b : house.bots) {
    // The ids are cut afterwards because this assignment replaces the whole bot.
    b = PlayServer::cleanBot(b);
    cut(b.id, kIdBytes);
    cut(b.owner, kIdBytes);
  }

  std::map<std::string, PlayerStats> stats;
  for (auto& [id, s] : house.stats) {
    PlayerStats kept;
    kept.name = truncateUtf8(std::move(s.name), kNameBytes);
    // Results of unknown games go before trimStats() runs, so they cannot help an entry survive.
    for (const auto& [game, wl] : s.games)
      if (findGame(game)) kept.games[game] = wl;
    // Ids that become equal once cut share one entry, the later one replacing the earlier.
    stats.insert_or_assign(truncateUtf8(id, kIdBytes), std::move(kept));
  }
  trimStats(stats, kMaxStatsEntries);
  house.stats = std::move(stats);
}

} // namespace vl

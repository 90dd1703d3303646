// What a member's own PC drives: its profile fields, its position on the map
// and the offer of a house it saved itself.

#include "host/ws_server.h"

#include "model/catalog.h"
#include "model/convert.h"
#include "model/json.h"
#include "model/map_grid.h"
#include "model/text.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vl {
namespace {

uint64_t bump(uint64_t v) { return v == std::numeric_limits<uint64_t>::max() ? v : v + 1; }

// base with the lines of other that it lacks, in time order. A line is the
// same line on both sides when channel, time and author agree (the key of
// the history); base's version of it wins. Two hosts number their lines
// apart, so an added line whose id is taken gets a free one.
std::vector<ChatMessage> mergeChat(std::vector<ChatMessage> base, const std::vector<ChatMessage>& other) {
  // Copies, not references: base grows below.
  using Key = std::tuple<std::string, int64_t, std::string>;
  auto key = [](const ChatMessage& m) { return Key{m.channel, m.ts, m.authorId}; };
  std::set<Key> known;
  std::set<uint64_t> ids;
  uint64_t largest = 0;
  for (const ChatMessage& m : base) {
    known.insert(key(m));
    ids.insert(m.id);
    largest = std::max(largest, m.id);
  }
  for (const ChatMessage& m : other) largest = std::max(largest, m.id);
  const size_t baseSize = base.size();
  for (const ChatMessage& m : other) {
    if (known.count(key(m))) continue;
    base.push_back(m);
    ChatMessage& added = base.back();
    if (!ids.insert(added.id).second && largest != std::numeric_limits<uint64_t>::max()) {
      added.id = ++largest;
      ids.insert(added.id);
    }
    known.insert(key(added));
  }
  if (base.size() != baseSize)
    std::stable_sort(base.begin(), base.end(),
                     [](const ChatMessage& a, const ChatMessage& b) { return a.ts < b.ts; });
  return base;
}

// Where both sides hold a piece, the later placing of it wins; the rest of
// the furniture is base's.
void keepLaterMoves(std::vector<HouseProp>& base, const std::vector<HouseProp>& other) {
  for (HouseProp& p : base) {
    auto it = std::find_if(other.begin(), other.end(), [&](const HouseProp& o) { return o.id == p.id; });
    if (it != other.end() && it->movedAt > p.movedAt) p = *it;
  }
}

// The same for fridge notes: a note is the same when its time, author and
// text agree; ids that clash are repaired by the caller.
std::vector<FridgeNote> mergeNotes(std::vector<FridgeNote> base, const std::vector<FridgeNote>& other) {
  auto same = [](const FridgeNote& a, const FridgeNote& b) {
    return a.timestampMs == b.timestampMs && a.author == b.author && a.text == b.text;
  };
  const size_t baseSize = base.size();
  for (const FridgeNote& n : other)
    if (std::none_of(base.begin(), base.begin() + static_cast<std::ptrdiff_t>(baseSize),
                     [&](const FridgeNote& b) { return same(b, n); }))
      base.push_back(n);
  if (base.size() != baseSize)
    std::stable_sort(base.begin(), base.end(),
                     [](const FridgeNote& a, const FridgeNote& b) { return a.timestampMs < b.timestampMs; });
  return base;
}

// A key's text, or empty when its value is not a string.
std::string textOf(const JsonValue& msg, std::string_view key) {
  const JsonValue& v = msg.get(key);
  return v.isString() ? v.str() : std::string();
}

} // namespace

void WsServer::applyProfile(UserState& user, const JsonValue& msg) {
  if (!msg.isObject()) return;
  if (msg.has("game")) {
    user.game = truncateUtf8(textOf(msg, "game"), 48);
    const std::optional<double> since = finiteNumber(msg.get("gameSince"));
    user.gameSince = since ? saturateInt64(*since) : 0;
  }
  if (msg.has("name")) {
    std::string name = truncateUtf8(trimAscii(textOf(msg, "name")), 32);
    if (!name.empty()) user.name = std::move(name);
  }
  if (msg.has("color")) user.color = truncateUtf8(textOf(msg, "color"), 9);
  if (msg.has("pet")) {
    const std::string pet = textOf(msg, "pet");
    user.pet = findPet(pet) ? pet : std::string();
  }
  if (msg.has("bio")) user.bio = truncateUtf8(trimAscii(textOf(msg, "bio")), 160);
  if (msg.has("banner")) user.banner = truncateUtf8(textOf(msg, "banner"), 32);
  if (msg.has("look")) {
    Look look;
    user.look = Look::parse(textOf(msg, "look"), look) ? look.toString() : std::string();
  }
}

void WsServer::handlePosition(const ConnPtr& conn, const JsonValue& msg) {
  const float x = finiteFloat(msg.get("x")).value_or(-1.0f);
  const float y = finiteFloat(msg.get("y")).value_or(-1.0f);
  const MapGrid& plan = MapGrid::instance();
  if (!plan.isPointWalkable(x, y)) return;
  JsonValue pos;
  std::optional<UserState> moved;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = conn->userId.empty() ? state.users.end() : state.users.find(conn->userId);
    if (it == state.users.end()) return;
    UserState& u = it->second;
    u.x = x;
    u.y = y;
    const std::optional<double> facing = finiteNumber(msg.get("facing"));
    u.facing = facing ? static_cast<uint8_t>(saturateInt64(*facing) & 3) : 0;
    u.moving = readBool(msg, "moving", false);
    const RoomId room = plan.roomAt(x, y);
    if (room != u.room) {
      u.room = room;
      moved = u;
    }
    pos["type"] = "POS";
    pos["id"] = u.id;
    pos["x"] = u.x;
    pos["y"] = u.y;
    pos["facing"] = static_cast<int>(u.facing);
    pos["moving"] = u.moving;
  }
  broadcastText(pos.dump(), conn->session);
  if (moved) broadcastUserUpdate(*moved);
}

void WsServer::adoptHouse(const std::string& userId, const JsonValue& house) {
  // An empty id owns nothing.
  if (!house.isObject() || userId.empty()) return;
  const int64_t offered = readInt64(house, "savedAt", 0);
  const std::optional<double> mapVersion = finiteNumber(house.get("mapVersion"));
  if (!house.get("props").isArray() || !mapVersion || saturateInt64(*mapVersion) != 2) return;
  auto acceptable = [&] {
    return state.bedroomOf(userId) >= 0 && offered <= clock.unixMs() + 60000;
  };
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!acceptable()) return;
  }
  // Read and cut to the live limits outside the lock: a large house takes
  // longer than anything may hold it. Its texts were cleaned at intake.
  HouseState offer;
  offer.applySavedJson(house);
  clampToLiveLimits(offer);

  HouseState copy;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    // The house may have moved on meanwhile.
    if (!acceptable()) return;
    if (offered <= state.savedAt) {
      // An older copy (a PC that hosted on its own for a while) only brings
      // the lines and notes the house lacks.
      const size_t lines = state.chat.size();
      const size_t notes = state.fridgeNotes.size();
      const std::vector<HouseProp> props = state.props;
      state.chat = mergeChat(std::move(state.chat), offer.chat);
      state.fridgeNotes = mergeNotes(std::move(state.fridgeNotes), offer.fridgeNotes);
      keepLaterMoves(state.props, offer.props);
      const bool moved = !std::equal(props.begin(), props.end(), state.props.begin(), state.props.end(),
                                     [](const HouseProp& a, const HouseProp& b) {
                                       return a.movedAt == b.movedAt;
                                     });
      if (state.chat.size() == lines && state.fridgeNotes.size() == notes && !moved) return;
      if (moved) state.rebuildNav();
      trimChatLocked();
      clampToLiveLimits(state);
      nextNoteId = state.repairNoteIds();
      state.stateVersion = bump(state.stateVersion);
      saveLocked();
      copy = state;
    } else {
      const std::map<int32_t, RoomOwner> owners = state.roomOwners;
      // What was said and pinned here meanwhile stays.
      state.fridgeNotes = mergeNotes(std::move(offer.fridgeNotes), state.fridgeNotes);
      // An offer without posters keeps the house's own.
      if (house.has("posters")) state.posters = std::move(offer.posters);
      keepLaterMoves(offer.props, state.props);
      state.props = std::move(offer.props);
      state.chat = mergeChat(std::move(offer.chat), state.chat);
      state.roomStyles = std::move(offer.roomStyles);
      state.roomOwners = std::move(offer.roomOwners);
      state.library = std::move(offer.library);
      state.bots = std::move(offer.bots);
      state.stats = std::move(offer.stats);
      state.savedAt = offer.savedAt;
      state.mapCurrent = offer.mapCurrent;
      trimChatLocked();
      clampToLiveLimits(state);
      for (const auto& [room, owner] : owners) {
        const std::string& ownerId = owner.userId;
        const bool ownsThere = std::any_of(
            state.roomOwners.begin(), state.roomOwners.end(),
            [&](const auto& e) { return e.first >= 0 && e.second.userId == ownerId; });
        if (ownsThere || state.roomOwners.count(room)) continue;
        state.roomOwners[room] = owner;
      }
      nextNoteId = state.repairNoteIds();
      state.rebuildNav();

      std::set<std::string> botIds;
      for (const HouseBot& b : state.bots) botIds.insert(b.id);
      std::erase_if(state.users, [&](const auto& e) {
        return e.second.bot && e.second.sessionId == 0 && !botIds.count(e.first);
      });
      if (handlers.spawnBotLocked)
        for (const HouseBot& b : state.bots) handlers.spawnBotLocked(state, b);

      state.stateVersion = bump(state.stateVersion);
      // The adopted house keeps its own savedAt.
      writeSaveLocked();
      copy = state;
    }
  }
  JsonValue msg;
  msg["type"] = "SNAPSHOT";
  msg["snapshot"] = copy.toSnapshotJson();
  broadcastText(msg.dump(), 0);
}

} // namespace vl

// The house's JSON documents: the snapshot, the saved file and the content
// parts they share. Readers never fail and keep lists as they are read.

#include "model/convert.h"
#include "model/house_state.h"
#include "model/text.h"

#include <filesystem>

namespace vl {

namespace {

template <typename List>
JsonValue arrayOf(const List& list) {
  JsonValue::Array a;
  a.reserve(list.size());
  for (const auto& item : list) a.push_back(item.toJson());
  return JsonValue(std::move(a));
}

bool isLowerHex32(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

int32_t styleIndex(const JsonValue& v, std::string_view key, int32_t max) {
  int32_t i = readInt32(v, key, -1);
  return (i < -1 || i > max) ? -1 : i;
}

} // namespace

void HouseState::contentToJson(JsonValue& out) const {
  out["bots"] = arrayOf(bots);
  out["chat"] = arrayOf(chat);
  out["fridgeNotes"] = arrayOf(fridgeNotes);
  out["library"] = arrayOf(library);
  out["posters"] = arrayOf(posters);
  out["props"] = arrayOf(props);
  out["roomOwners"] = roomOwnersJson();
  out["roomStyles"] = roomStylesJson();
  out["savedAt"] = savedAt;
  out["stats"] = statsJson();
}

JsonValue HouseState::toSnapshotJson() const {
  JsonValue o;
  o["stateVersion"] = stateVersion;
  JsonValue::Array u;
  u.reserve(users.size());
  for (const auto& entry : users) u.push_back(entry.second.toJson());
  o["users"] = JsonValue(std::move(u));
  contentToJson(o);
  JsonValue::Array order;
  order.reserve(hostOrder.size());
  for (const std::string& id : hostOrder) order.emplace_back(id);
  o["hostOrder"] = JsonValue(std::move(order));
  return o;
}

JsonValue HouseState::savedJson() const {
  JsonValue o;
  o["stateVersion"] = stateVersion;
  o["mapVersion"] = 2;
  contentToJson(o);
  return o;
}

void HouseState::savePersistentState(const std::string& path) const {
  // A failed save leaves the old file in place; nobody is told.
  (void)writeFileAtomic(std::filesystem::path(path), savedJson().dump(true, 0));
}

JsonValue HouseState::roomOwnersJson() const {
  JsonValue::Array a;
  a.reserve(roomOwners.size());
  for (const auto& [room, owner] : roomOwners) {
    JsonValue o;
    o["room"] = roomToString(static_cast<RoomId>(room));
    o["userId"] = owner.userId;
    o["name"] = owner.name;
    a.push_back(std::move(o));
  }
  return JsonValue(std::move(a));
}

JsonValue HouseState::roomStylesJson() const {
  JsonValue out{JsonValue::Object{}};
  for (const auto& [room, style] : roomStyles) {
    JsonValue o;
    o["floor"] = style.floor;
    o["wall"] = style.wall;
    out[roomToString(static_cast<RoomId>(room))] = std::move(o);
  }
  return out;
}

JsonValue HouseState::statsJson() const {
  JsonValue out{JsonValue::Object{}};
  for (const auto& [id, s] : stats) {
    JsonValue o;
    o["name"] = s.name;
    JsonValue games{JsonValue::Object{}};
    for (const auto& [game, wl] : s.games) games[game] = JsonValue(JsonValue::Array{wl.first, wl.second});
    o["games"] = std::move(games);
    out[id] = std::move(o);
  }
  return out;
}

void HouseState::applyContentJson(const JsonValue& doc) {
  fridgeNotes.clear();
  for (const JsonValue& e : doc.get("fridgeNotes").asArray()) {
    FridgeNote n = FridgeNote::fromJson(e);
    if (!n.id.empty()) fridgeNotes.push_back(std::move(n));
  }

  if (doc.has("posters")) {
    posters.clear();
    for (const JsonValue& e : doc.get("posters").asArray()) {
      WallPoster p = WallPoster::fromJson(e);
      if (!p.slotId.empty()) posters.push_back(std::move(p));
    }
  }
  ensureDefaultPosters();

  props.clear();
  for (const JsonValue& e : doc.get("props").asArray()) {
    HouseProp p = HouseProp::fromJson(e);
    if (!p.id.empty()) props.push_back(std::move(p));
  }

  applyRoomOwnersJson(doc.get("roomOwners"));

  // Kept as read: the live cap is the host's business.
  chat.clear();
  const auto& messages = doc.get("chat").asArray();
  chat.reserve(messages.size());
  for (const JsonValue& e : messages) chat.push_back(ChatMessage::fromJson(e));

  applyRoomStylesJson(doc.get("roomStyles"));
  applyLibraryJson(doc.get("library"));
  applyBotsJson(doc.get("bots"));
  applyStatsJson(doc.get("stats"));
  savedAt = readInt64(doc, "savedAt", 0);
}

void HouseState::applySnapshotJson(const JsonValue& doc) {
  stateVersion = readUint64(doc, "stateVersion", 1);

  std::map<std::string, UserState> fresh;
  for (const JsonValue& e : doc.get("users").asArray()) {
    UserState u = UserState::fromJson(e);
    if (u.id.empty()) continue;
    auto old = users.find(u.id);
    if (old != users.end()) u.keepAnimationFrom(old->second);
    std::string id = u.id;
    fresh.insert_or_assign(std::move(id), std::move(u));
  }
  users = std::move(fresh);

  applyContentJson(doc);
  rebuildNav();

  hostOrder.clear();
  for (const JsonValue& e : doc.get("hostOrder").asArray())
    if (e.isString() && !e.str().empty()) hostOrder.push_back(e.str());
}

void HouseState::applySavedJson(const JsonValue& doc) {
  applyContentJson(doc);
  mapCurrent = doc.has("props") && readInt32(doc, "mapVersion", 0) == 2;
  if (!mapCurrent) props.clear();
}

void HouseState::applyRoomOwnersJson(const JsonValue& v) {
  roomOwners.clear();
  for (const JsonValue& e : v.asArray()) {
    int room = static_cast<int>(roomFromString(readString(e, "room")));
    if (room < 6 || room > 15) continue;
    RoomOwner owner{readString(e, "userId"), readString(e, "name")};
    // An owner without an id would match a connection that has not said who it is.
    if (owner.userId.empty()) continue;
    roomOwners.insert_or_assign(room, std::move(owner));
  }
}

void HouseState::applyRoomStylesJson(const JsonValue& v) {
  roomStyles.clear();
  for (const auto& [key, value] : v.asObject()) {
    int room = static_cast<int>(roomFromString(key));
    roomStyles.insert_or_assign(room, RoomStyle{styleIndex(value, "floor", 15), styleIndex(value, "wall", 10)});
  }
}

void HouseState::applyStatsJson(const JsonValue& v) {
  stats.clear();
  for (const auto& [id, value] : v.asObject()) {
    PlayerStats s;
    s.name = readString(value, "name");
    for (const auto& [game, pair] : value.get("games").asObject()) {
      const auto& a = pair.asArray();
      if (!pair.isArray() || a.size() != 2) continue;
      auto count = [](const JsonValue& n) {
        auto d = finiteNumber(n);
        return d ? saturateInt32(*d) : 0;
      };
      s.games.insert_or_assign(game, std::make_pair(count(a[0]), count(a[1])));
    }
    stats.insert_or_assign(id, std::move(s));
  }
}

void HouseState::applyLibraryJson(const JsonValue& v) {
  library.clear();
  for (const JsonValue& e : v.asArray()) {
    SharedFile f = SharedFile::fromJson(e);
    if (isLowerHex32(f.hash)) library.push_back(std::move(f));
  }
}

void HouseState::applyBotsJson(const JsonValue& v) {
  bots.clear();
  for (const JsonValue& e : v.asArray()) {
    HouseBot b = HouseBot::fromJson(e);
    if (!b.id.empty()) bots.push_back(std::move(b));
  }
}

} // namespace vl

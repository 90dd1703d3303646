// The members' edits of the house itself: furniture, bedrooms, fridge notes,
// the wall posters and the rooms' floors and walls.

#include "host/ws_server.h"

#include "model/catalog.h"
#include "model/json.h"
#include "model/map_grid.h"
#include "model/text.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace vl {
namespace {

// Checks and applies changes to the shared house state, then saves and broadcasts them. An edit
// takes stateMutex, finds its target, changes it, raises stateVersion and saves, and sends its
// message once the lock is gone; a refused edit returns without a broadcast. Bedrooms are guarded
// by ownsRoom, which compares user ids in roomOwners. The two methods ending in Locked expect the
// caller to hold stateMutex, while the others take it themselves. Placing or removing furniture
// also rebuilds the navigation before the lock is released.
constexpr size_t kMaxProps = 800;
constexpr size_t kMaxNotes = 30;

// Stays at the largest value and does not wrap to 0, so a version never goes backwards.
uint64_t bump(uint64_t v) { return v == std::numeric_limits<uint64_t>::max() ? v : v + 1; }

// assignBedroomLocked hands out the same ten rooms with its own copy of these bounds, so the two
// must change together.
bool isBedroom(int room) { return room >= 6 && room <= 15; }

// An empty id owns nothing, whatever a file says.
bool ownsRoom(const HouseState& s, int room, const std::string& userId) {
  if (userId.empty()) return false;
  auto it = s.roomOwners.find(room);
  return it != s.roomOwners.end() && it->second.userId == userId;
}

// Goes by the footprint of the piece's definition at its tile, not by the tile alone.
int roomOfProp(const HouseProp& p) {
  const TileCoord t = MapGrid::worldToTile(p.x, p.y);
  return static_cast<int>(HouseState::roomOfFootprint(p.def(), t.x, t.y));
}

} // namespace

void WsServer::placePropInternal(const std::string& userId, const std::string& kind, float x,
                                 float y, bool flip, const std::string& propId) {
  // Written as a negated test so that NaN, which fails every comparison, is turned away too. It
  // also catches the (-1, -1) that nearestFitLocked returns when there is no spot.
  if (!(x >= 0 && y >= 0 && x < MapGrid::kWorldW && y < MapGrid::kWorldH)) return;
  const TileCoord tile = MapGrid::worldToTile(x, y);
  HouseProp copy;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto member = userId.empty() ? state.users.end() : state.users.find(userId);
    if (member == state.users.end()) return;
    HouseProp* moved = nullptr;
    std::string pieceKind;
    // An empty propId means a new piece of the given kind. Otherwise an existing piece is moved
    // and keeps its own kind, whatever the argument says.
    if (propId.empty()) {
      pieceKind = normalizePropKind(toLowerAscii(trimAscii(kind)));
    } else {
      auto it = std::find_if(state.props.begin(), state.props.end(),
                             [&](const HouseProp& p) { return p.id == propId; });
      if (it == state.props.end()) return;
      const int room = roomOfProp(*it);
      // Guards the room the piece stands in now; the place it is going to is judged by
      // whyCannotPlace below.
      if (isBedroom(room) && !ownsRoom(state, room, userId)) return;
      moved = &*it;
      pieceKind = it->kind;
    }
    const FurnitureDef* def = findFurniture(pieceKind);
    if (!def) return;
    if (!state.whyCannotPlace(userId, *def, tile.x, tile.y, propId).empty()) return;
    // Pieces snap to the centre of the tile, so all points within one tile store the same
    // position.
    const Vec2 at = MapGrid::tileCenter(tile.x, tile.y);
    if (moved) {
      moved->x = at.x;
      moved->y = at.y;
      moved->flip = flip;
      moved->movedAt = clock.unixMs();
      copy = *moved;
    } else {
      // The limit applies to new pieces only, so a full house can still be rearranged.
      if (state.props.size() >= kMaxProps) return;
      // The counter keeps ids apart even when the version has reached its top and stands still.
      copy.id = "p" + std::to_string(state.stateVersion) + "_" + std::to_string(nextPropId);
      ++nextPropId;
      copy.kind = pieceKind;
      copy.x = at.x;
      copy.y = at.y;
      copy.owner = member->second.name;
      copy.counter = def->switchable ? 1 : 0;
      copy.flip = flip;
      copy.movedAt = clock.unixMs();
      state.props.push_back(copy);
    }
    // Must follow the change to props and come before the unlock: handleHello reads navGrid under
    // the same mutex to judge where a member may stand.
    state.rebuildNav();
    state.stateVersion = bump(state.stateVersion);
    saveLocked();
  }
  broadcastProp(copy);
}

void WsServer::removePropInternal(const std::string& userId, const std::string& propId) {
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = std::find_if(state.props.begin(), state.props.end(),
                           [&](const HouseProp& p) { return p.id == propId; });
    if (it == state.props.end()) return;
    const int room = roomOfProp(*it);
    if (isBedroom(room) && !ownsRoom(state, room, userId)) return;
    state.props.erase(it);
    state.rebuildNav();
    state.stateVersion = bump(state.stateVersion);
    saveLocked();
  }
  JsonValue msg;
  msg["type"] = "PROP_DEL";
  msg["propId"] = propId;
  broadcastText(msg.dump(), 0);
}

void WsServer::interactPropInternal(const std::string& propId) {
  if (propId.empty()) return;
  HouseProp copy;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = std::find_if(state.props.begin(), state.props.end(),
                           [&](const HouseProp& p) { return p.id == propId; });
    if (it == state.props.end()) return;
    // In 64 bits: a counter read from a file may stand at the top of its range.
    const int64_t modulus = it->def().switchable ? 2 : 1000;
    int64_t next = (static_cast<int64_t>(it->counter) + 1) % modulus;
    // In C++ the remainder of a negative number is not positive: a stored -5 gives -4 here and
    // ends as 996.
    if (next < 0) next += modulus;
    it->counter = static_cast<int32_t>(next);
    state.stateVersion = bump(state.stateVersion);
    saveLocked();
    copy = *it;
  }
  broadcastProp(copy);
}

// Needs stateMutex held. Returns true when roomOwners changed, which tells the caller to broadcast
// the owners. A member with a bedroom keeps it and at most has the name renewed; otherwise the
// lowest free one is given. With all ten taken the answer is false.
bool WsServer::assignBedroomLocked(const UserState& user) {
  if (user.id.empty()) return false;
  for (auto& [room, owner] : state.roomOwners) {
    if (owner.userId != user.id) continue;
    if (owner.name == user.name) return false;
    owner.name = user.name;
    saveLocked();
    return true;
  }
  for (int room = 6; room <= 15; ++room) {
    if (state.roomOwners.count(room)) continue;
    state.roomOwners[room] = RoomOwner{user.id, user.name};
    saveLocked();
    return true;
  }
  return false;
}

void WsServer::addFridgeNoteInternal(const std::string& userId, const std::string& text) {
  const std::string line = truncateUtf8(trimAscii(text), 120);
  if (line.empty()) return;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto member = userId.empty() ? state.users.end() : state.users.find(userId);
    FridgeNote note;
    note.id = "n" + std::to_string(nextNoteId);
    ++nextNoteId;
    // The note keeps the name as text, so a later change of name does not reach it.
    note.author = member == state.users.end() ? "Anon" : member->second.name;
    note.text = line;
    note.timestampMs = clock.unixMs();
    state.fridgeNotes.push_back(std::move(note));
    // The oldest note stands first and makes room: the 31st pushes it out.
    if (state.fridgeNotes.size() > kMaxNotes) state.fridgeNotes.erase(state.fridgeNotes.begin());
    state.stateVersion = bump(state.stateVersion);
    saveLocked();
  }
  broadcastFridgeSync();
}

void WsServer::removeFridgeNoteInternal(const std::string& noteId) {
  if (noteId.empty()) return;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    // An unknown id leaves the version alone and sends nothing.
    if (std::erase_if(state.fridgeNotes, [&](const FridgeNote& n) { return n.id == noteId; }) == 0)
      return;
    state.stateVersion = bump(state.stateVersion);
    saveLocked();
  }
  broadcastFridgeSync();
}

void WsServer::setWallPosterInternal(const std::string& userId, const std::string& slotId,
                                     const std::string& title, const std::string& subtitle,
                                     int32_t presetIdx) {
  std::string slot = toLowerAscii(trimAscii(slotId));
  // An unknown slot name falls back to gaming and is not refused.
  if (slot != "gaming" && slot != "living") slot = "gaming";
  const std::string t = truncateUtf8(trimAscii(title), 36);
  const std::string sub = truncateUtf8(trimAscii(subtitle), 48);
  if (t.empty()) return;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto member = userId.empty() ? state.users.end() : state.users.find(userId);
    const std::string author = member == state.users.end() ? "Casa" : member->second.name;
    state.ensureDefaultPosters();
    // Folds every number into 0 to 4, negative ones too: 7 gives 2, and -1 gives 4.
    const int32_t preset = ((presetIdx % 5) + 5) % 5;
    auto it = std::find_if(state.posters.begin(), state.posters.end(),
                           [&](const WallPoster& p) { return p.slotId == slot; });
    if (it == state.posters.end()) {
      state.posters.emplace_back();
      it = std::prev(state.posters.end());
      it->slotId = slot;
    }
    it->title = t;
    it->subtitle = sub;
    it->presetIdx = preset;
    it->author = author;
    state.stateVersion = bump(state.stateVersion);
    saveLocked();
  }
  broadcastPosterSync();
}

void WsServer::styleRoom(const std::string& userId, RoomId room, RoomStyle style) {
  const int r = static_cast<int>(room);
  JsonValue msg;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (userId.empty() || !state.users.count(userId) || room == RoomId::Balcony) return;
    if (isBedroom(r) && !ownsRoom(state, r, userId)) return;
    RoomStyle& s = state.roomStyles[r];
    // Out-of-range values become -1, which is itself accepted: floor 15 stays and 16 turns into
    // -1. The wall ends at 10.
    s.floor = style.floor >= -1 && style.floor <= 15 ? style.floor : -1;
    s.wall = style.wall >= -1 && style.wall <= 10 ? style.wall : -1;
    state.stateVersion = bump(state.stateVersion);
    saveLocked();
    msg["type"] = "ROOM_STYLES";
    // Built from the whole table while the lock still protects it.
    msg["roomStyles"] = state.roomStylesJson();
  }
  broadcastText(msg.dump(), 0);
}

// Searches square rings around the member's tile, from distance 1 to 6, so a hit lies in the
// nearest ring that has one. The member's own tile is not tried. Needs stateMutex held; (-1, -1)
// means that nothing fits.
Vec2 WsServer::nearestFitLocked(const UserState& user, const FurnitureDef& def) const {
  const TileCoord c = MapGrid::worldToTile(user.x, user.y);
  for (int r = 1; r <= 6; ++r) {
    for (int row = c.y - r; row <= c.y + r; ++row) {
      for (int col = c.x - r; col <= c.x + r; ++col) {
        // Passes over the inside of the square, which earlier rounds have tried: at r = 2 an
        // offset of (1, 0) is skipped and (2, 1) is tested.
        if (std::max(std::abs(col - c.x), std::abs(row - c.y)) != r) continue;
        if (state.whyCannotPlace(user.id, def, col, row, "").empty())
          return MapGrid::tileCenter(col, row);
      }
    }
  }
  return {-1, -1};
}

} // namespace vl

#include "model/house_state.h"

#include "model/convert.h"

#include <unordered_set>

namespace vl {

namespace {

// The static plan, shared without owning it (no control block, never freed).
std::shared_ptr<const MapGrid> staticPlan() {
  return std::shared_ptr<const MapGrid>(std::shared_ptr<const MapGrid>(), &MapGrid::instance());
}

bool hasPosterSlot(const std::vector<WallPoster>& posters, std::string_view slot) {
  for (const WallPoster& p : posters)
    if (p.slotId == slot) return true;
  return false;
}

} // namespace

HouseState::HouseState() : navGrid(staticPlan()) { ensureDefaultPosters(); }

void HouseState::rebuildNav() {
  auto grid = std::make_shared<MapGrid>(MapGrid::instance());
  for (const HouseProp& p : props) {
    const FurnitureDef& d = p.def();
    if (!d.solid) continue;
    TileCoord t = MapGrid::worldToTile(p.x, p.y);
    for (int row = t.y; row < t.y + d.h; ++row) {
      for (int col = t.x; col < t.x + d.w; ++col) {
        if (MapGrid::inside(col, row)) grid->blocked[static_cast<size_t>(MapGrid::index(col, row))] = 1;
      }
    }
  }
  navGrid = std::move(grid);
}

uint64_t HouseState::repairNoteIds() {
  uint64_t next = 1;
  for (const FridgeNote& n : fridgeNotes) {
    if (n.id.size() < 2 || n.id[0] != 'n') continue;
    uint64_t v = parseULongLong(std::string_view(n.id).substr(1));
    if (v + 1 > next) next = v + 1; // the largest value wraps to 0 and changes nothing
  }
  std::unordered_set<std::string> seen;
  seen.reserve(fridgeNotes.size());
  for (FridgeNote& n : fridgeNotes) {
    if (seen.insert(n.id).second) continue;
    n.id = "n" + std::to_string(next);
    ++next;
  }
  return next;
}

void HouseState::ensureDefaultPosters() {
  if (!hasPosterSlot(posters, "gaming")) posters.push_back({"gaming", "GG EZ", "No tiltearse hoy", 0, "Casa"});
  if (!hasPosterSlot(posters, "living"))
    posters.push_back({"living", "CLUB DEL MATE", "Agua a 80°C", 1, "Casa"});
}

void HouseState::addChat(ChatMessage message) {
  chat.push_back(std::move(message));
  const std::string& channel = chat.back().channel;
  size_t count = 0;
  auto first = chat.end();
  for (auto it = chat.begin(); it != chat.end(); ++it) {
    if (it->channel != channel) continue;
    if (count == 0) first = it;
    ++count;
  }
  if (count > kChatCapPerChannel) chat.erase(first);
}

int32_t HouseState::bedroomOf(std::string_view userId) const {
  for (const auto& [room, owner] : roomOwners)
    if (owner.userId == userId) return room;
  return -1;
}

std::string HouseState::roomTitle(RoomId room) const {
  int r = static_cast<int>(room);
  auto it = roomOwners.find(r);
  if (it != roomOwners.end()) return "Cuarto de " + it->second.name;
  switch (r) {
  case 0: return "Gaming Room";
  case 1: return "Cocina";
  case 2: return "Estudio";
  case 3: return "Living";
  case 4: return "Patio";
  case 5: return "Pasillo";
  default: return "Cuarto " + std::to_string(r - 5);
  }
}

} // namespace vl

#pragma once
// The whole shared house as one copyable value. Copies are cheap enough to
// make every frame: the navigation grid is shared between copies, never
// duplicated, and a published grid is never written again.

#include "model/catalog.h"
#include "model/json.h"
#include "model/map_grid.h"
#include "model/records.h"
#include "model/user_state.h"
#include "platform/clock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vl {

// A room's floor and wall indexes; -1 keeps the built-in look.
struct RoomStyle {
  int32_t floor = -1;
  int32_t wall = -1;
  friend bool operator==(const RoomStyle&, const RoomStyle&) = default;
};

struct RoomOwner {
  std::string userId;
  std::string name;
  friend bool operator==(const RoomOwner&, const RoomOwner&) = default;
};

struct PlayerStats {
  std::string name;
  std::map<std::string, std::pair<int32_t, int32_t>> games; // game id -> (wins, losses)
  friend bool operator==(const PlayerStats&, const PlayerStats&) = default;
};

struct HouseState {
  static constexpr size_t kChatCapPerChannel = 200;

  std::map<std::string, UserState> users; // house bots included
  std::vector<FridgeNote> fridgeNotes;
  std::vector<WallPoster> posters;
  std::vector<HouseProp> props;
  std::vector<ChatMessage> chat; // every channel, in arrival order
  std::map<int32_t, RoomStyle> roomStyles;
  std::map<int32_t, RoomOwner> roomOwners;
  std::vector<SharedFile> library;
  std::vector<HouseBot> bots;
  std::map<std::string, PlayerStats> stats;
  int64_t savedAt = 0;
  std::vector<std::string> hostOrder;
  uint64_t stateVersion = 1;
  bool mapCurrent = false;
  // The plan with solid furniture blocked; points at the static plan
  // (owning nothing) until the first rebuild.
  std::shared_ptr<const MapGrid> navGrid;

  HouseState();

  // Rules every holder of a house applies.
  void rebuildNav();
  uint64_t repairNoteIds();
  void ensureDefaultPosters();
  void addChat(ChatMessage message);
  int32_t bedroomOf(std::string_view userId) const;
  std::string roomTitle(RoomId room) const;

  // Documents.
  void contentToJson(JsonValue& out) const;
  JsonValue toSnapshotJson() const;
  JsonValue savedJson() const;
  void savePersistentState(const std::string& path) const;
  JsonValue roomOwnersJson() const;
  JsonValue roomStylesJson() const;
  JsonValue statsJson() const;
  void applyContentJson(const JsonValue& doc);
  void applySnapshotJson(const JsonValue& doc);
  void applySavedJson(const JsonValue& doc);
  void applyRoomOwnersJson(const JsonValue& v);
  void applyRoomStylesJson(const JsonValue& v);
  void applyStatsJson(const JsonValue& v);
  void applyLibraryJson(const JsonValue& v);
  void applyBotsJson(const JsonValue& v);

  // Placement: empty text when allowed, else the reason.
  std::string whyCannotPlace(std::string_view userId, const FurnitureDef& def, int tx, int ty,
                             std::string_view ignoreId) const;
  std::string whyFurnishFails(const FurnitureDef& def, int tx, int ty) const;
  static RoomId roomOfFootprint(const FurnitureDef& def, int tx, int ty);
  Vec2 freeSpot(int room, std::string_view selfId) const;
  void furnishDefault();

  // Advances the drawn avatars by dt seconds. `now` (Unix ms) ends bubbles;
  // the clock's monotonic time ends emotes.
  void updateAnimations(float dt, int64_t now, std::string_view ownId, const Clock& clock = realClock());

private:
  std::string footprintProblem(const FurnitureDef& def, int tx, int ty, RoomId room,
                               std::string_view ignoreId) const;
};

} // namespace vl

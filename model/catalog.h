#pragma once
// The house's constant tables: furniture, rooms, statuses and the small
// fixed lists shared by the host and the interface. Every table is built
// once on first use and never changes; any thread may read it. Lookups scan
// in table order, compare whole texts byte by byte and take the first match.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vl {

// One furniture row. Footprints start at the prop's top-left tile.
struct FurnitureDef {
  std::string_view kind;     // id stored in a placed prop
  std::string_view label;    // Spanish display name
  std::string_view category; // one of kFurnitureCategories, or "Propios"
  int w = 1;                 // tiles along x
  int h = 1;                 // tiles along y
  uint8_t layer = 1;         // 0 rug, 1 standing, 2 on a surface, 3 on a wall
  bool solid = false;        // blocks walking
  bool switchable = false;   // on while the prop's counter is odd
};

inline constexpr size_t kFurnitureCount = 211;
inline constexpr size_t kCustomFurnitureCount = 32;

// The catalogue, in its fixed order (categories contiguous).
const std::array<FurnitureDef, kFurnitureCount>& kFurniture();

// The 32 rows of custom-picture furniture, indexed by
// wall * 16 + (h - 1) * 4 + (w - 1). Reached only through a custom kind.
const std::array<FurnitureDef, kCustomFurnitureCount>& customFurnitureDefs();

// The custom row of a custom picture kind ("u" w "x" h "f"|"w" ":" 32
// lower-case hex digits), or null when the text is not one.
const FurnitureDef* findCustomFurniture(std::string_view kind);

// The row of a kind: the custom row for a custom picture kind, else the
// catalogue row of exactly that kind, else null.
const FurnitureDef* findFurniture(std::string_view kind);

// The catalogue kind of a legacy alias ("lamp", "mate", ...), else the text.
std::string normalizePropKind(std::string_view kind);

// Rooms: 0..5 the shared rooms, 6..15 the bedrooms bed1..bed10 (5 + n).
enum class RoomId : uint8_t {
  Gaming = 0,
  Kitchen = 1,
  Study = 2,
  Living = 3,
  Balcony = 4, // the patio
  Hall = 5,
  Bed1 = 6,
  Bed10 = 15,
};

// "gaming" .. "hall"; from 6 up "bed" and value - 5.
std::string roomToString(RoomId room);
// Never fails: unknown texts give Living.
RoomId roomFromString(std::string_view text);

enum class UserStatus : uint8_t { Available = 0, Busy = 1, Dnd = 2, Away = 3 };

// "busy", "dnd", "away"; every other value "available".
std::string statusToString(UserStatus status);
// Never fails: unknown texts give Available.
UserStatus statusFromString(std::string_view text);

// The ten furniture categories, in catalogue order.
const std::array<std::string_view, 10>& kFurnitureCategories();

// The chat channels; the index stands for a channel only where a number must.
const std::array<std::string_view, 4>& kChatChannels();
// Index of a channel in kChatChannels, or -1.
int chatChannelIndex(std::string_view channel);

struct GameDef {
  std::string_view id;
  std::string_view name;
  std::string_view rules;
  std::string_view controls;
};
// Indexed by the game's number (0 football .. 4 connect four).
const std::array<GameDef, 5>& kGames();
const GameDef* findGame(std::string_view id);

struct EmoteDef {
  std::string_view id;
  std::string_view label;
  bool loops = false; // plays until replaced, cleared or walked away from
  float seconds = 0;  // length of a one-shot emote
};
const std::array<EmoteDef, 22>& kEmotes();
const EmoteDef* findEmote(std::string_view id);

struct GestureDef {
  std::string_view id;
  std::string_view label;    // menu label
  std::string_view message;  // shown to the receiver after the sender's name
  std::string_view reaction; // emote both avatars play, empty for none
};
const std::array<GestureDef, 6>& kGestures();
const GestureDef* findGesture(std::string_view id);

struct SoundDef {
  std::string_view id;
  std::string_view label;
};
const std::array<SoundDef, 12>& kSounds();
const SoundDef* findSound(std::string_view id);

struct PetDef {
  std::string_view id;
  std::string_view label;
};
const std::array<PetDef, 14>& kPets();
const PetDef* findPet(std::string_view id);

// The settings dialog's pages in page order: the row index is the page
// number, the icon one of the interface's named icons.
struct SettingsPageDef {
  std::string_view label;
  std::string_view icon;
};
const std::array<SettingsPageDef, 8>& kSettingsPages();

// The settings page each step of the start wizard shows: profile,
// character, pet, then the room choice (which stands in for page 7).
const std::array<int32_t, 4>& kStartSteps();

// A floor or wall style: its name and its tile in the house tile set (a wall
// is drawn with its tile and the one after it).
struct SurfaceDef {
  std::string_view name;
  int texture = 0;
};
const std::array<SurfaceDef, 16>& kFloors();
const std::array<SurfaceDef, 11>& kWalls();

// Profile banner gradients: "start,end" colour texts.
const std::array<std::string_view, 10>& kBanners();

// Colours as 0xRRGGBB.
const std::array<uint32_t, 14>& kLookColors();
const std::array<uint32_t, 8>& kSkinColors();

// The avatar look's slots: option counts (v is valid when 0 <= v < count)
// and Spanish labels. Look::kOptions and Look::kNames are these tables.
const std::array<int, 10>& kLookOptions();
const std::array<std::string_view, 10>& kLookNames();

} // namespace vl

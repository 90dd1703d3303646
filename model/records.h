#pragma once
// The small records the shared house is made of, with their JSON forms.
// Readers never fail: a member of the wrong kind counts as missing.

#include "model/catalog.h"
#include "model/json.h"
#include "model/map_grid.h"

#include <cstdint>
#include <map>
#include <string>

namespace vl {

struct ChatMessage {
  uint64_t id = 0;
  std::string channel;
  std::string authorId;
  std::string author = "Anon";
  std::string text;
  int64_t ts = 0;
  bool edited = false;

  JsonValue toJson() const;
  static ChatMessage fromJson(const JsonValue& v);
};

// One placed piece of furniture.
struct HouseProp {
  std::string id;
  std::string kind;
  float x = 0; // centre of the top-left tile, world units
  float y = 0;
  std::string owner;
  int32_t counter = 0; // a switchable kind is on while odd
  bool flip = false;
  // When the host last placed it (Unix ms; 0: not known). Two copies of the
  // house that were apart keep the later place of a piece.
  int64_t movedAt = 0;

  JsonValue toJson() const;
  static HouseProp fromJson(const JsonValue& v);
  // The catalogue row; the "planta" row for a kind that has none.
  const FurnitureDef& def() const;
  // {tx, ty, w, h}: only the top-left tile is clamped to the plan.
  TileRect tiles() const;
};

struct HouseBot {
  std::string id;
  std::string owner; // member id of the owner
  std::string name = "Bot";
  std::string look;
  std::string pet;
  std::string greeting;
  bool wander = true;
  std::map<std::string, std::string> replies; // trigger -> reply

  JsonValue toJson() const;
  static HouseBot fromJson(const JsonValue& v);
};

// One entry of the shared-file library.
struct SharedFile {
  std::string hash; // 32 lower-case hex digits
  std::string kind; // "sound", "prop" or "image"
  std::string name;
  std::string by;
  int32_t w = 1; // tiles, 1 to 4, as furniture
  int32_t h = 1;
  bool wall = false;

  JsonValue toJson() const;
  static SharedFile fromJson(const JsonValue& v);
  // "u<w>x<h><f|w>:<hash>", the custom furniture kind of a picture.
  std::string propKind() const;
};

struct WallPoster {
  std::string slotId;
  std::string title;
  std::string subtitle;
  int32_t presetIdx = 0; // 0 to 4
  std::string author = "Grupo";

  JsonValue toJson() const;
  static WallPoster fromJson(const JsonValue& v);
};

struct FridgeNote {
  std::string id; // "n" and a number
  std::string author = "Anon";
  std::string text;
  int64_t timestampMs = 0;

  JsonValue toJson() const;
  static FridgeNote fromJson(const JsonValue& v);
};

// A gesture received, handed from the session to the interface.
struct NudgeEvent {
  std::string fromId;
  std::string toId;
  std::string fromName;
  std::string kind;       // a gesture id
  int64_t receivedMs = 0; // monotonic ms
};

} // namespace vl

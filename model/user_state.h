#pragma once
// One member of the house as everybody sees them, plus the fields that only
// the drawing PC computes (never sent, never read from JSON).

#include "model/catalog.h"
#include "model/json.h"
#include "model/map_grid.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

struct UserState {
  // Travelling fields (the JSON key of each is its name).
  std::string id;
  uint32_t sessionId = 0;
  std::string name = "Jugador";
  std::string color = "#4EA8DE";
  int32_t avatarIdx = -1;
  RoomId room = RoomId::Living;
  std::string label = "En casa";
  bool manual = false;
  bool muted = false;
  bool deafened = false;
  bool speaking = false;
  bool isHost = false;
  std::string hostAddr;
  std::string bubbleText;
  int64_t bubbleExpiresMs = 0;
  std::string nowPlaying;
  std::string game;
  int64_t gameSince = 0;
  std::string look;
  std::string pet;
  std::string bio;
  std::string banner;
  std::string stream;
  bool bot = false;
  UserStatus status = UserStatus::Available;
  float x = 0;
  float y = 0;
  uint8_t facing = 0; // 0 down, 1 left, 2 right, 3 up
  bool moving = false;

  // Local fields: drawing state of this PC only.
  int64_t typingUntilMs = 0; // monotonic ms; 0 = not typing
  int32_t typingChannel = 0; // index in kChatChannels
  float drawX = 0;
  float drawY = 0;
  bool drawValid = false;
  float walkPhase = 0;
  std::vector<Vec2> path;
  std::string emote;
  int64_t emoteStartMs = 0; // monotonic ms
  float petX = 0;
  float petY = 0;
  float petPhase = 0;
  uint8_t petFacing = 0;

  UserState() = default;

  JsonValue toJson() const;
  static UserState fromJson(const JsonValue& v);
  // Carries the local fields of the record this one replaces.
  void keepAnimationFrom(const UserState& older);
};

// The avatar's appearance: ten option indexes.
struct Look {
  std::array<int32_t, 10> slots{};

  // Option counts and labels of the ten slots.
  static const std::array<int, 10>& kOptions() { return kLookOptions(); }
  static const std::array<std::string_view, 10>& kNames() { return kLookNames(); }

  // Reads a look text slot by slot into `look`; true when the text was a
  // complete, valid look. A failed parse may leave `look` partly changed.
  static bool parse(std::string_view text, Look& look);
  std::string toString() const;
};

} // namespace vl

/*
 * Turns a member record into JSON and back, and a look into its comma-separated text and back.
 * Only the travelling fields pass through toJson and fromJson, so a record fresh from fromJson has
 * default drawing fields until keepAnimationFrom copies them from the record it replaces. The look
 * text is carried here as it stands; Look::parse is the step that checks it against the option
 * counts.
 */
#include "model/user_state.h"

#include "model/convert.h"

namespace vl {

JsonValue UserState::toJson() const {
  JsonValue o;
  o["id"] = id;
  o["sessionId"] = sessionId;
  o["name"] = name;
  o["color"] = color;
  o["avatarIdx"] = avatarIdx;
  o["room"] = roomToString(room);
  o["label"] = label;
  o["manual"] = manual;
  o["muted"] = muted;
  o["deafened"] = deafened;
  o["speaking"] = speaking;
  o["isHost"] = isHost;
  o["hostAddr"] = hostAddr;
  o["bubbleText"] = bubbleText;
  o["bubbleExpiresMs"] = bubbleExpiresMs;
  o["nowPlaying"] = nowPlaying;
  o["status"] = statusToString(status);
  o["x"] = x;
  o["y"] = y;
  o["facing"] = static_cast<int>(facing);
  o["moving"] = moving;
  // Without a game neither key is written, so a gameSince left over from an earlier game does not
  // travel and reads back as 0.
  if (!game.empty()) {
    o["game"] = game;
    o["gameSince"] = gameSince;
  }
  if (!look.empty()) o["look"] = look;
  if (!pet.empty()) o["pet"] = pet;
  if (!bio.empty()) o["bio"] = bio;
  if (!banner.empty()) o["banner"] = banner;
  if (!stream.empty()) o["stream"] = stream;
  // Written only when true; fromJson takes an absent key as false.
  if (bot) o["bot"] = true;
  return o;
}

// The defaults passed here repeat the member initialisers of UserState; change both together.
UserState UserState::fromJson(const JsonValue& v) {
  UserState u;
  u.id = readString(v, "id");
  // The low 32 bits of the signed 64-bit value.
  u.sessionId = static_cast<uint32_t>(static_cast<uint64_t>(readInt64(v, "sessionId", 0)));
  u.name = readString(v, "name", "Jugador");
  u.color = readString(v, "color", "#4EA8DE");
  u.avatarIdx = readInt32(v, "avatarIdx", -1);
  u.room = roomFromString(readString(v, "room", "living"));
  u.label = readString(v, "label", "En casa");
  u.manual = readBool(v, "manual", false);
  u.muted = readBool(v, "muted", false);
  u.deafened = readBool(v, "deafened", false);
  u.speaking = readBool(v, "speaking", false);
  u.isHost = readBool(v, "isHost", false);
  u.hostAddr = readString(v, "hostAddr");
  u.bubbleText = readString(v, "bubbleText");
  u.bubbleExpiresMs = readInt64(v, "bubbleExpiresMs", 0);
  u.nowPlaying = readString(v, "nowPlaying");
  u.status = statusFromString(readString(v, "status", "available"));
  u.game = readString(v, "game");
  u.gameSince = readInt64(v, "gameSince", 0);
  u.look = readString(v, "look");
  u.pet = readString(v, "pet");
  u.bio = readString(v, "bio");
  u.banner = readString(v, "banner");
  u.stream = readString(v, "stream");
  u.bot = readBool(v, "bot", false);
  u.x = readFloat(v, "x", 0.0f);
  u.y = readFloat(v, "y", 0.0f);
  // Keeps the two lowest bits, so the result stays in 0..3 whatever arrives: 5 becomes 1 and -1
  // becomes 3.
  u.facing = static_cast<uint8_t>(static_cast<uint32_t>(readInt32(v, "facing", 0)) & 3u);
  u.moving = readBool(v, "moving", false);
  return u;
}

// Call it on the new record with the old one as argument. x, y and the other travelling fields
// keep their new values, while drawX and drawY stay where the figure was last drawn.
void UserState::keepAnimationFrom(const UserState& older) {
  if (&older == this) return;
  typingUntilMs = older.typingUntilMs;
  typingChannel = older.typingChannel;
  drawX = older.drawX;
  drawY = older.drawY;
  drawValid = older.drawValid;
  walkPhase = older.walkPhase;
  path = older.path;
  emote = older.emote;
  emoteStartMs = older.emoteStartMs;
  petX = older.petX;
  petY = older.petY;
  petPhase = older.petPhase;
  petFacing = older.petFacing;
}

bool Look::parse(std::string_view text, Look& look) {
  const auto& options = kOptions();
  size_t pos = 0;
  bool exhausted = false; // no piece left
  for (size_t i = 0; i < look.slots.size(); ++i) {
    // The text ended early. Eight values pass if the caller's slot 8 is already 0, and slots 8 and
    // 9 then keep what they held; nine values arrive here with i == 9 and fail.
    if (exhausted) return i == 8 && look.slots[8] == 0;
    size_t comma = text.find(',', pos);
    std::string_view piece;
    if (comma == std::string_view::npos) {
      piece = text.substr(pos);
      exhausted = true;
    } else {
      piece = text.substr(pos, comma - pos);
      pos = comma + 1;
    }
    // Eight values and a trailing comma are treated like eight values alone.
    if (piece.empty()) return i == 8 && look.slots[8] == 0;
    long v = parseLong(piece);
    // Valid indexes run from 0 to the option count minus one.
    if (v < 0 || v >= options[i]) return false;
    look.slots[i] = static_cast<int32_t>(v);
  }
  // The tenth piece must have ended the text.
  return exhausted;
}

// Writes all ten slots, the full form that parse reads.
std::string Look::toString() const {
  std::string out;
  for (size_t i = 0; i < slots.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(slots[i]);
  }
  return out;
}

} // namespace vl

/*
 * Turns each record of the shared house into a JSON object and back. The fromJson methods put a
 * default in place of a missing member, so a partial object still gives a usable record, and some
 * force numbers into range. The member names tie the two directions together: a name changed in
 * toJson must change in fromJson too. HouseProp also derives its catalogue row and footprint from
 * its kind and position.
 */
#include "model/records.h"

#include "model/convert.h"

#include <algorithm>

namespace vl {

JsonValue ChatMessage::toJson() const {
  JsonValue o;
  o["id"] = id;
  o["channel"] = channel;
  o["authorId"] = authorId;
  o["author"] = author;
  o["text"] = text;
  o["ts"] = ts;
  // Left out when false, which is what fromJson assumes for a missing member.
  if (edited) o["edited"] = true;
  return o;
}

ChatMessage ChatMessage::fromJson(const JsonValue& v) {
  ChatMessage m;
  m.id = readUint64(v, "id", 0);
  m.channel = readString(v, "channel");
  m.authorId = readString(v, "authorId");
  m.author = readString(v, "author", "Anon");
  m.text = readString(v, "text");
  m.ts = readInt64(v, "ts", 0);
  m.edited = readBool(v, "edited", false);
  return m;
}

JsonValue HouseProp::toJson() const {
  JsonValue o;
  o["id"] = id;
  o["kind"] = kind;
  o["x"] = x;
  o["y"] = y;
  o["owner"] = owner;
  o["counter"] = counter;
  if (flip) o["flip"] = true;
  // A double holds whole numbers exactly up to 2^53, far beyond present Unix milliseconds.
  if (movedAt != 0) o["movedAt"] = static_cast<double>(movedAt);
  return o;
}

HouseProp HouseProp::fromJson(const JsonValue& v) {
  HouseProp p;
  p.id = readString(v, "id");
  p.kind = normalizePropKind(readString(v, "kind", "planta"));
  p.x = readFloat(v, "x", 0.0f);
  p.y = readFloat(v, "y", 0.0f);
  p.owner = readString(v, "owner", "Casa");
  p.counter = readInt32(v, "counter", 0);
  p.flip = readBool(v, "flip", false);
  p.movedAt = readInt64(v, "movedAt", 0);
  return p;
}

const FurnitureDef& HouseProp::def() const {
  // Looked up once and kept. The catalogue must contain planta, as the fallback dereferences this
  // pointer.
  static const FurnitureDef* const planta = findFurniture("planta");
  const FurnitureDef* d = findFurniture(kind);
  return d ? *d : *planta;
}

TileRect HouseProp::tiles() const {
  TileCoord t = MapGrid::worldToTile(x, y);
  const FurnitureDef& d = def();
  return {t.x, t.y, d.w, d.h};
}

JsonValue HouseBot::toJson() const {
  JsonValue o;
  o["id"] = id;
  o["owner"] = owner;
  o["name"] = name;
  o["look"] = look;
  o["pet"] = pet;
  o["greeting"] = greeting;
  o["wander"] = wander;
  JsonValue::Object r;
  for (const auto& [trigger, reply] : replies) r.emplace(trigger, JsonValue(reply));
  o["replies"] = JsonValue(std::move(r));
  return o;
}

HouseBot HouseBot::fromJson(const JsonValue& v) {
  HouseBot b;
  b.id = readString(v, "id");
  b.owner = readString(v, "owner");
  b.name = readString(v, "name", "Bot");
  b.look = readString(v, "look");
  b.pet = readString(v, "pet");
  b.greeting = readString(v, "greeting");
  b.wander = readBool(v, "wander", true);
  for (const auto& [trigger, reply] : v.get("replies").asObject()) b.replies.emplace(trigger, reply.str());
  return b;
}

JsonValue SharedFile::toJson() const {
  JsonValue o;
  o["hash"] = hash;
  o["kind"] = kind;
  o["name"] = name;
  o["by"] = by;
  // Other kinds are written without a size; read back, they get 1, 1 and false.
  if (kind == "prop") {
    o["w"] = w;
    o["h"] = h;
    o["wall"] = wall;
  }
  return o;
}

SharedFile SharedFile::fromJson(const JsonValue& v) {
  SharedFile f;
  f.hash = readString(v, "hash");
  f.kind = readString(v, "kind");
  f.name = readString(v, "name");
  f.by = readString(v, "by");
  // Sizes are forced into 1 to 4, so 0 becomes 1 and 9 becomes 4.
  f.w = std::clamp(readInt32(v, "w", 1), 1, 4);
  f.h = std::clamp(readInt32(v, "h", 1), 1, 4);
  f.wall = readBool(v, "wall", false);
  return f;
}

// A picture 2 wide and 1 high for the floor gives "u2x1f:" followed by its hash.
std::string SharedFile::propKind() const {
  std::string k = "u";
  k += std::to_string(w);
  k += 'x';
  k += std::to_string(h);
  k += wall ? 'w' : 'f';
  k += ':';
  k += hash;
  return k;
}

JsonValue WallPoster::toJson() const {
  JsonValue o;
  o["slotId"] = slotId;
  o["title"] = title;
  o["subtitle"] = subtitle;
  o["presetIdx"] = presetIdx;
  o["author"] = author;
  return o;
}

WallPoster WallPoster::fromJson(const JsonValue& v) {
  WallPoster p;
  p.slotId = readString(v, "slotId");
  p.title = readString(v, "title");
  p.subtitle = readString(v, "subtitle");
  int32_t preset = readInt32(v, "presetIdx", 0);
  // In C++ the remainder of a negative number is negative or zero, so 5 is added before a second
  // remainder: -1 gives -1, then 4, and stays 4, while 7 gives 2, then 7, then 2.
  p.presetIdx = ((preset % 5) + 5) % 5;
  p.author = readString(v, "author", "Grupo");
  return p;
}

JsonValue FridgeNote::toJson() const {
  JsonValue o;
  o["id"] = id;
  o["author"] = author;
  o["text"] = text;
  o["timestampMs"] = timestampMs;
  return o;
}

FridgeNote FridgeNote::fromJson(const JsonValue& v) {
  FridgeNote n;
  n.id = readString(v, "id");
  n.author = readString(v, "author", "Anon");
  n.text = readString(v, "text");
  n.timestampMs = readInt64(v, "timestampMs", 0);
  return n;
}

} // namespace vl

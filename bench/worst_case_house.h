#pragma once
// Two houses built in memory, shared by the benchmarks and the tests (which
// include "bench/worst_case_house.h"). Header only; every call builds a
// fresh value, in some milliseconds.
//
//   vl::bench::worstCaseHouse()
//     A busy house to copy, save and draw: 800 pieces of furniture (a
//     quarter of them picture furniture), 200 chat lines of 500 letters in
//     each of the four channels, 360 library entries, 6 bots with 20 long
//     replies, 70 members walking with bubbles, statistics for each. Plain
//     letters; some texts are longer than the host would keep.
//
//   vl::bench::largestLegalHouse()
//     The largest house the host keeps: every count at its limit (64
//     members online and 6 bots, 800 pieces, 30 notes, both posters, 10
//     bedroom owners, 16 room styles, 4 x 200 chat lines, 3 x 120 library
//     entries, 6 bots with 30 replies, 256 statistics entries with the five
//     games) and every text at its byte limit, made of the character the
//     JSON writer escapes worst ('"', written as two bytes), ids kept
//     unique by a short number at their end; numbers at their widest.
//     Its WELCOME must fit the 2 MiB a member takes.

#include "model/catalog.h"
#include "model/house_state.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vl::bench {

// n as len lower-case hex digits, scrambled so that neighbours differ.
inline std::string hexId(uint64_t n, size_t len) {
  static const char* digits = "0123456789abcdef";
  std::string s(len, '0');
  for (size_t i = 0; i < len; ++i) {
    s[len - 1 - i] = digits[n & 15];
    n = n * 6364136223846793005ull + 1442695040888963407ull;
  }
  return s;
}

inline HouseState worstCaseHouse() {
  HouseState h;
  h.furnishDefault();
  for (int i = 0; static_cast<int>(h.props.size()) < 800; ++i) {
    HouseProp p;
    p.id = "p" + std::to_string(100000 + i);
    p.kind = (i % 4 == 0) ? "u2x2f:" + hexId(static_cast<uint64_t>(i), 32) : "silla_gamer_verde";
    p.x = static_cast<float>(i % 90) * 20 + 90;
    p.y = static_cast<float>(i / 90) * 20 + 470;
    p.owner = "Jugador con nombre largo";
    h.props.push_back(p);
  }
  const char* channels[] = {"general", "buscar-grupo", "clips", "memes"};
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 200; ++i) {
      ChatMessage m;
      m.id = static_cast<uint64_t>(c * 1000 + i);
      m.channel = channels[c];
      m.authorId = hexId(static_cast<uint64_t>(i % 70), 16);
      m.author = "Jugador " + std::to_string(i % 70);
      m.text = std::string(500, static_cast<char>('a' + i % 26));
      m.ts = 1767225600000 + i;
      h.addChat(std::move(m));
    }
  for (int i = 0; i < 360; ++i) {
    SharedFile f;
    f.hash = hexId(static_cast<uint64_t>(1000 + i), 32);
    f.kind = i % 2 ? "sound" : "prop";
    f.name = "Archivo compartido número " + std::to_string(i);
    f.by = "Jugador " + std::to_string(i % 70);
    h.library.push_back(f);
  }
  for (int i = 0; i < 6; ++i) {
    HouseBot b;
    b.id = "bot" + std::to_string(i);
    b.owner = hexId(static_cast<uint64_t>(i), 16);
    b.name = "Bot " + std::to_string(i);
    b.look = "1,2,3,4,5,6,7,8,0,1";
    b.greeting = std::string(200, 'g');
    for (int r = 0; r < 20; ++r) b.replies["!cmd" + std::to_string(r)] = std::string(200, 'r');
    h.bots.push_back(b);
  }
  for (int i = 0; i < 70; ++i) {
    UserState u;
    u.id = hexId(static_cast<uint64_t>(i), 16);
    u.name = "Jugador " + std::to_string(i);
    u.label = "Jugando a algo con nombre largo";
    u.hostAddr = "192.168.100.200";
    u.bubbleText = std::string(140, 'b');
    u.nowPlaying = std::string(120, 'n');
    u.game = "Counter-Strike 2";
    u.look = "1,2,3,4,5,6,7,8,0,1";
    u.bio = std::string(300, 'o');
    u.banner = "#7c5cff,#2b1a66";
    u.x = 200;
    u.y = 600;
    u.path = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    h.users[u.id] = u;
    h.stats[u.id].name = u.name;
    h.stats[u.id].games["fulbo"] = {3, 4};
    h.hostOrder.push_back(u.id);
  }
  h.rebuildNav();
  return h;
}

// A text of n bytes that the writer doubles.
inline std::string worstText(size_t n) { return std::string(n, '"'); }

// An id of n bytes, unique for each k: worst characters and k at the end.
inline std::string worstId(size_t n, uint64_t k) {
  const std::string tail = std::to_string(k);
  return std::string(n - tail.size(), '"') + tail;
}

// The widest canonical look: every slot at its last option.
inline std::string widestLook() {
  Look look;
  for (size_t i = 0; i < look.slots.size(); ++i) look.slots[i] = Look::kOptions()[i] - 1;
  return look.toString();
}

inline std::string longestPet() {
  std::string best;
  for (const PetDef& p : kPets())
    if (p.id.size() > best.size()) best = std::string(p.id);
  return best;
}

inline HouseState largestLegalHouse() {
  constexpr uint64_t kBigId = 9007199254740000ull; // ids and versions of a long-lived house
  constexpr int32_t kWidestInt = INT32_MIN;         // "-2147483648"
  constexpr int64_t kWidestTime = 1767225600000;
  HouseState h;
  h.stateVersion = 9007199254740991ull;
  h.savedAt = kWidestTime;
  h.mapCurrent = true;

  for (uint64_t i = 0; i < 64; ++i) {
    UserState u;
    u.id = worstId(64, i);
    u.sessionId = 4294967295u - static_cast<uint32_t>(i);
    u.name = worstText(32);
    u.color = worstText(9);
    u.avatarIdx = kWidestInt;
    u.room = static_cast<RoomId>(6 + i % 10);
    u.label = worstText(64);
    u.hostAddr = "255.255.255.255";
    u.bubbleText = worstText(140);
    u.bubbleExpiresMs = kWidestTime;
    u.nowPlaying = worstText(48);
    u.game = worstText(48);
    u.gameSince = INT64_MIN;
    u.look = widestLook();
    u.pet = longestPet();
    u.bio = worstText(160);
    u.banner = worstText(32);
    u.stream = worstText(60);
    u.x = 1234.56789f;
    u.y = 1111.11111f;
    u.facing = 3;
    h.users[u.id] = u;
    h.hostOrder.push_back(u.id);
  }

  for (uint64_t i = 0; i < 6; ++i) {
    HouseBot b;
    b.id = worstId(64, 100 + i);
    b.owner = worstId(64, i);
    b.name = worstText(24);
    b.look = widestLook();
    b.pet = longestPet();
    b.greeting = worstText(200);
    b.wander = false;
    for (uint64_t r = 0; r < 30; ++r) b.replies[worstId(24, r)] = worstText(400);
    h.bots.push_back(b);
    // A bot stands in the house as a member too.
    UserState u;
    u.id = b.id;
    u.name = b.name;
    u.look = b.look;
    u.pet = b.pet;
    u.bot = true;
    u.muted = true;
    u.label = "Bot";
    u.color = "#8d95aa";
    u.x = 900.123456f;
    u.y = 700.654321f;
    h.users[u.id] = u;
  }

  for (uint64_t i = 0; i < 800; ++i) {
    HouseProp p;
    p.id = worstId(64, i);
    p.kind = "u4x4w:" + hexId(i, 32);
    p.x = 10.123456f + static_cast<float>(i % 95) * 20;
    p.y = 10.654321f + static_cast<float>(i / 95) * 20;
    p.owner = worstText(32);
    p.counter = kWidestInt;
    p.flip = true;
    h.props.push_back(p);
  }

  const auto& channels = kChatChannels();
  for (size_t c = 0; c < channels.size(); ++c)
    for (uint64_t i = 0; i < HouseState::kChatCapPerChannel; ++i) {
      ChatMessage m;
      m.id = kBigId + c * 1000 + i;
      m.channel = std::string(channels[c]);
      m.authorId = worstId(64, i);
      m.author = worstText(32);
      m.text = worstText(500);
      m.ts = kWidestTime;
      m.edited = true;
      h.chat.push_back(std::move(m));
    }

  h.fridgeNotes.clear();
  for (uint64_t i = 0; i < 30; ++i) {
    FridgeNote n;
    n.id = worstId(64, i);
    n.author = worstText(32);
    n.text = worstText(120);
    n.timestampMs = kWidestTime;
    h.fridgeNotes.push_back(n);
  }

  h.posters.clear();
  for (const char* slot : {"gaming", "living"}) {
    WallPoster p;
    p.slotId = slot;
    p.title = worstText(36);
    p.subtitle = worstText(48);
    p.presetIdx = 4;
    p.author = worstText(32);
    h.posters.push_back(p);
  }

  for (int32_t room = 6; room <= 15; ++room)
    h.roomOwners[room] = RoomOwner{worstId(64, static_cast<uint64_t>(room)), worstText(32)};
  for (int32_t room = 0; room <= 15; ++room) h.roomStyles[room] = RoomStyle{15, 10};

  const char* kinds[] = {"sound", "prop", "image"};
  for (uint64_t i = 0; i < 360; ++i) {
    SharedFile f;
    f.hash = hexId(5000 + i, 32);
    f.kind = kinds[i % 3];
    f.name = worstText(32);
    f.by = worstId(64, i);
    f.w = 4;
    f.h = 4;
    h.library.push_back(f);
  }

  for (uint64_t i = 0; i < 256; ++i) {
    PlayerStats s;
    s.name = worstText(32);
    for (const GameDef& g : kGames()) s.games[std::string(g.id)] = {INT32_MAX, INT32_MAX};
    h.stats[worstId(64, i)] = s;
  }

  h.rebuildNav();
  return h;
}

} // namespace vl::bench

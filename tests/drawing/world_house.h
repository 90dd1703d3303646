#pragma once
// The fixture house of the world view's tests and benchmark: members like
// the screenshot dump's in the default-furnished house.

#include "drawing/render_model.h"
#include "model/house_state.h"
#include "model/user_state.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vl::test {

// A member standing where it is drawn.
inline UserState member(std::string id, std::string name, float x, float y) {
  UserState u;
  u.id = std::move(id);
  u.name = std::move(name);
  u.x = u.drawX = x;
  u.y = u.drawY = y;
  u.drawValid = true;
  u.petX = x - 20;
  u.petY = y + 6;
  return u;
}

// An item placed on tile (col, row).
inline HouseProp placed(std::string id, std::string kind, int col, int row, int32_t counter = 0) {
  HouseProp p;
  p.id = std::move(id);
  p.kind = std::move(kind);
  p.x = static_cast<float>(col) * 20 + 10;
  p.y = static_cast<float>(row) * 20 + 10;
  p.counter = counter;
  return p;
}

// The fixture house at Unix time `now` and monotonic time `steady`: the
// default furnishing, bedrooms 6 and 7 owned, and members like the dump's:
// the speaking host "u_norte" (me) playing a game with a pet, "u_sur" with a
// bubble facing left, the muted "u_este", the deafened and speaking
// "u_oeste", two composed looks ("u_7" dancing), the bot, and one gesture
// for me.
inline RenderModel fixtureHouse(int64_t now, int64_t steady) {
  RenderModel m;
  m.myId = "u_norte";
  m.zoom = 2;
  HouseState& h = m.house;
  h.furnishDefault();
  h.roomOwners[6] = {"u_norte", "Norte"};
  h.roomOwners[7] = {"u_sur", "Sur"};
  UserState norte = member("u_norte", "Norte", 170, 690);
  norte.sessionId = 1;
  norte.avatarIdx = 0;
  norte.room = RoomId::Gaming;
  norte.speaking = norte.isHost = true;
  norte.game = "Counter-Strike 2";
  norte.gameSince = now - 4'320'000;
  norte.pet = "carpincho";
  UserState sur = member("u_sur", "Sur", 1370, 570);
  sur.avatarIdx = 1;
  sur.room = RoomId::Kitchen;
  sur.bubbleText = "Estoy calentando el agua";
  sur.facing = 1;
  sur.typingUntilMs = steady + 60'000;
  sur.pet = "gato_negro";
  UserState este = member("u_este", "Este", 1370, 810);
  este.avatarIdx = 2;
  este.room = RoomId::Study;
  este.label = "Programando";
  este.muted = true;
  este.status = UserStatus::Dnd;
  UserState oeste = member("u_oeste", "Oeste", 830, 690);
  oeste.avatarIdx = 3;
  oeste.deafened = oeste.speaking = true;
  oeste.status = UserStatus::Away;
  oeste.nowPlaying = "Soda Stereo - De música ligera";
  UserState bot = member("bot:1", "Portero", 950, 690);
  bot.avatarIdx = 3;
  bot.label = "Bot";
  bot.bot = true;
  for (UserState* u : {&norte, &sur, &este, &oeste, &bot}) h.users[u->id] = *u;
  for (int k : {5, 7}) {
    UserState u = member("u_" + std::to_string(k), "Amigo " + std::to_string(k), 230 + 60.0f * (k - 5), 690);
    u.avatarIdx = k - 1;
    u.room = RoomId::Gaming;
    Look look;
    for (size_t i = 0; i < 10; ++i)
      look.slots[i] = (25 + 5 * (k - 5) + 3 * static_cast<int>(i)) % Look::kOptions()[i];
    u.look = look.toString();
    if (k == 7) {
      u.emote = "breakdance";
      u.emoteStartMs = steady - 150;
    }
    h.users[u.id] = u;
  }
  m.nudges.push_back({"u_sur", "u_norte", "Sur", "mate", steady - 500});
  return m;
}

} // namespace vl::test

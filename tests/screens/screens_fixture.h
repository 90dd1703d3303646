#pragma once
// A small furnished house for the frame's tests: "u_norte" hosting it (the
// own member, speaking, playing, with a pet), a member in the kitchen with a
// bubble, a muted one in the study and a bot, by day, at midday of a fixed
// date in UTC. The renderer draws with the built-in sheet, the generated art
// and a manual clock.

#include "tests/drawing/canvas_fixture.h"
#include "tests/support/screens/frame_seam.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace vl::test {

// 2026-01-15 12:00:00 UTC.
inline constexpr int64_t kMidday = 1'768'478'400'000;

inline RenderModel houseModel(int64_t unixNow = kMidday) {
  RenderModel m;
  m.house.furnishDefault();
  UserState norte = placedMember("u_norte", "Norte", 0, RoomId::Gaming, 170, 690);
  norte.sessionId = 1;
  norte.speaking = true;
  norte.isHost = true;
  norte.game = "Counter-Strike 2";
  norte.gameSince = unixNow - 4'320'000;
  norte.pet = "carpincho";
  UserState sur = placedMember("u_sur", "Sur", 1, RoomId::Kitchen, 1370, 570);
  sur.sessionId = 2;
  sur.bubbleText = "Estoy calentando el agua";
  sur.facing = 1;
  UserState este = placedMember("u_este", "Este", 2, RoomId::Study, 1370, 810);
  este.sessionId = 3;
  este.label = "Programando";
  este.muted = true;
  este.status = UserStatus::Dnd;
  UserState bot = placedMember("bot:1", "Portero", 3, RoomId::Living, 950, 690);
  bot.label = "Bot";
  bot.bot = true;
  for (UserState* u : {&norte, &sur, &este, &bot}) m.house.users[u->id] = *u;
  m.myId = "u_norte";
  m.hosting = true;
  m.connected = true;
  m.hasHouseKey = true;
  m.micLevel = 0.6f;
  m.lightMode = 1; // day
  m.unread = {0, 2, 0, 0};
  return m;
}

class ScreenTest : public ::testing::Test {
protected:
  ScreenTest() : clock(1'000'000, kMidday) {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void SetUp() override {
    ASSERT_TRUE(renderer.ready());
    ASSERT_FALSE(artHome().empty()) << "the generated art is not known to this build";
  }

  Shot shot(const RenderModel& model, int32_t w = 1120, int32_t h = 740, float dpi = 96) {
    return shoot(*renderer, model, w, h, dpi);
  }

  ManualClock clock;
  ScreenRenderer renderer{clock.clock()};
};

} // namespace vl::test

#include "model/house_state.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vl {
namespace {

class Motion : public ::testing::Test {
protected:
  test::ManualClock manual;
  Clock clock = manual.clock();
  HouseState house;

  UserState& add(const std::string& id, float x, float y) {
    UserState& u = house.users[id];
    u.id = id;
    u.x = x;
    u.y = y;
    return u;
  }
  void frame(float dt, const std::string& own = "me") {
    manual.advance(static_cast<int64_t>(std::lround(dt * 1000)));
    house.updateAnimations(dt, manual.unixMs(), own, clock);
  }
};

TEST_F(Motion, BubblesExpireAfterTheirTime) {
  UserState& a = add("a", 100, 600);
  a.bubbleText = "hola";
  a.bubbleExpiresMs = manual.unixMs() + 10;
  UserState& b = add("b", 100, 600);
  b.bubbleText = "para siempre";
  frame(0.01f); // now == expiry: stays
  EXPECT_EQ(house.users["a"].bubbleText, "hola");
  frame(0.001f);
  EXPECT_EQ(house.users["a"].bubbleText, "");
  EXPECT_EQ(house.users["a"].bubbleExpiresMs, 0);
  EXPECT_EQ(house.users["b"].bubbleText, "para siempre");
}

TEST_F(Motion, OwnAvatarWalksItsPathAt150UnitsPerSecond) {
  UserState& me = add("me", 200, 600);
  me.path = {{300, 600}, {300, 700}};
  frame(0.1f);
  const UserState& u = house.users["me"];
  EXPECT_FLOAT_EQ(u.x, 215);
  EXPECT_FLOAT_EQ(u.y, 600);
  EXPECT_EQ(u.drawX, u.x);
  EXPECT_EQ(u.facing, 2);
  EXPECT_TRUE(u.moving);
  EXPECT_FLOAT_EQ(u.walkPhase, 0.8f);
  for (int i = 0; i < 6; ++i) frame(0.1f);
  // The seventh frame passes the corner and turns within the frame.
  EXPECT_NEAR(u.x, 300, 1e-3);
  EXPECT_NEAR(u.y, 605, 1e-3);
  EXPECT_EQ(u.facing, 0);
  EXPECT_EQ(u.path.size(), 1u);
  for (int i = 0; i < 6; ++i) frame(0.1f);
  EXPECT_TRUE(u.moving);
  frame(0.1f);
  EXPECT_EQ(u.x, 300);
  EXPECT_EQ(u.y, 700);
  EXPECT_FALSE(u.moving);
  EXPECT_TRUE(u.path.empty());
  EXPECT_EQ(u.room, RoomId::Gaming);
  frame(0.1f);
  EXPECT_EQ(u.walkPhase, 0);

  // Walking up and left.
  house.users["me"].path = {{300, 650}};
  frame(0.1f);
  EXPECT_EQ(u.facing, 3);
  house.users["me"].path = {{250, 650}};
  frame(0.1f);
  EXPECT_EQ(u.facing, 1);
}

TEST_F(Motion, OwnRoomFollowsThePlan) {
  UserState& me = add("me", 100, 600);
  me.room = RoomId::Kitchen;
  me.path = {{100, 101}};
  for (int i = 0; i < 40; ++i) frame(0.1f);
  EXPECT_EQ(house.users["me"].room, static_cast<RoomId>(6)); // bedroom 1, through walls: the caller's path
}

TEST_F(Motion, OthersGlideTowardTheHostsPosition) {
  UserState& far = add("far", 100, 600);
  UserState& mid = add("mid", 100, 600);
  UserState& near = add("near", 100, 600);
  frame(0.01f); // draw positions settle
  far.x = 500;
  mid.x = 200;
  near.x = 110;
  far.facing = 3;
  frame(0.1f);
  EXPECT_EQ(far.drawX, 500); // more than 160 away: shown at once
  EXPECT_EQ(far.facing, 3);
  EXPECT_NEAR(mid.drawX, 170, 1e-3); // 7 x 100 x 0.1
  EXPECT_NEAR(near.drawX, 110, 1e-3); // 15 >= 10: arrives
  mid.x = 200;
  mid.drawX = 190;
  near.drawX = 100;
  frame(0.01f);
  EXPECT_NEAR(mid.drawX, 191.5f, 1e-3); // near: 150 units per second
  EXPECT_NEAR(near.drawX, 101.5f, 1e-3);
  EXPECT_GT(mid.walkPhase, 0); // still more than a unit away
}

TEST_F(Motion, EmotesEndOnTimeOrWhenWalking) {
  UserState& wave = add("wave", 100, 600);
  wave.emote = "saludo"; // 1.6 s, not looping
  wave.emoteStartMs = manual.monotonicMs();
  UserState& dance = add("dance", 100, 600);
  dance.emote = "cumbia"; // loops
  dance.emoteStartMs = manual.monotonicMs();
  UserState& odd = add("odd", 100, 600);
  odd.emote = "volar";
  odd.emoteStartMs = manual.monotonicMs();

  frame(0.0f);
  EXPECT_EQ(odd.emote, ""); // not in the table
  manual.setMonotonic(wave.emoteStartMs + 1600);
  house.updateAnimations(0.016f, manual.unixMs(), "me", clock);
  EXPECT_EQ(wave.emote, "saludo"); // elapsed must be strictly greater
  manual.setMonotonic(wave.emoteStartMs + 1601);
  house.updateAnimations(0.016f, manual.unixMs(), "me", clock);
  EXPECT_EQ(wave.emote, "");
  EXPECT_EQ(wave.emoteStartMs, manual.monotonicMs() - 1601);

  manual.advance(3'600'000);
  frame(0.016f);
  EXPECT_EQ(dance.emote, "cumbia");
  dance.x = 200; // the host moved it: it glides, so it walks
  frame(0.016f);
  EXPECT_EQ(dance.emote, "");
}

TEST_F(Motion, PetFollowsItsOwner) {
  UserState& u = add("u", 500, 600);
  u.pet = "perro";
  frame(0.1f); // a new pet starts at (0, 0): far away, it jumps beside its owner
  EXPECT_EQ(u.petX, 482);
  EXPECT_EQ(u.petY, 600);

  u.petX = 475; // 25 away: stands
  u.petPhase = 3;
  frame(0.1f);
  EXPECT_EQ(u.petX, 475);
  EXPECT_EQ(u.petPhase, 0);

  u.petX = 600; // 100 away, owner to its left: trots 3.2 x 100 x 0.1 = 32
  frame(0.1f);
  EXPECT_NEAR(u.petX, 568, 1e-3);
  EXPECT_EQ(u.petFacing, 1);
  EXPECT_NEAR(u.petPhase, 0.7f, 1e-6);
  u.petX = 450; // 50 away: the step stops 22 short
  u.petFacing = 1;
  frame(1.0f);
  EXPECT_NEAR(u.petX, 478, 1e-3);
  EXPECT_EQ(u.petFacing, 0);

  u.petX = 200; // 300 away: jumps, phase and facing unchanged
  u.petPhase = 2;
  frame(0.1f);
  EXPECT_EQ(u.petX, 482);
  EXPECT_EQ(u.petPhase, 2);
}

} // namespace
} // namespace vl

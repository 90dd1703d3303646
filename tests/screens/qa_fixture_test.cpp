// The screenshot dump's fixture: the test picture's pixels, the share
// tiles, models that follow the clock they are given, and matches stepped
// in counted steps of 1/60 s.

#include "shell/qa_fixture.h"
#include "tests/screens/screens_fixture.h"

#include <cmath>
#include <limits>
#include <string>

namespace vl::test {
namespace {

TEST(QaPicture, PixelsFollowTheirPlace) {
  const Picture p = qa::picture(320, 180, 200);
  ASSERT_EQ(p.width, 320);
  ASSERT_EQ(p.height, 180);
  ASSERT_EQ(p.bytes.size(), size_t(320) * 180 * 4);
  struct Px {
    int x, y;
    uint8_t b, g, r;
  };
  // Blue 200 + 90 x / 320 and green 40 + 90 y / 180, each modulo 256; red 70
  // where the 40-pixel squares of x and y differ in parity.
  for (const Px& c : {Px{0, 0, 200, 40, 50}, Px{39, 39, 210, 59, 50}, Px{40, 0, 211, 40, 70},
                      Px{40, 40, 211, 60, 50}, Px{319, 179, 33, 129, 70}, Px{200, 90, 0, 85, 70}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const uint8_t* px = &p.bytes[(size_t(c.y) * 320 + size_t(c.x)) * 4];
    EXPECT_EQ(px[0], c.b);
    EXPECT_EQ(px[1], c.g);
    EXPECT_EQ(px[2], c.r);
    EXPECT_EQ(px[3], 255);
  }
  for (const auto& [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-5, 10}}) {
    const Picture none = qa::picture(w, h, 0);
    EXPECT_EQ(none.width, 0);
    EXPECT_TRUE(none.bytes.empty());
  }
}

TEST(QaShareTiles, FiveSources) {
  const auto tiles = qa::shareTiles();
  ASSERT_EQ(tiles.size(), 5u);
  struct Want {
    const char16_t* title;
    const char16_t* size;
    int32_t w, h;
    uint8_t blue; // the first pixel's blue: the picture's tone
  };
  const Want want[] = {
      {u"clips - Discord", u"1600x900", 320, 180, 90},
      {u"Counter-Strike 2", u"1920x1080", 320, 180, 20},
      {u"main.cpp - Visual Studio Code", u"1920x1040", 320, 173, 60},
      {u"Factorio", u"1280x720", 320, 180, 120},
      {u"Notas", u"600x800", 135, 180, 150},
  };
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tiles[i].title, want[i].title);
    EXPECT_EQ(tiles[i].sizeText, want[i].size);
    ASSERT_TRUE(tiles[i].thumbnail);
    EXPECT_EQ(tiles[i].thumbnail->width, want[i].w);
    EXPECT_EQ(tiles[i].thumbnail->height, want[i].h);
    EXPECT_EQ(tiles[i].thumbnail->bytes[0], want[i].blue);
  }
}

TEST(QaModels, FollowTheClockTheyAreGiven) {
  for (const auto& [unix, steady] : {std::pair{kMidday, kSteady}, std::pair{int64_t{86'400'000}, int64_t{77}}}) {
    SCOPED_TRACE(unix);
    ManualClock clock(steady, unix);
    const RenderModel m = qa::baseModel(clock.clock());
    ASSERT_EQ(m.house.chat.size(), 6u);
    // Message i at now + 400000 i - 2400000, the first two a day earlier.
    const int64_t want[] = {unix - 2'400'000 - 86'400'000, unix - 2'000'000 - 86'400'000, unix - 1'600'000,
                            unix - 1'200'000,              unix - 800'000,               unix - 400'000};
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(m.house.chat[i].ts, want[i]) << i;
      EXPECT_EQ(m.house.chat[i].id, i + 1);
      EXPECT_EQ(m.house.chat[i].channel, "general");
    }
    EXPECT_EQ(m.house.chat[4].author, "Oeste");
    EXPECT_EQ(m.house.users.at("u_norte").gameSince, unix - 4'320'000);
    EXPECT_EQ(m.house.users.at("u_6").gameSince, unix - 540'000);
    EXPECT_EQ(m.house.users.at("u_sur").typingUntilMs, steady + 60'000);
    EXPECT_EQ(m.house.users.at("u_7").emoteStartMs, steady - 150);
    EXPECT_EQ(m.house.users.at("u_9").emoteStartMs, steady - 400);
  }

  ManualClock clock;
  const RenderModel base = qa::baseModel(clock.clock());
  EXPECT_EQ(base.house.users.size(), 11u);
  EXPECT_EQ(base.myId, "u_norte");
  EXPECT_EQ(base.view, MainView::House);
  const UserState& friend5 = base.house.users.at("u_5");
  EXPECT_EQ(friend5.look, "1,1,3,4,9,12,9,4,4,10"); // 25 + 3 i modulo each slot's options
  EXPECT_FLOAT_EQ(friend5.petX, 210);
  EXPECT_FLOAT_EQ(friend5.petY, 696);
  EXPECT_TRUE(base.house.users.at("bot:1").bot);
  EXPECT_EQ(base.house.roomTitle(RoomId(6)), "Cuarto de Norte");

  const RenderModel chat = qa::chatModel(clock.clock());
  EXPECT_EQ(chat.view, MainView::Chat);
  EXPECT_EQ(chat.hoverId, "msg:2");
  EXPECT_EQ(chat.focus, Field::Chat);
  const RenderModel decor = qa::decorModel(clock.clock());
  EXPECT_TRUE(decor.decorMode);
  EXPECT_EQ(decor.decorKind, "pool_azul");
  EXPECT_EQ(decor.decorTab, 2);
  EXPECT_EQ(qa::gamesModel(clock.clock()).view, MainView::Games);
}

TEST(QaMatch, StartedAndSteppedInCountedSteps) {
  const Match lobby = qa::match(GameKind::Football, 2, 0);
  EXPECT_EQ(lobby.id, 1);
  EXPECT_EQ(lobby.phase, Match::kLobby);
  EXPECT_EQ(lobby.owner, "u_norte");
  ASSERT_EQ(lobby.players.size(), 2u);
  EXPECT_EQ(lobby.players[0].id, "u_norte");
  EXPECT_EQ(lobby.players[0].team, 0);
  EXPECT_EQ(lobby.players[1].id, "u_6");
  EXPECT_EQ(lobby.players[1].team, 1);
  EXPECT_EQ(qa::match(GameKind::Sumo, 1, 0).players.size(), 1u);
  for (float none : {-1.0f, std::numeric_limits<float>::quiet_NaN()})
    EXPECT_EQ(qa::match(GameKind::Sumo, 2, none).phase, Match::kLobby);

  struct Case {
    GameKind kind;
    int32_t size;
    float seconds;
    int32_t phase;
    float time; // remaining, within 0.05 s; negative: not checked
  };
  // Three seconds of countdown, then 180 s of play (30 s a turn in connect
  // four); the sumo match is over long before 400 s.
  const Case cases[] = {
      {GameKind::Football, 2, 0.5f, Match::kCountdown, 2.5f}, {GameKind::Football, 3, 9, Match::kPlaying, 174},
      {GameKind::Balloons, 4, 12, Match::kPlaying, 171},     {GameKind::Cycles, 2, 6, Match::kPlaying, -1},
      {GameKind::Four, 1, 4, Match::kPlaying, 29},           {GameKind::Sumo, 1, 400, Match::kOver, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.seconds);
    const Match m = qa::match(c.kind, c.size, c.seconds);
    EXPECT_EQ(m.phase, c.phase);
    if (c.time >= 0) {
      EXPECT_NEAR(m.time, c.time, 0.05);
    }
    EXPECT_EQ(m.players.size(), size_t(c.size) * 2); // bots fill the places
  }
  // The same arguments give the same match.
  EXPECT_EQ(qa::match(GameKind::Balloons, 4, 12).toJson(), qa::match(GameKind::Balloons, 4, 12).toJson());
}

} // namespace
} // namespace vl::test

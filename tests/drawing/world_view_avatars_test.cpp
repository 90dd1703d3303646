// Members on the map: hit circles, shadow and rings, pets, walk frames and
// emote poses by probe pixels, the colour of a missing sheet, the face, the
// name tag with its status and microphone, and the activity line.

#include "tests/drawing/world_fixture.h"

#include <algorithm>

namespace vl::test {
namespace {

class WorldAvatarTest : public WorldTest {
protected:
  void SetUp() override {
    WorldTest::SetUp();
    fillProbePack(pack);
    // World 0 at the screen's 0, zoom 2 at 96 dpi.
    v.viewport = {0, 0, 800, 600};
    v.unit = 2;
    v.worldScale = 1.6f;
    model.myId = "me";
    begin(800, 600);
  }

  // A member whose feet are at screen (400, 400).
  static UserState someone(std::string id = "u") {
    UserState u = member(std::move(id), "Alguien", 250, 250);
    u.pet.clear();
    return u;
  }

  void avatar(const UserState& u) { view.drawAvatar(u, pack, model, v, areas); }

  bool figureAt(int x, int y, int frame, int facing) { return near(at(x, y), cellColour(frame, facing)); }

  WorldView::View v;
  RenderModel model;
};

TEST_F(WorldAvatarTest, AnAvatarRecordsItsCircleOverShadowAndRings) {
  UserState u = someone();
  avatar(u);
  ASSERT_EQ(areas.avatars.size(), 1u);
  EXPECT_EQ(areas.avatars[0].userId, "u");
  EXPECT_FLOAT_EQ(areas.avatars[0].x, 400);
  EXPECT_FLOAT_EQ(areas.avatars[0].y, 400 - 24);
  EXPECT_FLOAT_EQ(areas.avatars[0].r, 28);
  const auto shadows = opsOf(DrawKind::FillEllipse);
  ASSERT_EQ(shadows.size(), 1u);
  expectRect(shadows[0].rect, {400 - 16, 402 - 6, 32, 12});
  EXPECT_NEAR(shadows[0].color.a, 0.35f, 1e-6);
  EXPECT_TRUE(opsOf(DrawKind::DrawEllipse).empty()); // the ring is mine only
  const auto cells = opsOf(DrawKind::Bitmap);
  ASSERT_EQ(cells.size(), 1u);
  expectRect(cells[0].rect, {380, 350, 40, 56});
  EXPECT_TRUE(figureAt(400, 370, 0, 0));

  // Mine: a ring around the feet. Speaking: the green frame, which wins
  // over the hover frame.
  struct Case {
    std::string id;
    bool speaking;
    std::string hover;
    size_t rings;
    const char* frame;
  };
  const Case cases[] = {
      {"me", false, "", 1, nullptr},
      {"u", false, "u", 0, ".selected"},
      {"u", true, "u", 0, ".speaking"},
      {"u", false, "", 0, nullptr},
  };
  for (const Case& c : cases) {
    begin(800, 600);
    u.id = c.id;
    u.speaking = c.speaking;
    model.hoverUser = c.hover;
    avatar(u);
    const auto rings = opsOf(DrawKind::DrawEllipse);
    EXPECT_EQ(rings.size(), c.rings) << c.id;
    if (!rings.empty()) expectRect(rings[0].rect, {400 - 18, 402 - 8, 36, 16});
    const size_t frames = opsOf(DrawKind::Box, ".selected").size() + opsOf(DrawKind::Box, ".speaking").size();
    EXPECT_EQ(frames, c.frame ? 1u : 0u) << c.id;
    if (c.frame) {
      const auto boxes = opsOf(DrawKind::Box, c.frame);
      ASSERT_EQ(boxes.size(), 1u) << c.frame;
      const float grow = std::string(c.frame) == ".speaking" ? 2 : 0;
      expectRect(boxes[0].rect, {380 - grow, 350 - grow, 40 + 2 * grow, 56 + 2 * grow});
    }
  }
}

TEST_F(WorldAvatarTest, OnlyAvatarsOverlappingTheViewportAreDrawnAndClickable) {
  // The figure spans x from snap(ax - 20) to that + 40: at ax = 819.9 it
  // still overlaps the 800-wide view, at 820 it only touches it; on the left
  // the snap moves it out at -19.9 already.
  struct Case {
    float ax;
    bool drawn;
  };
  for (const Case c : {Case{819.9f, true}, Case{820, false}, Case{-19, true}, Case{-20, false}}) {
    begin(800, 600);
    areas = UiHitAreas{};
    UserState u = someone();
    u.drawX = c.ax / 1.6f;
    avatar(u);
    EXPECT_EQ(areas.avatars.size(), c.drawn ? 1u : 0u) << c.ax;
    EXPECT_EQ(opsOf(DrawKind::Bitmap).size(), c.drawn ? 1u : 0u) << c.ax;
  }
}

TEST_F(WorldAvatarTest, PetsRestOrWalkAndFaceTheirWay) {
  struct Case {
    float phase;
    uint8_t facing;
    int frame;
  };
  // A phase below zero still picks a walking frame of the sheet.
  const Case cases[] = {{0, 0, 2}, {0.5f, 0, 0}, {1.5f, 0, 1}, {2.2f, 0, 0}, {3.9f, 1, 1}, {0, 1, 2}, {-1.5f, 0, 1}};
  for (const Case& c : cases) {
    begin(800, 600);
    UserState u = someone();
    u.pet = "gato";
    u.petX = 200; // screen 320, 410
    u.petY = 256.25f;
    u.petPhase = c.phase;
    u.petFacing = c.facing;
    avatar(u);
    // The pet's 40 x 36 picture stands on (320, 410); its left half is the
    // brighter one unless mirrored.
    const bool mirrored = c.facing != 0;
    EXPECT_TRUE(near(at(310, 390), petColour(c.frame, !mirrored))) << c.phase << " " << at(310, 390);
    EXPECT_TRUE(near(at(330, 390), petColour(c.frame, mirrored))) << c.phase;
    // Shadow, then the pet, then its owner on top.
    const auto shadows = opsOf(DrawKind::FillEllipse);
    ASSERT_EQ(shadows.size(), 2u);
    expectRect(shadows[1].rect, {320 - 14, 410 - 4.4f, 28, 8.8f});
    const auto bitmaps = opsOf(DrawKind::Bitmap);
    ASSERT_EQ(bitmaps.size(), 2u);
    expectRect(bitmaps[0].rect, {300, 376, 40, 36});
    expectRect(bitmaps[1].rect, {380, 350, 40, 56});
  }
  // A pet the pack has no picture for is left out.
  begin(800, 600);
  UserState u = someone();
  u.pet = "unicornio";
  avatar(u);
  EXPECT_EQ(opsOf(DrawKind::Bitmap).size(), 1u);
}

TEST_F(WorldAvatarTest, WalkFramesFollowMovementAndFacing) {
  struct Case {
    bool moving;
    float behind; // how far the drawn position lags the real one
    float phase;
    uint8_t facing;
    int frame;
  };
  const Case cases[] = {
      {false, 0, 2.7f, 3, 0}, {true, 0, 2.7f, 3, 2}, {false, 1.5f, 5.2f, 1, 1},
      {false, 0.9f, 5.2f, 2, 0}, {true, 0, 0.2f, 0, 0},
      {true, 0, -1.5f, 1, 3}, // below zero: still a cell of the sheet
  };
  for (const Case& c : cases) {
    begin(800, 600);
    UserState u = someone();
    u.moving = c.moving;
    u.x += c.behind;
    u.walkPhase = c.phase;
    u.facing = c.facing;
    avatar(u);
    EXPECT_TRUE(figureAt(400, 370, c.frame, c.facing)) << c.phase << " " << at(400, 370);
  }
}

TEST_F(WorldAvatarTest, EmotesScaleThenTurnThenMoveTheFigureAboutItsFeet) {
  // "dormir" at its start: turned 90 degrees clockwise about the feet
  // (400, 403.76), then moved 20 left and 10 up: the figure lies from x 378
  // to 434 and y 374 to 414, its head to the right.
  UserState u = someone();
  u.emote = "dormir";
  u.emoteStartMs = manual.monotonicMs();
  avatar(u);
  EXPECT_TRUE(figureAt(425, 390, 0, 0)) << at(425, 390);
  EXPECT_TRUE(figureAt(385, 410, 0, 0)) << at(385, 410);
  EXPECT_FALSE(figureAt(400, 362, 0, 0)); // where it would stand upright
  EXPECT_FALSE(figureAt(458, 370, 0, 0)); // where moving before turning would put it
  // "sentado" squashes toward the feet and keeps the member's facing.
  begin(800, 600);
  u.emote = "sentado";
  u.facing = 2;
  avatar(u);
  EXPECT_FALSE(figureAt(400, 358, 0, 2));
  EXPECT_TRUE(figureAt(400, 367, 0, 2)) << at(400, 367);
  // "no" turns right, then left, five times a second.
  for (int64_t ms : {0, 250, 450}) {
    begin(800, 600);
    u.emote = "no";
    u.facing = 0;
    u.emoteStartMs = manual.monotonicMs() - ms;
    avatar(u);
    const int facing = (ms / 200) % 2 == 0 ? 2 : 1;
    EXPECT_TRUE(figureAt(400, 370, 0, facing)) << ms << " " << at(400, 370);
  }
  // Started ahead of the clock: still drawn, with a facing of the table.
  begin(800, 600);
  u.emote = "giro";
  u.emoteStartMs = manual.monotonicMs() + 100;
  avatar(u);
  EXPECT_EQ(opsOf(DrawKind::Bitmap).size(), 1u);
  // The transform is given back: what follows is drawn upright.
  begin(800, 600);
  u.emote = "desmayo";
  u.emoteStartMs = manual.monotonicMs() - 5000;
  avatar(u);
  u.emote.clear();
  u.facing = 3;
  u.drawX += 100;
  avatar(u);
  EXPECT_TRUE(figureAt(560, 370, 0, 3));
}

TEST_F(WorldAvatarTest, AMissingSheetShowsTheMemberColour) {
  for (Bitmap& s : pack.walkSheets) s = Bitmap();
  struct Case {
    std::string colour;
    Rgba want;
  };
  const Case cases[] = {
      {"#4EA8DE", {0x4E, 0xA8, 0xDE, 255}}, {"#e11d48", {0xE1, 0x1D, 0x48, 255}},
      {"blue", {79, 168, 222, 255}},       {"#4EA8D", {79, 168, 222, 255}},
      {"#4EA8DEX", {79, 168, 222, 255}},   {"#4EA8DG", {79, 168, 222, 255}},
  };
  for (const Case& c : cases) {
    begin(800, 600);
    UserState u = someone();
    u.color = c.colour;
    avatar(u);
    EXPECT_TRUE(near(at(400, 370), c.want, 0)) << c.colour << " " << at(400, 370);
    view.drawHead(u, pack, 10, 10, 24, false);
    EXPECT_TRUE(near(at(22, 22), c.want, 0)) << c.colour;
  }
}

TEST_F(WorldAvatarTest, TheFaceIsTheHeadOfTheFirstFrontFrame) {
  // A sheet whose pixels say where they come from.
  for (Bitmap& s : pack.walkSheets)
    s = bitmapFromPicture(picture(80, 112, [](int32_t x, int32_t y) { return Rgba{3 * x, 2 * y, 77, 255}; }));
  const UserState u = someone();
  view.drawHead(u, pack, 10, 10, 18, true);
  // An 18-pixel square from (1, 0): one pixel each.
  for (int i : {0, 7, 17})
    for (int j : {0, 9, 17}) EXPECT_TRUE(near(at(10 + i, 10 + j), {3 * (1 + i), 2 * j, 77, 255}, 0)) << i << "," << j;
  const auto drawn = opsOf(DrawKind::Bitmap);
  ASSERT_EQ(drawn.size(), 1u);
  expectRect(drawn[0].rect, {10, 10, 18, 18});
  // The speaking frame goes under the face.
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(ops.front().kind, DrawKind::Box);
  EXPECT_EQ(ops.front().key, ".speaking");
  expectRect(ops.front().rect, {7, 7, 24, 24});
  // A sheet twice as big is cut at twice the size.
  for (Bitmap& s : pack.walkSheets)
    s = bitmapFromPicture(picture(160, 224, [](int32_t x, int32_t y) { return Rgba{x, y, 77, 255}; }));
  begin(800, 600);
  view.drawHead(u, pack, 0, 0, 36, false);
  EXPECT_TRUE(near(at(0, 0), {2, 0, 77, 255}, 0)) << at(0, 0);
  EXPECT_TRUE(near(at(35, 35), {37, 35, 77, 255}, 0)) << at(35, 35);
}

TEST_F(WorldAvatarTest, NameTagsAreCappedAndShowTheMicrophoneOfPeopleOnly) {
  struct Case {
    std::string name;
    bool muted, deafened, bot;
    float width; // negative: the name's own width + 24
    const char* icon;
  };
  const std::string longName = "Una persona con un nombre larguísimo";
  const Case cases[] = {
      {longName, false, false, false, 170, nullptr}, {longName, true, false, false, 187, "mic-off"},
      {longName, false, true, false, 187, "audio-off"}, {longName, true, true, false, 187, "audio-off"},
      {longName, true, false, true, 170, nullptr},   {"Ana", false, false, false, -1, nullptr},
  };
  for (const Case& c : cases) {
    begin(800, 600);
    UserState u = someone();
    u.name = c.name;
    u.muted = c.muted;
    u.deafened = c.deafened;
    u.bot = c.bot;
    view.drawUserOverlay(u, model, v);
    const auto tags = opsOf(DrawKind::Box, ".nametag");
    ASSERT_EQ(tags.size(), 1u) << c.name;
    const float w = c.width > 0 ? c.width : view.textWidth(utf8ToWide(c.name), ".nametag") + 24;
    expectRect(tags[0].rect, {400 - w / 2, 400 - 54 - 16, w, 18});
    const auto icons = opsOf(DrawKind::Icon);
    ASSERT_EQ(icons.size(), c.icon ? 1u : 0u) << c.name;
    if (c.icon) {
      EXPECT_EQ(icons[0].text, c.icon);
      EXPECT_EQ(icons[0].key, ".icon");
      // 13 DIPs, centred in the last 16 x 18 of the tag.
      expectRect(icons[0].rect, {400 - w / 2 + w - 20 + 1.5f, 332.5f, 13, 13});
    }
    const auto names = opsOf(DrawKind::Text, ".nametag");
    ASSERT_EQ(names.size(), 1u);
    const float room = c.icon ? 17 : 0;
    expectRect(names[0].rect, {400 - w / 2 + 16, 330, w - 20 - room, 18});
  }
  // Mine has its own key; a tag far outside the view is not drawn at all.
  begin(800, 600);
  UserState me = someone("me");
  view.drawUserOverlay(me, model, v);
  EXPECT_EQ(opsOf(DrawKind::Box, ".nametag.me").size(), 1u);
  begin(800, 600);
  me.drawX = (800 + 90) / 1.6f;
  view.drawUserOverlay(me, model, v);
  EXPECT_TRUE(ops.empty());
}

TEST_F(WorldAvatarTest, StatusDotsTakeTheirLevelsColour) {
  struct Case {
    uint8_t status;
    const char* key;
  };
  const Case cases[] = {{0, ".status-available"}, {1, ".status-busy"}, {2, ".status-dnd"},
                        {3, ".status-away"},      {7, ".status-available"}};
  for (const Case& c : cases) {
    begin(800, 600);
    view.statusDot(static_cast<UserStatus>(c.status), 50, 60, 3.5f);
    const auto dots = opsOf(DrawKind::FillEllipse);
    ASSERT_EQ(dots.size(), 1u);
    expectRect(dots[0].rect, {46.5f, 56.5f, 7, 7});
    const css::Color want = sheet.style(c.key).background;
    EXPECT_FLOAT_EQ(dots[0].color.r, want.r) << int(c.status);
    EXPECT_FLOAT_EQ(dots[0].color.g, want.g) << int(c.status);
    EXPECT_FLOAT_EQ(dots[0].color.b, want.b) << int(c.status);
  }
  // Inside a tag, the dot sits 9 DIPs into its left end.
  begin(800, 600);
  UserState u = someone();
  u.name = "Ana";
  u.status = UserStatus::Busy;
  view.drawUserOverlay(u, model, v);
  const auto tag = opsOf(DrawKind::Box, ".nametag").at(0).rect;
  const auto dot = opsOf(DrawKind::FillEllipse).at(0).rect;
  EXPECT_FLOAT_EQ(dot.x + 3.5f, tag.x + 9);
  EXPECT_FLOAT_EQ(dot.y + 3.5f, tag.y + 9);
}

TEST_F(WorldAvatarTest, ActivityTextsAndWhenTheMapShowsThem) {
  const int64_t now = manual.unixMs();
  UserState u = someone();
  struct Case {
    std::string game;
    int64_t since;
    std::string music;
    std::string text;
    bool playing;
  };
  const Case cases[] = {
      {"Factorio", now - 90 * 60'000, "Charly - Rezo", "Jugando a Factorio · 1 h 30 min", true},
      {"Factorio", now - 30'000, "", "Jugando a Factorio · recién", true},
      {"Factorio", now - 61 * 60'000, "", "Jugando a Factorio · 1 h 1 min", true},
      {"", 0, "Charly - Rezo", "Escuchando Charly - Rezo", false},
      {"", 0, "", "En casa", false},
  };
  for (const Case& c : cases) {
    u.game = c.game;
    u.gameSince = c.since;
    u.nowPlaying = c.music;
    const WorldView::Activity a = view.activityOf(u);
    EXPECT_EQ(a.text, c.text);
    EXPECT_EQ(a.playing, c.playing);
  }

  // On the map: a game shows by its name until the member is hovered; music
  // and labels only for me or while hovered.
  struct Shown {
    std::string id, hover, game, music;
    const char* key; // null: no line
    std::string line;
  };
  const Shown shown[] = {
      {"u", "", "Factorio", "", ".nametag .activity.playing", "Factorio"},
      {"u", "u", "Factorio", "", ".nametag .activity.playing", "Jugando a Factorio · 1 h 30 min"},
      {"u", "", "", "Charly - Rezo", nullptr, ""},
      {"u", "u", "", "Charly - Rezo", ".nametag .activity", "Escuchando Charly - Rezo"},
      {"u", "", "", "", nullptr, ""},
      {"me", "", "", "Charly - Rezo", ".nametag.me .activity", "Escuchando Charly - Rezo"},
      {"me", "", "", "", ".nametag.me .activity", "En casa"},
      {"me", "", "Factorio", "", ".nametag.me .activity.playing", "Factorio"},
  };
  for (const Shown& s : shown) {
    begin(800, 600);
    u.id = s.id;
    u.game = s.game;
    u.gameSince = now - 90 * 60'000;
    u.nowPlaying = s.music;
    model.hoverUser = s.hover;
    view.drawUserOverlay(u, model, v);
    std::vector<DrawOp> pills;
    for (const DrawOp& op : ops)
      if (op.kind == DrawKind::Box && op.key.find(".activity") != std::string::npos) pills.push_back(op);
    ASSERT_EQ(pills.size(), s.key ? 1u : 0u) << s.id << " " << s.line;
    if (!s.key) continue;
    EXPECT_EQ(pills[0].key, s.key);
    const auto lines = opsOf(DrawKind::Text, s.key);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, s.line);
    const float w = std::min(view.textWidth(utf8ToWide(s.line), s.key) + 14, 240.0f);
    expectRect(pills[0].rect, {400 - w / 2, 410, w, 16});
  }
  // A long line is capped at 240.
  begin(800, 600);
  u.id = "me";
  u.game.clear();
  u.nowPlaying = std::string(200, 'x');
  view.drawUserOverlay(u, model, v);
  EXPECT_FLOAT_EQ(opsOf(DrawKind::Box, ".nametag.me .activity").at(0).rect.w, 240);
}

} // namespace
} // namespace vl::test

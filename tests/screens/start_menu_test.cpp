// The start wizard drawn: its columns at the dump's size and at the widths
// and heights where they change, the buttons and dots by step, the reused
// pages without their card and save button, the room choice and its
// invitation field, and steps out of range.

#include "tests/screens/settings_fixture.h"

#include "model/text.h"

#include <string>
#include <vector>

namespace vl::test {
namespace {

using WizardTest = SettingsTest;

// Draws each step and looks the controls up by exact position, so a button with the right id in
// the wrong place fails too. The step 3 cases differ only in wizardJoin, which picks the last
// button's text.
TEST_F(WizardTest, ButtonsAndDotsByStep) {
  // The text column's left edge and width, and the top of the button row, 520 below the column's
  // top at 80.
  const float L = 428, g = 620, B = 600;
  const css::Color current = renderer->fillOf(".button.active"), other = renderer->fillOf(".slider");
  // The dot check below tells the current dot by colour alone; with equal colours it would pass
  // whichever dot was lit.
  ASSERT_FALSE(sameColor(current, other));
  struct Case {
    int32_t step;
    bool join;
    std::string next;
  };
  // Step 2 runs with join set to show that the choice leaves the button's text alone before step
  // 3.
  const Case cases[] = {{0, false, "Siguiente"}, {1, false, "Siguiente"}, {2, true, "Siguiente"},
                        {3, false, "Crear sala"}, {3, true, "Entrar"}};
  for (const Case& c : cases) {
    // Step and choice in one number: 31 is step 3, joining.
    SCOPED_TRACE(c.step * 10 + c.join);
    RenderModel m = wizard(c.step);
    m.wizardJoin = c.join;
    const Shot s = shot(m);
    ASSERT_TRUE(s.ok());
    expectRect(s.boxWithKey(".start")->rect, {0, 0, 1120, 740});
    // Aligned to the column's right edge: 428 + 620 - 150 = 898, ending at 1048.
    expectAreas(s, {{"start:1", {L + g - 150, B, 150, 40}}});
    EXPECT_EQ(textAt(s, {L + g - 150, B, 150, 40}), c.next);
    EXPECT_EQ(keyOfBoxAt(s, {L + g - 150, B, 150, 40}), ".start .button.active");
    if (c.step == 0) {
      EXPECT_EQ(s.action("start:-1"), nullptr);
    } else {
      // Ends 10 short of the next button: 778 + 110 = 888 against 898.
      expectAreas(s, {{"start:-1", {L + g - 270, B, 110, 40}}});
      EXPECT_EQ(keyOfBoxAt(s, {L + g - 270, B, 110, 40}), ".start .button.flat");
    }
    int dots = 0;
    for (const DrawOp* op : s.opsOf(DrawKind::FillRoundRect)) {
      // Other rounded fills are in the frame as well; a dot is known by its top at 617 and its
      // height of 4.
      if (op->rect.y != B + 17 || op->rect.h != 4) continue;
      // Dots are 16 wide with 6 between, so x = 472 gives 44 / 22 = 2. The cast drops any
      // remainder, and the next check then catches a dot that is off its place.
      const int i = static_cast<int>((op->rect.x - L) / 22);
      expectRect(op->rect, {L + 22.0f * i, B + 17, 16, 4});
      EXPECT_TRUE(sameColor(op->color, i == c.step ? current : other)) << i;
      ++dots;
    }
    // Without the count, a frame with no dots would pass the loop unchecked.
    EXPECT_EQ(dots, 4);
    // Nothing of the dialog frame or the rail is drawn under the wizard.
    EXPECT_EQ(s.action("close"), nullptr);
    EXPECT_EQ(s.action("settings:0"), nullptr);
  }
}

TEST_F(WizardTest, CardAndReusedPagesAtTheDumpSize) {
  // Card left, column left, column top and column width. The card is 300 wide, so 56 lie between
  // it and the column: 72 + 300 + 56 = 428.
  const float f = 72, L = 428, T = 80, g = 620;
  struct Case {
    int32_t step;
    const char* title;
    std::vector<AreaCase> areas;
    std::vector<std::string> absent;
  };
  // Step 2's width is five pets with four gaps of 10: (620 - 40) / 5 = 116. Each page starts 70
  // under the title's top.
  const Case cases[] = {
      {0,
       "¿Cómo te llamás?",
       {{focusId(Field::ProfileName), {L, T + 90, g, 38}}, {"banner:file", {L, T + 350, 190, 36}}},
       {"profile:save"}},
      {1, "Armá tu personaje", {{"look:random", {L, T + 70 + 246, 170, 30}}}, {"profile:save"}},
      {2, "Elegí quién te acompaña", {{"pet:", {L, T + 70, (g - 40) / 5, 104}}}, {}},
      {3, "¿Dónde se juntan?", {{"room:make", {L, T + 70, 304, 78}}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const Shot s = shot(wizard(c.step));
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(textAt(s, {L, T, g, 32}), c.title);
    expectAreas(s, c.areas);
    expectNoAreas(s, c.absent);
    // One card: the wizard's, with the activity line at this height.
    int cards = 0;
    // Counted over all boxes, since a reused page drawing its own card would make two.
    for (const DrawOp* op : s.opsOf(DrawKind::Box)) cards += op->key == ".profile-card" ? 1 : 0;
    EXPECT_EQ(cards, 1);
    expectRect(s.boxWithKey(".profile-card")->rect, {f, T + 40, 300, 420});
    EXPECT_NE(textAt(s, {f + 22, T + 40 + 420 - 40, 256, 20}), "<none>");
    EXPECT_EQ(textAt(s, {f + 22, T + 40 + 210, 256, 30}), "Norte");
  }
}

TEST_F(WizardTest, RoomChoiceSwapsTheInternetSwitchForTheInvitation) {
  // Two cards of 304 and a gap of 12 fill the 620. D, 20 below the cards at 248, is where the part
  // that depends on the choice begins.
  const float x = 428, y = 150, w = 620, c = 304, D = y + 98;
  for (const bool join : {false, true}) {
    SCOPED_TRACE(join);
    RenderModel m = wizard(3);
    m.wizardJoin = join;
    m.hoverId = "room:make"; // hovered whether chosen or not
    const Shot s = shot(m);
    ASSERT_TRUE(s.ok());
    // These four keep their places under both choices; only the space from D to D + 108 changes
    // its contents.
    expectAreas(s, {{"room:make", {x, y, c, 78}},
                    {"room:join", {x + c + 12, y, c, 78}},
                    {"toggle:game", {x, D + 108, w, 48}},
                    {"toggle:music", {x, D + 164, w, 48}}});
    bool hoverRow = false;
    for (const DrawOp* op : s.opsOf(DrawKind::Box))
      hoverRow = hoverRow || (op->key == ".modal .row:hover" && op->rect.x == x && op->rect.y == y);
    EXPECT_TRUE(hoverRow);
    // The ring is a fill 2 wider on every side under the chosen card.
    const RectF ring = join ? RectF{x + c + 10, y - 2, c + 4, 82} : RectF{x - 2, y - 2, c + 4, 82};
    // The cards are 78 high, so a ring is 78 + 2 + 2 = 82, and that height picks it out of the
    // rounded fills.
    int rings = 0;
    for (const DrawOp* op : s.opsOf(DrawKind::FillRoundRect))
      if (op->rect.h == 82) {
        expectRect(op->rect, ring);
        ++rings;
      }
    EXPECT_EQ(rings, 1);
    if (join) {
      expectAreas(s, {{focusId(Field::InviteCode), {x, D + 20, w, 40}}});
      expectNoAreas(s, {"toggle:internet"});
      EXPECT_EQ(textAt(s, {x, D + 66, w, 18}), "Tu amigo lo copia en Ajustes > Sala y conexión");
    } else {
      expectAreas(s, {{"toggle:internet", {x, D, w, 48}}});
      expectNoAreas(s, {focusId(Field::InviteCode)});
      EXPECT_EQ(textAt(s, {x, D + 62, w, 18}), "La sala está abierta mientras tengas la app abierta");
    }
    EXPECT_NE(s.textOf(u"Spotify, VLC, foobar2000 y MusicBee"), nullptr);
  }
}

TEST_F(WizardTest, ColumnsAtTheWidthsAndHeightsWhereTheyChange) {
  struct Case {
    int32_t W, H;
    bool card;
    float L, T, g;
  };
  // At 859 there is no card and the column is centred: (859 - 620) / 2 = 119.5. One pixel more
  // brings the card in and narrows the column to 450. The tops are half of what 580 leaves of the
  // height: (629 - 580) / 2 = 24.5.
  const Case cases[] = {
      {859, 740, false, 119.5f, 80, 620},
      {860, 740, true, 383, 80, 450},
      {1120, 629, true, 428, 24.5f, 620},
      {1120, 628, true, 428, 24, 620},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
    const Shot s = shot(wizard(1), c.W, c.H);
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s.boxWithKey(".profile-card") != nullptr, c.card);
    EXPECT_EQ(textAt(s, {c.L, c.T, c.g, 32}), "Armá tu personaje");
    expectAreas(s, {{"start:1", {c.L + c.g - 150, c.T + 520, 150, 40}}});
  }
}

TEST_F(WizardTest, ANoticeShowsUnderTheFirstStepOnly) {
  const std::string notice = "Tu perfil estaba dañado: lo guardé aparte como profile.json.corrupt";
  // 336 below the page's top at 150, so it spans 486 to 504, between the banner button's end at
  // 466 and the button row at 600.
  const RectF where{428, 150 + 336, 620, 18};
  for (const int32_t step : {0, 1, 2, 3}) {
    SCOPED_TRACE(step);
    RenderModel m = wizard(step);
    // Taken before the notice is set, as the layout to compare with.
    const Shot plain = shot(m);
    m.wizardNotice = notice;
    const Shot s = shot(m);
    ASSERT_TRUE(s.ok());
    const DrawOp* op = s.textOf(utf8ToWide(notice));
    EXPECT_EQ(op != nullptr, step == 0);
    if (op) {
      expectRect(op->rect, where);
      EXPECT_EQ(op->key, ".start .error");
      // It sits clear of the page and of the buttons.
      EXPECT_GE(where.y, s.action("banner:file")->rect.y + 36);
      EXPECT_LE(where.y + where.h, s.action("start:1")->rect.y);
    }
    // The notice adds no hit area and moves none.
    ASSERT_EQ(s.areas.actions.size(), plain.areas.actions.size());
    // Compared index by index, so the order of the areas must match as well; the size check above
    // keeps the index inside both lists.
    for (size_t i = 0; i < s.areas.actions.size(); ++i) {
      EXPECT_EQ(s.areas.actions[i].id, plain.areas.actions[i].id);
      expectRect(s.areas.actions[i].rect, plain.areas.actions[i].rect);
    }
  }
}

TEST_F(WizardTest, StepsOutOfRangeAreClamped) {
  struct Case {
    int32_t step;
    const char* title;
    bool back;
  };
  // Below the range the first page shows, without a back button; above it the last one, with it. 4
  // is the first value past the end and INT32_MAX the largest the type holds.
  const Case cases[] = {{-1, "¿Cómo te llamás?", false}, {4, "¿Dónde se juntan?", true},
                        {INT32_MAX, "¿Dónde se juntan?", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const Shot s = shot(wizard(c.step));
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(textAt(s, {428, 80, 620, 32}), c.title);
    EXPECT_EQ(s.action("start:-1") != nullptr, c.back);
  }
}

} // namespace
} // namespace vl::test

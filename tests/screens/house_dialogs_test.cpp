// The house's dialogs: the fridge's rows, the poster's presets, the own
// item's footprint grid and its size buttons, and the member card's three
// heights, its volume text (with volumes far outside 0..2) and its buttons.

#include "tests/screens/screens_fixture.h"

#include "model/catalog.h"
#include "model/text.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace vl::test {
namespace {

// The style key of the first box drawn at exactly the rectangle of this action. A missing action
// and a missing box both give an empty string, so a comparison with a key fails in either case.
std::string keyOver(const Shot& s, std::string_view id) {
  const HitArea* a = s.action(id);
  if (!a) return {};
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Box && op.rect == a->rect) return op.key;
  return {};
}

// Finds a text by its place rather than its words, so a test can then check what is written there.
// The tolerance of 0.01 absorbs float rounding in the layout; null when no text has this
// rectangle.
const DrawOp* textIn(const Shot& s, const RectF& r) {
  for (const DrawOp& op : s.ops)
    if (op.kind == DrawKind::Text && std::fabs(op.rect.x - r.x) < 0.01f && std::fabs(op.rect.y - r.y) < 0.01f &&
        std::fabs(op.rect.w - r.w) < 0.01f && std::fabs(op.rect.h - r.h) < 0.01f)
      return &op;
  return nullptr;
}

// The furnished house of the fixture with one dialog open. Each test sets the fields its dialog
// reads before taking the shot.
RenderModel dialogModel(int32_t modal) {
  RenderModel m = houseModel();
  m.modal = modal;
  return m;
}

class HouseDialogTest : public ScreenTest {};

TEST_F(HouseDialogTest, FridgeShowsTheNewestNotesThatFit) {
  RenderModel m = dialogModel(ModalKind::Fridge);
  // The fixture's notes go first, so the empty text can be checked and the rows below hold only
  // the notes added here.
  m.house.fridgeNotes.clear();
  Shot s = shot(m);
  // 480 x 440 centred: (320, 150).
  expectRect(s.action("modal")->rect, {320, 150, 480, 440});
  ASSERT_TRUE(s.textOf(u"No hay notas todavía"));
  // The field and the button share the bottom line: 338 + 352 = 690, a gap of 8, then 84 up to
  // 782, which is 18 from the dialog's edge.
  expectRect(s.action("focus:2")->rect, {338, 540, 352, 34});
  expectRect(s.action("note:add")->rect, {698, 540, 84, 34});
  EXPECT_EQ(keyOver(s, "note:add"), ".modal .button.active");

  // Notes are appended oldest first, so n10 is the newest and should come out on top.
  for (int i = 1; i <= 10; ++i)
    m.house.fridgeNotes.push_back({"n" + std::to_string(i), "Sur", "nota " + std::to_string(i), 0});
  s = shot(m);
  EXPECT_FALSE(s.textOf(u"No hay notas todavía"));
  std::vector<std::string> shown;
  for (const HitArea& a : s.areas.actions)
    if (a.id.rfind("note:del:", 0) == 0) shown.push_back(a.id);
  // Eight rows fit above the field, newest first.
  const std::vector<std::string> want = {"note:del:n10", "note:del:n9", "note:del:n8", "note:del:n7",
                                         "note:del:n6",  "note:del:n5", "note:del:n4", "note:del:n3"};
  // The order counts too. Row 7 ends at 204 + 7 * 38 + 34 = 504; a ninth row would end at 542 and
  // run into the field at 540, so n2 and n1 are left out.
  EXPECT_EQ(shown, want);
  expectRect(s.action("note:del:n10")->rect, {718, 209, 60, 24});
  expectRect(s.action("note:del:n3")->rect, {718, 209 + 38 * 7, 60, 24});
  const DrawOp* first = textIn(s, {350, 204, 362, 34});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->text, "Sur: nota 10");
  EXPECT_EQ(first->key, ".modal .row .name");
  EXPECT_EQ(keyOver(s, "note:del:n10"), ".modal .button.flat");
}

TEST_F(HouseDialogTest, PosterTitleAndOutlinedPresets) {
  RenderModel m = dialogModel(ModalKind::Poster);
  struct Case {
    const char* slot;
    const char16_t* title;
  };
  // A slot that is neither of the two known ones gets the gaming room's title.
  for (const Case& c : {Case{"living", u"Póster del living"}, Case{"gaming", u"Póster del gaming room"},
                        Case{"patio", u"Póster del gaming room"}}) {
    m.posterSlot = c.slot;
    EXPECT_TRUE(shot(m).textOf(c.title)) << c.slot;
  }
  // One preset is chosen and another one hovered, so both reasons for an outline appear in the
  // same frame.
  m.posterPreset = 1;
  m.hoverId = "preset:3";
  const Shot s = shot(m);
  // 460 x 316 at (330, 212): swatches (460 - 68) / 5 = 78.4 wide.
  for (int i = 0; i < 5; ++i)
    expectRect(s.action("preset:" + std::to_string(i))->rect, {348 + i * 86.4f, 406, 78.4f, 34});
  std::vector<float> outlined;
  // Opaque white tells these outlines from other rounded frames. They are collected in drawing
  // order, which is why the chosen preset 1 comes before the hovered 3.
  for (const DrawOp* op : s.opsOf(DrawKind::DrawRoundRect))
    if (op->color.r == 1 && op->color.g == 1 && op->color.b == 1 && op->color.a == 1) outlined.push_back(op->rect.x);
  ASSERT_EQ(outlined.size(), 2u);
  EXPECT_NEAR(outlined[0], 348 + 86.4f, 0.01f);
  EXPECT_NEAR(outlined[1], 348 + 3 * 86.4f, 0.01f);
  // Every swatch is opaque.
  for (const DrawOp* op : s.opsOf(DrawKind::FillRoundRect))
    if (op->rect.y == 406) {
      EXPECT_EQ(op->color.a, 1);
    }
  expectRect(s.action("poster:save")->rect, {348, 474, 424, 36});
}

TEST_F(HouseDialogTest, OwnItemGridFollowsTheFootprint) {
  struct Case {
    int32_t w, d;
    RectF grid; // empty: nothing drawn
  };
  // The dialog is 520 x 380 at (300, 180); the grid stands on y 434.
  const Case cases[] = {
      {4, 1, {337, 389, 180, 45}},
      {1, 4, {409, 290, 36, 144}},
      {4, 4, {355, 290, 144, 144}},
      {1, 1, {382, 344, 90, 90}},
      {0, 2, {}},
      {2, -1, {}},
      {-3, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.d));
    RenderModel m = dialogModel(ModalKind::AddItem);
    m.addItemW = c.w;
    // addItemH holds the footprint's depth, the d of the table.
    m.addItemH = c.d;
    const Shot s = shot(m);
    ASSERT_TRUE(s.ok());
    const css::Color accent = renderer->fillOf(".button.active");
    std::vector<const DrawOp*> fills;
    for (const DrawOp* op : s.opsOf(DrawKind::FillRect))
      if (std::fabs(op->color.a - accent.a * 0.25f) < 1e-4f && op->color.r == accent.r) fills.push_back(op);
    size_t lines = 0;
    for (const DrawOp* op : s.opsOf(DrawKind::Line))
      lines += std::fabs(op->color.a - accent.a * 0.6f) < 1e-4f && op->color.r == accent.r ? 1 : 0;
    if (c.grid.w == 0) {
      EXPECT_TRUE(fills.empty());
      EXPECT_EQ(lines, 0u);
    } else {
      ASSERT_EQ(fills.size(), 1u);
      expectRect(fills[0]->rect, c.grid);
      // A grid of w by d cells has w + 1 upright and d + 1 level lines: 4 x 1 gives 5 + 2 = 7.
      EXPECT_EQ(lines, size_t(c.w + 1 + c.d + 1));
    }
    // Sizes of zero or less are among the cases, and a cell size divided by 0 would show up here
    // as an infinite or undefined rectangle.
    for (const DrawOp& op : s.ops)
      EXPECT_TRUE(std::isfinite(op.rect.x) && std::isfinite(op.rect.y) && std::isfinite(op.rect.w) &&
                  std::isfinite(op.rect.h));
    // The size buttons mark exactly the current values.
    for (int k = 1; k <= 4; ++k) {
      // For 0, -1 and -3 no k matches, so no button of that row may be active.
      EXPECT_EQ(keyOver(s, "item-w:" + std::to_string(k)), k == c.w ? ".modal .button.active" : ".modal .button");
      EXPECT_EQ(keyOver(s, "item-h:" + std::to_string(k)), k == c.d ? ".modal .button.active" : ".modal .button");
    }
  }
  const Shot s = shot(dialogModel(ModalKind::AddItem));
  // B = 242, pitch 62.
  expectRect(s.action("item-w:1")->rect, {556, 326, 56, 30});
  // The fourth button starts at 556 + 3 * 62 = 742 and ends at 798, the same right edge as the
  // wall switch, the save button and the field.
  expectRect(s.action("item-h:4")->rect, {742, 382, 56, 30});
  expectRect(s.action("item-wall")->rect, {556, 424, 242, 48});
  expectRect(s.action("item-save")->rect, {638, 504, 160, 38});
  expectRect(s.action("focus:17")->rect, {556, 258, 242, 36});
}

TEST_F(HouseDialogTest, CardsOfMeABotAndAnotherMember) {
  struct Case {
    const char* id;
    float y, h;
    std::vector<std::string> buttons;
  };
  // The dialog is centred in a height of 740, so y follows from h: (740 - 300) / 2 = 220, (740 -
  // 270) / 2 = 235 and (740 - 500) / 2 = 120.
  const Case cases[] = {
      {"u_norte", 220, 300, {"settings:0"}},
      {"bot:1", 235, 270, {}},
      {"u_sur", 120, 500,
       {"gesture:mate", "gesture:cinco", "gesture:abrazo", "gesture:baile", "gesture:llamar", "gesture:almohadazo",
        "slider:peer", "card:go", "card:duel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    RenderModel m = dialogModel(ModalKind::Card);
    m.cardUserId = c.id;
    // A bio would take room above the activity and the room, whose places are checked below.
    m.house.users[c.id].bio.clear();
    const Shot s = shot(m);
    ASSERT_TRUE(s.ok());
    expectRect(s.action("modal")->rect, {390, c.y, 340, c.h});
    std::vector<std::string> after;
    bool seen = false;
    // Areas before "modal" belong to the house behind the dialog. seen is set after the push, so
    // "modal" itself stays out of the list; "close" is skipped as every card has it.
    for (const HitArea& a : s.areas.actions) {
      if (seen && a.id != "close") after.push_back(a.id);
      seen |= a.id == "modal";
    }
    EXPECT_EQ(after, c.buttons);
    expectRect(s.action("close")->rect, {688, c.y + 12, 28, 28});
    // No bio: the activity at y + 192, the room at y + 211.
    const UserState& u = m.house.users[c.id];
    const DrawOp* room = s.textOf(u"En " + utf8ToWide(m.house.roomTitle(u.room)));
    ASSERT_TRUE(room);
    expectRect(room->rect, {412, c.y + 211, 296, 18});
  }
  RenderModel m = dialogModel(ModalKind::Card);
  m.cardUserId = "u_sur";
  Shot s = shot(m);
  // Three to a row, 104 apart across and 38 down: gesture 4 is in column 1 of row 1, at (512,
  // 444). The buttons have to keep the order of kGestures().
  for (int i = 0; i < 6; ++i)
    expectRect(s.action("gesture:" + std::string(kGestures()[size_t(i)].id))->rect,
               {408.0f + 104 * (i % 3), 406.0f + 38 * (i / 3), 96, 32});
  EXPECT_TRUE(s.textOf(u"Los cinco"));
  expectRect(s.action("card:go")->rect, {408, 558, 147, 38});
  EXPECT_EQ(keyOver(s, "card:go"), ".modal .button.active");
  EXPECT_EQ(keyOver(s, "card:duel"), ".modal .button");
  // A member who streams: "Ver transmisión" in its place, "Ir" no longer active.
  m.house.users["u_sur"].stream = "Valorant";
  s = shot(m);
  EXPECT_FALSE(s.action("card:duel"));
  // 408 + 147 + 10 = 565, the second half of the button row. The duel button must be gone, or the
  // two would share the place.
  expectRect(s.action("watch:u_sur")->rect, {565, 558, 147, 38});
  EXPECT_EQ(keyOver(s, "watch:u_sur"), ".modal .button.active");
  EXPECT_EQ(keyOver(s, "card:go"), ".modal .button");

  // Nobody by that id: nothing but the backdrop.
  m.cardUserId = "u_nadie";
  s = shot(m);
  EXPECT_FALSE(s.action("modal"));
  // The last area is the backdrop's, so no part of a card was laid over it.
  EXPECT_EQ(s.areas.actions.back().id, "close");
}

TEST_F(HouseDialogTest, CardVolumeTextAndKnob) {
  struct Case {
    bool set;
    float vol;
    const char16_t* text;
    float knobX; // the slider's 0..1 stands for volumes 0..2
  };
  const float big = std::numeric_limits<float>::max();
  // The knob stands at 412 + 296 * vol / 2, held within the track: 1.5 gives 412 + 222. Only
  // volumes of 0 or less read Silenciado; 0.004 rounds to "0 %" instead. The largest values would
  // overflow a float when multiplied by 100, so the text stops at 1000000 %.
  const Case cases[] = {
      {false, 0, u"100 %", 412 + 148},
      {true, 0, u"Silenciado", 412},
      {true, -2, u"Silenciado", 412},
      {true, 1.5f, u"150 %", 412 + 222},
      {true, 0.004f, u"0 %", 412 + 0.592f},
      {true, 0.006f, u"1 %", 412 + 0.888f},
      {true, 1e38f, u"1000000 %", 412 + 296},
      {true, big, u"1000000 %", 412 + 296},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vol);
    RenderModel m = dialogModel(ModalKind::Card);
    m.cardUserId = "u_sur";
    // No entry and an entry of 0 are different things: the first means the normal 100 %, the
    // second silence.
    if (c.set) m.volumes["u_sur"] = c.vol;
    const Shot s = shot(m);
    const DrawOp* value = textIn(s, {612, 492, 100, 16});
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text, wideToUtf8(c.text));
    EXPECT_EQ(value->key, ".modal .dim");
    expectRect(s.action("slider:peer")->rect, {412, 512, 296, 24});
    const css::Color knob = renderer->fillOf(".slider .knob");
    const DrawOp* dot = nullptr;
    // The knob is told from other ellipses by its width, its colour and its y: 16 high in a slider
    // of 24 puts it at 512 + 4 = 516.
    for (const DrawOp* op : s.opsOf(DrawKind::FillEllipse))
      if (op->rect.w == 16 && op->color.r == knob.r && op->color.a == knob.a && std::fabs(op->rect.y - 516) < 0.01f)
        dot = op;
    ASSERT_TRUE(dot);
    // Adding half its width of 16 turns the left edge into the centre, which is what knobX gives.
    EXPECT_NEAR(dot->rect.x + 8, c.knobX, 0.01f);
  }
}

} // namespace
} // namespace vl::test

// The settings dialog drawn: its tabs at both column widths, every page's
// ids where the layout puts them, pages out of range, the preview card,
// banner rings, the character figure at three column widths, the pet tiles,
// the voice page's texts and meter, the theme grid, the bots' buttons and
// the connection page by role and state.

#include "tests/screens/settings_fixture.h"

#include "model/catalog.h"
#include "model/text.h"
#include "screens/settings_layout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vl::test {
namespace {

// The same id serves as the tab's hit area and as the hoverId that marks it hovered.
std::string tabId(size_t i) { return "settings:" + std::to_string(i); }

// The column narrows from 190 to 132 just below a window width of 760, so the test takes both
// sides of that limit.
TEST_F(SettingsTest, TabsAtBothColumnWidths) {
  for (const float W : {760.0f, 759.0f}) {
    SCOPED_TRACE(W);
    const float N = W < 760 ? 132 : 190;
    RenderModel m = settings(2);
    m.hoverId = tabId(2);
    const Shot s = shot(m, static_cast<int32_t>(W), 740);
    ASSERT_TRUE(s.ok());
    // All expected positions are measured from the dialog's rectangle, so they hold at both
    // widths.
    const RectF D = dialogRect(W, 740, 880, 590);
    expectRect(s.boxWithKey(".modal .nav")->rect, {D.x, D.y, N, D.h});
    for (size_t i = 0; i < 8; ++i) {
      SCOPED_TRACE(i);
      // Rows are 36 high and 40 apart: tab 2 starts 18 + 80 = 98 below the dialog's top.
      const RectF row{D.x + 10, D.y + 18 + 40.0f * i, N - 20, 36};
      const HitArea* a = s.action(tabId(i));
      ASSERT_NE(a, nullptr);
      expectRect(a->rect, row);
      // Taking the label from the table at the same index ties the order of the tabs to the order
      // of the pages.
      EXPECT_EQ(textAt(s, {D.x + 48, row.y, N - 64, 36}), kSettingsPages()[i].label);
      // The current tab, hovered as well: base, then ".active", then ":hover".
      EXPECT_EQ(keyOfBoxAt(s, row), i == 2 ? ".modal .nav .channel.active:hover" : ".modal .nav .channel");
    }
    // The title starts right of the column.
    EXPECT_EQ(textAt(s, {D.x + 22 + N, D.y + 14, D.w - 120 - N, 26}), "Mascota");
  }
}

// A right-to-left name, read from the profile or typed, shows in the name
// field from its right edge, on the profile page and the wizard's first
// step, focused or not.
TEST_F(SettingsTest, ARightToLeftNameShowsInTheNameField) {
  const std::u16string arabic = u"\u0645\u0631\u062D\u0628\u0627 \u0633\u0644\u0627\u0645";
  // A visible caret would count as ink when the two shots are compared.
  clock.setMonotonic(600); // the caret hidden
  for (bool wizardPage : {false, true})
    for (int32_t focus : {int32_t(Field::None), int32_t(Field::ProfileName)}) {
      SCOPED_TRACE(testing::Message() << (wizardPage ? "wizard" : "settings") << ", focus " << focus);
      RenderModel m = wizardPage ? wizard(0) : settings(0);
      m.focus = focus;
      // A field of spaces, as long as the name, is the background shot: the field isn't empty, yet
      // it has no glyphs. What differs in the second shot is then the name's own ink.
      m.fields[Field::ProfileName].set(std::u16string(arabic.size(), u' '));
      const Shot blank = shot(m);
      m.fields[Field::ProfileName].set(arabic);
      const Shot named = shot(m);
      const HitArea* field = named.action(focusId(Field::ProfileName));
      ASSERT_NE(field, nullptr);
      const RectF& r = field->rect;
      const RectF ink = inkBetween(named.pixels(), blank.pixels(), 96, r);
      // At least the measured width of the text, less 3 for the edges of the glyphs, must be
      // inked; a clipped or partly drawn name would fall short.
      ASSERT_GT(ink.w, renderer->textWidth(arabic, ".modal .input") - 3) << "the name is not drawn";
      // The left limit is the field's inner margin. Together with the next check it pins the name
      // to the right side: its last ink must lie about 13 inside the right edge.
      EXPECT_GE(ink.x, r.x + 12);
      EXPECT_NEAR(ink.x + ink.w, r.x + r.w - 13, 2.5f);
    }
}

// Pages run from 0 to 7, so 8 is the first past the end; a negative and a far larger number must
// end up on the same page.
TEST_F(SettingsTest, APageOutOfRangeDrawsTheConnectionPage) {
  for (const int32_t page : {8, -1, 1000}) {
    SCOPED_TRACE(page);
    const Shot s = shot(settings(page));
    ASSERT_TRUE(s.ok());
    EXPECT_NE(s.textOf(u"Sala y conexión"), nullptr);
    EXPECT_NE(s.action("reconnect"), nullptr);
    // No tab stands for it.
    EXPECT_FALSE(s.drewKey(".modal .nav .channel.active"));
  }
}

// The content rectangle of the dialog in a 1120 x 740 window.
RectF content() {
  // Takes off the 190-wide tab column, 24 on either side, 58 above and 18 below. A dialog of the
  // full 880 x 590 leaves 642 x 514.
  const RectF D = dialogRect(1120, 740, 880, 590);
  return {D.x + 190 + 24, D.y + 58, D.w - 190 - 48, D.h - 76};
}

// Spot-checks ids on each page: first and last of a row, a second row, and whatever hangs from the
// right or bottom edge, since those show an error in the derived sizes. The appearance page has
// its own test.
TEST_F(SettingsTest, EveryPageRegistersItsIdsWhereTheLayoutPutsThem) {
  const RectF C = content();
  const float x = C.x, y = C.y, w = C.w, h = C.h;
  // The form gives up 260 for the 236-wide card and a gap of 24. Five swatches share the rest with
  // four gaps of 8, hence the 32.
  const float b = w - 260, sw = (b - 32) / 5;           // profile form and swatches
  // The preview takes three tenths of the page but at most 170: at 642 wide, 192.6 is cut to 170.
  // The arrows of the rows are placed back from the right edge E.
  const float p = std::min(0.3f * w, 170.0f), E = x + w; // character
  // Five tiles to a row with four gaps of 10.
  const float ts = (w - 40) / 5;                         // pet tiles
  const float c = (w - 24) / 2, x2 = x + c + 24;         // voice columns
  // The list of bots is 170 wide with a gap of 24 before the editor.
  const float X = x + 194, W = w - 194;                  // bot editor
  struct Page {
    int32_t page;
    std::vector<AreaCase> areas;
  };
  const Page pages[] = {
      {0,
       {{focusId(Field::ProfileName), {x, y + 20, b, 38}},
        {focusId(Field::ProfileBio), {x, y + 94, b, 38}},
        {"banner:0", {x, y + 168, sw, 44}},
        {"banner:4", {x + 4 * (sw + 8), y + 168, sw, 44}},
        {"banner:9", {x + 4 * (sw + 8), y + 220, sw, 44}},
        {"banner:file", {x, y + 280, 190, 36}},
        {"profile:save", {x, y + 336, 140, 38}}}},
      {1,
       {{"look:random", {x, y + 246, p, 30}},
        {"look:ready", {x, y + 282, p, 30}},
        {"look:0:-1", {E - 146, y + 5, 32, 30}},
        {"look:0:1", {E - 40, y + 5, 32, 30}},
        {"look:9:1", {E - 40, y + 43 * 9 + 5, 32, 30}}}},
      {2,
       {{"pet:", {x, y, ts, 104}},
        {"pet:perro", {x + ts + 10, y, ts, 104}},
        {"pet:slime", {x + 4 * (ts + 10), y + 228, ts, 104}}}},
      {3,
       {{"input:-1", {x + 2, y + 22, 30, 32}},
        {"input:1", {x + c - 32, y + 22, 30, 32}},
        {"output:-1", {x2 + 2, y + 22, 30, 32}},
        {"slider:mic", {x + 4, y + 92, c - 8, 24}},
        {"slider:out", {x2 + 4, y + 92, c - 8, 24}},
        {"mic-test", {x, y + 130, 160, 36}},
        {"toggle:auto", {x, y + 182, w, 48}},
        {"slider:sens", {x + 4, y + 236, w - 8, 24}},
        {"toggle:noise", {x, y + 282, w, 48}},
        {"ptt", {x, y + 336, w - 170, 48}},
        {"ptt-key", {x + w - 160, y + 336, 160, 48}},
        {"toggle:sounds", {x, y + 390, c, 48}},
        {"slider:sounds", {x2 + 4, y + 412, c - 8, 24}}}},
      {4,
       {{"toggle:game", {x, y, w, 48}},
        {"toggle:music", {x, y + 56, w, 48}},
        {focusId(Field::GameName), {x, y + 254, w - 100, 32}},
        {"game:add", {x + w - 92, y + 254, 92, 32}}}},
      {6,
       {{"bot:bot:1", {x, y, 170, 40}},
        {"bot-new", {x, y + 44, 170, 36}},
        {focusId(Field::BotName), {X, y + 20, W - 120, 36}},
        {"bot-look", {X + W - 112, y + 20, 112, 36}},
        {focusId(Field::BotGreeting), {X, y + 88, W, 36}},
        {"bot-wander", {X, y + 134, W, 48}},
        {focusId(Field::BotTrigger), {X, y + 216, 110, 34}},
        {focusId(Field::BotReply), {X + 116, y + 216, W - 206, 34}},
        {"bot-reply", {X + W - 84, y + 216, 84, 34}},
        {"bot-unreply:reglas", {X + W - 32, y + 259, 28, 26}},
        {"bot-unreply:server", {X + W - 32, y + 291, 28, 26}},
        {"bot-save", {X, y + h - 38, 140, 36}},
        {"bot-del", {X + 150, y + h - 38, 110, 36}}}},
  };
  for (const Page& pg : pages) {
    SCOPED_TRACE(pg.page);
    RenderModel m = settings(pg.page);
    // The sensitivity slider exists only in manual mode. It also moves the rows below it down by
    // 46, which the expected positions on page 3 include.
    m.autoSensitivity = false;
    // The editor draws the draft, not the stored bot; the copy brings the id and the replies that
    // the delete buttons on page 6 need.
    m.botDraft = m.house.bots.front();
    const Shot s = shot(m);
    ASSERT_TRUE(s.ok());
    // Areas are compared one by one by id, so a page may register others that the table doesn't
    // list.
    expectAreas(s, pg.areas);
    // Every tab and the dialog's own ids are there on every page.
    expectAreas(s, {{"settings:0", {C.x - 214 + 10, C.y - 58 + 18, 170, 36}}});
    EXPECT_NE(s.action("close"), nullptr);
    EXPECT_NE(s.action("modal"), nullptr);
  }
}

// The blocks under the grid have no fixed place: they start from the last row of themes, and the
// light buttons move further down for each style error shown.
TEST_F(SettingsTest, AppearanceGridShowsTwelveThemesAndTheLightBlockFollowsTheErrors) {
  const RectF C = content();
  const float x = C.x, y = C.y, w = C.w;
  // Each column needs about 118, gap included. A page 642 wide gets floor(642 / 118) = 5 columns
  // of (642 - 24) / 5 = 123.6.
  const float k = std::floor(w / 118), bw = (w - (k - 1) * 6) / k;
  RenderModel m = settings(5);
  // One theme more than the grid holds, so the cut after the twelfth can be seen.
  for (int i = 0; i < 13; ++i) m.themeNames.push_back("tema" + std::to_string(i));
  m.theme = "tema3";
  const Shot s = shot(m);
  ASSERT_TRUE(s.ok());
  // Index 11 is the twelfth theme. With five columns it sits in row 2, so T is 22 + 76 = 98 below
  // the page's top.
  const float T = y + 22 + 38 * std::floor(11 / k); // top of the last row
  expectAreas(s, {{"theme:tema0", {x, y + 22, bw, 32}},
                  {"theme:tema11", {x + std::fmod(11.0f, k) * (bw + 6), T, bw, 32}},
                  {focusId(Field::Background), {x, T + 72, w - 172, 32}},
                  {"background:set", {x + w - 166, T + 72, 80, 32}},
                  {"background:clear", {x + w - 80, T + 72, 80, 32}},
                  {"css:edit", {x, T + 144, 150, 32}},
                  {"css:help", {x + 156, T + 144, 100, 32}},
                  {"light:0", {x, T + 216, 120, 32}},
                  {"light:2", {x + 252, T + 216, 120, 32}}});
  expectNoAreas(s, {"theme:tema12"});
  EXPECT_EQ(s.textOf(u"tema12"), nullptr);
  // "tema3" is the current theme and sits in the fourth column of the first row.
  EXPECT_EQ(keyOfBoxAt(s, {x + 3 * (bw + 6), y + 22, bw, 32}), ".modal .button.active");
  // Light mode 1 is by day: its button is the active one.
  EXPECT_EQ(keyOfBoxAt(s, {x + 126, T + 216, 120, 32}), ".modal .button.active");

  m.styleErrors = {"uno", "dos", "tres", "cuatro"};
  const Shot e = shot(m);
  expectAreas(e, {{"light:0", {x, T + 216 + 51, 120, 32}}});
  EXPECT_EQ(e.textOf(u"cuatro"), nullptr);
  // The third line is two steps of 17 below the first, at T + 182 + 34.
  EXPECT_EQ(textAt(e, {x, T + 182 + 34, w, 16}), "tres");

  // A page 117 wide has one column.
  const Shot narrow = page([&](Renderer2D& r, WorldView::SpritePack&, UiHitAreas& a) {
    r.drawAppearance(m, {10, 10, 117, 600}, a);
  });
  expectAreas(narrow, {{"theme:tema1", {10, 10 + 22 + 38, 117, 32}}});
}

// The limit is strict: 520 has no card and 521 has one, leaving the form 521 - 260 = 261. The
// wizard has none even at 700, and no save button either.
TEST_F(SettingsTest, ProfileCardOnlyPastFiveHundredTwentyAndOnlyOutsideTheWizard) {
  struct Case {
    float w;
    bool wizard;
    bool card;
  };
  const Case cases[] = {{520, false, false}, {521, false, true}, {700, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    RenderModel m = model();
    m.wizard = c.wizard;
    m.fields[Field::ProfileName].text.clear(); // previewed as typed: empty
    m.fields[Field::ProfileBio].text = u"Nueva bio";
    // An origin away from zero makes a rectangle that forgets r.x or r.y show up.
    const RectF r{20, 30, c.w, 420};
    const Shot s = page([&](Renderer2D& rr, WorldView::SpritePack& pack, UiHitAreas& a) {
      rr.drawProfile(m, pack, r, a);
    });
    // Without the card the fields take the whole width.
    const float b = c.card ? c.w - 260 : c.w;
    expectAreas(s, {{focusId(Field::ProfileName), {20, 50, b, 38}}});
    const DrawOp* card = s.boxWithKey(".profile-card");
    EXPECT_EQ(card != nullptr, c.card);
    EXPECT_EQ(s.action("profile:save") != nullptr, !c.wizard);
    if (!card) continue;
    // The card is held against the right edge: 236 wide, starting 236 back from it.
    expectRect(card->rect, {20 + c.w - 236, 30, 236, 330});
    // The empty name field shows the card's placeholder, the bio as typed,
    // and a card this low has no activity line.
    EXPECT_NE(textAt(s, {20 + c.w - 236 + 22, 30 + 210, 192, 30}), "Norte");
    EXPECT_EQ(textAt(s, {20 + c.w - 236 + 22, 30 + 210, 192, 30}), "Tu nombre");
    const DrawOp* bio = s.textOf(u"Nueva bio");
    ASSERT_NE(bio, nullptr);
    // The bio is drawn as a wrapped paragraph, not as a single line of text like the name.
    EXPECT_EQ(bio->kind, DrawKind::Paragraph);
    EXPECT_FLOAT_EQ(bio->rect.x, 20 + c.w - 236 + 22);
    EXPECT_FLOAT_EQ(bio->rect.y, 30 + 244);
    EXPECT_EQ(s.textOf(u"Counter-Strike 2"), nullptr);
  }
}

// The rings the swatches get, read as the outlines drawn around them.
TEST_F(SettingsTest, CurrentAndHoveredBannersAreBothRinged) {
  // Expected indices are in ascending order, since the rings found are sorted before they are
  // compared.
  struct Case {
    std::string banner;
    std::string hover;
    std::vector<int> ringed;
    bool fileActive;
  };
  const Case cases[] = {
      {"#4cc9f0,#1d3b8a", "", {4}, false},
      {"#4cc9f0,#1d3b8a", "banner:7", {4, 7}, false},
      {"", "banner:0", {0}, false}, // empty is the default, the first row
      {"", "", {0}, false},
      {std::string(kPictureHash), "banner:2", {2}, true},
      {"#123456", "", {}, false},
  };
  // These sizes make a swatch (340 - 32) / 5 = 61.6 wide, with 69.6 from one to the next.
  const RectF r{10, 10, 600, 420};
  const float b = r.w - 260, s = (b - 32) / 5;
  const css::Color ring = renderer->fillOf(".button.active");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.banner + " / " + c.hover);
    RenderModel m = model();
    // The banner is read from the own member's record; the form has no copy of it. A stored
    // picture activates the file button and rings no swatch, and a colour outside the presets does
    // neither.
    m.house.users["u_norte"].banner = c.banner;
    m.hoverId = c.hover;
    const Shot shotOf = page([&](Renderer2D& rr, WorldView::SpritePack& pack, UiHitAreas& a) {
      rr.drawProfile(m, pack, r, a);
    });
    std::vector<int> ringed;
    for (const DrawOp* op : shotOf.opsOf(DrawKind::DrawRoundRect)) {
      // Outlines are told apart by place alone, so those beyond the form's width must be skipped
      // before the index is worked out.
      if (op->rect.x > r.x + b) continue; // the preview card's own outlines
      EXPECT_TRUE(sameColor(op->color, ring));
      // Turns a ring's corner back into a swatch index. The ring starts 2 outside the swatch,
      // hence the + 2. Banner 7 is ringed at x 147.2: (147.2 + 2 - 10) / 69.6 = 2, and its top at
      // 228 is in the second row, so 2 + 5 = 7.
      const int i = static_cast<int>(std::lround((op->rect.x + 2 - r.x) / (s + 8))) +
                    (op->rect.y + 2 > r.y + 200 ? 5 : 0);
      // Rounding above would accept a ring that is a little off; the exact rectangle, 2 larger
      // than the swatch on every side, is checked here.
      expectRect(op->rect, {r.x + (i % 5) * (s + 8) - 2, r.y + 168 + (i / 5) * 52 - 2, s + 4, 48});
      ringed.push_back(i);
    }
    std::sort(ringed.begin(), ringed.end());
    EXPECT_EQ(ringed, c.ringed);
    EXPECT_EQ(keyOfBoxAt(shotOf, {r.x, r.y + 280, 190, 36}),
              c.fileActive ? ".modal .button.active" : ".modal .button");
    EXPECT_EQ(keyOfBoxAt(shotOf, {r.x, r.y + 336, 140, 38}), ".modal .button.active");
  }
}

// The walking figure of the character page as the bitmap drawn below the
// preview's top.
TEST_F(SettingsTest, CharacterFigureFollowsThePreviewColumn) {
  struct Case {
    float w;
    float figW, figH; // 0: no figure
  };
  // The columns are 170, 100 and 20 wide. The first two figures keep the same shape, since 196 /
  // 140 and 112 / 80 are both 1.4.
  const Case cases[] = {{600, 140, 196}, {1000.0f / 3, 80, 112}, {200.0f / 3, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    const RenderModel m = model();
    const RectF r{10, 20, c.w, 500};
    const Shot s = page([&](Renderer2D& rr, WorldView::SpritePack& pack, UiHitAreas& a) {
      rr.drawCharacter(m, pack, r, a);
    });
    ASSERT_TRUE(targetOk(s.target));
    const float p = std::min(0.3f * c.w, 170.0f);
    std::vector<const DrawOp*> figure;
    // A bitmap belongs to the figure if its top is 22 below the page's, at 42.
    for (const DrawOp* op : s.opsOf(DrawKind::Bitmap))
      if (std::fabs(op->rect.y - 42) < 0.01f) figure.push_back(op);
    if (c.figW == 0) {
      EXPECT_TRUE(figure.empty());
    } else {
      ASSERT_FALSE(figure.empty());
      // Centred in the column and rounded down to a whole pixel: at 600 wide, 10 + (170 - 140) / 2
      // = 25.
      expectRect(figure.front()->rect, {std::floor(10 + (p - c.figW) / 2), 42, c.figW, c.figH}, 0.02f);
    }
    // The rows are drawn whatever the column.
    expectAreas(s, {{"look:9:1", {10 + c.w - 40, 20 + 43 * 9 + 5, 32, 30}}});
    // The rows start 20 right of the preview, so a thinner column makes them begin further left.
    EXPECT_EQ(keyOfBoxAt(s, {10 + p + 20, 20 + 43 * 9, c.w - p - 20, 39}), ".modal .row");
  }
}

// A look is ten numbers, one per slot. Slots that hold a colour show a swatch, the others a count
// from one, and a look that can't be read shows a dash in every slot.
TEST_F(SettingsTest, CharacterValuesAsSwatchesNumbersOrDashes) {
  const RectF r{0, 0, 600, 500};
  const float E = 600;
  // "2,2,9,2,12,0,11,3,3,6": slot 1 is hair 3 of 9, slot 2 colour row 9.
  RenderModel m = model();
  Shot s = page([&](Renderer2D& rr, WorldView::SpritePack& pack, UiHitAreas& a) { rr.drawCharacter(m, pack, r, a); });
  EXPECT_EQ(textAt(s, {E - 108, 43 + 8, 62, 24}), "3 / 9");
  // Stored values count from zero: slot 6 holds 11 and shows 12.
  EXPECT_EQ(textAt(s, {E - 108, 43 * 6 + 8, 62, 24}), "12 / 17");
  std::vector<const DrawOp*> swatches;
  // Swatches are found by their left edge, which they share with the value texts. Of the ten
  // slots, six hold colours.
  for (const DrawOp* op : s.opsOf(DrawKind::FillRoundRect))
    if (std::fabs(op->rect.x - (E - 108)) < 0.01f) swatches.push_back(op);
  ASSERT_EQ(swatches.size(), 6u);
  const uint32_t hair = kLookColors()[9];
  // Colours are packed as red, green and blue from the high byte down. Slot 1 is a number, so the
  // second swatch found is slot 2, whose value is 9.
  EXPECT_TRUE(sameColor(swatches[1]->color, {((hair >> 16) & 255) / 255.0f, ((hair >> 8) & 255) / 255.0f,
                                             (hair & 255) / 255.0f, 1}));
  expectRect(swatches[1]->rect, {E - 108, 43 * 2 + 8, 62, 24});

  // Eight values: the last two slots read 0.
  m.house.users["u_norte"].look = "2,2,9,2,12,0,11,3";
  s = page([&](Renderer2D& rr, WorldView::SpritePack& pack, UiHitAreas& a) { rr.drawCharacter(m, pack, r, a); });
  EXPECT_EQ(textAt(s, {E - 108, 43 * 8 + 8, 62, 24}), "1 / 9");
  bool firstColour = false;
  const uint32_t c0 = kLookColors()[0];
  for (const DrawOp* op : s.opsOf(DrawKind::FillRoundRect))
    firstColour = firstColour || (std::fabs(op->rect.y - (43 * 9 + 8)) < 0.01f &&
                                  sameColor(op->color, {((c0 >> 16) & 255) / 255.0f, ((c0 >> 8) & 255) / 255.0f,
                                                        (c0 & 255) / 255.0f, 1}));
  EXPECT_TRUE(firstColour);

  m.house.users["u_norte"].look = "no es un aspecto";
  s = page([&](Renderer2D& rr, WorldView::SpritePack& pack, UiHitAreas& a) { rr.drawCharacter(m, pack, r, a); });
  // All ten slots lose their value together, while the arrows stay so that a new one can still be
  // picked.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(textAt(s, {E - 108, 43.0f * i + 8, 62, 24}), "-") << i;
  expectAreas(s, {{"look:4:-1", {E - 146, 43 * 4 + 5, 32, 30}}});
}

// Tiles are (640 - 40) / 5 = 120 wide. An empty pet makes the "none" tile active, but a name not
// in the catalogue leaves all tiles inactive.
TEST_F(SettingsTest, PetTiles) {
  const RectF r{0, 0, 640, 400};
  const float s = (640 - 40) / 5.0f;
  struct Case {
    std::string pet;
    std::string active; // the tile id drawn active
  };
  const Case cases[] = {{"carpincho", "pet:carpincho"}, {"", "pet:"}, {"unicornio", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pet);
    RenderModel m = model();
    m.house.users["u_norte"].pet = c.pet;
    // The "none" tile is hovered in every case, so it is seen with hover alone and with active and
    // hover together.
    m.hoverId = "pet:";
    const Shot shotOf = page([&](Renderer2D& rr, WorldView::SpritePack& pack, UiHitAreas& a) {
      rr.drawPets(m, pack, r, a);
    });
    int active = 0;
    for (const DrawOp* op : shotOf.opsOf(DrawKind::Box))
      if (op->key.find(".modal .item.active") == 0) ++active;
    EXPECT_EQ(active, c.active.empty() ? 0 : 1);
    const std::string noneKey = keyOfBoxAt(shotOf, {0, 0, s, 104});
    EXPECT_EQ(noneKey, c.pet.empty() ? ".modal .item.active:hover" : ".modal .item:hover");
    // No pet has no picture: the "close" icon stands in.
    bool closeIcon = false;
    for (const DrawOp* op : shotOf.opsOf(DrawKind::Icon))
      closeIcon = closeIcon || (op->text == "close" && op->key == ".modal .dim" && std::fabs(op->rect.x - (s - 22) / 2) < 0.01f &&
                                std::fabs(op->rect.y - 29) < 0.01f);
    EXPECT_TRUE(closeIcon);
    EXPECT_EQ(textAt(shotOf, {0, 76, s, 18}), "Ninguna");
    // Rows are 104 + 10 = 114 apart, so 228 is the third row; the last column there is tile 2 * 5
    // + 4 = 14.
    EXPECT_EQ(textAt(shotOf, {4 * (s + 10), 228 + 76, s, 18}), "Slime");
  }
}

// The card's figure and pet move with the renderer's clock only: the same
// reading draws the same pixels, a reading one step later another frame.
TEST_F(SettingsTest, CardFiguresMoveByTheInjectedClockOnly) {
  const RenderModel m = model();
  const UserState& me = m.house.users.at("u_norte");
  // Renders just the card, on a target of its own size, and returns the pixels.
  auto card = [&] {
    return page([&](Renderer2D& r, WorldView::SpritePack& pack, UiHitAreas&) {
                 r.drawProfileCard(m, pack, me, {0, 0, 236, 330});
               },
                236, 330)
        .pixels();
  };
  // Two readings in the same figure and pet frames: 0 and 100 ms past a
  // multiple of both periods (170 and 260).
  clock.setMonotonic(170 * 260 * 100);
  const Picture a = card();
  clock.advance(100);
  const Picture b = card();
  EXPECT_EQ(a.bytes, b.bytes);
  // Now 270 past the common multiple: beyond 170 and 260 but short of 340, so both the figure and
  // the pet have moved on by one frame.
  clock.advance(170); // the next walking frame, and the pet's too
  const Picture c = card();
  EXPECT_NE(a.bytes, c.bytes);
}

// These three pages show the own member's data. With an id that isn't in the house they must draw
// no controls, while the tabs still work to leave the page.
TEST_F(SettingsTest, OwnMemberMissingLeavesThePagesEmptyButTheFrameDrawn) {
  for (int32_t page : {0, 1, 2}) {
    SCOPED_TRACE(page);
    RenderModel m = settings(page);
    m.myId = "u_nadie";
    const Shot s = shot(m);
    ASSERT_TRUE(s.ok());
    EXPECT_NE(s.action("settings:7"), nullptr);
    EXPECT_EQ(s.action(focusId(Field::ProfileName)), nullptr);
    EXPECT_EQ(s.action("look:random"), nullptr);
    EXPECT_EQ(s.action("pet:"), nullptr);
  }
}

// The voice page alone, 356 wide (20 meter bars) unless said otherwise.
class VoicePageTest : public SettingsTest {
protected:
  // The page starts at the origin, and widths can be chosen to change the number of meter bars.
  Shot voice(const RenderModel& m, float w = 356) {
    return page([&](Renderer2D& r, WorldView::SpritePack&, UiHitAreas& a) { r.drawVoice(m, {0, 0, w, 500}, a); });
  }
  // Meter bars have no id or key of their own to ask for, so they are picked out by their top,
  // height and width among all the filled rounded rectangles.
  static std::vector<const DrawOp*> bars(const Shot& s) {
    std::vector<const DrawOp*> out;
    for (const DrawOp* op : s.opsOf(DrawKind::FillRoundRect))
      if (op->rect.y == 136 && op->rect.h == 24 && op->rect.w == 5) out.push_back(op);
    return out;
  }
};

// Bars light up from the left by level. On a meter of 20, the last two use the hot colour once
// they are reached: 0.9 lights 18 in the plain colour, and 1.0 adds two hot ones.
TEST_F(VoicePageTest, MeterBarColoursAtThreeLevels) {
  const css::Color hot = renderer->fillOf(".status-dnd"), lit = renderer->fillOf(".status-available"),
                   off = renderer->fillOf(".slider");
  // If two of the colours were equal, the letters below couldn't tell the bars apart and the
  // comparison would mean nothing.
  ASSERT_FALSE(sameColor(hot, lit));
  ASSERT_FALSE(sameColor(lit, off));
  struct Case {
    float level;
    std::string colours; // h hot, l lit, o off, bar by bar
  };
  const Case cases[] = {
      {0.9f, std::string(18, 'l') + "oo"},
      {1.0f, std::string(18, 'l') + "hh"},
      {0.0f, std::string(20, 'o')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    RenderModel m = model();
    m.micLevel = c.level;
    const Shot s = voice(m);
    const auto b = bars(s);
    ASSERT_EQ(b.size(), 20u);
    std::string got;
    for (size_t i = 0; i < b.size(); ++i) {
      // Bars start at 176 and are 9 apart, so a page 356 wide has (356 - 176) / 9 = 20.
      expectRect(b[i]->rect, {176 + 9.0f * i, 136, 5, 24});
      // A colour that is none of the three becomes "?", which makes the string differ at that bar.
      got += sameColor(b[i]->color, hot) ? 'h' : sameColor(b[i]->color, lit) ? 'l' : sameColor(b[i]->color, off) ? 'o' : '?';
    }
    EXPECT_EQ(got, c.colours);
  }
  // Only whole bars count: 224 / 9 gives 24, and 8 / 9 gives none, so a narrow page draws an empty
  // meter.
  EXPECT_EQ(bars(voice(model(), 400)).size(), 24u);
  EXPECT_EQ(bars(voice(model(), 184)).size(), 0u);
}

// With w at 600 the columns are 288 wide, the second starting at 312. The key's button is at 290
// because the model's sensitivity is automatic, with no slider row above it.
TEST_F(VoicePageTest, TextsOfDevicesVolumesAndTheKey) {
  const float w = 600, c = (w - 24) / 2, x2 = c + 24;
  struct Case {
    const char* name;
    // A plain function pointer is enough, since none of the lambdas captures anything.
    void (*set)(RenderModel&);
    std::vector<std::pair<RectF, std::string>> texts;
  };
  const Case cases[] = {
      {"defaults",
       [](RenderModel&) {},
       {{{36, 20, c - 72, 36}, "El del sistema"},
        {{x2 + 36, 20, c - 72, 36}, "El del sistema"},
        {{c - 60, 72, 60, 16}, "100 %"},
        {{x2 + c - 60, 72, 60, 16}, "100 %"},
        {{0, 130, 160, 36}, "Probar micrófono"},
        {{w - 160, 236 + 54, 160, 48}, "Tecla: V"}}},
      {"named and armed",
       [](RenderModel& m) {
         // An armed key must show the prompt in place of the key's name, and a running test
         // changes its button's text.
         m.inputDevice = u"Micrófono USB";
         m.pttKeyArmed = true;
         m.micTest = true;
         m.outputVolume = 0.7f;
       },
       {{{36, 20, c - 72, 36}, "Micrófono USB"},
        {{x2 + c - 60, 72, 60, 16}, "70 %"},
        {{0, 130, 160, 36}, "Terminar prueba"},
        {{w - 160, 236 + 54, 160, 48}, "Apretá una tecla..."}}},
      // A stored gain far past the slider's 3 still shows a number.
      {"gain past the slider",
       [](RenderModel& m) {
         // As a percentage this gain would be 1e40, past what a float can hold; the text is held
         // at 1000000.
         m.micGain = 1e38f;
         m.pttKey = "F13";
       },
       {{{c - 60, 72, 60, 16}, "1000000 %"}, {{w - 160, 236 + 54, 160, 48}, "Tecla: F13"}}},
      // No sound server: one notice across both device rows, the rest as ever.
      {"no sound server",
       [](RenderModel& m) {
         // A device is chosen on purpose: the notice must replace its name, while the volumes and
         // the test button keep their texts.
         m.soundServer = false;
         m.inputDevice = u"Micrófono USB";
       },
       {{{12, 20, w - 24, 36}, "No hay servidor de sonido: la voz y los sonidos están apagados"},
        {{c - 60, 72, 60, 16}, "100 %"},
        {{0, 130, 160, 36}, "Probar micrófono"}}},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    RenderModel m = model();
    cs.set(m);
    const Shot s = voice(m, w);
    ASSERT_TRUE(targetOk(s.target));
    for (const auto& [rect, text] : cs.texts) EXPECT_EQ(textAt(s, rect), text) << text;
  }
  // The default device has one wording; the other must not turn up anywhere on the page.
  EXPECT_EQ(voice(model(), w).textOf(u"El de Windows"), nullptr);
  // The cases above look at given places. Here the whole page is searched, so the device names and
  // the heading can't have been drawn elsewhere under the notice.
  RenderModel silent = model();
  silent.soundServer = false;
  silent.inputDevice = u"Micrófono USB";
  const Shot s = voice(silent, w);
  EXPECT_EQ(s.textOf(u"Micrófono USB"), nullptr);
  EXPECT_EQ(s.textOf(u"El del sistema"), nullptr);
  EXPECT_EQ(s.textOf(u"MICRÓFONO"), nullptr);
}

// Rows are 54 apart: 236, 290 and 344. Manual mode puts the slider and its hint before them and
// adds 46 to each, so the noise switch goes from 236 to 282.
TEST_F(VoicePageTest, SensitivitySliderPushesTheRowsBelowDown) {
  for (const bool automatic : {true, false}) {
    SCOPED_TRACE(automatic);
    RenderModel m = model();
    m.autoSensitivity = automatic;
    const Shot s = voice(m, 600);
    const float d = automatic ? 0 : 46;
    EXPECT_EQ(s.action("slider:sens") != nullptr, !automatic);
    EXPECT_EQ(s.textOf(u"Solo se manda lo que pasa el punto") != nullptr, !automatic);
    expectAreas(s, {{"toggle:noise", {0, 236 + d, 600, 48}},
                    {"ptt", {0, 290 + d, 430, 48}},
                    {"ptt-key", {440, 290 + d, 160, 48}},
                    {"toggle:sounds", {0, 344 + d, 288, 48}},
                    {"slider:sounds", {312 + 4, 346 + d + 20, 280, 24}}});
  }
}

// The add button is active only in the case with a last program to name, and the hint then quotes
// that program. Hiding the activity replaces the whole row's text.
TEST_F(SettingsTest, ActivityRowAndTheProgramLine) {
  struct Case {
    bool shareGame;
    std::string last;
    std::string row, hint, addKey;
  };
  const Case cases[] = {
      {true, "", "", "Abrí el juego, volvé acá y ponele nombre.", ".modal .button"},
      {false, "mijuego.exe", "Tu actividad está oculta",
       "Último programa que usaste: mijuego.exe. Ponele el nombre del juego.", ".modal .button.active"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shareGame);
    RenderModel m = model();
    m.shareGame = c.shareGame;
    m.lastProgram = c.last;
    const Shot s = page([&](Renderer2D& r, WorldView::SpritePack&, UiHitAreas& a) { r.drawActivity(m, {0, 0, 600, 400}, a); });
    const std::string row = textAt(s, {14, 150, 572, 40});
    // The shared row says more than the game's name, so the name is searched for in it; the hidden
    // row is compared in full.
    if (c.shareGame)
      EXPECT_NE(row.find("Counter-Strike 2"), std::string::npos) << row;
    else
      EXPECT_EQ(row, c.row);
    EXPECT_EQ(textAt(s, {0, 230, 600, 34}), c.hint);
    EXPECT_EQ(keyOfBoxAt(s, {508, 254, 92, 32}), c.addKey);
  }
}

// The bots page alone, 640 x h.
class BotsPageTest : public SettingsTest {
protected:
  // The draft in the model decides what the editor shows, so the tests change that and leave the
  // page's size alone unless the height matters.
  Shot bots(const RenderModel& m, float h = 460) {
    return page([&](Renderer2D& r, WorldView::SpritePack& pack, UiHitAreas& a) { r.drawBots(m, pack, {0, 0, 640, h}, a); });
  }
};

// Saving is open to a new bot, to the bot's owner and to the PC that hosts the room. Deleting
// follows the same rule, except that a new bot has nothing to delete.
TEST_F(BotsPageTest, SaveAndDeleteByWhoMaySave) {
  const float h = 460, X = 194;
  struct Case {
    const char* name;
    std::string id, owner;
    bool hosting;
    std::string save; // the save button's text; empty: no button
    bool del;
    bool newActive;
  };
  const Case cases[] = {
      {"new", "", "", false, "Crear", false, true},
      {"own", "bot:1", "u_norte", false, "Guardar", true, false},
      {"another's, guest PC", "bot:1", "u_sur", false, "", false, false},
      {"another's, hosting PC", "bot:1", "u_sur", true, "Guardar", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderModel m = model();
    m.hosting = c.hosting;
    // Starts from an empty draft so that nothing but the id and the owner decides the buttons. An
    // empty id means a bot not yet created.
    m.botDraft = {};
    m.botDraft.id = c.id;
    m.botDraft.owner = c.owner;
    const Shot s = bots(m, h);
    // The button is checked both as a hit area and as text, so neither can remain without the
    // other.
    EXPECT_EQ(s.action("bot-save") != nullptr, !c.save.empty());
    EXPECT_EQ(textAt(s, {X, h - 38, 140, 36}), c.save.empty() ? "<none>" : c.save);
    EXPECT_EQ(s.action("bot-del") != nullptr, c.del);
    if (c.del) {
      EXPECT_EQ(textAt(s, {X + 150, h - 38, 110, 36}), "Eliminar");
      EXPECT_EQ(keyOfBoxAt(s, {X + 150, h - 38, 110, 36}), ".modal .button.danger");
    }
    // The list marks what is being edited: the "new" button for a draft without id, otherwise the
    // bot's row.
    EXPECT_EQ(keyOfBoxAt(s, {0, 44, 170, 36}), c.newActive ? ".modal .button.active" : ".modal .button");
    EXPECT_EQ(keyOfBoxAt(s, {0, 0, 170, 40}), c.id.empty() ? ".modal .channel" : ".modal .channel.active");
  }
}

// Reply rows are 32 apart from 258. At a height of 514 five of the eight fit above the save
// button's block; the rest must leave no delete button behind.
TEST_F(BotsPageTest, RepliesStopAboveTheBottomBlock) {
  RenderModel m = model();
  m.botDraft = m.house.bots.front();
  // Eight one-letter triggers give a known order. The bot's own two are removed so that row 0 is
  // "a" and row 4 is "e".
  for (char t = 'a'; t <= 'h'; ++t) m.botDraft.replies[std::string(1, t)] = "respuesta";
  m.botDraft.replies.erase("reglas");
  m.botDraft.replies.erase("server");
  const Shot s = bots(m, 514);
  int shown = 0;
  for (const HitArea& a : s.areas.actions)
    if (a.id.rfind("bot-unreply:", 0) == 0) ++shown;
  EXPECT_EQ(shown, 5);
  // The fifth row's top is 258 + 128 = 386, with the button 1 below it. Its right end is the
  // editor's: 194 + 446 = 640.
  expectAreas(s, {{"bot-unreply:e", {194 + 446 - 32, 258 + 4 * 32 + 1, 28, 26}}});
  EXPECT_EQ(textAt(s, {194 + 12, 258 + 32, 100, 28}), "!b");
}

// The bot is added to the list of bots but not to the members, where its look would come from. Its
// row, name and hit area must still be drawn.
TEST_F(BotsPageTest, ABotWithoutAMemberRecordHasNoHead) {
  RenderModel m = model();
  HouseBot lone;
  lone.id = "bot:2";
  lone.name = "Solo";
  m.house.bots.push_back(lone);
  const Shot s = bots(m);
  // Each row takes 44, so the second bot moves the "new" button from 44 to 88.
  expectAreas(s, {{"bot:bot:2", {0, 44, 170, 40}}, {"bot-new", {0, 88, 170, 36}}});
  EXPECT_EQ(textAt(s, {44, 44, 120, 40}), "Solo");
  int heads = 0; // the heads are the bitmaps inside the rows' 28-wide squares
  for (const DrawOp* op : s.opsOf(DrawKind::Bitmap))
    if (op->rect.x >= 8 && op->rect.x + op->rect.w <= 36.01f && op->rect.y >= 6) ++heads;
  EXPECT_LE(heads, 1);
  // The count above would still pass if the one head were in the wrong row; no bitmap may start
  // within the second bot's row, from 44 to 84.
  for (const DrawOp* op : s.opsOf(DrawKind::Bitmap)) EXPECT_FALSE(op->rect.y >= 44 && op->rect.y < 84);
}

} // namespace
} // namespace vl::test

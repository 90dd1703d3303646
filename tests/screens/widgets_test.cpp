// The widgets drawn one by one on a small target: their keys with state and
// pointer classes, their recorded areas, the tooltip request, the text
// field's scroll, password bullets, selection and caret, the dialog frame,
// sliders and meters, switch rows, panel rows, the day caption and the name
// conversion.

#include "tests/screens/screens_fixture.h"

#include "model/text.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vl::test {
namespace {

// Channels are floats that may come out of arithmetic, so they are compared within 1e-4 and not
// for equality. Alpha counts like the other three.
bool sameColor(const css::Color& a, const css::Color& b) {
  return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f &&
         std::fabs(a.a - b.a) < 1e-4f;
}

// The frame stays open from SetUp to TearDown, so a test calls the widgets directly. Each draw
// goes two ways: the renderer's recorder appends its operations to "ops", and the widget adds its
// clickable rectangles to "areas". A test that needs another target must end this frame first and
// begin it again afterwards.
class WidgetTest : public ScreenTest {
protected:
  void SetUp() override {
    ScreenTest::SetUp();
    target = makeImageTarget(400, 300, 96);
    // The lambda holds "this", so it must not outlive the fixture; TearDown clears it.
    renderer->recorder = [this](const DrawOp& op) { ops.push_back(op); };
    renderer->beginFrame(target);
  }
  void TearDown() override {
    renderer->endFrame();
    renderer->recorder = nullptr;
  }

  // The result keeps the drawing order, so back() is the last one drawn. The pointers lead into
  // "ops": they hold only until the next draw, which may move the vector's elements, or until
  // restart().
  std::vector<const DrawOp*> of(DrawKind kind) const {
    std::vector<const DrawOp*> out;
    for (const DrawOp& op : ops)
      if (op.kind == kind) out.push_back(&op);
    return out;
  }
  // Null when nothing of that kind was drawn, which is why the tests assert on it before they read
  // through it.
  const DrawOp* first(DrawKind kind) const {
    auto v = of(kind);
    return v.empty() ? nullptr : v.front();
  }
  // Only the recordings go. The model keeps its focus, hover id and fields, so a case must set
  // again whatever it doesn't want to inherit from the one before.
  void restart() {
    ops.clear();
    areas = UiHitAreas();
  }

  CanvasTarget target;
  std::vector<DrawOp> ops;
  UiHitAreas areas;
  RenderModel model;
};

TEST_F(WidgetTest, ButtonsComposeTheirKeysAndRecordTheirIds) {
  struct Case {
    std::string scope, extra, hover;
    bool active;
    std::string key;
  };
  // The key is the scope, a space if there is one, ".button", then ".active" or the extra class,
  // and ":hover" at the end. The fourth case gives ".modal .button.active:hover".
  const Case cases[] = {
      {"", "", "", false, ".button"},
      {"", "", "go", false, ".button:hover"},
      {"", "", "go:1", false, ".button"}, // only the exact id is hovered
      {".modal", "", "go", true, ".modal .button.active:hover"},
      {".modal", ".danger", "", false, ".modal .button.danger"},
  };
  for (const Case& c : cases) {
    // Without this, first() would find the first case's box again and the count of one area below
    // would fail from the second case on.
    restart();
    model.hoverId = c.hover;
    renderer->button(model, areas, c.scope, "go", {10, 20, 100, 30}, u"Ir", c.active, c.extra);
    ASSERT_TRUE(first(DrawKind::Box));
    EXPECT_EQ(first(DrawKind::Box)->key, c.key);
    ASSERT_TRUE(first(DrawKind::Text));
    EXPECT_EQ(first(DrawKind::Text)->key, c.key);
    // The label gives up one DIP at each side: x is 10 + 1 = 11 and the width 100 - 2 = 98. The
    // clickable area below keeps the full rectangle.
    expectRect(first(DrawKind::Text)->rect, {11, 20, 98, 30});
    ASSERT_EQ(areas.actions.size(), 1u);
    EXPECT_EQ(areas.actions[0].id, "go");
    expectRect(areas.actions[0].rect, {10, 20, 100, 30});
  }
}

TEST_F(WidgetTest, AHoveredIconButtonAsksForItsTooltip) {
  const RectF rect{10, 58, 40, 40};
  model.hoverId = "view:chat";
  renderer->iconButton(model, areas, ".rail", "view:chat", rect, "chat", u"Chat", true, {}, 20);
  EXPECT_EQ(first(DrawKind::Box)->key, ".rail .icon-button.active:hover");
  ASSERT_TRUE(first(DrawKind::Icon));
  EXPECT_EQ(first(DrawKind::Icon)->key, ".rail .icon-button.active:hover");
  // The icon of 20 leaves (40 - 20) / 2 = 10 on each side of the button: x is 10 + 10 = 20 and y
  // is 58 + 10 = 68.
  expectRect(first(DrawKind::Icon)->rect, {20, 68, 20, 20}); // centred at its size
  EXPECT_EQ(renderer->tooltipText, u"Chat");
  EXPECT_EQ(renderer->tooltipAnchor, rect);
  // Not hovered, or hovered without a tooltip: nothing is asked for.
  renderer->tooltipText.clear();
  // The hover id is still "view:chat", so this button is not under the pointer although it has a
  // tooltip.
  renderer->iconButton(model, areas, ".rail", "view:house", rect, "home", u"Casa", false, {}, 20);
  // This one has the hovered id but an empty tooltip. Its ":hover" key, checked below, proves that
  // the pointer was seen and that only the missing text kept the request away.
  renderer->iconButton(model, areas, ".modal", "view:chat", rect, "close", {}, false, ".off", 16);
  EXPECT_TRUE(renderer->tooltipText.empty());
  EXPECT_EQ(of(DrawKind::Box).back()->key, ".modal .icon-button.off:hover");
  // There was no restart() in between, so the areas of the three buttons add up.
  ASSERT_EQ(areas.actions.size(), 3u);
}

TEST_F(WidgetTest, TextFieldKeysPlaceholderAndScroll) {
  const RectF rect{20, 50, 200, 40};
  // Caret and anchor are set to the same place, so none of these draws has a selection.
  auto draw = [&](int32_t focus, std::string hover, std::u16string text, size_t caret) {
    restart();
    model.focus = focus;
    model.hoverId = std::move(hover);
    model.fields[Field::Chat].text = std::move(text);
    model.fields[Field::Chat].caret = model.fields[Field::Chat].anchor = caret;
    renderer->input(model, areas, ".dock", Field::Chat, rect, u"Decir algo", false);
  };
  // The focused field takes ":focus" even under the pointer.
  draw(Field::Chat, "focus:1", u"", 0);
  EXPECT_EQ(first(DrawKind::Box)->key, ".dock .input:focus");
  ASSERT_EQ(areas.actions.size(), 1u);
  EXPECT_EQ(areas.actions[0].id, "focus:1");
  ASSERT_TRUE(first(DrawKind::Text));
  EXPECT_EQ(first(DrawKind::Text)->key, ".dock .input:focus .placeholder");
  EXPECT_EQ(first(DrawKind::Text)->text, "Decir algo");
  // The padding is 12 DIPs on each side: x is 20 + 12 = 32 and the width 200 - 24 = 176. The text
  // area below is the same one.
  expectRect(first(DrawKind::Text)->rect, {32, 50, 176, 40});
  EXPECT_FALSE(first(DrawKind::Layout)); // nothing typed
  draw(Field::None, "focus:1", u"hola", 4);
  EXPECT_EQ(first(DrawKind::Box)->key, ".dock .input:hover");
  EXPECT_FALSE(first(DrawKind::Text)); // no placeholder over a text
  EXPECT_FALSE(first(DrawKind::Line)); // no caret unfocused

  // A long text: the focused field scrolls the caret 6 DIPs inside its right
  // edge; an unfocused one shows its start.
  const std::u16string longText(80, u'a');
  // Measured under the focused key, because the scroll expected below is that of the focused field
  // and a style may differ between keys.
  const float width = renderer->textWidth(longText, ".dock .input:focus");
  // A precondition of the scroll checks: a text that fits in the 176 DIPs would not have to move
  // at all.
  ASSERT_GT(width, 176);
  draw(Field::Chat, "", longText, longText.size());
  ASSERT_TRUE(first(DrawKind::Layout));
  // The caret stands at the text's end and must land at 176 - 6 = 170 within the area, so the text
  // starts width - 170 to the left of it. A width of 500 would put its start at 32 - 330 = -298.
  EXPECT_NEAR(first(DrawKind::Layout)->rect.x, 32 - (width - 170), 0.05f);
  ASSERT_TRUE(first(DrawKind::Line));
  // The text area ends at 208, the caret stands 6 before that, and its line is drawn half a DIP
  // further on: 202.5.
  EXPECT_NEAR(first(DrawKind::Line)->rect.x, 20 + 12 + 176 - 6 + 0.5f, 0.05f);
  // The caret leaves 7 DIPs free above and below in the box of 40: y is 50 + 7 = 57 and the height
  // 40 - 14 = 26.
  EXPECT_NEAR(first(DrawKind::Line)->rect.y, 57, 0.01f);
  EXPECT_NEAR(first(DrawKind::Line)->rect.h, 26, 0.01f);
  // The model's caret is still at the end of the text; without the focus it has no say in the
  // scroll.
  draw(Field::None, "", longText, longText.size());
  EXPECT_NEAR(first(DrawKind::Layout)->rect.x, 32, 0.01f);
  // The text is clipped to its area inside the padding.
  ASSERT_TRUE(first(DrawKind::Clip));
  expectRect(first(DrawKind::Clip)->rect, {32, 50, 176, 40});
}

// A user's own text, in any script, shows inside its field, focused or
// not, at both densities: a right-to-left one from the right edge, the
// caret at the text's start and a whole selection over all of it.
TEST_F(WidgetTest, FieldsShowTextOfEitherDirectionInsideTheirBox) {
  struct Case {
    std::u16string text;
    bool fromTheRight;
  } cases[] = {
      {u"\u0645\u0631\u062D\u0628\u0627 \u0633\u0644\u0627\u0645", true}, // Arabic
      {u"\u05E9\u05DC\u05D5\u05DD", true},                                // Hebrew
      {u"\u202EAna Torres", true},                                       // right-to-left override first
      {u"Ana \u0645\u0631\u062D\u0628\u0627", false},                     // left-to-right first
      {u"Ana Torres", false},
      {u"", false}, // the placeholder
  };
  // The helper below opens a frame of its own on a new target for each picture, so the fixture's
  // frame is closed here and opened again at the end, where TearDown expects it.
  renderer->endFrame();
  const RectF rect{20, 30, 240, 38};
  const std::u16string placeholder = u"Tu nombre";
  // Caret at 0 and anchor at the end select the whole text. The target grows with the density, 450
  // by 150 pixels at 144 dpi, while the field's rectangle stays in DIPs.
  auto draw = [&](const std::u16string& text, float dpi, bool focused, std::u16string_view hint) {
    model.focus = focused ? Field::ProfileName : Field::None;
    TextField& f = model.fields[Field::ProfileName];
    f.text = text;
    f.caret = 0;
    f.anchor = text.size();
    CanvasTarget t = makeImageTarget(int32_t(300 * dpi / 96), int32_t(100 * dpi / 96), dpi);
    restart();
    renderer->beginFrame(t);
    renderer->input(model, areas, ".modal", Field::ProfileName, rect, hint, false);
    renderer->endFrame();
    return targetPixels(t);
  };
  for (float dpi : {96.0f, 144.0f})
    for (bool focused : {false, true})
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi, focused " << focused << ", " << wideToUtf8(c.text));
        // 600 ms falls in the hidden half of the blink, 530 to 1059, so the caret adds no ink to
        // either picture.
        clock.setMonotonic(600); // the caret hidden
        // The same field at the same density and focus, but with neither text nor hint. What
        // differs in the next picture therefore comes from the text and not from the box.
        const Picture bare = draw(u"", dpi, focused, u"");
        const Picture drawn = draw(c.text, dpi, focused, placeholder);
        // An empty field shows its hint, so that is the text whose width the ink must reach.
        const std::u16string& shown = c.text.empty() ? placeholder : c.text;
        const float width = renderer->textWidth(shown, ".modal .input");
        const RectF ink = inkBetween(drawn, bare, dpi, {0, 0, 300, 100});
        // Inside the padding, and the whole text (less its side bearings).
        ASSERT_GT(ink.w, 0) << "nothing drawn";
        // The padding again: the ink must stay between 20 + 12 = 32 and 260 - 12 = 248, even when
        // the text starts from the right.
        EXPECT_GE(ink.x, rect.x + 12 - 0.01f);
        EXPECT_LE(ink.x + ink.w, rect.x + rect.w - 12 + 0.01f);
        EXPECT_GE(ink.w, width - 3);
        if (c.fromTheRight)
          EXPECT_NEAR(ink.x + ink.w, rect.x + rect.w - 13, 2.5f);
        else
          EXPECT_NEAR(ink.x, rect.x + 12, 2.5f);
        // Without the focus there is neither caret nor selection, and an empty text has nothing to
        // select.
        if (!focused || c.text.empty()) continue;
        // The caret at the text's start, the selection over all of it.
        clock.setMonotonic(0);
        // Drawn again at time 0, where the caret is shown. This refills "ops", which the checks
        // below read.
        draw(c.text, dpi, true, placeholder);
        const DrawOp* caret = first(DrawKind::Line);
        ASSERT_TRUE(caret);
        // The start of a right-to-left text is its right end, so caret position 0 is expected
        // there.
        EXPECT_NEAR(caret->rect.x, c.fromTheRight ? ink.x + ink.w : ink.x, 2.5f);
        // The limits start inverted so that the first box sets both. The loop spans every
        // selection box, since a text of mixed direction may need more than one. If none was drawn
        // they keep their huge values and the checks fail.
        float from = 1e9f, to = -1e9f;
        for (const DrawOp* op : of(DrawKind::Box))
          if (op->key.find(".selection") != std::string::npos)
            from = std::min(from, op->rect.x), to = std::max(to, op->rect.x + op->rect.w);
        EXPECT_NEAR(from, ink.x, 2.5f);
        EXPECT_NEAR(to, ink.x + ink.w, 2.5f);
      }
  renderer->beginFrame(target);
}

TEST_F(WidgetTest, PasswordBulletsCarrySelectionAndCaret) {
  const RectF rect{20, 50, 300, 40};
  model.focus = Field::RoomKey;
  TextField& f = model.fields[Field::RoomKey];
  f.text = u"ab\U0001F600c"; // five code units: a surrogate pair counts as two
  // With the caret at 5 and the anchor at 2, the selection covers the code units 2, 3 and 4, the
  // two halves of the pair and the "c".
  f.caret = 5;
  f.anchor = 2;
  renderer->input(model, areas, ".modal", Field::RoomKey, rect, u"Clave", true);
  const std::string key = ".modal .input:focus";
  // One bullet stands for one code unit, so caret and anchor serve directly as bullet counts, with
  // no step back to characters.
  auto bullets = [&](size_t n) { return renderer->textWidth(std::u16string(n, u'\u2022'), key); };
  const DrawOp* selection = nullptr;
  for (const DrawOp* op : of(DrawKind::Box))
    if (op->key == key + " .selection") selection = op;
  ASSERT_TRUE(selection);
  // It starts after two bullets and is three bullets wide, 5 DIPs inside the box above and below:
  // y is 50 + 5 = 55 and the height 40 - 10 = 30.
  expectRect(selection->rect, {32 + bullets(2), 55, bullets(5) - bullets(2), 30}, 0.05f);
  ASSERT_TRUE(first(DrawKind::Line));
  EXPECT_NEAR(first(DrawKind::Line)->rect.x, 32 + bullets(5) + 0.5f, 0.05f);
  // No selection without the focus.
  restart();
  model.focus = Field::None;
  renderer->input(model, areas, ".modal", Field::RoomKey, rect, u"Clave", true);
  for (const DrawOp* op : of(DrawKind::Box)) EXPECT_EQ(op->key.find(".selection"), std::string::npos);
}

TEST_F(WidgetTest, TheCaretBlinksByTheClock) {
  model.focus = Field::Chat;
  model.fields[Field::Chat].text = u"hola";
  // Each half of the blink lasts 530 ms. The times sit on both sides of each change: 529 is the
  // last shown, 530 the first hidden, 1059 the last hidden and 1060 begins the next round.
  const std::vector<std::pair<int64_t, bool>> times = {
      {0, true}, {529, true}, {530, false}, {1059, false}, {1060, true}};
  for (const auto& [ms, shown] : times) {
    restart();
    clock.setMonotonic(ms);
    renderer->input(model, areas, "", Field::Chat, {0, 0, 200, 40}, u"", false);
    EXPECT_EQ(first(DrawKind::Line) != nullptr, shown) << ms;
  }
}

TEST_F(WidgetTest, TheDialogFrameIsKeptInsideTheWindow) {
  const RectF r = renderer->dialog(model, areas, 700, 500, 880, 590, u"Ajustes", 0);
  // The wanted 880 by 590 doesn't fit in 700 by 500, so the frame shrinks to leave 12 DIPs on each
  // side: 700 - 24 = 676 and 500 - 24 = 476.
  expectRect(r, {12, 12, 676, 476});
  ASSERT_EQ(areas.actions.size(), 2u);
  EXPECT_EQ(areas.actions[0].id, "modal");
  expectRect(areas.actions[0].rect, r);
  EXPECT_EQ(areas.actions[1].id, "close"); // after "modal", so it wins
  // The frame's right edge is at 688. The button of 32 ends 14 before it, so x is 688 - 14 - 32 =
  // 642, and its top is 12 below the frame's.
  expectRect(areas.actions[1].rect, {642, 24, 32, 32});
  ASSERT_TRUE(first(DrawKind::Text));
  EXPECT_EQ(first(DrawKind::Text)->key, ".modal .title");
  expectRect(first(DrawKind::Text)->rect, {34, 26, 556, 26});
  EXPECT_EQ(of(DrawKind::Box).back()->key, ".modal .icon-button");
  restart();
  // A frame that fits keeps its size and is centred: (1120 - 780) / 2 = 170 and (740 - 600) / 2 =
  // 70. The last argument, 30 here, doesn't move it.
  expectRect(renderer->dialog(model, areas, 1120, 740, 780, 600, u"", 30), {170, 70, 780, 600});
}

TEST_F(WidgetTest, SlidersAndMeters) {
  const RectF rect{10, 10, 200, 20};
  // The expected colours are asked of the renderer by key, so a change of style doesn't break the
  // test.
  const css::Color accent = renderer->fillOf(".button.active"), ok = renderer->fillOf(".status-available"),
                   busy = renderer->fillOf(".status-busy");
  struct Case {
    float value, level;
    float fillWidth, knobX;
    css::Color fill;
  };
  // The value is held to 0..1 and places the knob at 10 + 200 * value. With a negative level the
  // bar shows the value in the accent colour. Otherwise the bar shows the level, and its colour
  // tells whether it reached the value: 0.5 against 0.5 does, 0.4 doesn't. No bar is narrower than
  // 6.
  const Case cases[] = {
      {1.4f, -1, 200, 210, accent}, // past the end: the knob at the right end
      {0.25f, -1, 50, 60, accent},
      {-3, -1, 6, 10, accent},      // a stub at the left
      {0.5f, 0, 6, 110, busy},      // a meter at level 0 still shows 6 DIPs
      {0.5f, 0.6f, 120, 110, ok},   // the level reached the knob
      {0.5f, 0.5f, 100, 110, ok},
      {0.5f, 0.4f, 80, 110, busy},
      {-1, 0.3f, 60, 10, ok},       // no threshold: always lit
      {2, 1.5f, 200, 210, ok},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value << " level " << c.level);
    restart();
    renderer->slider(areas, "mic", rect, c.value, c.level);
    ASSERT_TRUE(first(DrawKind::Box));
    EXPECT_EQ(first(DrawKind::Box)->key, ".slider");
    // The track of 6 is centred in the height of 20: y is 10 + 7 = 17.
    expectRect(first(DrawKind::Box)->rect, {10, 17, 200, 6});
    ASSERT_TRUE(first(DrawKind::FillRoundRect) && first(DrawKind::FillEllipse));
    // The track box fills first; the level or value bar is the last round rect.
    const DrawOp* bar = of(DrawKind::FillRoundRect).back();
    expectRect(bar->rect, {10, 17, c.fillWidth, 6});
    EXPECT_TRUE(sameColor(bar->color, c.fill));
    const DrawOp* knob = first(DrawKind::FillEllipse);
    // The knob's radius is 8 around the middle line at 20, so its top is at 12. At either end it
    // sticks out past the track by those 8 DIPs.
    expectRect(knob->rect, {c.knobX - 8, 12, 16, 16});
    EXPECT_TRUE(sameColor(knob->color, renderer->fillOf(".slider .knob")));
    ASSERT_EQ(areas.actions.size(), 1u);
    EXPECT_EQ(areas.actions[0].id, "slider:mic");
    expectRect(areas.actions[0].rect, rect);
  }
}

TEST_F(WidgetTest, SwitchRowsAndPanelRows) {
  for (bool on : {false, true}) {
    restart();
    model.hoverId = "share-audio";
    renderer->toggle(model, areas, "share-audio", 100, 200, 300, u"Con audio", u"Todo", on);
    const auto boxes = of(DrawKind::Box);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]->key, ".modal .row");
    EXPECT_EQ(boxes[1]->key, on ? ".modal .row .toggle.active:hover" : ".modal .row .toggle:hover");
    // The switch ends 14 DIPs before the row's right edge, 400 - 14 - 38 = 348, and is centred in
    // the row's 48: 200 + 14 = 214.
    expectRect(boxes[1]->rect, {348, 214, 38, 20});
    const DrawOp* knob = first(DrawKind::FillEllipse);
    ASSERT_TRUE(knob);
    // The knob's centre is 10 in from one end of the switch: 348 + 10 = 358 when off, 386 - 10 =
    // 376 when on.
    expectRect(knob->rect, {(on ? 376.0f : 358.0f) - 7, 217, 14, 14});
    EXPECT_TRUE(sameColor(knob->color, renderer->fillOf(boxes[1]->key + " .knob")));
    ASSERT_EQ(areas.actions.size(), 1u);
    // The whole row can be clicked, not only the switch.
    expectRect(areas.actions[0].rect, {100, 200, 300, 48});
  }
  restart();
  model.hoverId = "go:2";
  renderer->rowItem(model, areas, "go:2", {10, 10, 200, 34}, u"Estudio", true, 40);
  EXPECT_EQ(first(DrawKind::Box)->key, ".panel .channel.active:hover");
  // The text starts after the indent of 40 and stops 8 before the row's end: 200 - 40 - 8 = 152.
  expectRect(first(DrawKind::Text)->rect, {50, 10, 152, 34});
  EXPECT_EQ(areas.actions.at(0).id, "go:2");
}

TEST_F(WidgetTest, DayCaptionsByTheClocksCalendar) {
  struct Case {
    int64_t at;
    std::u16string want;
  };
  // kMidday falls on a 15 January, so 12 hours back is that day's first instant. The year appears
  // only for a day of another year, and a later day gets its date like an earlier one.
  const Case cases[] = {
      {kMidday - 12 * 3'600'000LL, u"Hoy"},               // midnight today
      {kMidday - 12 * 3'600'000LL - 1, u"14 de enero"},   // a millisecond before it
      {kMidday - 365 * 86'400'000LL, u"15 de enero de 2025"},
      {kMidday + 200 * 86'400'000LL, u"3 de agosto"},
  };
  for (const Case& c : cases) EXPECT_EQ(renderer->dayText(c.at), c.want) << c.at;
  EXPECT_EQ(Renderer2D::wideToName(u"Ñandú"), "Ñandú");
  // A lone surrogate has no UTF-8 form and becomes U+FFFD, the bytes EF BF BD. The literal is
  // split before "b" because that letter would otherwise be read as one more hex digit.
  EXPECT_EQ(Renderer2D::wideToName(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(Renderer2D::wideToName(u""), "");
}

} // namespace
} // namespace vl::test

// The frame's geometry: chat columns, the stream window and its picture's
// proportions, tooltip and toast boxes, dialogs, the dock and the card, and
// the rules that compose widget keys, scroll a field and blink its caret.

#include "screens/layout.h"

#include "tests/drawing/canvas_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vl {
namespace {

using test::expectRect;

bool finiteRect(const RectF& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.w) && std::isfinite(r.h);
}

css::Style column(float width, bool hidden = false) {
  css::Style s;
  s.width = width;
  s.hidden = hidden;
  return s;
}

TEST(ChatColumns, WidthsFollowTheStylesAndTheContentWidth) {
  struct Case {
    float W;
    css::Style sidebar, members;
    float wantSidebar, wantMembers;
  };
  const Case cases[] = {
      {959, column(-1), column(-1), 236, 0},        // C = 899: no member list
      {960, column(-1), column(-1), 236, 232},      // C = 900
      {960, column(232), column(400), 232, 270},    // a wide list stops at 0.3 C
      {960, column(-1, true), column(-1), 0, 232},  // no sidebar: messages from the rail on
      {560, column(400), column(-1), 180, 0},       // 0.36 C of a small window
      {1120, column(0), column(0, true), 236, 0},   // width 0 takes the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "W " << c.W << " sidebar " << c.sidebar.width);
    const ChatColumns cols = chatColumns(c.W, 740, c.sidebar, c.members);
    EXPECT_FLOAT_EQ(cols.sidebar, c.wantSidebar);
    EXPECT_FLOAT_EQ(cols.members, c.wantMembers);
    const float C = c.W - 60;
    expectRect(cols.sidebarRect, {60, 0, c.wantSidebar, 740});
    expectRect(cols.messagesRect, {60 + c.wantSidebar, 0, C - c.wantSidebar - c.wantMembers, 740});
    expectRect(cols.membersRect, {60 + C - c.wantMembers, 0, c.wantMembers, 740});
  }
}

TEST(StreamWindow, AFrameCountsOnlyWithBothSidesAndExactlyItsBytes) {
  struct Case {
    int32_t w, h;
    size_t bytes;
    float wantW, wantH;
  };
  const Case cases[] = {
      {1280, 720, 1280u * 720 * 4, 1280, 720},
      {4, 3, 48, 4, 3},
      {0, 720, 1280u * 720 * 4, 16, 9},  // bytes with a zero side
      {1280, 0, 16, 16, 9},
      {-4, -3, 48, 16, 9},               // negative sides make a positive product
      {1280, 720, 1280u * 720 * 4 - 1, 16, 9},
      {1280, 720, 0, 16, 9},             // no picture yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << ", " << c.bytes << " bytes");
    const Aspect a = streamAspect(c.w, c.h, c.bytes);
    EXPECT_FLOAT_EQ(a.w, c.wantW);
    EXPECT_FLOAT_EQ(a.h, c.wantH);
  }
}

TEST(StreamWindow, DockedAndBigPlaces) {
  struct Case {
    float W, H;
    int32_t size;
    Aspect aspect;
    RectF window, picture;
  };
  const Case cases[] = {
      // 16:9 docked in the usual window: 420 wide, bottom right.
      {1120, 740, 0, {}, {686, 379.75f, 420, 272.25f}, {686, 413.75f, 420, 236.25f}},
      // A small window: the picture is narrower than 240, the window is not.
      {560, 420, 0, {}, {306, 169.4375f, 240, 162.5625f}, {313.5f, 203.4375f, 225, 126.5625f}},
      // A tall picture docked: limited by half the height.
      {1120, 740, 0, {9, 16}, {866, 246, 240, 406}, {881.9375f, 280, 208.125f, 370}},
      // Big: centred over the content.
      {1120, 740, 1, {}, {80, 65.125f, 1020, 609.75f}, {80, 99.125f, 1020, 573.75f}},
      // Full screen under a dialog draws as big.
      {1120, 740, 2, {}, {80, 65.125f, 1020, 609.75f}, {80, 99.125f, 1020, 573.75f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << " x " << c.H << " size " << c.size);
    const StreamWindow s = streamWindow(c.W, c.H, c.size, c.aspect);
    expectRect(s.window, c.window);
    expectRect(s.picture, c.picture);
    EXPECT_GE(s.window.w, c.size == 0 ? 240.0f : 0.0f);
  }
}

TEST(StreamWindow, AWindowTooSmallForAPictureStaysFinite) {
  for (int32_t size : {0, 1}) {
    const StreamWindow s = streamWindow(50, 60, size, {});
    EXPECT_TRUE(finiteRect(s.window) && finiteRect(s.picture));
    EXPECT_GE(s.picture.w, 0);
    EXPECT_GE(s.picture.h, 0);
  }
}

TEST(Tooltip, PlacedAboveBesideTheRailOrBelowAndKeptInside) {
  struct Case {
    const char* what;
    RectF anchor;
    float textWidth, W;
    RectF want;
  };
  const Case cases[] = {
      {"above", {500, 300, 40, 40}, 60, 1120, {480, 268, 80, 26}},
      {"rail icon: right, centred", {10, 58, 40, 40}, 30, 1120, {58, 65, 50, 26}},
      {"rail status button", {8, 682, 44, 44}, 20, 1120, {60, 691, 40, 26}},
      {"crosses the rail's edge: above", {50, 300, 20, 20}, 20, 1120, {40, 268, 40, 26}},
      {"no room above: below", {500, 10, 40, 40}, 60, 1120, {480, 56, 80, 26}},
      {"right edge", {1090, 300, 30, 30}, 100, 1120, {996, 268, 120, 26}},
      {"left edge", {62, 300, 10, 10}, 120, 1120, {4, 268, 140, 26}},
      {"wider than the window", {500, 300, 40, 40}, 300, 200, {4, 268, 320, 26}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectRect(tooltipRect(c.anchor, c.textWidth, c.W), c.want);
  }
}

TEST(Toast, CentredAndCutToTheWindow) {
  expectRect(toastRect(100, 1120), {493, 16, 134, 36});
  expectRect(toastRect(5000, 1120), {16, 16, 1088, 36});
  expectRect(toastRect(1054, 1120), {16, 16, 1088, 36}); // exactly W - 32
}

TEST(Dialog, KeptInsideTheWindowOnWholeDips) {
  expectRect(dialogRect(700, 500, 880, 590), {12, 12, 676, 476});
  expectRect(dialogRect(1120, 740, 780, 600), {170, 70, 780, 600});
  expectRect(dialogRect(1121, 741, 780, 600), {170, 70, 780, 600}); // halves round down
}

TEST(HouseLayout, DockButtonsHeaderAndCard) {
  const RectF view{60, 0, 1000, 740};
  const RectF dock = dockRect(view);
  expectRect(dock, {378, 674, 364, 52});
  expectRect(dockButtonRect(dock, 0), {386, 680, 40, 40});
  expectRect(dockButtonRect(dock, 7), {694, 680, 40, 40});
  expectRect(placeHeaderRect(view, 100, 50.5f), {74, 14, 208.5f, 34});
  expectRect(closedCardRect({60, 0, 1060, 740}), {380, 285, 420, 170});
  expectRect(closedCardRect({60, 0, 300, 361}), {80, 95, 260, 170}); // narrow: 40 DIPs of margin
  EXPECT_FLOAT_EQ(railSettingsY(740), 634);
  EXPECT_FLOAT_EQ(railStatusY(740), 682);
}

TEST(WidgetKeys, StateClassesThenThePointerState) {
  struct Case {
    std::string scope, cls, extra;
    bool active, hover;
    std::string want;
  };
  const Case cases[] = {
      {"", ".button", "", false, false, ".button"},
      {"", ".button", "", false, true, ".button:hover"},
      {"", ".button", "", true, true, ".button.active:hover"},
      {".dock", ".icon-button", ".off", false, true, ".dock .icon-button.off:hover"},
      {".modal", ".button", ".danger", true, false, ".modal .button.danger.active"},
      {".rail", ".icon-button", "", true, false, ".rail .icon-button.active"},
  };
  for (const Case& c : cases) EXPECT_EQ(widgetKey(c.scope, c.cls, c.extra, c.active, c.hover), c.want);
  EXPECT_EQ(inputKey(".dock", true, true), ".dock .input:focus"); // focus wins over hover
  EXPECT_EQ(inputKey(".dock", true, false), ".dock .input:focus");
  EXPECT_EQ(inputKey("", false, true), ".input:hover");
  EXPECT_EQ(inputKey(".modal", false, false), ".modal .input");
}

TEST(TextFieldLayout, OnlyTheFocusedFieldScrollsItsCaretInside) {
  // A field 200 wide shows 176 DIPs from x = 12.
  struct Case {
    float caret, width;
    bool focused, rightToLeft;
    float x;
  } cases[] = {
      {500, 500, true, false, -318},  // caret at 12 + 176 - 6
      {170, 500, true, false, 12},    // exactly 6 inside
      {171, 500, true, false, 11},
      {500, 500, false, false, 12},   // unfocused: the start shows
      {0, 80, true, true, 107},       // ends 1 inside the right edge
      {80, 80, false, true, 107},
      {500, 500, false, true, -313},  // unfocused: the start (right end) shows
      {0, 500, true, true, 18},       // caret at the end: 6 inside the left edge
      {20, 500, true, true, -2},
      {490, 500, true, true, -313},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(inputTextX(c.caret, c.width, 200, c.focused, c.rightToLeft), c.x)
        << c.caret << " " << c.width << " " << c.focused << " " << c.rightToLeft;
  // 530 ms shown, 530 ms hidden.
  const std::vector<std::pair<int64_t, bool>> blink = {
      {0, true}, {529, true}, {530, false}, {1059, false}, {1060, true}, {1000000, true}};
  for (const auto& [ms, shown] : blink) EXPECT_EQ(caretShown(ms), shown) << ms;
}

TEST(DayCaption, TodayTheMonthAndTheYearWhenNotThisOne) {
  LocalTime today;
  today.year = 2026;
  today.month = 1;
  today.day = 15;
  auto day = [](int y, int m, int d) {
    LocalTime t;
    t.year = y;
    t.month = m;
    t.day = d;
    t.hour = 23;
    return t;
  };
  EXPECT_EQ(dayCaption(day(2026, 1, 15), today), u"Hoy");
  EXPECT_EQ(dayCaption(day(2026, 1, 14), today), u"14 de enero");
  EXPECT_EQ(dayCaption(day(2026, 9, 3), today), u"3 de septiembre");
  EXPECT_EQ(dayCaption(day(2025, 12, 31), today), u"31 de diciembre de 2025");
  EXPECT_EQ(dayCaption(day(2025, 1, 15), today), u"15 de enero de 2025"); // a year ago today
  EXPECT_EQ(decimal16(99), u"99");
  EXPECT_EQ(decimal16(-7), u"-7");
}

} // namespace
} // namespace vl

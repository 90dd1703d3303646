// The settings dialog's and the wizard's rules on their own: pages and steps
// out of range, banner texts, volume percentages (with stored values far
// past any slider), the level meter and the wizard's columns.

#include "screens/settings_layout.h"

#include "model/catalog.h"
#include "model/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace vl {
namespace {

// An unknown page number, below or above the table, falls to the last page, while an unknown step
// is clamped to the nearer end: -1 gives page 7 but step 0.
TEST(SettingsRules, PagesAndStepsOutOfRangeStayInTheirTables) {
  struct Case {
    int32_t number;
    size_t page;
    size_t step;
  };
  const Case cases[] = {
      {0, 0, 0}, {3, 3, 3}, {7, 7, 3}, {8, 7, 3}, {-1, 7, 0}, {INT32_MIN, 7, 0}, {INT32_MAX, 7, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(settingsPageIndex(c.number), c.page);
    EXPECT_EQ(startStepIndex(c.number), c.step);
  }
  // Checking the label catches a reordered table, which the index cases above would still pass.
  EXPECT_EQ(kSettingsPages()[7].label, "Sala y conexión");
  EXPECT_EQ(kStartSteps()[3], 7);
}

TEST(SettingsRules, TabColumnNarrowsBelow760) {
  EXPECT_EQ(settingsTabWidth(759), 132);
  // The width is compared as a fraction: 759.99 must not be rounded up to 760 first.
  EXPECT_EQ(settingsTabWidth(759.99f), 132);
  EXPECT_EQ(settingsTabWidth(760), 190);
}

TEST(SettingsRules, OnlyThirtyTwoLowerCaseHexDigitsNameAPicture) {
  const std::string lower = "0123456789abcdef0123456789abcdef";
  EXPECT_TRUE(isPictureHash(lower));
  EXPECT_FALSE(isPictureHash("0123456789ABCDEF0123456789ABCDEF"));
  // 31 digits, then 33, then a bad character in the last place, so both the length and the whole
  // string count.
  EXPECT_FALSE(isPictureHash(lower.substr(1)));
  EXPECT_FALSE(isPictureHash(lower + "0"));
  EXPECT_FALSE(isPictureHash("0123456789abcdef0123456789abcdeg"));
  EXPECT_FALSE(isPictureHash(""));
}

css::Color rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

// The tolerance is under one 8-bit step (1/255, about 0.0039), so float rounding passes but a
// channel off by one fails.
bool same(const css::Color& a, const css::Color& b) {
  return std::fabs(a.r - b.r) < 1e-3f && std::fabs(a.g - b.g) < 1e-3f && std::fabs(a.b - b.b) < 1e-3f &&
         std::fabs(a.a - b.a) < 1e-3f;
}

TEST(SettingsRules, BannerTextsFallBackColourByColour) {
  const css::Color violet = rgb(0x7c, 0x5c, 0xff), night = rgb(0x2b, 0x1a, 0x66);
  const css::Color red = rgb(255, 0, 0), blue = rgb(0, 0, 255);
  struct Case {
    std::string banner;
    css::Color from, to;
  };
  // An empty text or a picture hash gives the default pair. Anything else is split at the first
  // comma: a bad first colour becomes violet, and a bad or absent second repeats the first as
  // resolved. The upper-case hash is read as a colour, so it ends violet on both sides, not violet
  // to night.
  const Case cases[] = {
      {"", violet, night},
      {"#ff0000,#0000ff", red, blue},
      {"#ff0000", red, red},                       // one colour: flat
      {"nada,#0000ff", violet, blue},              // first does not parse
      {"#ff0000,nada", red, red},                  // second does not parse
      {"#ff0000,", red, red},                      // nothing after the comma
      {"#ff0000,#0000ff,#00ff00", red, red},       // the rest is one unparsable colour
      {"0123456789abcdef0123456789abcdef", violet, night}, // a picture not at hand
      {"0123456789ABCDEF0123456789ABCDEF", violet, violet}, // no picture, no colour
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.banner);
    const BannerColors got = bannerColors(c.banner);
    EXPECT_TRUE(same(got.from, c.from));
    EXPECT_TRUE(same(got.to, c.to));
  }
}

TEST(SettingsRules, VolumePercentRoundsAndNeverOverflows) {
  struct Case {
    double v;
    std::u16string text;
  };
  // Results stay within 0 and 1000000, and NaN counts as 0. The limits matter before any
  // conversion to an integer, which is undefined in C++ for a value out of range.
  const Case cases[] = {
      {0.7, u"70 %"},
      {3, u"300 %"},
      {0, u"0 %"},
      {0.004, u"0 %"},
      {0.006, u"1 %"},
      {-2, u"0 %"},
      {5, u"500 %"},
      {1e38, u"1000000 %"},
      {std::numeric_limits<float>::max(), u"1000000 %"},
      {std::numeric_limits<double>::infinity(), u"1000000 %"},
      {-std::numeric_limits<double>::infinity(), u"0 %"},
      {std::nan(""), u"0 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(wideToUtf8(volumePercent(c.v)), wideToUtf8(c.text));
  }
}

// The finite widths fit one bar per whole 9 units past 176: 356 leaves 180, so 20 bars, and 184
// leaves 8, so none. A width that is not finite gives no bars rather than an unusable count.
TEST(SettingsRules, MeterBarsFollowTheWidth) {
  EXPECT_EQ(meterBars(400), 24);
  EXPECT_EQ(meterBars(356), 20);
  EXPECT_EQ(meterBars(185), 1);
  EXPECT_EQ(meterBars(184), 0);
  EXPECT_EQ(meterBars(0), 0);
  EXPECT_EQ(meterBars(std::nanf("")), 0);
  EXPECT_EQ(meterBars(std::numeric_limits<float>::infinity()), 0);
}

// Which bars of 20 are lit and which of them are red, for three levels.
TEST(SettingsRules, TwentyBarMeterAtThreeLevels) {
  struct Case {
    float level;
    int lit;
    int hot;
  };
  // The counts fit bar i being lit when i / 20 is strictly below the level: at 0.86 bar 17 (0.85)
  // is lit and bar 18 (0.9) is not, which makes 18. Level 0 therefore lights nothing.
  const Case cases[] = {{0.9f, 18, 0}, {1.0f, 20, 2}, {0.0f, 0, 0}, {0.86f, 18, 0}, {0.951f, 20, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    int lit = 0, hot = 0;
    for (int i = 0; i < 20; ++i) {
      if (!meterLit(c.level, i, 20)) continue;
      ++lit;
      // Red is a property of the bar's position, not of the level, so it is counted among lit bars
      // only.
      hot += meterHot(i, 20) ? 1 : 0;
    }
    EXPECT_EQ(lit, c.lit);
    EXPECT_EQ(hot, c.hot);
  }
  // Bar 17 of 20 sits exactly at 0.85: never red.
  EXPECT_FALSE(meterHot(17, 20));
  EXPECT_TRUE(meterHot(18, 20));
}

TEST(SettingsRules, PhaseIsAlwaysInRange) {
  EXPECT_EQ(phaseAt(1'000'170, 170, 4), (1'000'170 / 170) % 4);
  // Time before zero continues the cycle backwards; plain C++ division truncates -1 / 170 to 0 and
  // would give phase 0.
  EXPECT_EQ(phaseAt(-1, 170, 4), 3);
  // A zero period yields phase 0 instead of a division by zero.
  EXPECT_EQ(phaseAt(12345, 0, 4), 0);
}

TEST(SettingsRules, WizardColumns) {
  struct Case {
    float W, H;
    bool wide;
    float g, f, L, T;
  };
  // In the wide rows L is f + 356 and f + 356 + g + f makes up W: 72 + 356 + 620 + 72 = 1120. In
  // the narrow rows L equals f and 2f + g = W. T follows (H - 580) / 2 but not below 24: 629 gives
  // 24.5, 300 gives 24.
  const Case cases[] = {
      {1120, 740, true, 620, 72, 428, 80},
      {859, 740, false, 620, 119.5f, 119.5f, 80},
      {860, 740, true, 450, 27, 383, 80},
      {1120, 629, true, 620, 72, 428, 24.5f},
      {1120, 628, true, 620, 72, 428, 24},
      {1120, 300, true, 620, 72, 428, 24},
      {500, 740, false, 390, 55, 55, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
    const WizardLayout l = wizardLayout(c.W, c.H);
    EXPECT_EQ(l.wide, c.wide);
    EXPECT_FLOAT_EQ(l.g, c.g);
    EXPECT_FLOAT_EQ(l.f, c.f);
    EXPECT_FLOAT_EQ(l.L, c.L);
    EXPECT_FLOAT_EQ(l.T, c.T);
  }
}

} // namespace
} // namespace vl

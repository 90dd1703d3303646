// The settings dialog's first two pages and the wizard's room step as the
// screenshot dump draws them, against their goldens (scripts/update-goldens
// rewrites them); the golden rule on changed copies of a frame.

#include "tests/screens/golden.h"
#include "tests/screens/settings_fixture.h"

#include <algorithm>
#include <functional>
#include <string>

namespace vl::test {
namespace {

class SettingsGoldenTest : public ScreenTest {
protected:
  // The dump's settings_<page> model.
  RenderModel settingsShot(int32_t page) {
    RenderModel m = qa::chatModel(clock.clock());
    m.modal = ModalKind::Settings;
    m.settingsPage = page;
    m.hoverId.clear();
    m.theme = "oscuro";
    m.lastProgram = "mijuego.exe";
    m.autoSensitivity = false;
    m.botDraft = m.house.bots.front();
    m.fields[Field::ProfileName].text = u"Norte";
    m.fields[Field::ProfileBio].text = u"Main support, mate amargo";
    m.fields[Field::BotName].text = u"Portero";
    m.fields[Field::BotGreeting].text = u"Hola {nombre}, pasá que hay mate";
    if (page == 1) m.house.users["u_norte"].look = "2,2,9,2,12,0,11,3,3,6";
    return m;
  }
  // The dump's start_<step> model.
  RenderModel startShot(int32_t step) {
    RenderModel m = qa::baseModel(clock.clock());
    m.wizard = true;
    m.wizardStep = step;
    m.mapState = 0;
    m.fields[Field::ProfileName].text = u"Norte";
    m.fields[Field::ProfileBio].text = u"Main support, mate amargo";
    m.focus = step == 0 ? Field::ProfileName : Field::None;
    return m;
  }

  void check(const RenderModel& m, const std::string& name) {
    SCOPED_TRACE(name);
    expectGolden(shot(m), "screens_" + name);
  }
};

TEST_F(SettingsGoldenTest, DumpFramesMatchTheirGoldens) {
  check(settingsShot(0), "settings_0");
  check(settingsShot(1), "settings_1");
  check(startShot(3), "start_3");
  if (updatingGoldens()) GTEST_SKIP() << "goldens written";
}

// Every text's rectangle of p redrawn, row by row, from the frame's pixels:
// each pixel from the one to its left (shifted), or from the mean of it and
// its two neighbours (glyph edges shaded another way, as other hinting or
// antialiasing does).
void redrawTexts(Picture& p, const Shot& s, bool shift) {
  const Picture was = p;
  const size_t w = size_t(p.width);
  for (const DrawOp* op : s.opsOf(DrawKind::Text)) {
    const int x0 = std::max(1, int(op->rect.x)), x1 = std::min(p.width - 1, int(op->rect.x + op->rect.w));
    const int y0 = std::max(0, int(op->rect.y)), y1 = std::min(p.height, int(op->rect.y + op->rect.h));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        for (size_t c = 0; c < 4; ++c) {
          const size_t i = (size_t(y) * w + size_t(x)) * 4 + c;
          p.bytes[i] = shift ? was.bytes[i - 4]
                             : uint8_t((was.bytes[i - 4] + 2 * was.bytes[i] + was.bytes[i + 4] + 2) / 4);
        }
  }
}

// The rectangle r of p moved by (dx, dy), the place it leaves painted like
// the pixel at (fx, fy).
void move(Picture& p, const RectF& r, int dx, int dy, int fx, int fy) {
  const Picture was = p;
  auto at = [](int w, int x, int y) { return (size_t(y) * size_t(w) + size_t(x)) * 4; };
  for (int y = int(r.y); y < int(r.y + r.h); ++y)
    for (int x = int(r.x); x < int(r.x + r.w); ++x)
      std::copy_n(&was.bytes[at(p.width, fx, fy)], 4, &p.bytes[at(p.width, x, y)]);
  for (int y = int(r.y); y < int(r.y + r.h); ++y)
    for (int x = int(r.x); x < int(r.x + r.w); ++x)
      if (x + dx >= 0 && x + dx < p.width && y + dy >= 0 && y + dy < p.height)
        std::copy_n(&was.bytes[at(p.width, x, y)], 4, &p.bytes[at(p.width, x + dx, y + dy)]);
}

// What drifts between font set-ups passes; what a user would miss fails,
// though every pixel of it may be within the per-pixel tolerance.
TEST_F(SettingsGoldenTest, TheRuleSeesMissingViewsAndPanelsButNotGlyphDrift) {
  if (updatingGoldens()) GTEST_SKIP() << "goldens being written";
  const RenderModel m = settingsShot(1);
  const Shot today = shot(m);
  ASSERT_TRUE(today.ok());
  const Picture frame = today.pixels();
  const Picture earlier = StyledCanvas::decode(std::filesystem::path(VL_TEST_DATA_DIR) / "golden_rule" /
                                                   "settings_1_empty_backdrop.png",
                                               4096);
  ASSERT_GT(earlier.width, 0);
  struct Case {
    const char* name;
    std::function<void(Picture&)> change;
    bool matches;
  } cases[] = {
      {"every text a pixel to the right", [&](Picture& p) { redrawTexts(p, today, true); }, true},
      {"every glyph's edges shaded another way", [&](Picture& p) { redrawTexts(p, today, false); }, true},
      {"the dialog over an empty backdrop", [&](Picture& p) { p = earlier; }, false},
      {"the tab column 4 pixels lower", [](Picture& p) { move(p, {130, 95, 170, 320}, 0, 4, 125, 500); }, false},
      {"the skin row left out", [](Picture& p) { move(p, {524, 133, 452, 40}, 0, 2000, 515, 150); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture golden = frame;
    c.change(golden);
    const ImageDiff d = compareWithGolden(frame, golden);
    EXPECT_GT(d.maxDiff, 0) << "the copy is the frame itself";
    EXPECT_EQ(d.matches, c.matches) << d.describe();
  }
  // The per-pixel rule alone passes the empty backdrop.
  EXPECT_TRUE(compareImages(frame, earlier, 48, 0.01).matches);
}

} // namespace
} // namespace vl::test

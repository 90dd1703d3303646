// The screenshot dump in-process, on a frozen clock: every shot's model, hit
// areas and picture, the goldens, the result lines and a second run.

#include "drawing/canvas.h"
#include "platform/clock.h"
#include "screens/renderer.h"
#include "shell/qa_dump.h"
#include "tests/screens/golden.h"
#include "tests/shell/qa_dump_probes.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vl::test {
namespace {

namespace fs = std::filesystem;

// The screen tests' instant (2026-01-15 12:00 UTC and their monotonic
// reading), so the dump's pictures compare with their goldens.
constexpr int64_t kMidday = 1'768'478'400'000;
constexpr int64_t kSteady = 1'000'000;

// Where config/ and assets/ are: beside the velmora program.
fs::path programHome() { return fs::path(VL_VELMORA_EXE).parent_path(); }

// The 50 slots let a shot's number serve as its index, with slot 0 left at its default. The
// numbers and names are appended in call order instead, so a repeated, missing or misplaced shot
// shows up there even though the slots keep only the last write.
struct Recorded {
  std::vector<RenderModel> models = std::vector<RenderModel>(50);
  std::vector<UiHitAreas> areas = std::vector<UiHitAreas>(50);
  std::vector<int32_t> numbers;
  std::vector<std::string> names;
};

// The result stays -1 until the dump returns, which none of the expected results (0 or 1) can
// match.
struct DumpRun {
  int result = -1;
  std::string out;
  Recorded seen;
};

// Takes the seam by value and replaces its clock, home and shot callback, so a test can usefully
// set only the other members, such as init and draw.
DumpRun dumpInto(const fs::path& folder, QaDumpSeam seam = {}) {
  // Local time must not depend on the machine's zone, or drawn times would differ from the
  // goldens. The setting stays in force for the rest of the process.
  setenv("TZ", "UTC", 1);
  tzset();
  DumpRun run;
  ManualClock frozen(kSteady, kMidday);
  seam.clock = frozen.clock();
  seam.home = programHome();
  Recorded* seen = &run.seen;
  // Copies the model and the hit areas out of the pointers it is handed, so the tests can examine
  // them after the dump has ended.
  seam.shot = [seen](const QaShot& s) {
    seen->numbers.push_back(s.number);
    seen->names.emplace_back(s.name);
    // A number outside 1 to 49 is still listed above, where the comparison of numbers catches it,
    // but it must not index the 50 slots.
    if (s.number >= 1 && s.number <= 49) {
      seen->models[size_t(s.number)] = *s.model;
      seen->areas[size_t(s.number)] = *s.areas;
    }
  };
  // The capture wraps the dump call alone, so the text can be compared whole with a single result
  // line.
  testing::internal::CaptureStdout();
  run.result = runQaDump(folder.string(), seam);
  run.out = testing::internal::GetCapturedStdout();
  return run;
}

// The last area with the id: the one on top (the rail's "settings:0" lies
// under the dialog's tab).
const HitArea* action(const UiHitAreas& a, std::string_view id) {
  // The pointer returned leads into the caller's areas and holds only as long as they do; with no
  // match it is null.
  for (auto it = a.actions.rbegin(); it != a.actions.rend(); ++it)
    if (it->id == id) return &*it;
  return nullptr;
}

// Searches from the front, unlike action(), and gives a signed position so that -1 can mean
// absent.
ptrdiff_t indexOf(const UiHitAreas& a, std::string_view id) {
  for (size_t i = 0; i < a.actions.size(); ++i)
    if (a.actions[i].id == id) return ptrdiff_t(i);
  return -1;
}

// Searching backwards from position 0 can match only at the very start of the id, so each
// comparison adds 1 for a true prefix and 0 otherwise.
size_t countPrefix(const UiHitAreas& a, std::string_view prefix) {
  size_t n = 0;
  for (const HitArea& h : a.actions) n += h.id.rfind(prefix, 0) == 0;
  return n;
}

// The tolerance applies to position and size separately, so a right or bottom edge may be off by
// up to twice as much.
bool sameRect(const RectF& a, const RectF& b, float tolerance = 0.01f) {
  return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
         std::abs(a.w - b.w) <= tolerance && std::abs(a.h - b.h) <= tolerance;
}

std::string rectText(const RectF& r) {
  return "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
         std::to_string(r.h) + "}";
}

bool inside(const RectF& r, float x, float y) { return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h; }

// One dump into the build folder (left there for a look), probed shot by
// shot through its models, hit areas and pictures.
TEST(QaDumpTest, ScreensPassTheirProbesAndGoldens) {
  const fs::path out = fs::path(VL_QA_DUMP_OUT);
  // Pictures left by an earlier run would break the check that the folder holds exactly the 49
  // names.
  fs::remove_all(out);
  const DumpRun run = dumpInto(out);
  ASSERT_EQ(run.result, 0);
  EXPECT_EQ(run.out, "QA_DUMP_OK\n");
  expectTheFortyNineFiles(out);
  std::vector<int32_t> numbers;
  for (int32_t n = 1; n <= 49; ++n) numbers.push_back(n);
  EXPECT_EQ(run.seen.numbers, numbers);
  // Both bounds are needed because the comparison of numbers above does not stop the test when the
  // count is wrong.
  for (size_t i = 0; i < run.seen.names.size() && i < 49; ++i) EXPECT_EQ(run.seen.names[i], expectedShots()[i].name);

  const std::vector<Picture> shots = loadShots(out);
  // A fatal assertion inside this helper ends only the helper; the probes below still run.
  expectPixelProbes(shots);
  const auto& A = run.seen.areas;
  const auto& M = run.seen.models;

  {
    SCOPED_TRACE("the higher densities lay out the house picture");
    for (int n : {47, 48}) {
      // For shot 47 this is 96 / 120 = 0.8 DIP, for shot 48 96 / 144 = 0.67, so edges may move by
      // about one device pixel when they snap to the grid.
      const float px = 96.0f / expectedShots()[size_t(n - 1)].dpi; // one device pixel in DIPs
      // Equal counts are required before the loop, which reads both lists at the same index.
      ASSERT_EQ(A[size_t(n)].actions.size(), A[1].actions.size()) << "shot " << n;
      for (size_t i = 0; i < A[1].actions.size(); ++i) {
        const HitArea& a = A[1].actions[i];
        const HitArea& b = A[size_t(n)].actions[i];
        EXPECT_EQ(b.id, a.id) << "shot " << n;
        EXPECT_TRUE(sameLayout(a.rect, b.rect, px + 0.01f))
            << "shot " << n << " " << a.id << ": " << rectText(b.rect) << " for " << rectText(a.rect);
      }
    }
    // The map of 120 dpi snaps to its own art pixels; the rest matches.
    const RectF map = A[1].worldRect, mini = A[1].minimapRect;
    // An empty map rectangle would leave the map's points in the comparison below.
    EXPECT_GT(map.w, 0);
    // The scale is 120 / 96 = 1.25. The grid point at 10.5 DIPs, for example, reads pixel 10 of
    // shot 1 and pixel 13 of shot 47 (13.125 cut down).
    EXPECT_GT(sharedGridPoints(shots[1], shots[47], 1.25f,
                               [&](float x, float y) { return inside(map, x, y) || inside(mini, x, y); }),
              0.8);
  }

  {
    SCOPED_TRACE("the views behind the dialogs and panels");
    for (int n : {8, 9, 10, 11, 12, 13, 14, 15, 21, 40}) {
      EXPECT_EQ(M[size_t(n)].view, MainView::Chat) << "shot " << n;
      EXPECT_GT(A[size_t(n)].chatListRect.w, 0) << "shot " << n << " has no chat view behind";
    }
    for (int n : {23, 24, 25, 26, 27, 28, 41, 42, 49}) {
      EXPECT_EQ(M[size_t(n)].view, MainView::House) << "shot " << n;
      EXPECT_GT(A[size_t(n)].worldRect.w, 0) << "shot " << n << " has no house view behind";
    }
  }

  {
    SCOPED_TRACE("settings pages");
    for (int n = 8; n <= 15; ++n) {
      EXPECT_EQ(M[size_t(n)].settingsPage, n - 8);
      for (int k = 0; k < 8; ++k) EXPECT_NE(action(A[size_t(n)], "settings:" + std::to_string(k)), nullptr) << n;
      // The open page's tab is drawn unlike itself on another page.
      const int page = n - 8, other = 8 + (page + 1) % 8;
      // The other shot is the next page's, wrapping at the end: page 7 in shot 15 is compared with
      // shot 8, where page 0 is open. The same rectangle is read in both.
      const HitArea* tab = action(A[size_t(n)], "settings:" + std::to_string(page));
      if (!tab) continue;
      const Rgb active = meanColour(shots[size_t(n)], tab->rect.x, tab->rect.y, tab->rect.w, tab->rect.h);
      const Rgb idle = meanColour(shots[size_t(other)], tab->rect.x, tab->rect.y, tab->rect.w, tab->rect.h);
      // Averages over the tab must differ by more than 3 in at least one colour channel; smaller
      // differences count as the same drawing.
      EXPECT_FALSE(near(active, idle, 3)) << "the tab of page " << page << " is not drawn active";
    }
    EXPECT_EQ(M[9].house.users.at("u_norte").look, "2,2,9,2,12,0,11,3,3,6");
    EXPECT_NE(M[8].house.users.at("u_norte").look, "2,2,9,2,12,0,11,3,3,6");
    EXPECT_NE(action(A[21], "peer:del:1"), nullptr);
  }

  {
    SCOPED_TRACE("start wizard");
    // Shot 16 is the wizard's first step, which has nothing to go back to.
    EXPECT_EQ(action(A[16], "start:-1"), nullptr);
    EXPECT_EQ(M[16].focus, Field::ProfileName);
    EXPECT_EQ(M[17].focus, Field::None);
    EXPECT_TRUE(M[20].wizardJoin);
    EXPECT_EQ(M[20].wizardStep, 3);
    EXPECT_NE(action(A[20], "focus:18"), nullptr);
  }

  {
    SCOPED_TRACE("floating panels");
    for (int n = 23; n <= 26; ++n) {
      const UiHitAreas& a = A[size_t(n)];
      // The position is needed, not just the area: later areas lie on top, so what comes before
      // the full-window close area is covered by it, and the dock listed after it stays reachable.
      const ptrdiff_t close = indexOf(a, "panel:close");
      ASSERT_GE(close, 0) << "shot " << n;
      EXPECT_TRUE(sameRect(a.actions[size_t(close)].rect, {0, 0, 1120, 740})) << rectText(a.actions[size_t(close)].rect);
      // Everything of the house view and the rail comes first, as in shot 1.
      ASSERT_EQ(size_t(close), A[1].actions.size()) << "shot " << n;
      for (size_t i = 0; i < size_t(close); ++i) EXPECT_EQ(a.actions[i].id, A[1].actions[i].id);
      bool dockAfter = false;
      for (size_t i = size_t(close) + 1; i < a.actions.size(); ++i) dockAfter |= a.actions[i].id == "dock";
      EXPECT_TRUE(dockAfter) << "shot " << n;
    }
  }

  {
    SCOPED_TRACE("dialogs");
    const HitArea* search = action(A[27], "modal");
    ASSERT_NE(search, nullptr);
    // Centred across, (1120 - 620) / 2 = 250, while the top sits at 14 percent of the height: 740
    // * 0.14 = 103.6.
    EXPECT_TRUE(sameRect(search->rect, {250, 103.6f, 620, 460}, 0.05f)) << rectText(search->rect);
    EXPECT_EQ(countPrefix(A[28], "share-pick:"), 5u);
    // The prefix has no colon, so any id that starts this way counts. Before sharing begins there
    // are picks only; the page and stop areas belong to shot 29.
    EXPECT_EQ(countPrefix(A[28], "share-page"), 0u);
    EXPECT_NE(action(A[29], "share-page:1"), nullptr);
    EXPECT_NE(action(A[29], "share-stop"), nullptr);
    const HitArea* card = action(A[40], "modal");
    ASSERT_NE(card, nullptr);
    // Centred both ways: (1120 - 340) / 2 = 390 and (740 - 500) / 2 = 120.
    EXPECT_TRUE(sameRect(card->rect, {390, 120, 340, 500}, 0.05f)) << rectText(card->rect);
    EXPECT_NE(action(A[40], "watch:u_6"), nullptr);
    const HitArea* n1 = action(A[41], "note:del:n1");
    const HitArea* n2 = action(A[41], "note:del:n2");
    ASSERT_TRUE(n1 && n2);
    EXPECT_LT(n2->rect.y, n1->rect.y);
  }

  {
    SCOPED_TRACE("games and matches");
    for (int n = 32; n <= 39; ++n) EXPECT_EQ(M[size_t(n)].matches.size(), 1u) << "shot " << n;
    // The games view lists one match but has none open, which an id of 0 stands for.
    EXPECT_EQ(M[32].match.id, 0);
    EXPECT_EQ(M[33].match.phase, Match::kLobby);
    for (int n = 34; n <= 38; ++n) EXPECT_NE(M[size_t(n)].match.phase, Match::kLobby) << "shot " << n;
    EXPECT_EQ(M[39].match.phase, Match::kOver);
    EXPECT_GT(A[34].arenaRect.w, 0);
  }

  {
    SCOPED_TRACE("goldens");
    expectGolden(out / shotFileName(1), "qa_house", true);
    expectGolden(out / shotFileName(43), "qa_theme_neon", true);
    // The screen tests keep goldens of these from the same fixture and
    // model.
    static constexpr struct {
      int shot;
      const char* golden;
    } kShared[] = {{3, "screens_decorate_96"}, {5, "screens_chat"},
                   {8, "screens_settings_0"},  {9, "screens_settings_1"},
                   {19, "screens_start_3"},    {35, "screens_match_globazos"}};
    for (const auto& g : kShared) expectGolden(out / shotFileName(g.shot), g.golden, false);
  }
  // The variable's presence is enough, whatever its value. Skipping comes last, so every probe has
  // run and an earlier failure still fails the test.
  if (std::getenv("VL_UPDATE_GOLDENS")) GTEST_SKIP() << "goldens written";
}

// Each run gets its own clock set to the same instant. Decoded pixels are compared, not file
// bytes.
TEST(QaDumpTest, ASecondRunDrawsTheSamePixels) {
  TempDir dir;
  const DumpRun first = dumpInto(dir.path() / "a");
  const DumpRun second = dumpInto(dir.path() / "b");
  ASSERT_EQ(first.result, 0);
  ASSERT_EQ(second.result, 0);
  for (int n = 1; n <= 49; ++n) {
    const Picture a = StyledCanvas::decode(dir.path() / "a" / shotFileName(n), 4096);
    const Picture b = StyledCanvas::decode(dir.path() / "b" / shotFileName(n), 4096);
    // Two unreadable pictures would otherwise compare as equal.
    ASSERT_GT(a.width, 0);
    EXPECT_TRUE(a.width == b.width && a.height == b.height && a.bytes == b.bytes) << shotFileName(n);
  }
}

TEST(QaDumpTest, ARendererThatCannotStartWritesNothing) {
  TempDir dir;
  QaDumpSeam seam;
  seam.init = [](Renderer2D&) { return false; };
  const DumpRun run = dumpInto(dir.path() / "shots", seam);
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.out, "QA_DUMP_INIT_FAIL\n");
  EXPECT_TRUE(run.seen.numbers.empty());
  // is_empty throws for a missing path, so this also needs the folder to exist after the failed
  // start; nothing in the test creates it.
  EXPECT_TRUE(fs::is_empty(dir.path() / "shots"));
}

// A picture that cannot be written uses up its number; the rest follow.
TEST(QaDumpTest, AFailedShotKeepsItsNumberAndFailsTheRun) {
  struct Case {
    std::vector<int> failing;
    int result;
    const char* line;
  };
  // No failure, one in the middle, and the first and last together: a later success must not clear
  // an early failure, and a failure on the final shot must still count.
  const Case cases[] = {{{}, 0, "QA_DUMP_OK\n"}, {{5}, 1, "QA_DUMP_FAIL\n"}, {{1, 49}, 1, "QA_DUMP_FAIL\n"}};
  for (const Case& c : cases) {
    TempDir dir;
    QaDumpSeam seam;
    // Stands in for drawing: a marker file, or a failure.
    seam.draw = [&c](Renderer2D&, const RenderModel&, int32_t, int32_t, const fs::path& file, float) {
      // The underscore after the number keeps shot 1 from also matching shots 10 to 19.
      for (int n : c.failing)
        if (file.filename().string().rfind("qa_" + std::to_string(n) + "_", 0) == 0) return false;
      std::ofstream(file) << "x";
      return true;
    };
    const DumpRun run = dumpInto(dir.path(), seam);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.out, c.line);
    // The shot callback is expected for failed pictures too, so the count stays at 49 in every
    // case.
    ASSERT_EQ(run.seen.numbers.size(), 49u);
    for (int n = 1; n <= 49; ++n) {
      const bool fails = std::find(c.failing.begin(), c.failing.end(), n) != c.failing.end();
      // Checks both directions: a failed shot leaves no file, and every other shot has one,
      // including those after the failure.
      EXPECT_EQ(fs::exists(dir.path() / shotFileName(n)), !fails) << shotFileName(n);
    }
  }
}

} // namespace
} // namespace vl::test

#pragma once
// A frame compared with its golden picture in tests/data/goldens; with
// VL_UPDATE_GOLDENS set the frame becomes the golden instead. Every golden
// test compares through here, with one rule.

#include "tests/support/image_compare.h"
#include "tests/support/screens/frame_seam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vl::test {

inline bool updatingGoldens() { return std::getenv("VL_UPDATE_GOLDENS") != nullptr; }

inline std::filesystem::path goldenPath(const std::string& name) {
  return std::filesystem::path(VL_SOURCE_DIR) / "tests" / "data" / "goldens" / (name + ".png");
}

// Antialiasing and glyphs may move a little between library versions (a
// few pixels far off, areas on average nearly the same); shapes, sprites,
// panels, views and layout may not.
inline ImageDiff compareWithGolden(const Picture& actual, const Picture& golden) {
  constexpr int kChannel = 48;
  constexpr double kShare = 0.01;
  constexpr int kArea = 32;          // about the smallest panel
  constexpr double kAreaMean = 8;    // of 255, a channel's mean over the area
  return compareImages(actual, golden, kChannel, kShare, kArea, kAreaMean);
}

// The picture against the golden "<name>.png"; one that differs is kept
// through keep(path) as "<name>.actual.png" in the test's temporary folder.
template <typename Keep>
void expectMatchesGolden(const Picture& actual, const std::string& name, Keep&& keep) {
  const std::filesystem::path path = goldenPath(name);
  const Picture golden = StyledCanvas::decode(path, 4096);
  ASSERT_GT(golden.width, 0) << "no golden at " << path << "; run scripts/update-goldens";
  const ImageDiff d = compareWithGolden(actual, golden);
  EXPECT_TRUE(d.matches) << name << ": " << d.describe();
  if (!d.matches) keep(std::filesystem::path(testing::TempDir()) / (name + ".actual.png"));
}

// The picture drawn into target.
inline void expectGolden(const CanvasTarget& target, const std::string& name) {
  if (updatingGoldens()) {
    std::filesystem::create_directories(goldenPath(name).parent_path());
    ASSERT_TRUE(writePng(target, goldenPath(name)));
    return;
  }
  expectMatchesGolden(targetPixels(target), name, [&](const std::filesystem::path& p) { writePng(target, p); });
}

inline void expectGolden(const Shot& s, const std::string& name) {
  ASSERT_TRUE(s.ok()) << name << " was not drawn";
  expectGolden(s.target, name);
}

// A PNG file the program wrote; only a golden the test owns is rewritten
// from it (others belong to the test that draws them).
inline void expectGolden(const std::filesystem::path& png, const std::string& name, bool owned) {
  namespace fs = std::filesystem;
  if (updatingGoldens()) {
    if (owned) {
      fs::create_directories(goldenPath(name).parent_path());
      fs::copy_file(png, goldenPath(name), fs::copy_options::overwrite_existing);
    }
    return;
  }
  expectMatchesGolden(StyledCanvas::decode(png, 4096), name,
                      [&](const fs::path& p) { fs::copy_file(png, p, fs::copy_options::overwrite_existing); });
}

// Text is shaped in device pixels with whole-pixel advances, so a box sized
// to its labels may be a few DIPs wider or narrower at another density.
inline bool sameLayout(const RectF& a, const RectF& b, float pixel) {
  constexpr float kLabelRounding = 3;
  return std::fabs(a.x - b.x) <= pixel && std::fabs(a.y - b.y) <= pixel &&
         std::fabs(a.w - b.w) <= pixel + kLabelRounding && std::fabs(a.h - b.h) <= pixel;
}

} // namespace vl::test

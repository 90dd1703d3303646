#pragma once
// A frame compared with its golden picture in tests/data/goldens; with
// VL_UPDATE_GOLDENS set the frame becomes the golden instead.

#include "tests/support/image_compare.h"
#include "tests/support/screens/frame_seam.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace vl::test {

inline bool updatingGoldens() { return std::getenv("VL_UPDATE_GOLDENS") != nullptr; }

// The picture drawn into target against the golden "<name>.png"; a frame
// that differs is kept as "<name>.actual.png" in the test's temporary folder.
inline void expectGolden(const CanvasTarget& target, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path path = fs::path(VL_SOURCE_DIR) / "tests" / "data" / "goldens" / (name + ".png");
  if (updatingGoldens()) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(writePng(target, path));
    return;
  }
  const Picture golden = StyledCanvas::decode(path, 4096);
  ASSERT_GT(golden.width, 0) << "no golden at " << path << "; run scripts/update-goldens";
  // Antialiasing and glyphs may move a little between library versions;
  // shapes, sprites and layout may not.
  const ImageDiff d = compareImages(targetPixels(target), golden, 48, 0.01);
  EXPECT_TRUE(d.matches) << d.describe();
  if (!d.matches) writePng(target, fs::path(testing::TempDir()) / (name + ".actual.png"));
}

inline void expectGolden(const Shot& s, const std::string& name) {
  ASSERT_TRUE(s.ok()) << name << " was not drawn";
  expectGolden(s.target, name);
}

} // namespace vl::test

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

inline void expectGolden(const Shot& s, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path path = fs::path(VL_SOURCE_DIR) / "tests" / "data" / "goldens" / (name + ".png");
  if (std::getenv("VL_UPDATE_GOLDENS")) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(writePng(s.target, path));
    return;
  }
  const Picture golden = StyledCanvas::decode(path, 4096);
  ASSERT_GT(golden.width, 0) << "no golden at " << path << "; run scripts/update-goldens";
  // Antialiasing may move a little between library versions; shapes may not.
  const ImageDiff d = compareImages(s.pixels(), golden, 48, 0.01);
  EXPECT_TRUE(d.matches) << d.describe();
  if (!d.matches) writePng(s.target, fs::path(testing::TempDir()) / (name + ".actual.png"));
}

} // namespace vl::test

#pragma once
// A canvas with the pinned fonts and a small stylesheet of its own (the
// built-in one changes with the design), recording every operation.

#include "drawing/canvas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vl::test {

inline constexpr const char* kCanvasSheet = R"(
body { color: #ffffff; font-size: 12px; }
.fill { background: #ff0000; }
.round { background: #00ff00; border-radius: 30px; border: 2px solid #0000ff; }
.outline { border: 2px solid #ff0000; }
.half { background: #ff0000; border: 2px solid #0000ff; color: #00ff00; opacity: 0.5; }
.grad { background: linear-gradient(#ff0000, #0000ff); }
.clear-grad { background: linear-gradient(transparent, transparent); }
.gone { background: #ff0000; border: 2px solid #0000ff; display: none; }
.label { color: #00ff00; font-size: 14px; }
.label-red { color: #ff0000; font-size: 14px; }
.big { color: #ffffff; font-size: 12.5px; }
.bold { color: #ffffff; font-weight: bold; }
.pic-auto { background-image: url(tile.png); background-size: auto; }
.pic-contain { background-image: url(square.png); background-size: contain; }
.pic-cover { background-image: url(square.png); background-size: cover; }
.pic-half { background-image: url(square.png); background-size: cover; opacity: 0.5; }
.pic-missing { background: #ff0000; background-image: url(nowhere.png); }
.icon { color: #ffffff; }
.icon-gone { color: #ffffff; display: none; }
)";

// Straight colour of one device pixel.
struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

// The straight colour of a pixel of premultiplied BGRA; clear outside.
inline Rgba pixelAt(const Picture& p, int x, int y) {
  Rgba c;
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return c;
  const uint8_t* px = &p.bytes[(static_cast<size_t>(y) * p.width + x) * 4];
  c.a = px[3];
  if (c.a == 0) return c;
  c.r = (px[2] * 255 + c.a / 2) / c.a;
  c.g = (px[1] * 255 + c.a / 2) / c.a;
  c.b = (px[0] * 255 + c.a / 2) / c.a;
  return c;
}

inline std::filesystem::path sourceDir() { return VL_SOURCE_DIR; }

class CanvasTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(canvas.initText(sourceDir() / "config" / "fonts.conf"));
    sheet.add(kCanvasSheet, "test.css");
    canvas.sheet = &sheet;
    canvas.recorder = [this](const DrawOp& op) { ops.push_back(op); };
  }
  void TearDown() override { canvas.endFrame(); }

  // A fresh transparent target, with a frame begun on it.
  CanvasTarget& frame(int32_t w, int32_t h, float dpi = 96) {
    canvas.endFrame();
    target = makeImageTarget(w, h, dpi);
    canvas.beginFrame(target);
    ops.clear();
    return target;
  }

  // Pixels are read once per target and drawing operation.
  const Picture& pixels() {
    if (snapshotSerial_ != target.serial || snapshotOps_ != ops.size()) {
      snapshot_ = targetPixels(target);
      snapshotSerial_ = target.serial;
      snapshotOps_ = ops.size();
    }
    return snapshot_;
  }

  Rgba at(int x, int y) { return pixelAt(pixels(), x, y); }

  std::vector<DrawOp> opsOf(DrawKind kind) const {
    std::vector<DrawOp> out;
    for (const DrawOp& op : ops)
      if (op.kind == kind) out.push_back(op);
    return out;
  }

  css::Sheet sheet;
  StyledCanvas canvas;
  CanvasTarget target;
  std::vector<DrawOp> ops;

private:
  Picture snapshot_;
  uint64_t snapshotSerial_ = 0;
  size_t snapshotOps_ = 0;
};

// Two rectangles equal within a small tolerance.
inline void expectRect(const RectF& got, const RectF& want, float tol = 0.01f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.w, want.w, tol);
  EXPECT_NEAR(got.h, want.h, tol);
}

} // namespace vl::test

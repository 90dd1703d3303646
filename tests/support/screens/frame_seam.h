#pragma once
// What the screen tests draw through: a renderer set up as the program's
// (the built-in sheet, the generated art, an injected clock, no window), a
// frame rendered offscreen at a size and dpi that hands back its hit areas
// and the canvas's recording, and a stand-in for the shell's window that
// paints into an image surface the way a paint lends its context. The
// program never uses any of it.

#include "drawing/canvas.h"
#include "drawing/hit_areas.h"
#include "drawing/render_model.h"
#include "drawing/stylesheet.h"
#include "media/picture.h"
#include "platform/clock.h"
#include "screens/renderer.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace vl::test {

// The folder that holds the generated "assets" folder.
std::filesystem::path artHome();

// A renderer with the built-in sheet and the generated art, drawing with
// the given clock. init() has run; false from ready() means it failed.
class ScreenRenderer {
public:
  explicit ScreenRenderer(const Clock& clock);
  ScreenRenderer(const ScreenRenderer&) = delete;
  ScreenRenderer& operator=(const ScreenRenderer&) = delete;

  bool ready() const { return ready_; }
  // The sheet it draws with (the built-in one); rules may be added.
  css::Sheet& sheet() { return sheet_; }
  Renderer2D& operator*() { return renderer_; }
  Renderer2D* operator->() { return &renderer_; }

private:
  css::Sheet sheet_;
  Renderer2D renderer_;
  bool ready_ = false;
};

// One frame drawn offscreen, as renderToPng draws it.
struct Shot {
  CanvasTarget target; // invalid when the frame could not be drawn
  UiHitAreas areas;
  std::vector<DrawOp> ops; // every drawing operation, in order
  float dpi = 96;

  bool ok() const { return target.valid(); }
  Picture pixels() const { return targetPixels(target); }

  // Queries of the recording and the areas.
  const HitArea* action(std::string_view id) const;      // the last area with the id
  size_t actionCount(std::string_view id) const;
  std::vector<const DrawOp*> opsOf(DrawKind kind) const;
  const DrawOp* boxWithKey(std::string_view key) const;  // the first box drawn with it
  const DrawOp* textOf(std::u16string_view text) const;  // the first text drawing it
  bool drewKey(std::string_view key) const;              // any operation with the key
};

// Draws the model into a fresh width x height image target at dpi.
Shot shoot(Renderer2D& renderer, const RenderModel& model, int32_t width, int32_t height,
           float dpi = 96);

// The shell's window stood in for: a client area of width x height device
// pixels at a DPI, backed by an image surface.
class FakeWindow {
public:
  FakeWindow(int32_t width, int32_t height, float dpi = 96);

  // What Renderer2D::init takes.
  RenderWindow window();
  // One paint as the shell makes it: ensureDeviceResources, the window
  // target lent this surface's context, drawScene over the whole client area
  // in DIPs, the context taken back, and a failed context discarding the
  // device resources. False when no frame was drawn or it failed.
  bool paint(Renderer2D& renderer, const RenderModel& model, UiHitAreas& areas);
  // A new client size: a new surface, and the window target resized.
  void resize(Renderer2D& renderer, int32_t width, int32_t height);
  Picture pixels() const { return targetPixels(surface_); }
  int paints() const { return paints_; }

private:
  CanvasTarget surface_;
  int32_t width_;
  int32_t height_;
  float dpi_;
  int paints_ = 0;
};

} // namespace vl::test

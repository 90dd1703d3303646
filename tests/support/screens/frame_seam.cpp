/*
 * Lets tests draw frames without a real window and look at what was drawn. shoot renders one frame
 * offscreen and collects its drawing operations and hit areas in a Shot, whose queries search
 * those lists. FakeWindow follows the window path instead: it lends its image surface's context to
 * the renderer's window target for the length of one paint.
 */
#include "tests/support/screens/frame_seam.h"

#include "drawing/builtin_sheet.h"
#include "model/text.h"

#include <algorithm>
#include <utility>

namespace vl::test {

std::filesystem::path artHome() {
#ifdef VL_ASSET_HOME
  return VL_ASSET_HOME;
#else
  return {};
#endif
}

ScreenRenderer::ScreenRenderer(const Clock& clock) {
  sheet_.add(css::builtinSheet(), "interno");
  // The renderer keeps a pointer to sheet_, which is declared before it and so outlives it. Sheet,
  // clock and art folder are all set before init runs.
  renderer_.sheet = &sheet_;
  renderer_.clock = clock;
  renderer_.assetHome = artHome();
  ready_ = renderer_.init();
}

const HitArea* Shot::action(std::string_view id) const {
  // Searched from the back, so where areas share an id the one added last is found. The pointer
  // leads into this Shot's own list.
  for (auto it = areas.actions.rbegin(); it != areas.actions.rend(); ++it)
    if (it->id == id) return &*it;
  return nullptr;
}

size_t Shot::actionCount(std::string_view id) const {
  return static_cast<size_t>(
      std::count_if(areas.actions.begin(), areas.actions.end(), [&](const HitArea& a) { return a.id == id; }));
}

std::vector<const DrawOp*> Shot::opsOf(DrawKind kind) const {
  std::vector<const DrawOp*> out;
  for (const DrawOp& op : ops)
    if (op.kind == kind) out.push_back(&op);
  return out;
}

const DrawOp* Shot::boxWithKey(std::string_view key) const {
  for (const DrawOp& op : ops)
    if (op.kind == DrawKind::Box && op.key == key) return &op;
  return nullptr;
}

const DrawOp* Shot::textOf(std::u16string_view text) const {
  const std::string utf8 = wideToUtf8(text);
  for (const DrawOp& op : ops)
    if ((op.kind == DrawKind::Text || op.kind == DrawKind::Paragraph) && op.text == utf8) return &op;
  return nullptr;
}

bool Shot::drewKey(std::string_view key) const {
  return std::any_of(ops.begin(), ops.end(), [&](const DrawOp& op) { return op.key == key; });
}

Shot shoot(Renderer2D& renderer, const RenderModel& model, int32_t width, int32_t height, float dpi) {
  Shot shot;
  shot.dpi = dpi;
  // The recorder refers to the local shot, so the previous one has to be put back before
  // returning. Until then that one receives nothing.
  auto saved = std::exchange(renderer.recorder, [&shot](const DrawOp& op) { shot.ops.push_back(op); });
  shot.target = renderer.renderFrame(model, width, height, dpi, shot.areas);
  renderer.recorder = std::move(saved);
  return shot;
}

FakeWindow::FakeWindow(int32_t width, int32_t height, float dpi)
    : surface_(makeImageTarget(width, height, dpi)), width_(width), height_(height), dpi_(dpi) {}

RenderWindow FakeWindow::window() {
  // The size is read at each call, so a resize shows up without a new callback. It captures this,
  // so the FakeWindow must outlive its users.
  return [this] { return WindowMetrics{width_, height_, dpi_}; };
}

bool FakeWindow::paint(Renderer2D& renderer, const RenderModel& model, UiHitAreas& areas) {
  // Cleared first, so a paint that fails early leaves no areas from the frame before.
  areas = UiHitAreas();
  if (!renderer.ensureDeviceResources()) return false;
  CanvasTarget& target = *renderer.windowTarget;
  target.cr = surface_.cr;
  // Scene sizes are in units of 1/96 inch: at 144 dpi the scale is 1.5 and 1200 pixels become 800.
  const float scale = target.dpi / 96;
  renderer.drawScene(target, renderer.sprites, model, target.width / scale, target.height / scale, areas);
  // The state has to be checked while the target still holds the context. Discarding comes last
  // because target refers to the renderer's own window target.
  const bool ok = targetOk(target);
  target.cr = {};
  ++paints_;
  if (!ok) renderer.discardDeviceResources();
  return ok;
}

void FakeWindow::resize(Renderer2D& renderer, int32_t width, int32_t height) {
  surface_ = makeImageTarget(width, height, dpi_);
  width_ = width;
  height_ = height;
  renderer.resizeWindowTarget(width, height);
}

} // namespace vl::test

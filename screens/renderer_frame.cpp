// The frame: the window's target and what is bound to it, one whole frame
// from a model (layout, main view, rail, stream window, panel, dialog,
// tooltip, toast), and frames drawn offscreen into PNG files.

#include "screens/layout.h"
#include "screens/renderer.h"

#include "model/text.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <system_error>

namespace vl {

namespace {
constexpr css::Color kOpaqueBlack{0, 0, 0, 1};
} // namespace

Renderer2D::Renderer2D() = default;

// Drops everything bound to the target through the same path as a lost target, in the order that
// path needs.
Renderer2D::~Renderer2D() { discardDeviceResources(); }

// The window is stored first because ensureDeviceResources reads it. Without one, success means
// only that the text layer started.
bool Renderer2D::init(RenderWindow w) {
  window = std::move(w);
  if (!initText(fontsConfPath())) return false;
  return window ? ensureDeviceResources() : true;
}

// Cheap to call repeatedly: an existing target is kept as it is, without comparing its size with
// the window's. Size changes reach it through resizeWindowTarget.
bool Renderer2D::ensureDeviceResources() {
  if (windowTarget) return true;
  if (!window) return false;
  const WindowMetrics m = window();
  windowTarget = std::make_unique<CanvasTarget>(makeWindowTarget(m.width, m.height, m.dpi));
  stillTarget = windowTarget->serial;
  loadSprites(sprites);
  return true;
}

// The bitmaps go before the target they were made for. framePixels stays, and the dirty mark lets
// the stream bitmap be filled again from it, so no new picture has to arrive.
void Renderer2D::discardDeviceResources() {
  frameBitmap = Bitmap();
  frameDirty = true;
  thumbnails.clear();
  clearBackgroundBitmaps();
  // A fresh pack, whatever the pack holds.
  std::destroy_at(&sprites);
  // Rebuilds the pack in place, so references to sprites keep naming a live object and the member
  // can still be destroyed normally after the destructor has run this.
  std::construct_at(&sprites);
  windowTarget.reset();
  stillTarget = 0;
  dropStillLayer();
}

// Clamps to one pixel, so a client area of 0 x 0 becomes 1 x 1. Without a target there is nothing
// to do: the next one asks the window for its size.
void Renderer2D::resizeWindowTarget(int32_t width, int32_t height) {
  if (!windowTarget) return;
  windowTarget->width = std::max(1, width);
  windowTarget->height = std::max(1, height);
}

// Takes over the bytes without copying when the caller moves them in. The bitmap is not refilled
// here, only marked as out of date.
void Renderer2D::setStreamFrame(int32_t width, int32_t height, std::vector<uint8_t> bytes) {
  frameWidth = width;
  frameHeight = height;
  framePixels = std::move(bytes);
  frameDirty = true;
  if (framePixels.empty()) frameBitmap = Bitmap();
}

// Paints from back to front and records the click areas in the same order. The wizard and the
// full-screen stream replace the normal frame, so they get no rail, panel or dialog; tooltip and
// toast are drawn in every case.
void Renderer2D::drawScene(CanvasTarget& target, SpritePack& pack, const RenderModel& model, float W,
                           float H, UiHitAreas& areas) {
  beginFrame(target);
  clear(kOpaqueBlack);
  const LightFlags light = lightFlags(model.lightMode, clock.localNow().hour);
  box({0, 0, W, H}, "body");

  const RectF content{kRailWidth, 0, W - kRailWidth, H};
  bool normal = false;
  if (model.wizard) {
    // The full-screen stream gives way while a dialog is open: the normal branch runs instead,
    // since only there is the dialog drawn.
    drawStartMenu(model, pack, {0, 0, W, H}, areas);
  } else if (!model.watchedId.empty() && model.streamSize == StreamSize::Full &&
             model.modal == ModalKind::None) {
    drawFullScreen(model, {0, 0, W, H}, areas);
  } else {
    normal = true;
    if (model.view == MainView::Chat)
      drawChat(model, pack, W, H, areas);
    else if (model.view == MainView::Games)
      drawGames(model, pack, content, areas);
    else
      drawHouse(model, pack, content, light.night, light.dusk, areas);
  }

  if (normal) {
    drawRail(model, pack, {0, 0, kRailWidth, H}, areas);
    // The watched user may have left the house while watchedId is still set; the stream window is
    // then skipped.
    if (!model.watchedId.empty()) {
      const auto watched = model.house.users.find(model.watchedId);
      if (watched != model.house.users.end()) drawStreamWindow(model, watched->second, W, H, areas);
    }
    drawPanel(model, pack, content, areas);
    if (model.modal != ModalKind::None) {
      // The backdrop's "close" area spans the window and must precede the dialog's own areas,
      // which lie on top of it.
      box({0, 0, W, H}, ".backdrop");
      areas.add("close", {0, 0, W, H});
      drawDialog(model, pack, W, H, areas);
    }
  }

  // Widgets set the tooltip while they are drawn, so it can only be painted after them. Clearing
  // it every frame makes it disappear as soon as no widget asks for it again.
  if (!tooltipText.empty()) drawTooltip(W);
  tooltipText.clear();
  tooltipAnchor = {};
  if (!model.toast.empty() && clock.monotonicMs() < model.toastUntil) drawToast(model, W);
  endFrame();
}

// A column of width 0 is left out together with its click areas; the messages are drawn in any
// case.
void Renderer2D::drawChat(const RenderModel& model, SpritePack& pack, float W, float H,
                          UiHitAreas& areas) {
  const ChatColumns c = chatColumns(W, H, styleOf(".sidebar"), styleOf(".members"));
  if (c.sidebar > 0) drawSidebar(model, pack, c.sidebarRect, areas);
  drawMessages(model, pack, c.messagesRect, areas);
  if (c.members > 0) drawMembers(model, pack, c.membersRect, areas);
}

void Renderer2D::drawStreamWindow(const RenderModel& model, const UserState& member, float W, float H,
                                  UiHitAreas& areas) {
  const StreamWindow s =
      streamWindow(W, H, model.streamSize, streamAspect(frameWidth, frameHeight, framePixels.size()));
  const RectF& r = s.window;
  box({r.x - 4, r.y - 4, r.w + 8, r.h + 8}, ".panel");
  areas.add("dock", r);
  screenBar(model, member, {r.x, r.y, r.w, 32}, areas);
  // Black behind the whole width at the picture's height, 34 below the window's top, so whatever
  // drawPicture leaves uncovered there is black. It must come before the picture.
  fillRect({r.x, r.y + 34, r.w, s.picture.h}, kOpaqueBlack);
  drawPicture(model, s.picture);
}

void Renderer2D::drawDialog(const RenderModel& model, SpritePack& pack, float W, float H,
                            UiHitAreas& areas) {
  switch (model.modal) {
  case ModalKind::Settings: drawSettings(model, pack, W, H, areas); break;
  case ModalKind::Fridge: drawFridge(model, W, H, areas); break;
  case ModalKind::Poster: drawPosterEditor(model, W, H, areas); break;
  case ModalKind::Card: drawCard(model, pack, W, H, areas); break;
  case ModalKind::AddItem: drawAddItem(model, pack, W, H, areas); break;
  case ModalKind::Search: drawSearch(model, W, H, areas); break;
  case ModalKind::Share: drawShare(model, W, H, areas); break;
  default: break; // an unknown dialog: the backdrop alone
  }
}

void Renderer2D::drawTooltip(float W) {
  // Measured with the same style key the text is drawn with; the box would not fit the text
  // otherwise.
  const RectF r = tooltipRect(tooltipAnchor, textWidth(tooltipText, ".tooltip"), W);
  box(r, ".tooltip");
  text(tooltipText, r, ".tooltip", Align::Center);
}

void Renderer2D::drawToast(const RenderModel& model, float W) {
  const std::u16string message = utf8ToWide(model.toast);
  const RectF r = toastRect(textWidth(message, ".toast"), W);
  box(r, ".toast");
  // The text is inset by 14 on both sides of the box.
  text(message, {r.x + 14, r.y, r.w - 28, r.h}, ".toast", Align::Center);
}

CanvasTarget Renderer2D::renderFrame(const RenderModel& model, int32_t width, int32_t height, float dpi,
                                     UiHitAreas& areas) {
  // Emptied before the checks, so a failed call does not leave the areas of an earlier frame
  // behind.
  areas = UiHitAreas();
  // NaN would pass the comparison with 0, hence the separate finite test; dpi is a divisor below.
  if (!std::isfinite(dpi) || dpi <= 0) return {};
  CanvasTarget target = makeImageTarget(width, height, dpi);
  if (!target.valid()) return {};
  // Bitmaps belong to one target: none of the window's may be drawn here.
  clearBackgroundBitmaps();
  // A pack of its own, because the window's sprites belong to the window's target. They stay
  // loaded and untouched.
  SpritePack pack;
  loadSprites(pack);
  // Converts pixels to DIPs: 1920 pixels at 144 dpi are laid out as 1280.
  drawScene(target, pack, model, width * 96.0f / dpi, height * 96.0f / dpi, areas);
  // Cleared a second time so that the window's next frame does not find background bitmaps made
  // for this image.
  clearBackgroundBitmaps();
  // Drawing calls report no errors of their own here; a failure shows only in the target's state
  // once the frame is done.
  if (!targetOk(target)) return {};
  return target;
}

bool Renderer2D::renderToPng(const RenderModel& model, int32_t width, int32_t height,
                             const std::filesystem::path& path, float dpi) {
  UiHitAreas areas;
  return renderToPng(model, width, height, path, dpi, areas);
}

bool Renderer2D::renderToPng(const RenderModel& model, int32_t width, int32_t height,
                             const std::filesystem::path& path, float dpi, UiHitAreas& areas) {
  const CanvasTarget target = renderFrame(model, width, height, dpi, areas);
  if (!target.valid()) return false;
  if (writePng(target, path)) return true;
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  std::error_code ec;
  // The error_code overload does not throw, and a missing temporary file is no error. Only the
  // ".tmp" file is removed, not a file at path itself.
  std::filesystem::remove(tmp, ec);
  return false;
}

} // namespace vl

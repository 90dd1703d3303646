// The share dialog (a paged grid of live thumbnails, the stream's options,
// start, change and stop), and the watched stream: full screen, its picture
// and its control bar.
//
// Bitmaps of the stream picture and of the thumbnails are kept only for the
// window's target: there the stream bitmap is refilled when the picture
// changed and remade when its size did, and the thumbnails of the page on
// screen are kept by their picture's address. A frame drawn anywhere else
// wraps the pixels in a temporary bitmap and leaves every kept one alone.

#include "screens/layout.h"
#include "screens/renderer.h"

#include "model/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace vl {

namespace {

constexpr css::Color kOpaqueBlack{0, 0, 0, 1};
constexpr css::Color kVeil{0, 0, 0, 0.6f};
constexpr std::u16string_view kNoSound = u"Esta ventana no dice de qué programa es: se comparte sin sonido";

std::string idWith(std::string_view prefix, int64_t n) {
  std::string id(prefix);
  id += std::to_string(n);
  return id;
}

// Infinity passes v > 0, so isfinite is asked as well; NaN fails both tests.
bool positive(float v) { return std::isfinite(v) && v > 0; }
// The corner may be negative as long as it is finite, while a zero or negative side makes the
// rectangle undrawable.
bool drawableRect(const RectF& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && positive(r.w) && positive(r.h);
}

// A picture counts only with both sides at least 1 and exactly its bytes.
bool wholePicture(int32_t w, int32_t h, size_t bytes) {
  // The sides are tested before the casts, so a negative one cannot turn into a huge size_t. The
  // product is taken in size_t because large sides would overflow int32_t. A 1920 by 1080 picture
  // must bring exactly 8294400 bytes; one byte more or less and it is treated as no picture, which
  // keeps the bitmap calls from reading past the buffer.
  return w >= 1 && h >= 1 && bytes == static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
}

// The value does two jobs: it ends the button's action id and it is compared with the model's
// current setting to decide which button is lit.
struct Option {
  int32_t value;
  std::u16string_view label;
};
struct OptionGroup {
  std::u16string_view title;
  std::string_view prefix;
  std::vector<Option> options;
};

} // namespace

// The layout works from both ends of the dialog. Tabs and grid hang from the top, options, texts
// and buttons are measured up from the bottom edge Z, and the grid gets whatever height is left
// between them.
void Renderer2D::drawShare(const RenderModel& model, float W, float H, UiHitAreas& areas) {
  const RectF d = dialog(model, areas, W, H, 780, 600, model.sharing ? u"Tu transmisión" : u"Transmitir", 0);
  const float x = d.x, y = d.y, w = d.w, Z = d.y + d.h, g = x + 22, v = w - 44;

  button(model, areas, ".modal", "share-tab:0", {g, y + 54, 110, 32}, u"Pantallas", !model.shareWindows, {});
  button(model, areas, ".modal", "share-tab:1", {g + 116, y + 54, 110, 32}, u"Ventanas", model.shareWindows, {});

  // The grid starts 98 below the dialog's top and stops 236 above its bottom, so a dialog 600 high
  // leaves q = 266.
  const float G = y + 98, q = Z - 236 - G;
  // Converting NaN or infinity to an integer is undefined, hence the isfinite test. A height of
  // 266 gives 266 / 130 = 2 rows, and a dialog too low for one row still counts one, so per is
  // never zero in the divisions below.
  const int64_t rows = std::max<int64_t>(1, std::isfinite(q) ? static_cast<int64_t>(q / 130) : 1);
  const int64_t cols = v < 520 ? 2 : 3;
  // Columns have a gap of 10 between them and none after the last: a dialog 780 wide has v = 736
  // and three tiles of (736 - 20) / 3, about 238.7.
  const float tw = (v - 10.0f * float(cols - 1)) / float(cols);
  // A gap of 10 is taken off for the last row too, so two rows in 266 are 123 high. When q is too
  // small this goes negative, and the check before the loop then draws no tiles.
  const float th = (q - 10.0f * float(rows)) / float(rows);

  const int64_t n = static_cast<int64_t>(model.shareTiles.size());
  const int64_t per = cols * rows;
  // Division rounding up: 7 tiles at 6 a page give (7 + 5) / 6 = 2 pages, and no tiles give 0.
  const int64_t pages = (n + per - 1) / per;
  // The list can shrink while a later page is open, so the model's page is clamped here. With no
  // pages the upper bound is held at 0, since clamp needs its bounds in order.
  const int64_t page = std::clamp<int64_t>(model.sharePage, 0, std::max<int64_t>(pages - 1, 0));
  if (pages > 1) {
    text(decimal16(page + 1) + u" de " + decimal16(pages), {x + w - 160, y + 54, 60, 32}, ".modal .dim",
         Align::Center);
    iconButton(model, areas, ".modal", "share-page:-1", {x + w - 94, y + 54, 32, 32}, "left", {}, false, {}, 16);
    iconButton(model, areas, ".modal", "share-page:1", {x + w - 56, y + 54, 32, 32}, "right", {}, false, {}, 16);
  }

  const CanvasTarget* t = target();
  const bool onWindow = t && isWindowTarget(*t);
  // Collects the entries this frame still shows and replaces the cache after the loop. If the
  // tiles have no room, it stays empty and a window frame empties the cache.
  std::vector<ThumbnailEntry> kept;
  if (positive(tw) && positive(th)) {
    const int64_t first = page * per, last = std::min(first + per, n);
    for (int64_t i = first; i < last; ++i) {
      const RenderModel::Tile& tile = model.shareTiles[static_cast<size_t>(i)];
      const int64_t j = i - first;
      const RectF T{g + float(j % cols) * (tw + 10), G + float(j / cols) * (th + 10), tw, th};
      // The id carries the index in the whole list, not the place on the page, so it can be
      // compared with shareSelected and keeps its meaning on later pages.
      const std::string id = idWith("share-pick:", i);
      const bool selected = i == model.shareSelected;
      std::string key = ".modal .channel";
      if (selected) key += ".active";
      if (model.hoverId == id) key += ":hover";
      if (selected) fillRoundRect({T.x - 2, T.y - 2, tw + 4, th + 4}, 11, fillOf(".button.active"));
      box(T, ".modal");
      box(T, ".modal .row");
      box(T, key);

      const RectF A{T.x + 6, T.y + 6, tw - 12, th - 36};
      const Picture* pic = tile.thumbnail.get();
      if (pic && wholePicture(pic->width, pic->height, pic->bytes.size())) {
        const float pw = float(pic->width), ph = float(pic->height);
        const float m = std::min(A.h / ph, A.w / pw);
        // The picture is fitted whole and centred. In an area of 226.7 by 87, a 1920 by 1080
        // picture is limited by height: m = 87 / 1080, the width comes to about 154.7, and 36 stay
        // free on either side.
        const RectF dest{A.x + (A.w - pw * m) / 2, A.y + (A.h - ph * m) / 2, pw * m, ph * m};
        if (onWindow) {
          Bitmap bitmap;
          const auto old = std::find_if(thumbnails.begin(), thumbnails.end(),
                                        [pic](const ThumbnailEntry& e) { return e.picture == pic; });
          // The bitmap is moved out before its entry is erased. Should two tiles share one
          // picture, the second no longer finds the entry and makes a bitmap of its own.
          if (old != thumbnails.end()) {
            bitmap = std::move(old->bitmap);
            thumbnails.erase(old);
          } else {
            bitmap = targetBitmap(*t, pic->bytes.data(), pic->width, pic->height, pic->width * 4);
          }
          // An empty bitmap is not kept, so the next window frame tries to make it again.
          if (!bitmap.empty()) {
            if (positive(m)) drawBitmap(bitmap, dest, 1, Filter::Linear);
            kept.push_back({pic, tile.thumbnail, std::move(bitmap)});
          }
        } else if (positive(m)) {
          const Bitmap once = wrapBgra(pic->bytes.data(), pic->width, pic->height, pic->width * 4);
          drawBitmap(once, dest, 1, Filter::Linear);
        }
      } else {
        icon("screen", A, ".modal .dim", 28);
      }
      // Over the picture, whole: the sharer reads it before picking.
      if (!tile.refusal.empty() || tile.noSound) {
        fillRoundRect(A, 6, kVeil);
        // A refusal takes the place of the missing sound notice when a tile has both.
        paragraph(tile.refusal.empty() ? std::u16string(kNoSound) : tile.refusal,
                  {A.x + 10, A.y + A.h / 2 - 26, A.w - 20, 52}, ".modal", Align::Center);
      }
      text(tile.title, {T.x + 10, T.y + th - 27, tw - 90, 22}, key, Align::Left);
      text(tile.sizeText, {T.x + tw - 78, T.y + th - 27, 68, 22}, ".modal .dim", Align::Right);
      // The whole tile takes the click, its title strip included, and a tile with a refusal
      // records its area as well.
      areas.add(id, T);
    }
  }
  // Only the page on screen stays cached; whatever it no longer shows goes.
  if (onWindow) thumbnails = std::move(kept);

  if (n == 0)
    text(model.shareWindows ? u"No hay ventanas abiertas. Las minimizadas no aparecen." : u"Buscando pantallas...",
         {g, G, v, q}, ".modal .dim", Align::Center);

  // The options begin 4 below the grid's end. Three columns with gaps of 16 share the width: (736
  // - 32) / 3 is about 234.7 each.
  const float O = Z - 232, u = (v - 32) / 3;
  const std::array<OptionGroup, 3> groups{{
      {u"PRIORIDAD", "share-text", {{0, u"Fluidez"}, {1, u"Texto claro"}}},
      {u"CALIDAD", "share-height", {{720, u"720p"}, {1080, u"1080p"}, {1440, u"1440p"}}},
      {u"CUADROS POR SEGUNDO", "share-fps", {{15, u"15"}, {30, u"30"}, {60, u"60"}, {120, u"120"}}},
  }};
  // Must keep the order of groups, because the loop uses one index for both. A setting that
  // matches none of the listed values leaves its group with no lit button.
  const std::array<int32_t, 3> current{model.shareText ? 1 : 0, model.shareHeight, model.shareFps};
  for (size_t k = 0; k < groups.size(); ++k) {
    const OptionGroup& group = groups[k];
    const float X = g + float(k) * (u + 16);
    label(group.title, X, O, u);
    const float count = float(group.options.size());
    // Solves count * b + 6 * (count - 1) = u, so the buttons fill the column exactly. Four buttons
    // in 234.7 are about 54.2 wide, two are about 114.3.
    const float b = (u + 6) / count - 6;
    for (size_t j = 0; j < group.options.size(); ++j) {
      const Option& o = group.options[j];
      std::string id(group.prefix);
      id += ':';
      id += std::to_string(o.value);
      button(model, areas, ".modal", id, {X + float(j) * (b + 6), O + 20, b, 32}, o.label, o.value == current[k], {});
    }
  }

  const float half = (v - 12) / 2;
  toggle(model, areas, "share-audio", g, O + 64, half, u"Con audio",
         model.sharePickedNoSound ? u"Sin sonido para esta ventana"
         : model.shareWindows     ? u"Solo lo que suena en esa aplicación"
                                  : u"Todo lo de la PC, menos las voces de la casa",
         model.shareAudio);
  // The switches end at O + 112, and this line runs from O + 114 to O + 132, which is Z - 100,
  // where the next text starts. A taller line here would run into it.
  if (model.sharePickedNoSound) text(kNoSound, {g, O + 114, v, 18}, ".modal .dim", Align::Left);
  toggle(model, areas, "share-hardware", g + half + 12, O + 64, half, u"Usar la placa de video",
         u"Libera al procesador mientras jugás", model.shareHardware);

  text(model.sharing ? model.shareStats : model.shareEstimate, {g, Z - 100, v, 18}, ".modal .dim", Align::Left);
  std::u16string watchers;
  if (!model.sharing) {
    watchers = u"Solo se envía cuando alguien mira";
  } else if (model.viewerNames.empty()) {
    watchers = u"Todavía no mira nadie";
  } else {
    watchers = u"Te miran: ";
    for (size_t i = 0; i < model.viewerNames.size(); ++i) {
      if (i > 0) watchers += u", ";
      watchers += utf8ToWide(model.viewerNames[i]);
    }
  }
  text(watchers, {g, Z - 82, v, 18}, ".modal .dim", Align::Left);

  if (model.sharing)
    button(model, areas, ".modal", "share-stop", {g, Z - 54, 180, 38}, u"Dejar de transmitir", false, {});
  // With nothing selected there is no start button at all. While sharing, both buttons can be
  // present: stop on the left, change on the right.
  if (model.shareSelected >= 0)
    button(model, areas, ".modal", "share-go", {x + w - 182, Z - 54, 160, 38},
           model.sharing ? u"Cambiar" : u"Transmitir", true, {});
}

void Renderer2D::drawFullScreen(const RenderModel& model, const RectF& window, UiHitAreas& areas) {
  const auto found = model.house.users.find(model.watchedId);
  // If the watched user has left the house, nothing is drawn and no area is recorded, not even the
  // black background.
  if (found == model.house.users.end()) return;
  const float W = window.w, H = window.h;
  fillRect(window, kOpaqueBlack);
  const Aspect a = streamAspect(frameWidth, frameHeight, framePixels.size());
  // The smaller scale keeps the whole picture visible. For an aspect of 16 by 9 in a 1920 by 1200
  // window, m = min(133.3, 120) = 120, so the picture is 1920 by 1080 with black bands of 60 above
  // and below.
  const float m = std::min(H / a.h, W / a.w);
  drawPicture(model, {window.x + (W - a.w * m) / 2, window.y + (H - a.h * m) / 2, a.w * m, a.h * m});
  // Covers the black bands as well as the picture, and is recorded even while the controls are
  // hidden.
  areas.add("dock", window);
  if (!model.streamControls) return;
  // The bar is at most 560 wide and otherwise leaves 20 on each side. Its panel ends 20 above the
  // window's bottom, and the controls sit 6 inside it.
  const float l = std::min(W - 40, 560.0f);
  box({window.x + (W - l) / 2, window.y + H - 64, l, 44}, ".panel");
  screenBar(model, found->second, {window.x + (W - l) / 2 + 6, window.y + H - 58, l - 12, 32}, areas);
}

// frameDirty says that framePixels changed since the window's bitmap last took them in. Window
// frames alone may clear it, since the kept bitmap belongs to that target.
void Renderer2D::drawPicture(const RenderModel& model, const RectF& rect) {
  const CanvasTarget* t = target();
  const bool onWindow = t && isWindowTarget(*t);
  if (!wholePicture(frameWidth, frameHeight, framePixels.size())) {
    // No picture: the kept bitmap goes once the shell has said so.
    if (onWindow && frameDirty) {
      frameBitmap = Bitmap();
      frameDirty = false;
    }
    text(model.noVideoDecoder ? u"A este sistema le falta el decodificador H.264 de FFmpeg para ver video"
                              : u"Conectando...",
         rect, ".panel .dim", Align::Center);
    return;
  }
  const uint8_t* bytes = framePixels.data();
  const int32_t stride = frameWidth * 4;
  if (onWindow) {
    // A bitmap is reused only when both sides still match, because a refill replaces pixels and
    // not dimensions. An empty one, left by a failed creation, takes the other branch and is tried
    // again.
    if (!frameBitmap.empty() && frameBitmap.width() == frameWidth && frameBitmap.height() == frameHeight) {
      if (frameDirty) refillBitmap(frameBitmap, bytes, stride);
    } else {
      frameBitmap = targetBitmap(*t, bytes, frameWidth, frameHeight, stride);
    }
    // Cleared even when the rectangle cannot be drawn, because the bitmap has been brought up to
    // date either way.
    frameDirty = false;
    if (drawableRect(rect)) drawBitmap(frameBitmap, rect, 1, Filter::Linear);
    return;
  }
  if (!drawableRect(rect)) return;
  // frameDirty is left as it is here. Clearing it would make the next window frame skip its refill
  // and go on showing the old picture.
  const Bitmap once = wrapBgra(bytes, frameWidth, frameHeight, stride);
  drawBitmap(once, rect, 1, Filter::Linear);
}

void Renderer2D::screenBar(const RenderModel& model, const UserState& member, const RectF& bar,
                           UiHitAreas& areas) {
  const float x = bar.x, y = bar.y, w = bar.w, h = bar.h;
  const bool full = model.streamSize == StreamSize::Full;
  iconButton(model, areas, ".panel", "watch:", {x + w - 32, y + 1, 30, 30}, "close", u"Dejar de ver", false, {}, 16);
  iconButton(model, areas, ".panel", "screen-full", {x + w - 64, y + 1, 30, 30}, "expand",
             full ? u"Salir de pantalla completa (F)" : u"Pantalla completa (F)", full, {}, 16);
  if (!full)
    iconButton(model, areas, ".panel", "screen-size", {x + w - 96, y + 1, 30, 30}, "screen", u"Cambiar tamaño",
               model.streamSize == StreamSize::Big, {}, 16);
  // The left edge of the leftmost button, from which the volume controls are placed. Full screen
  // has no size button, so they move 32 to the right.
  const float e = full ? x + w - 64 : x + w - 96;
  const float a = std::min(0.22f * w, 90.0f);
  // The slider's range is 0 to 1, so a volume of 1.5 stands at its right end and 1.0 at two
  // thirds. A level of -1 turns the meter off.
  slider(areas, "stream", {e - a - 12, y + 4, a, 24}, model.streamVolume / 1.5f, -1);
  iconButton(model, areas, ".panel", "stream-mute", {e - a - 42, y + 1, 28, 30},
             model.streamVolume > 0 ? "audio" : "audio-off", u"Volumen de la transmisión", false, {}, 16);
  // The width makes the title end 4 before the mute button, wherever the buttons to its right have
  // put it.
  text(utf8ToWide(member.name + " · " + member.stream), {x + 10, y, (e - a - 42) - x - 14, h}, ".panel .title",
       Align::Left);
}

} // namespace vl

// The widgets every screen is built from: buttons, icon buttons, text
// fields, headings, the dialog frame, sliders, switch rows, panel rows and
// dots, plus the day caption and the name conversion. Each composes its
// style key from the caller's scope, its class and its state, draws from the
// model alone and records its action id.

#include "screens/layout.h"
#include "screens/renderer.h"

#include "model/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace vl {

namespace {

std::string numbered(std::string_view prefix, int64_t n) {
  // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room and
  // its error code needs no check. It writes no terminating zero, which is why the append goes by
  // range.
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, n).ptr;
  std::string id(prefix);
  id.append(buf, end);
  return id;
}

// Opacity is folded into the alpha, so an alpha of 0.5 under an opacity of 0.5 is drawn at 0.25.
css::Color textColorOf(const css::Style& s) {
  css::Color c = s.color;
  c.a *= s.opacity;
  return c;
}

} // namespace

// For shapes painted without box: the style's background with its opacity folded into the alpha,
// as textColorOf does for text.
css::Color Renderer2D::fillOf(std::string_view key) const {
  const css::Style& s = styleOf(key);
  css::Color c = s.background;
  c.a *= s.opacity;
  return c;
}

void Renderer2D::button(const RenderModel& model, UiHitAreas& areas, std::string_view scope,
                        std::string_view id, const RectF& rect, std::u16string_view label, bool active,
                        std::string_view extra) {
  const std::string key = widgetKey(scope, ".button", extra, active, hovered(model, id));
  box(rect, key);
  text(label, {rect.x + 1, rect.y, rect.w - 2, rect.h}, key, Align::Center);
  areas.add(std::string(id), rect);
}

void Renderer2D::iconButton(const RenderModel& model, UiHitAreas& areas, std::string_view scope,
                            std::string_view id, const RectF& rect, std::string_view iconName,
                            std::u16string_view tooltip, bool active, std::string_view extra,
                            float iconSize) {
  const bool hover = hovered(model, id);
  const std::string key = widgetKey(scope, ".icon-button", extra, active, hover);
  box(rect, key);
  icon(iconName, rect, key, iconSize);
  areas.add(std::string(id), rect);
  // The tooltip is recorded instead of drawn, since widgets painted after this one could cover it.
  // A later hovered button with a tooltip replaces it.
  if (hover && !tooltip.empty()) {
    tooltipText = tooltip;
    tooltipAnchor = rect;
  }
}

// Caret, selection and text are placed from one layout of the shown string. Whatever changes that
// string must keep its length in UTF-16 units, or the stored caret and anchor point at the wrong
// place.
void Renderer2D::input(const RenderModel& model, UiHitAreas& areas, std::string_view scope,
                       int32_t field, const RectF& rect, std::u16string_view placeholder,
                       bool password) {
  const std::string id = numbered("focus:", field);
  const bool focused = field == model.focus;
  const std::string key = inputKey(scope, focused, hovered(model, id));
  box(rect, key);
  areas.add(id, rect);

  static const TextField kNoField;
  // The sign is tested before the cast, since a negative number would become a huge index. A field
  // outside the list draws as an empty one; the fallback is static so that the reference stays
  // valid.
  const TextField& f = field >= 0 && static_cast<size_t>(field) < model.fields.size()
                           ? model.fields[static_cast<size_t>(field)]
                           : kNoField;
  const RectF area{rect.x + 12, rect.y, rect.w - 24, rect.h};
  if (f.text.empty()) text(placeholder, area, key + " .placeholder", Align::Left);

  // One bullet per UTF-16 unit, not per visible character, keeps caret and anchor valid as
  // indexes. A character stored as a surrogate pair shows two bullets.
  const std::u16string shown = password ? std::u16string(f.text.size(), u'\u2022') : f.text;
  const css::Style& style = styleOf(key);
  const css::Color color = textColorOf(style);
  // Laid out far wider than any field box so that long text does not meet the box's edge here; the
  // clip below does the cutting.
  const TextLayout laid = layout(shown, style, 20000, rect.h, Align::Left, false, true);
  // The stored positions can lie past the end of the text, so they are limited before the layout
  // is asked about them.
  const size_t caret = std::min(f.caret, shown.size());
  const size_t anchor = std::min(f.anchor, shown.size());
  // Measured from the text's own left edge, wherever pango put it in the box.
  const float left = laid.left();
  // If the layout puts the text's left edge at 100 and the caret at 140, cx is 40 and the caret is
  // drawn at tx + 40. Selection and glyphs subtract the same left, which keeps the three aligned.
  const float cx = laid.caretX(caret) - left;
  const float tx = rect.x + inputTextX(cx, laid.width(), rect.w, focused, laid.rightToLeft());

  pushClip(area);
  // The selection is painted before the text so that its boxes lie under the glyphs. The anchor
  // may be on either side of the caret, hence the min and max.
  if (focused && caret != anchor) {
    // Mixed directions split a selection into runs of its own.
    const size_t from = std::min(caret, anchor);
    for (const RectF& run : laid.rangeRects(from, std::max(caret, anchor) - from))
      box({tx + run.x - left, rect.y + 5, run.w, rect.h - 10}, key + " .selection");
  }
  if (!shown.empty()) drawLayout(laid, tx - left, rect.y, color);
  if (focused && caretShown(clock.monotonicMs())) {
    const float x = tx + cx + 0.5f;
    line(x, rect.y + 7, x, rect.y + rect.h - 7, color, 1.2f);
  }
  // Pairs with pushClip above. A return added between the two would leave later widgets clipped to
  // this field.
  popClip();
}

void Renderer2D::label(std::u16string_view t, float x, float y, float width) {
  text(t, {x, y, width, 16}, ".modal .heading", Align::Left);
}

RectF Renderer2D::dialog(const RenderModel& model, UiHitAreas& areas, float W, float H, float width,
                         float height, std::u16string_view title, float titleIndent) {
  const RectF r = dialogRect(W, H, width, height);
  box(r, ".modal");
  areas.add("modal", r);
  // The indent moves the title's start and shortens its width by the same amount, so the title
  // always ends 98 from the right edge, clear of the close button.
  text(title, {r.x + 22 + titleIndent, r.y + 14, r.w - 120 - titleIndent, 26}, ".modal .title",
       Align::Left);
  iconButton(model, areas, ".modal", "close", {r.x + r.w - 46, r.y + 12, 32, 32}, "close", {}, false,
             {}, 16);
  return r;
}

// A level of 0 or more makes the bar a meter: the fill follows the level and the knob still shows
// the value. A negative level gives a plain slider filled up to the knob.
void Renderer2D::slider(UiHitAreas& areas, std::string_view name, const RectF& rect, float value,
                        float level) {
  const float mid = rect.y + rect.h / 2;
  box({rect.x, mid - 3, rect.w, 6}, ".slider");
  // NaN would pass through clamp unchanged and reach the drawing coordinates, so values that are
  // not finite count as 0.
  const float k = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
  if (level >= 0) {
    // The value acts as a threshold: at 0.4 a level of 0.5 has reached it and 0.3 has not. A
    // negative value counts as reached, and a threshold above 1 is held to 1, the end of the bar.
    const bool reached = value < 0 || level >= std::min(value, 1.0f);
    fillRoundRect({rect.x, mid - 3, std::max(6.0f, rect.w * std::min(level, 1.0f)), 6}, 3,
                  fillOf(reached ? ".status-available" : ".status-busy"));
  } else {
    // The fill is never narrower than 6, twice its corner radius, so its rounded ends keep their
    // shape at 0.
    fillRoundRect({rect.x, mid - 3, std::max(6.0f, rect.w * k), 6}, 3, fillOf(".button.active"));
  }
  dot(rect.x + k * rect.w, mid, 8, fillOf(".slider .knob"));
  std::string id = "slider:";
  id += name;
  areas.add(std::move(id), rect);
}

void Renderer2D::toggle(const RenderModel& model, UiHitAreas& areas, std::string_view id, float x,
                        float y, float width, std::u16string_view title, std::u16string_view subtitle,
                        bool on) {
  box({x, y, width, 48}, ".modal .row");
  text(title, {x + 14, y + 6, width - 80, 19}, ".modal .row .name", Align::Left);
  text(subtitle, {x + 14, y + 25, width - 80, 16}, ".modal .row .dim", Align::Left);
  const std::string key = widgetKey(".modal .row", ".toggle", {}, on, hovered(model, id));
  box({x + width - 52, y + 14, 38, 20}, key);
  // The track is 38 by 20 and the knob's centre stays 10 from either end, which leaves 3 around
  // its radius of 7.
  dot(on ? x + width - 24 : x + width - 42, y + 24, 7, fillOf(key + " .knob"));
  // The whole row takes the click, not just the track.
  areas.add(std::string(id), {x, y, width, 48});
}

void Renderer2D::rowItem(const RenderModel& model, UiHitAreas& areas, std::string_view id,
                         const RectF& rect, std::u16string_view t, bool active, float indent) {
  const std::string key = widgetKey(".panel", ".channel", {}, active, hovered(model, id));
  box(rect, key);
  text(t, {rect.x + indent, rect.y, rect.w - indent - 8, rect.h}, key, Align::Left);
  areas.add(std::string(id), rect);
}

void Renderer2D::dot(float x, float y, float radius, const css::Color& color) {
  fillEllipse(x, y, radius, radius, color);
}

std::u16string Renderer2D::dayText(int64_t unixMs) const {
  return dayCaption(clock.localTime(unixMs), clock.localNow());
}

std::string Renderer2D::wideToName(std::u16string_view t) { return wideToUtf8(t); }

} // namespace vl

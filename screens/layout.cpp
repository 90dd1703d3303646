/*
 * Turns sizes, states and values into rectangles, style keys and short strings for the screens to
 * draw with. It draws nothing and keeps nothing between calls, so equal arguments give equal
 * results. Callers measure their text first and pass the width in, and some results feed the next
 * call, as dockRect's does for dockButtonRect.
 */
#include "screens/layout.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace vl {

// The messages get what the side columns leave, so the three rectangles meet without gaps. A style
// width of zero or less falls back to 236 or 232, and each column is capped to a share of C. At C
// = 1000 the columns are 236, 532 and 232; at 500 the sidebar shrinks to 180 and the members
// disappear.
ChatColumns chatColumns(float W, float H, const css::Style& sidebar, const css::Style& members) {
  const float C = W - kRailWidth;
  ChatColumns c;
  if (!sidebar.hidden) c.sidebar = std::max(0.0f, std::min(sidebar.width > 0 ? sidebar.width : 236, 0.36f * C));
  if (!members.hidden && C >= 900)
    c.members = std::max(0.0f, std::min(members.width > 0 ? members.width : 232, 0.3f * C));
  c.sidebarRect = {kRailWidth, 0, c.sidebar, H};
  c.messagesRect = {kRailWidth + c.sidebar, 0, C - c.sidebar - c.members, H};
  c.membersRect = {kRailWidth + C - c.members, 0, c.members, H};
  return c;
}

// Trusts the frame's size only when its bytes match four per pixel, 8294400 for 1920 by 1080;
// otherwise the default aspect is returned. Widening before the product keeps large sizes from
// overflowing 32 bits.
Aspect streamAspect(int32_t frameWidth, int32_t frameHeight, size_t frameBytes) {
  if (frameWidth >= 1 && frameHeight >= 1 &&
      frameBytes == static_cast<size_t>(frameWidth) * static_cast<size_t>(frameHeight) * 4)
    return {static_cast<float>(frameWidth), static_cast<float>(frameHeight)};
  return {};
}

// Size 0 is the small window in the lower right corner, any other the large centred one. The
// picture keeps its aspect, whose sides must not be zero. The window adds 36 in height, 34 above
// the picture and 2 below, and the small one is at least 240 wide with a narrower picture centred
// in it.
StreamWindow streamWindow(float W, float H, int32_t streamSize, Aspect a) {
  const float C = W - kRailWidth;
  float s, ww, x, y;
  if (streamSize == 0) {
    s = std::min(std::min(0.45f * C, 420.0f) / a.w, 0.5f * H / a.h);
  } else {
    s = std::min((C - 40) / a.w, (H - 110) / a.h);
  }
  // A window too small for any picture shows an empty one, never a
  // rectangle turned inside out.
  s = std::max(0.0f, s);
  const float pw = a.w * s, ph = a.h * s;
  if (streamSize == 0) {
    ww = pw > 240 ? pw : 240;
    x = W - ww - 14;
    y = H - ph - 124;
  } else {
    ww = pw > 0 ? pw : 0;
    x = kRailWidth + (C - ww) / 2;
    y = (H - ph - 36) / 2;
  }
  StreamWindow w;
  w.window = {x, y, ww, ph + 36};
  w.picture = {x + (ww - pw) / 2, y + 34, pw, ph};
  return w;
}

// Normally centred above its anchor. Anchors within the rail get it on their right instead, and
// one too near the top edge gets it below.
RectF tooltipRect(const RectF& anchor, float textWidth, float W) {
  const float tw = textWidth + 20, th = 26;
  float x = anchor.x + (anchor.w - tw) / 2;
  float y = anchor.y - 32;
  if (anchor.x < kRailWidth && anchor.x + anchor.w <= kRailWidth) {
    x = anchor.x + anchor.w + 8;
    y = anchor.y + (anchor.h - th) / 2;
  }
  if (y < 4) y = anchor.y + anchor.h + 6;
  const float hi = W - tw - 4;
  // std::clamp needs its lower bound not above the upper, so a tooltip wider than the window is
  // pinned at 4 without calling it.
  x = hi < 4 ? 4 : std::clamp(x, 4.0f, hi);
  return {x, y, tw, th};
}

RectF toastRect(float textWidth, float W) {
  const float tw = std::min(textWidth + 34, W - 32);
  return {(W - tw) / 2, 16, tw, 36};
}

// Shrinks to leave at least 12 on each side, and rounds the corner down to whole units.
RectF dialogRect(float W, float H, float width, float height) {
  const float w = std::min(width, W - 24), h = std::min(height, H - 24);
  return {std::floor((W - w) / 2), std::floor((H - h) / 2), w, h};
}

RectF dockRect(const RectF& v) { return {v.x + (v.w - 364) / 2, v.y + v.h - 66, 364, 52}; }

RectF dockButtonRect(const RectF& dock, int i) { return {dock.x + 8 + 44.0f * i, dock.y + 6, 40, 40}; }

RectF placeHeaderRect(const RectF& v, float titleWidth, float statusWidth) {
  return {v.x + 14, 14, titleWidth + statusWidth + 58, 34};
}

RectF closedCardRect(const RectF& v) {
  const float w = std::min(v.w - 40, 420.0f);
  return {std::floor(v.x + (v.w - w) / 2), std::floor((v.h - 170) / 2), w, 170};
}

// Builds the string styles are looked up by, in a fixed order: ".dock", ".button", ".off" and
// hover give ".dock .button.off:hover".
std::string widgetKey(std::string_view scope, std::string_view cls, std::string_view extra,
                      bool active, bool hover) {
  std::string key;
  key.reserve(scope.size() + cls.size() + extra.size() + 16);
  if (!scope.empty()) {
    key += scope;
    key += ' ';
  }
  key += cls;
  key += extra;
  if (active) key += ".active";
  if (hover) key += ":hover";
  return key;
}

// Focus hides hover, so a key never carries both.
std::string inputKey(std::string_view scope, bool focused, bool hovered) {
  std::string key = widgetKey(scope, ".input", {}, false, false);
  if (focused)
    key += ":focus";
  else if (hovered)
    key += ":hover";
  return key;
}

// Gives the x where the text starts, shifted while focused so the caret stays visible. With w =
// 150 the caret may reach 120 in the text; at 140 the start moves to 12 - 20 = -8 and the caret
// shows at 132. Right-to-left text hangs from the right edge and shifts only when the caret would
// fall left of 18.
float inputTextX(float caretX, float textWidth, float w, bool focused, bool rightToLeft) {
  constexpr float kPadding = 12, kCaretRoom = 6;
  if (rightToLeft) {
    // One DIP in, so a caret at the text's start is not cut by the clip.
    const float x = w - kPadding - 1 - textWidth;
    return focused && x + caretX < kPadding + kCaretRoom ? kPadding + kCaretRoom - caretX : x;
  }
  const float over = caretX - (w - 2 * kPadding - kCaretRoom);
  return focused && over > 0 ? kPadding - over : kPadding;
}

std::u16string leftToRight(std::u16string_view line) {
  // U+200E is the invisible left-to-right mark. In front, it keeps a line that begins with
  // right-to-left letters from being laid out in that direction.
  std::u16string out(1, u'\u200E');
  out += line;
  return out;
}

// The second bit of the 265 ms count flips every two steps, so the caret shows for 530 ms and
// hides for 530: at 600 ms the count is 2 and it is hidden.
bool caretShown(int64_t monotonicMs) { return ((monotonicMs / 265) & 2) == 0; }

std::u16string decimal16(int64_t value) {
  char buf[24];
  // The longest int64_t takes 20 characters, so the buffer always suffices. to_chars writes no
  // terminator, hence the end pointer.
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  return std::u16string(buf, end);
}

std::u16string dayCaption(const LocalTime& when, const LocalTime& today) {
  if (when.year == today.year && when.month == today.month && when.day == today.day) return u"Hoy";
  static constexpr std::array<std::u16string_view, 12> kMonths = {
      u"enero", u"febrero", u"marzo",     u"abril",   u"mayo",      u"junio",
      u"julio", u"agosto",  u"septiembre", u"octubre", u"noviembre", u"diciembre"};
  std::u16string out = decimal16(when.day);
  out += u" de ";
  // The month is held to 1 through 12, so a bad date cannot index outside the names. The year is
  // added only when it differs from today's: "3 de mayo" against "3 de mayo de 2020".
  out += kMonths[static_cast<size_t>(std::clamp(when.month, 1, 12) - 1)];
  if (when.year != today.year) {
    out += u" de ";
    out += decimal16(when.year);
  }
  return out;
}

} // namespace vl

#pragma once
// The frame's geometry as small pure functions: the chat view's columns,
// the watched stream's window, the tooltip, the toast, a dialog's frame, the
// house view's dock, header and closed-room card, the rail's lower buttons,
// and the rules that compose a widget's style key. Everything is in DIPs;
// nothing here draws.

#include "drawing/geometry.h"
#include "drawing/stylesheet.h"
#include "platform/clock.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vl {

// Width of the rail at the window's left edge; the content starts here.
inline constexpr float kRailWidth = 60;

// The chat view's three columns inside the content {60, 0, W - 60, H}. A
// width of 0 means the column is not drawn.
struct ChatColumns {
  float sidebar = 0;
  float members = 0;
  RectF sidebarRect;
  RectF messagesRect;
  RectF membersRect;
};
ChatColumns chatColumns(float W, float H, const css::Style& sidebar, const css::Style& members);

// The picture's proportions for a stream frame: its own size only when both
// sides are at least 1 and the bytes are exactly width x height x 4, else
// 16 x 9 (a zero side would divide by zero).
struct Aspect {
  float w = 16;
  float h = 9;
};
Aspect streamAspect(int32_t frameWidth, int32_t frameHeight, size_t frameBytes);

// The docked (streamSize 0) or big (any other) stream window: the window
// {x, y, ww, ph + 36} and the picture's place inside it.
struct StreamWindow {
  RectF window;
  RectF picture;
};
StreamWindow streamWindow(float W, float H, int32_t streamSize, Aspect aspect);

// The tooltip box for an anchor and a measured text width: above the
// anchor, right of it for a rail icon, below it when there is no room
// above, kept inside the window.
RectF tooltipRect(const RectF& anchor, float textWidth, float W);
// The toast box near the window's top, at most W - 32 wide.
RectF toastRect(float textWidth, float W);

// A dialog of the wanted size, kept 12 DIPs inside the window, centred on
// whole DIPs.
RectF dialogRect(float W, float H, float width, float height);

// House view pieces for a viewport.
RectF dockRect(const RectF& viewport);
RectF dockButtonRect(const RectF& dock, int index);
RectF placeHeaderRect(const RectF& viewport, float titleWidth, float statusWidth);
RectF closedCardRect(const RectF& viewport);

// The rail's settings item and own status button follow the window's height.
inline float railSettingsY(float H) { return H - 106; }
inline float railStatusY(float H) { return H - 58; }

// scope + " " (when not empty) + cls + extra + ".active" + ":hover".
std::string widgetKey(std::string_view scope, std::string_view cls, std::string_view extra,
                      bool active, bool hover);
// A text field's key: ":focus" when focused (even under the pointer), else
// ":hover" when hovered.
std::string inputKey(std::string_view scope, bool focused, bool hovered);
// Where a field w wide puts the left edge of its text (textWidth wide, the
// caret caretX from the text's left edge), from the field's left edge: a
// left-to-right text starts at the padding's left edge, a right-to-left one
// ends at its right edge. Only the focused field scrolls, so the caret
// stays 6 DIPs inside the edge the text runs towards.
float inputTextX(float caretX, float textWidth, float w, bool focused, bool rightToLeft);
// A line the interface composes around a user's text (a name, a game)
// reads left to right whatever script that text starts with: a
// left-to-right mark goes first.
std::u16string leftToRight(std::u16string_view line);
// The caret blinks: shown 530 ms, hidden 530 ms.
bool caretShown(int64_t monotonicMs);

// A number in decimal, as the badges show it.
std::u16string decimal16(int64_t value);

// "Hoy" for a day equal to today's; else "3 de marzo", with " de 2024"
// when the year is not this one.
std::u16string dayCaption(const LocalTime& when, const LocalTime& today);

} // namespace vl

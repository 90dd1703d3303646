#pragma once
// A laid-out text of the canvas. Positions are UTF-16 code units, as the
// interface counts them; the layout maps them to pango's byte indexes.

#include "drawing/canvas_ref.h"
#include "drawing/geometry.h"
#include "drawing/stylesheet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vl {

class TextLayout {
public:
  bool empty() const { return !layout_; }
  // Size of the laid-out text in DIPs (width with trailing spaces). Every
  // measure is in DIPs whatever device scale the layout was shaped at.
  float width() const;
  float height() const;
  int lineCount() const;
  // Offset of the text's top edge inside the layout box (centred layouts).
  float top() const { return top_; }
  // Offset of the text's left edge inside the layout box: pango aligns a
  // right-to-left text to the box's right edge when left-aligned.
  float left() const;
  // The first line's direction, as pango resolved it from the text.
  bool rightToLeft() const;
  // x of the caret before the unit at pos (its leading edge); pos is
  // clamped to the text's length.
  float caretX(size_t pos) const;
  // One rectangle per line that the range [start, start + length) touches,
  // relative to the layout's origin.
  std::vector<RectF> rangeRects(size_t start, size_t length) const;
  // Colours (straight alpha) and underlines ranges of the text.
  void setColor(size_t start, size_t length, const css::Color& color);
  void setUnderline(size_t start, size_t length);
  // pango's byte index of a UTF-16 position.
  uint32_t byteIndex(size_t pos) const;
  size_t length() const { return bytes_.empty() ? 0 : bytes_.size() - 1; }
  PangoLayout* pango() const { return layout_.get(); }

private:
  friend class StyledCanvas;
  Ref<PangoLayout> layout_;
  Ref<PangoAttrList> attributes_;
  std::vector<uint32_t> bytes_; // UTF-16 position -> byte index, one past the end too
  float top_ = 0;
  float scale_ = 1; // pango's pixels per DIP: the device scale it was shaped for
};

} // namespace vl

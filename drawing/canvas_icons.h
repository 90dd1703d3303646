#pragma once
// The interface's vector icons: 38 named paths in a 24 x 24 box (x to the
// right, y down), only ever stroked, and the reader of their path language.

#include <array>
#include <string_view>
#include <vector>

namespace vl {

struct IconDef {
  std::string_view name;
  std::string_view path;
};

extern const std::array<IconDef, 38> kIcons;

// One figure of an icon path, in the 24 x 24 icon box.
struct IconSegment {
  bool curve = false; // false: line to (x, y); true: cubic via (x1, y1), (x2, y2)
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x = 0, y = 0;
};
struct IconFigure {
  float startX = 0;
  float startY = 0;
  std::vector<IconSegment> segments;
  bool closed = false;
};
struct IconPath {
  std::vector<IconFigure> figures;
  bool complete = true; // false when reading stopped at an unreadable number
};

// Reads the icon path language: M, L, C, O (circle) and Z.
IconPath parseIconPath(std::string_view text);

} // namespace vl

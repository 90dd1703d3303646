#pragma once
// Tolerant comparison of two pictures of the same size: a pixel differs when
// any channel differs by more than maxChannelDiff; the pictures match when
// the share of differing pixels is at most maxShare and, with an area side,
// no square of that side anywhere differs on average, in any channel, by
// more than maxAreaMean (squares every 4 pixels).

#include "media/picture.h"

#include <string>

namespace vl::test {

struct ImageDiff {
  bool sameSize = false;
  int64_t differing = 0; // pixels beyond the channel tolerance
  double share = 0;      // differing / all pixels
  int maxDiff = 0;       // largest channel difference seen
  double areaMean = 0;   // largest mean channel difference of a square
  int areaX = 0, areaY = 0; // that square's top-left corner
  bool matches = false;
  std::string describe() const;
};

// The mean of a channel's signed differences moves little when a glyph
// shifts a pixel or its edges are shaded another way (the ink stays), and a
// lot when a panel or a view is missing or moved.
ImageDiff compareImages(const Picture& actual, const Picture& expected, int maxChannelDiff,
                        double maxShare, int areaSide = 0, double maxAreaMean = 0);

} // namespace vl::test

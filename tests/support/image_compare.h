#pragma once
// Tolerant comparison of two pictures of the same size: a pixel differs when
// any channel differs by more than maxChannelDiff; the pictures match when
// the share of differing pixels is at most maxShare.

#include "media/picture.h"

#include <string>

namespace vl::test {

struct ImageDiff {
  bool sameSize = false;
  int64_t differing = 0; // pixels beyond the channel tolerance
  double share = 0;      // differing / all pixels
  int maxDiff = 0;       // largest channel difference seen
  bool matches = false;
  std::string describe() const;
};

ImageDiff compareImages(const Picture& actual, const Picture& expected, int maxChannelDiff,
                        double maxShare);

} // namespace vl::test

#include "tests/support/image_compare.h"

#include <algorithm>
#include <cstdlib>

namespace vl::test {

std::string ImageDiff::describe() const {
  if (!sameSize) return "the pictures differ in size";
  return std::to_string(differing) + " pixels differ (share " + std::to_string(share) +
         "), largest channel difference " + std::to_string(maxDiff);
}

ImageDiff compareImages(const Picture& actual, const Picture& expected, int maxChannelDiff,
                        double maxShare) {
  ImageDiff d;
  const size_t n = static_cast<size_t>(std::max(0, actual.width)) * std::max(0, actual.height);
  d.sameSize = actual.width == expected.width && actual.height == expected.height &&
               actual.bytes.size() >= n * 4 && expected.bytes.size() >= n * 4;
  if (!d.sameSize) return d;
  for (size_t i = 0; i < n; ++i) {
    int worst = 0;
    for (size_t c = 0; c < 4; ++c)
      worst = std::max(worst, std::abs(int(actual.bytes[4 * i + c]) - int(expected.bytes[4 * i + c])));
    d.maxDiff = std::max(d.maxDiff, worst);
    if (worst > maxChannelDiff) ++d.differing;
  }
  d.share = n ? double(d.differing) / double(n) : 0;
  d.matches = d.share <= maxShare;
  return d;
}

} // namespace vl::test

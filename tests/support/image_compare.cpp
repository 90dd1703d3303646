/*
 * Measures how far apart two pictures of four bytes per pixel are. compareImages walks the rows
 * once, counting pixels beyond the tolerance and, when an area side is given, adding the signed
 * differences into 4 x 4 cells. worstArea then slides a square over those cells with a summed-area
 * table and leaves the worst mean and its corner in the same ImageDiff. The share and that mean
 * together decide the match.
 */
#include "tests/support/image_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace vl::test {

namespace {

// Squares are placed every kStep pixels: any area of the side then shares
// all but a few rows and columns with one that is measured.
constexpr int kStep = 4;

// The largest mean difference of one channel over squares of side cells
// (cut to the grid), from the sums of the kStep x kStep cells.
void worstArea(const std::vector<int32_t>& cells, int cw, int ch, int w, int h, int side, ImageDiff& d) {
  // The side is rounded down to whole cells, but to no less than one: 10 gives 2 cells, a square
  // of 8 pixels.
  const int n = std::max(1, side / kStep), nx = std::min(n, cw), ny = std::min(n, ch);
  // Summed-area table of the cells, one per channel, with a zero row and column.
  std::vector<int64_t> sat(size_t(cw + 1) * size_t(ch + 1) * 4, 0);
  auto at = [&](int x, int y, int c) -> int64_t& {
    return sat[(size_t(y) * size_t(cw + 1) + size_t(x)) * 4 + size_t(c)];
  };
  for (int y = 0; y < ch; ++y)
    for (int x = 0; x < cw; ++x)
      for (int c = 0; c < 4; ++c)
        at(x + 1, y + 1, c) = cells[(size_t(y) * size_t(cw) + size_t(x)) * 4 + size_t(c)] + at(x, y + 1, c) +
                              at(x + 1, y, c) - at(x, y, c);
  for (int y = 0; y + ny <= ch; ++y)
    for (int x = 0; x + nx <= cw; ++x) {
      // The last cells may hang over the edge, so the divisor counts real pixels: with w 10, two
      // cells from x 1 span 10 - 4 = 6 pixels, not 8.
      const double pixels = double(std::min(w, (x + nx) * kStep) - x * kStep) *
                            double(std::min(h, (y + ny) * kStep) - y * kStep);
      for (int c = 0; c < 4; ++c) {
        const int64_t sum = at(x + nx, y + ny, c) - at(x, y + ny, c) - at(x + nx, y, c) + at(x, y, c);
        const double mean = double(std::llabs(sum)) / pixels;
        // Of equal squares the first one found stays, and pictures without any difference keep
        // mean 0 at (0, 0).
        if (mean <= d.areaMean) continue;
        d.areaMean = mean;
        d.areaX = x * kStep;
        d.areaY = y * kStep;
      }
    }
}

} // namespace

std::string ImageDiff::describe() const {
  if (!sameSize) return "the pictures differ in size";
  return std::to_string(differing) + " pixels differ (share " + std::to_string(share) +
         "), largest channel difference " + std::to_string(maxDiff) + ", largest mean difference of an area " +
         std::to_string(areaMean) + " at (" + std::to_string(areaX) + ", " + std::to_string(areaY) + ")";
}

ImageDiff compareImages(const Picture& actual, const Picture& expected, int maxChannelDiff,
                        double maxShare, int areaSide, double maxAreaMean) {
  ImageDiff d;
  const int w = std::max(0, actual.width), h = std::max(0, actual.height);
  const size_t n = size_t(w) * size_t(h);
  // A buffer too short for its width and height also counts as a difference in size, which keeps
  // the loops below from reading past its end.
  d.sameSize = actual.width == expected.width && actual.height == expected.height &&
               actual.bytes.size() >= n * 4 && expected.bytes.size() >= n * 4;
  if (!d.sameSize) return d;
  const int cw = (w + kStep - 1) / kStep, ch = (h + kStep - 1) / kStep;
  std::vector<int32_t> cells(areaSide > 0 ? size_t(cw) * size_t(ch) * 4 : 0, 0);
  const size_t row = size_t(w) * 4;
  std::vector<int16_t> diffs(row);
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = actual.bytes.data() + size_t(y) * row;
    const uint8_t* b = expected.bytes.data() + size_t(y) * row;
    for (size_t i = 0; i < row; ++i) diffs[i] = int16_t(int16_t(a[i]) - int16_t(b[i]));
    for (size_t i = 0; i < row; i += 4) {
      const int worst = std::max(std::max(std::abs(diffs[i]), std::abs(diffs[i + 1])),
                                 std::max(std::abs(diffs[i + 2]), std::abs(diffs[i + 3])));
      d.maxDiff = std::max(d.maxDiff, worst);
      d.differing += worst > maxChannelDiff;
    }
    if (cells.empty()) continue;
    int32_t* into = &cells[size_t(y / kStep) * size_t(cw) * 4];
    // With w 10 a row has 40 bytes and its cells end at 16, 32 and 40. A cell sums at most 16
    // differences of up to 255, so it stays within 4080 either way.
    for (size_t i = 0, cell = 0; i < row; cell += 4)
      for (size_t end = std::min(row, i + 4 * kStep); i < end; i += 4)
        for (size_t c = 0; c < 4; ++c) into[cell + c] += diffs[i + c];
  }
  // Empty pictures have no pixels to divide by; their share is 0.
  d.share = n ? double(d.differing) / double(n) : 0;
  d.matches = d.share <= maxShare;
  if (areaSide > 0 && n > 0) {
    worstArea(cells, cw, ch, w, h, areaSide, d);
    d.matches = d.matches && d.areaMean <= maxAreaMean;
  }
  return d;
}

} // namespace vl::test

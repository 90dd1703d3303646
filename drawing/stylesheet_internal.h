#pragma once
// Helpers the stylesheet parser and the style computation share. Numbers are
// read as plain decimals here, never through the C library: no locale, no
// hexadecimal, no "inf" or "nan".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vl::css::detail {

// Space, tab, line feed, vertical tab, form feed, carriage return.
inline bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// What css::trim strips: space, tab, carriage return, line feed.
inline bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct Piece {
  size_t start = 0; // offset of the trimmed piece in the split text
  std::string_view text;
};

// css::split with the offset of each piece, so callers can point at it.
std::vector<Piece> splitPieces(std::string_view text, char separator);

// Reads "[blank][sign]digits[.digits][e[sign]digits]" (or ".digits") at
// text[pos]; on success out holds the value, pos the first byte after it.
// Out-of-range magnitudes count as no number.
bool readDecimal(std::string_view text, size_t& pos, double& out);

// The integer at the start of text ("[blank][sign]digits"), saturated to
// the range of long long; 0 when there is none.
long long leadingInteger(std::string_view text);

} // namespace vl::css::detail

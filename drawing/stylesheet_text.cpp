// Text-level pieces of the stylesheet language: trimming, splitting,
// decimal numbers, colours and lengths.

#include "drawing/stylesheet.h"
#include "drawing/stylesheet_internal.h"

#include "model/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <system_error>

namespace vl::css {

namespace detail {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Splits at separators outside quotes and parentheses; a space as separator stands for any white
// space. Pieces are trimmed, empty ones are dropped, and each keeps its offset in the text.
// "rgb(1, 2, 3) 50%" split at spaces gives two pieces. The pieces are views, so the text must
// outlive them.
std::vector<Piece> splitPieces(std::string_view text, char separator) {
  std::vector<Piece> out;
  auto emit = [&](size_t from, size_t to) {
    while (from < to && isTrimmed(text[from])) ++from;
    while (to > from && isTrimmed(text[to - 1])) --to;
    if (to > from) out.push_back({from, text.substr(from, to - from)});
  };
  char quote = 0;
  long depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes only the same quote character counts, so parentheses and separators there are
    // plain text. An unclosed quote makes the rest of the text one piece.
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (depth == 0 && (separator == ' ' ? isSpace(c) : c == separator)) {
      emit(start, i);
      start = i + 1;
    }
  }
  // The last piece has no separator after it to emit it.
  emit(start, text.size());
  return out;
}

// Reads a number at pos after optional white space. On success pos moves just past it, so callers
// can look at the unit; on failure neither pos nor out changes.
bool readDecimal(std::string_view text, size_t& pos, double& out) {
  size_t i = pos;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  // The sign is taken by hand because std::from_chars does not accept a leading "+".
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t begin = i;
  size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  // Digits on either side of the point are enough: ".5" and "5." pass, a lone "." does not.
  if (digits == 0) return false;
  bool smallExponent = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    bool minus = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) minus = text[j++] == '-';
    // The exponent counts only when digits follow. In "1em" the number ends before the "e", which
    // leaves "em" as the unit.
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      i = j;
      smallExponent = minus;
    }
  }
  double value = 0;
  const auto r = std::from_chars(text.data() + begin, text.data() + i, value, std::chars_format::general);
  // from_chars reports the same error for too large and too small. The exponent's sign tells them
  // apart: "1e-999" becomes 0, while "1e999" is refused.
  if (r.ec == std::errc::result_out_of_range && smallExponent) {
    value = 0; // underflow: as good as zero
  } else if (r.ec != std::errc() || r.ptr != text.data() + i) {
    return false;
  }
  out = negative ? -value : value;
  pos = i;
  return true;
}

// Reads the digits at the front and ignores what follows: "12abc" gives 12, and no digits give 0.
long long leadingInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  while (i < text.size() && isDigit(text[i])) {
    const int d = text[i++] - '0';
    // Tested before multiplying, because signed overflow is undefined. Once at LLONG_MAX the value
    // stays there, and its negation still fits.
    value = value > (LLONG_MAX - d) / 10 ? LLONG_MAX : value * 10 + d;
  }
  return negative ? -value : value;
}

} // namespace detail

namespace {

// The colour is packed as 0xRRGGBB; parseColor() unpacks it and adds full opacity.
struct Named {
  std::string_view name;
  uint32_t rgb;
};

const std::array<Named, 20>& namedColors() {
  // Names must be lower case, since they are compared with lowered text. The array size must equal
  // the number of entries: a spare slot would have an empty name and match empty text as black.
  static const std::array<Named, 20> table{{
      {"black", 0x000000},  {"white", 0xFFFFFF},  {"red", 0xFF0000},    {"green", 0x008000},
      {"blue", 0x0000FF},   {"yellow", 0xFFFF00}, {"orange", 0xFFA500}, {"purple", 0x800080},
      {"pink", 0xFFC0CB},   {"cyan", 0x00FFFF},   {"magenta", 0xFF00FF}, {"gray", 0x808080},
      {"grey", 0x808080},   {"gold", 0xFFD700},   {"lime", 0x00FF00},   {"teal", 0x008080},
      {"navy", 0x000080},   {"crimson", 0xDC143C}, {"violet", 0xEE82EE}, {"tomato", 0xFF6347},
  }};
  return table;
}

// Knows lower-case digits only; parseColor() lowers the text first. Anything else gives -1.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

float clamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

// Takes 3, 4, 6 or 8 digits. The short forms double each digit: "f80" becomes "ff8800", then
// "ff8800ff" with the opaque alpha added. out is written only on success.
bool parseHex(std::string_view digits, Color& out) {
  for (char c : digits)
    if (hexValue(c) < 0) return false;
  std::string full;
  if (digits.size() == 3 || digits.size() == 4) {
    for (char c : digits) full.append(2, c);
  } else if (digits.size() == 6 || digits.size() == 8) {
    full = digits;
  } else {
    return false;
  }
  if (full.size() == 6) full += "ff";
  float v[4];
  for (int i = 0; i < 4; ++i)
    v[i] = static_cast<float>(hexValue(full[2 * i]) * 16 + hexValue(full[2 * i + 1])) / 255.0f;
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

// Expects lowered text ending in ")". Commas and slashes become spaces, so "rgba(255, 0, 0, 0.5)"
// and "rgb(255 0 0 / 50%)" both give four pieces and the same colour. Three pieces leave alpha at
// 1.
bool parseRgb(const std::string& s, Color& out) {
  const size_t open = s.find('(');
  if (open == std::string::npos || open + 1 >= s.size()) return false;
  std::string inner = s.substr(open + 1, s.size() - 1 - (open + 1));
  for (char& c : inner)
    if (c == ',' || c == '/') c = ' ';
  const auto pieces = detail::splitPieces(inner, ' ');
  if (pieces.size() != 3 && pieces.size() != 4) return false;
  float v[4] = {0, 0, 0, 1};
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string_view p = pieces[i].text;
    // splitPieces() never returns an empty piece, so back() is valid. A lone "%" becomes empty
    // here and fails as a number.
    const bool percent = p.back() == '%';
    if (percent) p.remove_suffix(1);
    size_t pos = 0;
    double d = 0;
    // Anything left after the number, such as the unit in "10px", rejects the whole colour.
    if (!detail::readDecimal(p, pos, d) || pos != p.size()) return false;
    // Percentages are divided by 100 in all positions. Plain numbers are divided by 255, except
    // the fourth, alpha, which is already 0 to 1: 128 gives about 0.502 and 50% gives 0.5.
    if (percent)
      v[i] = clamp01(d / 100.0);
    else
      v[i] = clamp01(i == 3 ? d : d / 255.0);
  }
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

} // namespace

// Returns a copy, so the result does not depend on the lifetime of the text.
std::string trim(std::string_view text) {
  size_t a = 0, b = text.size();
  while (a < b && detail::isTrimmed(text[a])) ++a;
  while (b > a && detail::isTrimmed(text[b - 1])) --b;
  return std::string(text.substr(a, b - a));
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> out;
  for (const auto& p : detail::splitPieces(text, separator)) out.emplace_back(p.text);
  return out;
}

// Tries the words, then the table, then "#" and rgb forms, ignoring case and outer white space. On
// failure out is untouched, which lets a style keep its earlier colour.
bool parseColor(std::string_view text, Color& out) {
  const std::string s = toLowerAscii(trim(text));
  if (s == "transparent" || s == "none") {
    out = {0, 0, 0, 0};
    return true;
  }
  for (const auto& n : namedColors()) {
    if (n.name == s) {
      out = {static_cast<float>((n.rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((n.rgb >> 8) & 0xFF) / 255.0f,
             static_cast<float>(n.rgb & 0xFF) / 255.0f, 1.0f};
      return true;
    }
  }
  if (!s.empty() && s[0] == '#') return parseHex(std::string_view(s).substr(1), out);
  if (s.size() >= 4 && s.compare(0, 3, "rgb") == 0 && s.back() == ')') return parseRgb(s, out);
  return false;
}

// Accepts a bare number or one in px: "12" and "12px" both give 12, while "1em" and "50%" are
// refused. out changes only on success.
bool parseLength(std::string_view text, float& out) {
  size_t pos = 0;
  double v = 0;
  if (!detail::readDecimal(text, pos, v)) return false;
  // Written as a negated range so that a NaN would be refused as well.
  if (!(v >= -4000.0 && v <= 4000.0)) return false;
  const std::string unit = toLowerAscii(trim(text.substr(pos)));
  if (!unit.empty() && unit != "px") return false;
  out = static_cast<float>(v);
  return true;
}

} // namespace vl::css

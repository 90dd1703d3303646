/*
 * Turns doubles, JSON members and text into bounded numbers, and numbers back into text. The read
 * functions fetch a member, pass it through finiteNumber or finiteFloat, and then cast or saturate
 * it, falling back to the caller's default. Integer text goes through one digit scanner, whose
 * sign, magnitude and overflow flag the parsers map onto their own type's bounds. Number text is
 * produced in a single place, formatNumberTo, so the string and append forms cannot differ. The
 * one piece of lasting state is a C locale object, created on first use.
 */
#include "model/convert.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <system_error>

namespace vl {

namespace {

// Truncation toward zero, saturating; 2^(bits-1) is exact as a double.
template <typename T>
T saturateSigned(double d) {
  // Taken from min because max of a 64-bit type, 2^63-1, is not exact as a double and would round
  // up to 2^63.
  constexpr double hiExcl = -static_cast<double>(std::numeric_limits<T>::min());
  if (std::isnan(d)) return 0;
  if (d >= hiExcl) return std::numeric_limits<T>::max();
  // Truncating first keeps fractions just below the bound castable: for int32_t, -2147483648.9
  // becomes -2147483648, which is in range.
  if (std::trunc(d) < -hiExcl) return std::numeric_limits<T>::min();
  return static_cast<T>(d);
}

template <typename T>
T saturateUnsigned(double d) {
  // Halving first keeps every step exact: for 32 bits, 2^31 * 2.0; max itself plus one would wrap
  // to 0.
  constexpr double hiExcl = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0; // 2^bits
  if (std::isnan(d)) return 0;
  if (d >= hiExcl) return std::numeric_limits<T>::max();
  // A value such as -0.7 truncates to -0, passes this test and casts to 0.
  if (std::trunc(d) < 0) return 0;
  return static_cast<T>(d);
}

// The C library's isspace in the C locale.
inline bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Leading blanks, a sign, then decimal digits: the magnitude, with overflow
// of 64 bits flagged. Returns false when there are no digits.
bool scanDigits(std::string_view text, bool& neg, unsigned long long& mag, bool& overflow,
                size_t& end) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && isCSpace(text[i])) ++i;
  neg = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    neg = text[i] == '-';
    ++i;
  }
  const size_t digitsStart = i;
  mag = 0;
  overflow = false;
  constexpr unsigned long long kMax = std::numeric_limits<unsigned long long>::max();
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    if (!overflow) {
      // Tests before multiplying, so mag never wraps. With mag 1844674407370955161 a digit 5 still
      // fits (exactly 2^64-1), while a 6 makes the right side one smaller and sets the flag.
      if (mag > (kMax - digit) / 10) overflow = true;
      else mag = mag * 10 + digit;
    }
    // Digits are still consumed after an overflow, so end covers the whole number and not just the
    // part that fitted.
    ++i;
  }
  // Blanks or a lone sign count as nothing consumed: "  -" reports end 0, not 3.
  if (i == digitsStart) {
    end = 0;
    return false;
  }
  end = i;
  return true;
}

template <typename T>
T parseSigned(std::string_view text, size_t* end) {
  bool neg = false, overflow = false;
  unsigned long long mag = 0;
  size_t used = 0;
  const bool any = scanDigits(text, neg, mag, overflow, used);
  if (end) *end = used;
  if (!any) return 0;
  constexpr unsigned long long maxPos = static_cast<unsigned long long>(std::numeric_limits<T>::max());
  if (neg) {
    // A magnitude of maxPos + 1 is exactly min, so this branch is right for it too and avoids
    // negating a value T cannot hold.
    if (overflow || mag > maxPos) return std::numeric_limits<T>::min();
    return -static_cast<T>(mag);
  }
  if (overflow || mag > maxPos) return std::numeric_limits<T>::max();
  return static_cast<T>(mag);
}

// Built once and kept for the life of the process; the static's initialisation is thread-safe.
locale_t cLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

} // namespace

// Writes no terminating zero, so callers must use the returned end pointer.
char* formatNumberTo(char* buf, double d) {
  char* const bufEnd = buf + kNumberTextMax;
  if (!std::isfinite(d)) {
    std::memcpy(buf, "null", 4);
    return buf + 4;
  }
  // Up to 9e15, below 2^53, integers print in full; a larger one such as 1e16 takes the general
  // form and gives "1e+16".
  if (d >= -9e15 && d <= 9e15 && std::trunc(d) == d) {
    // The integer cast below would drop the sign of a negative zero.
    if (d == 0 && std::signbit(d)) {
      std::memcpy(buf, "-0", 2);
      return buf + 2;
    }
    // Exact: an integral double this small fits an int64; same text as "%.0f".
    return std::to_chars(buf, bufEnd, static_cast<long long>(d)).ptr;
  }
  // Fifteen digits do not always restore the same double: 0.1 + 0.2 is written "0.3".
  return std::to_chars(buf, bufEnd, d, std::chars_format::general, 15).ptr;
}

int32_t saturateInt32(double d) { return saturateSigned<int32_t>(d); }
int64_t saturateInt64(double d) { return saturateSigned<int64_t>(d); }
uint32_t saturateUint32(double d) { return saturateUnsigned<uint32_t>(d); }
uint64_t saturateUint64(double d) { return saturateUnsigned<uint64_t>(d); }

std::optional<double> finiteNumber(const JsonValue& v) {
  if (!v.isNumber()) return std::nullopt;
  const double d = v.numberOr(0);
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

std::optional<float> finiteFloat(const JsonValue& v) {
  const auto d = finiteNumber(v);
  if (!d) return std::nullopt;
  // Beyond FLT_MAX plus half its step the double would round to an infinity.
  constexpr double kLimit = static_cast<double>(FLT_MAX) + 0x1p103;
  const double a = std::fabs(*d);
  // The limit itself is excluded because a tie there rounds to even, which is infinity.
  if (a >= kLimit) return std::nullopt;
  // Values in this narrow band round to FLT_MAX, so the bound is returned directly without casting
  // a double outside float's finite range.
  if (a > static_cast<double>(FLT_MAX)) return *d > 0 ? FLT_MAX : -FLT_MAX;
  return static_cast<float>(*d);
}

double readDouble(const JsonValue& obj, std::string_view key, double def) {
  return finiteNumber(obj.get(key)).value_or(def);
}

float readFloat(const JsonValue& obj, std::string_view key, float def) {
  return finiteFloat(obj.get(key)).value_or(def);
}

// Out-of-range numbers do not fall back to def: 3e9 reads as 2147483647, whereas readFloat returns
// def for 1e39.
int32_t readInt32(const JsonValue& obj, std::string_view key, int32_t def) {
  const auto d = finiteNumber(obj.get(key));
  return d ? saturateInt32(*d) : def;
}

int64_t readInt64(const JsonValue& obj, std::string_view key, int64_t def) {
  const auto d = finiteNumber(obj.get(key));
  return d ? saturateInt64(*d) : def;
}

uint32_t readUint32(const JsonValue& obj, std::string_view key, uint32_t def) {
  const auto d = finiteNumber(obj.get(key));
  return d ? saturateUint32(*d) : def;
}

uint64_t readUint64(const JsonValue& obj, std::string_view key, uint64_t def) {
  const auto d = finiteNumber(obj.get(key));
  return d ? saturateUint64(*d) : def;
}

bool readBool(const JsonValue& obj, std::string_view key, bool def) {
  return obj.get(key).boolOr(def);
}

std::string readString(const JsonValue& obj, std::string_view key, std::string_view def) {
  return obj.get(key).stringOr(def);
}

long parseLong(std::string_view text, size_t* end) { return parseSigned<long>(text, end); }

long long parseLongLong(std::string_view text, size_t* end) {
  return parseSigned<long long>(text, end);
}

unsigned long long parseULongLong(std::string_view text, size_t* end) {
  bool neg = false, overflow = false;
  unsigned long long mag = 0;
  size_t used = 0;
  const bool any = scanDigits(text, neg, mag, overflow, used);
  if (end) *end = used;
  if (!any) return 0;
  // Checked before the sign, so a negative number with too many digits also gives the maximum
  // instead of a wrapped value.
  if (overflow) return std::numeric_limits<unsigned long long>::max();
  return neg ? 0ULL - mag : mag;
}

double parseDouble(std::string_view text, size_t* end) {
  // The plain decimal form goes through from_chars; everything else (blanks,
  // a plus, hex, inf/nan, out of range) through strtod_l in the C locale.
  if (!text.empty() && (text[0] == '-' || (text[0] >= '0' && text[0] <= '9'))) {
    double d = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), d);
    // An out-of-range result fails here and goes on to strtod_l, which supplies the infinity or
    // the tiny value.
    if (r.ec == std::errc()) {
      const size_t used = static_cast<size_t>(r.ptr - text.data());
      // "0x1p3" stops from_chars after the 0; let strtod read the hex form.
      const bool hexAhead = used < text.size() && (text[used] == 'x' || text[used] == 'X');
      if (!hexAhead) {
        if (end) *end = used;
        return d;
      }
    }
  }
  // strtod_l needs a terminating zero, which a string_view does not promise, so the text is
  // copied: up to 63 bytes on the stack, longer texts on the heap.
  char small[64];
  std::string big;
  const char* s;
  if (text.size() < sizeof small) {
    std::memcpy(small, text.data(), text.size());
    small[text.size()] = '\0';
    s = small;
  } else {
    big.assign(text);
    s = big.c_str();
  }
  char* stop = nullptr;
  const double d = strtod_l(s, &stop, cLocale());
  // Offsets in the copy match those in text; when nothing converts, stop equals s and the count is
  // 0.
  if (end) *end = static_cast<size_t>(stop - s);
  return d;
}

std::string formatNumber(double d) {
  char buf[kNumberTextMax];
  char* e = formatNumberTo(buf, d);
  return std::string(buf, e);
}

void appendNumber(std::string& out, double d) {
  char buf[kNumberTextMax];
  char* e = formatNumberTo(buf, d);
  out.append(buf, static_cast<size_t>(e - buf));
}

} // namespace vl

/*
 * Pins down number conversion in both directions: doubles to integers, JSON members to typed
 * values, text to numbers and numbers to text. Most tests walk a table of inputs and expected
 * results, with rows placed on both sides of each limit. The integer parsers and the formatter are
 * also held against the C library, so a change there has to keep matching strtoll, strtoull,
 * strtol and snprintf.
 */
#include "model/convert.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>
#include <vector>

namespace vl {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Used as an input only. NaN compares unequal to itself, so a NaN result can't be checked with
// EXPECT_EQ and needs std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(Saturate, SignedTruncatesAndSaturates) {
  // One input with the result for each width, since the widths saturate at different points:
  // 2147483648.0 stops at kMax32 as 32 bits but stays 2147483648 as 64.
  struct Case {
    double d;
    int32_t i32;
    int64_t i64;
  };
  constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
  constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
  // Truncation comes before the range check: -2147483648.9 drops to the minimum and fits, while
  // -2147483649.0 is clamped to it. Near 2^63 doubles are 1024 apart below and 2048 above, so 2^63
  // - 1 has no double of its own and a bound made from kMax64 rounds up to 2^63, which must
  // already saturate.
  const std::vector<Case> cases = {
      {0.0, 0, 0},
      {-0.0, 0, 0},
      {1.9, 1, 1},
      {-1.9, -1, -1},
      {-0.5, 0, 0},
      {kNaN, 0, 0},
      {kInf, kMax32, kMax64},
      {-kInf, kMin32, kMin64},
      {2147483647.9, kMax32, 2147483647},
      {2147483648.0, kMax32, 2147483648LL},
      {-2147483648.9, kMin32, -2147483648LL},
      {-2147483649.0, kMin32, -2147483649LL},
      {1e300, kMax32, kMax64},
      {-1e300, kMin32, kMin64},
      {9223372036854775808.0, kMax32, kMax64},    // 2^63
      {9223372036854774784.0, kMax32, 9223372036854774784LL}, // largest double below 2^63
      {-9223372036854775808.0, kMin32, kMin64},   // -2^63 exactly
      {-9223372036854777856.0, kMin32, kMin64},   // next double below
  };
  for (const Case& c : cases) {
    EXPECT_EQ(saturateInt32(c.d), c.i32) << c.d;
    EXPECT_EQ(saturateInt64(c.d), c.i64) << c.d;
  }
}

TEST(Saturate, UnsignedTruncatesAndSaturates) {
  struct Case {
    double d;
    uint32_t u32;
    uint64_t u64;
  };
  constexpr uint32_t kMax32 = std::numeric_limits<uint32_t>::max();
  constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();
  // A plain cast is undefined once the truncated value is out of range, so negatives, infinities
  // and 2^64 need explicit handling. -0.9 truncates to 0 by itself, while -1.0 has to be clamped
  // there.
  const std::vector<Case> cases = {
      {0.0, 0, 0},
      {-0.9, 0, 0},
      {-1.0, 0, 0},
      {-1e300, 0, 0},
      {-kInf, 0, 0},
      {kNaN, 0, 0},
      {7.99, 7, 7},
      {4294967295.5, kMax32, 4294967295ULL},
      {4294967296.0, kMax32, 4294967296ULL},
      {18446744073709549568.0, kMax32, 18446744073709549568ULL}, // largest double below 2^64
      {18446744073709551616.0, kMax32, kMax64},                  // 2^64
      {kInf, kMax32, kMax64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(saturateUint32(c.d), c.u32) << c.d;
    EXPECT_EQ(saturateUint64(c.d), c.u64) << c.d;
  }
}

TEST(ConvertJson, NonFiniteAndWrongKindCountAsMissing) {
  JsonValue doc;
  // 1e400 is beyond the range of a double, yet the document must still parse. It is the readers
  // that treat such a member as missing.
  ASSERT_TRUE(JsonValue::parse(
      R"({"int":3.9,"neg":-3.9,"big":1e10,"inf":1e400,"ninf":-1e400,"str":"5","one":1,)"
      R"("yes":true,"text":"hola","f":1e39,"fmax":3.4028234663852886e38,"tiny":1e-50,"nul":null})",
      doc));
  // The defaults -7 and 9 differ from the expected conversions, so a reader that wrongly falls
  // back is noticed. Finite values out of range saturate instead of falling back: 1e10 gives the
  // int32_t maximum, and -3.9 read as unsigned gives 0.
  EXPECT_EQ(readInt32(doc, "int", -7), 3);
  EXPECT_EQ(readInt32(doc, "neg", -7), -3);
  EXPECT_EQ(readInt32(doc, "big", -7), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(readInt64(doc, "big", -7), 10000000000LL);
  EXPECT_EQ(readUint32(doc, "neg", 9), 0u);
  EXPECT_EQ(readUint64(doc, "int", 9), 3u);
  // An infinity gives the default here, although saturateInt32 turns the same value into the
  // maximum. The readers therefore have to test for finiteness before they saturate.
  for (const char* key : {"inf", "ninf", "str", "yes", "nul", "missing"}) {
    EXPECT_EQ(readInt32(doc, key, -7), -7) << key;
    EXPECT_EQ(readInt64(doc, key, -7), -7) << key;
    EXPECT_EQ(readUint32(doc, key, 9), 9u) << key;
    EXPECT_EQ(readUint64(doc, key, 9), 9u) << key;
    EXPECT_EQ(readDouble(doc, key, 0.5), 0.5) << key;
    EXPECT_EQ(readFloat(doc, key, 0.5f), 0.5f) << key;
    EXPECT_FALSE(finiteNumber(doc.get(key))) << key;
  }
  // A double too large for a float is missing only where a float is read.
  EXPECT_EQ(readFloat(doc, "f", 0.5f), 0.5f);
  EXPECT_EQ(readDouble(doc, "f", 0.5), 1e39);
  EXPECT_EQ(readFloat(doc, "fmax", 0.5f), FLT_MAX);
  // Underflow is not a missing value: 1e-50 is too small for a float and rounds to 0, not to the
  // default 0.5.
  EXPECT_EQ(readFloat(doc, "tiny", 0.5f), 0.0f);
  EXPECT_FALSE(finiteFloat(JsonValue(-1e39)));
  EXPECT_EQ(finiteFloat(JsonValue(-3.5)), -3.5f);
  // Just above FLT_MAX still rounds to it; half a step above is an infinity.
  EXPECT_EQ(finiteFloat(JsonValue(static_cast<double>(FLT_MAX) + 0x1p102)), FLT_MAX);
  // FLT_MAX is 2^128 - 2^104 and floats there are 2^104 apart. Adding 2^102 rounds back down,
  // while adding 2^103 is a tie that goes to the even neighbour, 2^128, which a float can't hold.
  EXPECT_FALSE(finiteFloat(JsonValue(static_cast<double>(FLT_MAX) + 0x1p103)));

  // No conversion between kinds.
  EXPECT_FALSE(readBool(doc, "one", false));
  EXPECT_TRUE(readBool(doc, "yes", false));
  EXPECT_EQ(readString(doc, "text", "d"), "hola");
  EXPECT_EQ(readString(doc, "one", "d"), "d");
  EXPECT_EQ(readString(doc, "missing"), "");
  // Readers on a non-object give the default.
  EXPECT_EQ(readInt32(JsonValue(5), "x", 4), 4);
}

// One text with its signed and unsigned readings. The end counts the characters used, leading
// blanks and sign included, and is 0 when no digit was found.
struct DigitCase {
  const char* text;
  long long ll;
  unsigned long long ull;
  size_t end;
};

TEST(ConvertDigits, FollowTheCLibraryRules) {
  constexpr long long kMinLL = std::numeric_limits<long long>::min();
  constexpr long long kMaxLL = std::numeric_limits<long long>::max();
  constexpr unsigned long long kMaxULL = std::numeric_limits<unsigned long long>::max();
  // A minus sign on an unsigned read negates modulo 2^64, so -5 becomes kMaxULL - 4. That holds
  // only while the digits themselves fit: -18446744073709551615 gives 1, but one more overflows
  // and gives kMaxULL. Digits past an overflow are still consumed, hence the end of 29 in the last
  // row.
  const std::vector<DigitCase> cases = {
      {"42", 42, 42, 2},
      {" \t\n\v\f\r+42abc", 42, 42, 9},
      {"-5", -5, kMaxULL - 4, 2},
      {"-0", 0, 0, 2},
      {"", 0, 0, 0},
      {"abc", 0, 0, 0},
      {"-", 0, 0, 0},
      {"  +", 0, 0, 0},
      {"+-1", 0, 0, 0},
      {"0x10", 0, 0, 1},
      {"12 34", 12, 12, 2},
      {"007", 7, 7, 3},
      {"1.9", 1, 1, 1},
      {"9223372036854775807", kMaxLL, 9223372036854775807ULL, 19},
      {"9223372036854775808", kMaxLL, 9223372036854775808ULL, 19},
      {"-9223372036854775808", kMinLL, 9223372036854775808ULL, 20},
      {"-9223372036854775809", kMinLL, 9223372036854775807ULL, 20},
      {"18446744073709551615", kMaxLL, kMaxULL, 20},
      {"18446744073709551616", kMaxLL, kMaxULL, 20},
      {"-18446744073709551615", kMinLL, 1, 21},
      {"-18446744073709551616", kMinLL, kMaxULL, 21},
      {"99999999999999999999999999999x", kMaxLL, kMaxULL, 29},
  };
  for (const DigitCase& c : cases) {
    // 99 is not the end of any row, and it is set again before each call so that a parser which
    // leaves it unwritten can't pass on the previous result.
    size_t end = 99;
    EXPECT_EQ(parseLongLong(c.text, &end), c.ll) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
    end = 99;
    EXPECT_EQ(parseULongLong(c.text, &end), c.ull) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
    end = 99;
    EXPECT_EQ(parseLong(c.text, &end), static_cast<long>(c.ll)) << c.text; // long is 64 bits here
    EXPECT_EQ(end, c.end) << c.text;

    // The same as the C library itself.
    char* stop = nullptr;
    // Running the C library over the same rows checks the table itself, so a wrong expectation
    // can't quietly become the rule.
    EXPECT_EQ(std::strtoll(c.text, &stop, 10), c.ll) << c.text;
    EXPECT_EQ(static_cast<size_t>(stop - c.text), c.end) << c.text;
    EXPECT_EQ(std::strtoull(c.text, &stop, 10), c.ull) << c.text;
    EXPECT_EQ(std::strtol(c.text, &stop, 10), static_cast<long>(c.ll)) << c.text;
  }
  // A view stops where it ends, not at a terminator.
  const std::string_view part("1234", 2);
  // The digits 34 follow directly after the view, so a parser that ran on to the terminator would
  // return 1234.
  EXPECT_EQ(parseLong(part), 12);
  EXPECT_EQ(parseLong("12"), 12);
}

TEST(ConvertDigits, DoublesInTheCLocale) {
  struct Case {
    const char* text;
    double value;
    size_t end;
  };
  // An exponent without digits is given back, so "12e" ends at 2. Overflow gives an infinity and
  // underflow gives 0, both with the whole text consumed.
  const std::vector<Case> cases = {
      {"1.5", 1.5, 3},
      {" 2.5e3x", 2500.0, 6},
      {"+3", 3.0, 2},
      {".5", 0.5, 2},
      {"1,5", 1.0, 1},
      {"0x1p3", 8.0, 5},
      {"-0x10", -16.0, 5},
      {"1e400", kInf, 5},
      {"-1e400", -kInf, 6},
      {"1e-400", 0.0, 6},
      {"4e-320", 4e-320, 6},
      {"inf", kInf, 3},
      {"-Infinity", -kInf, 9},
      {"", 0.0, 0},
      {"abc", 0.0, 0},
      {"-", 0.0, 0},
      {"12e", 12.0, 2},
      {"0.30000000000000004", 0.30000000000000004, 19},
  };
  for (const Case& c : cases) {
    size_t end = 99;
    // Exact equality is intended: the parser has to return the nearest double, not a close one.
    EXPECT_EQ(parseDouble(c.text, &end), c.value) << c.text;
    EXPECT_EQ(end, c.end) << c.text;
  }
  size_t end = 0;
  EXPECT_TRUE(std::isnan(parseDouble("nan", &end)));
  EXPECT_EQ(end, 3u);
  // Longer than any stack buffer.
  const std::string longText = "  0." + std::string(200, '0') + "1";
  // After 200 zeros the 1 stands in decimal place 201, hence 1e-201.
  EXPECT_EQ(parseDouble(longText, &end), 1e-201);
  EXPECT_EQ(end, longText.size());
}

// The C library's own text in the C locale, whatever the process locale is.
std::string cFormat(const char* fmt, double d) {
  // Created once and kept for the life of the process, so the thousands of calls below don't each
  // allocate a locale.
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // uselocale switches the calling thread only. The old locale must be put back before returning,
  // or the code under test would then run in the C locale and a dependence on the process locale
  // would go unnoticed.
  const locale_t old = uselocale(c);
  // 64 bytes are enough because the caller uses %.0f only up to 9e15; a value such as 1e300 in
  // that form would be cut off.
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, d);
  uselocale(old);
  return buf;
}

TEST(ConvertFormat, MatchesPrintfFormsInTheCLocale) {
  struct Case {
    double d;
    const char* text;
  };
  // Whole numbers up to 9e15 are written out in full, where %.15g would turn 1e15 into 1e+15.
  // Everything else gets 15 significant digits, which is why 0.1 + 0.2 shows as 0.3.
  const std::vector<Case> cases = {
      {3.0, "3"},
      {-0.0, "-0"},
      {0.0, "0"},
      {2.5, "2.5"},
      {1e16, "1e+16"},
      {0.1 + 0.2, "0.3"},
      {9e15, "9000000000000000"},
      {1e15, "1000000000000000"},
      {123456.789, "123456.789"},
      {-1.5e-10, "-1.5e-10"},
      {5e-324, "4.94065645841247e-324"},
      {kInf, "null"},
      {-kInf, "null"},
      {kNaN, "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatNumber(c.d), c.text) << c.text;
    // The bracket shows that appendNumber adds to the string and doesn't replace it.
    std::string out = "[";
    appendNumber(out, c.d);
    EXPECT_EQ(out, std::string("[") + c.text);
  }

  // Against snprintf over a spread of values: integers around the switch-over,
  // decimals, and random bit patterns.
  std::vector<double> values = {9e15 - 1, 9e15 + 1, -9e15 - 1, 9e15 + 2, 4503599627370495.5,
                                0.5, -0.5, 1e-5, 1e21, 1e22, 123456789012345.6, 999999999999999.9};
  // A fixed start makes every run test the same values. It must not be zero, because the shifts
  // and xors below would then yield zero forever.
  uint64_t s = 88172645463325252ULL;
  for (int i = 0; i < 20000; ++i) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    double d;
    // Copying the raw bits reaches every exponent, including NaN and infinities, which the loop
    // below skips.
    std::memcpy(&d, &s, sizeof d);
    values.push_back(d);
    // The shift leaves 53 bits, which a double holds exactly, so this yields fractions in steps of
    // 1/1024.
    values.push_back(static_cast<double>(static_cast<int64_t>(s >> 11)) / 1024.0);
    // Whole numbers from -1e16 to just under 1e16, so they fall on both sides of the switch at
    // 9e15.
    values.push_back(static_cast<double>(static_cast<int64_t>(s % 20000000000000000ULL) - 10000000000000000LL));
  }
  for (double d : values) {
    if (!std::isfinite(d)) continue;
    double ip;
    // Must mirror the formatter's own choice of form: 9e15 prints in full, while 9e15 + 1 goes
    // through %.15g and becomes 9e+15.
    const bool integral = std::modf(d, &ip) == 0.0 && d >= -9e15 && d <= 9e15;
    const std::string expected = cFormat(integral ? "%.0f" : "%.15g", d);
    ASSERT_EQ(formatNumber(d), expected) << expected;
  }
}

} // namespace
} // namespace vl

/*
 * Pins down how JsonValue reads, writes, builds and looks up JSON. The table-driven tests send
 * each case through parse or dump and compare the result, the error text or the output bytes
 * exactly, so changing a message or a number format breaks them. Later tests cover access and
 * building, where a read of the wrong kind gives a default and a write of the wrong kind replaces
 * the value. The last test runs a directory of sample files, takes the expected outcome from each
 * file name's prefix, and sends accepted y_ and n_ files through dump and parse again.
 */
#include "model/json.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace vl {
namespace {

using namespace std::string_literals;

// Depth counts the open containers, and the innermost one is empty: nested(2, '[', ']') gives
// "[[]]".
std::string nested(int depth, char open, char close) {
  return std::string(static_cast<size_t>(depth), open) + std::string(static_cast<size_t>(depth), close);
}

// The innermost value has to be a scalar because a colon must be followed by a value: depth 2
// gives {"k":{"k":1}}.
std::string nestedObjects(int depth) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += "{\"k\":";
  s += "1";
  s += std::string(static_cast<size_t>(depth), '}');
  return s;
}

struct ErrorCase {
  std::string text;
  const char* message;
};

// Text that stops too early and text that goes wrong get different messages: "tru" is still a
// prefix of true, while "trux" is an invalid literal. A trailing comma also differs by container:
// after "[1," a value is expected, so "]" is a bad token, but after {"a":1, a key is expected, so
// the complaint is about the missing quote.
TEST(JsonParse, EveryErrorTextAndOutUntouched) {
  const std::vector<ErrorCase> cases = {
      {"", "Unexpected end of JSON"},
      {" \t\r\n", "Unexpected end of JSON"},
      {"[", "Unexpected end of JSON"},
      {"[1", "Unexpected end of JSON"},
      {"[1,", "Unexpected end of JSON"},
      {"{", "Unexpected end of JSON"},
      {"{\"a\"", "Unexpected end of JSON"},
      {"{\"a\":", "Unexpected end of JSON"},
      {"{\"a\":1", "Unexpected end of JSON"},
      {"{\"a\":1,", "Unexpected end of JSON"},
      {"\"abc", "Unexpected end of JSON"},
      {"\"ab\\", "Unexpected end of JSON"},
      {"\"\\u12", "Unexpected end of JSON"},
      {"tru", "Unexpected end of JSON"},
      {"nul", "Unexpected end of JSON"},
      {nested(65, '[', ']'), "JSON nested too deeply"},
      {nestedObjects(65), "JSON nested too deeply"},
      {"+1", "Invalid JSON token"},
      {".5", "Invalid JSON token"},
      {"[1,]", "Invalid JSON token"},
      {"x", "Invalid JSON token"},
      {"\f1", "Invalid JSON token"},
      {"\xEF\xBB\xBF{}", "Invalid JSON token"},
      {"[1,,2]", "Invalid JSON token"},
      {"trux", "Invalid JSON literal"},
      {"nulL", "Invalid JSON literal"},
      {"fals3", "Invalid JSON literal"},
      {"-", "Invalid JSON number"},
      {"[-x]", "Invalid JSON number"},
      {"1.", "Invalid JSON fraction"},
      {"1.e5", "Invalid JSON fraction"},
      {"1e", "Invalid JSON exponent"},
      {"1e+", "Invalid JSON exponent"},
      {"1E-x", "Invalid JSON exponent"},
      {"{\"a\":1,}", "Expected '\"'"},
      {"{a:1}", "Expected '\"'"},
      {"{\"a\":1, 2}", "Expected '\"'"},
      {"\"\\x\"", "Unknown escape sequence"},
      {"\"\\U0041\"", "Unknown escape sequence"},
      {"\"\\u12g4\"", "Invalid hex digit in \\u escape"},
      {"\"\\ud83d\\uzzzz\"", "Invalid hex digit in \\u escape"},
      {"{\"a\" 1}", "Expected ':'"},
      {"{\"a\":1 \"b\":2}", "Expected ',' or '}'"},
      {"{\"a\":1]", "Expected ',' or '}'"},
      {"[1 2]", "Expected ',' or ']'"},
      {"[1}", "Expected ',' or ']'"},
  };
  for (const ErrorCase& c : cases) {
    // Starting from a known string makes a partial write visible: "[1" has read an element by the
    // time it fails, yet out must still be "sentinel".
    JsonValue out("sentinel");
    std::string error;
    EXPECT_FALSE(JsonValue::parse(c.text, out, &error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
    EXPECT_EQ(out, JsonValue("sentinel")) << c.text;
    // A missing error pointer is fine.
    EXPECT_FALSE(JsonValue::parse(c.text, out));
  }
}

// Here the value is already complete when the extra text is noticed, so parse returns false but
// out has been replaced. "truex" reads true and then stops at the x. A false result alone
// therefore does not tell a caller that out is unchanged.
TEST(JsonParse, TrailingTextKeepsTheValueRead) {
  for (const char* text : {"{} x", "truex", "1 2", "[] ]", "\"a\"\"b\""}) {
    JsonValue out("sentinel");
    std::string error;
    EXPECT_FALSE(JsonValue::parse(text, out, &error)) << text;
    EXPECT_EQ(error, "Trailing characters after JSON value") << text;
    EXPECT_NE(out, JsonValue("sentinel")) << text;
  }
  JsonValue out;
  EXPECT_FALSE(JsonValue::parse("{} x", out));
  EXPECT_TRUE(out.isObject());
  EXPECT_TRUE(out.asObject().empty());

  // Whitespace on either side of the value does not count as trailing text.
  EXPECT_TRUE(JsonValue::parse("  {} ", out));
  EXPECT_TRUE(out.isObject());
}

// The limit is inclusive: 64 open containers pass, and the error table shows 65 being refused. In
// the sibling case the outer array plus 63 gives exactly 64 twice; a counter that never went down
// would reach 127 and refuse it.
TEST(JsonParse, DepthLimitIsSixtyFour) {
  JsonValue out;
  EXPECT_TRUE(JsonValue::parse(nested(64, '[', ']'), out));
  EXPECT_TRUE(JsonValue::parse(nestedObjects(64), out));
  // Scalars do not count, and depth goes down again after each container.
  EXPECT_TRUE(JsonValue::parse("[" + nested(63, '[', ']') + "," + nested(63, '[', ']') + "]", out));
  std::string error;
  // None of these brackets is closed, so getting the depth error instead of "Unexpected end of
  // JSON" shows that the limit applies on the way down, before the text runs out.
  EXPECT_FALSE(JsonValue::parse(std::string(100000, '['), out, &error));
  EXPECT_EQ(error, "JSON nested too deeply");
}

TEST(JsonParse, Literals) {
  JsonValue v;
  ASSERT_TRUE(JsonValue::parse("[true,false,null]", v));
  ASSERT_EQ(v.asArray().size(), 3u);
  // The fallbacks are the opposite of the expected values, so an element of the wrong kind fails
  // the check instead of passing by its default.
  EXPECT_TRUE(v.asArray()[0].boolOr(false));
  EXPECT_FALSE(v.asArray()[1].boolOr(true));
  EXPECT_TRUE(v.asArray()[2].isNull());
}

// Numbers out of range are not errors: 1e400 becomes infinity and 1e-400 becomes zero. Leading
// zeros are accepted and read as decimal, so "007" is 7.
TEST(JsonParse, NumberForms) {
  struct Case {
    const char* text;
    double value;
  };
  const std::vector<Case> cases = {
      {"0", 0.0},
      {"007", 7.0},
      {"01", 1.0},
      {"-12", -12.0},
      {"1.5", 1.5},
      {"1.5E+2", 150.0},
      {"25e-1", 2.5},
      {"0.1", 0.1},
      {"123456789012345", 123456789012345.0},
      {"9007199254740993", 9007199254740992.0}, // rounds to even beyond 2^53
      {"-1234567890123456789", -1234567890123456789.0},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"4.9e-324", std::numeric_limits<double>::denorm_min()},
      {"1e-400", 0.0},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"-1e400", -std::numeric_limits<double>::infinity()},
      {"1e308", 1e308},
  };
  for (const Case& c : cases) {
    JsonValue v;
    ASSERT_TRUE(JsonValue::parse(c.text, v)) << c.text;
    ASSERT_TRUE(v.isNumber()) << c.text;
    // The fallback -99 is not among the expected values, so a failed lookup cannot look like a
    // match.
    EXPECT_EQ(v.numberOr(-99), c.value) << c.text;
  }
  JsonValue v;
  ASSERT_TRUE(JsonValue::parse("-0", v));
  // Negative zero compares equal to zero, so only the sign bit can show that the minus was kept.
  EXPECT_TRUE(std::signbit(v.numberOr(1)));
  EXPECT_EQ(v.dump(), "-0");
  ASSERT_TRUE(JsonValue::parse("-0.0e5", v));
  EXPECT_TRUE(std::signbit(v.numberOr(1)));
  // A long run of digits still reads.
  ASSERT_TRUE(JsonValue::parse("1" + std::string(400, '0') + ".5e-400", v));
  // The digits alone are about 1e400, beyond the range of double, and only the exponent brings
  // them back to 1. Converting the digits first and scaling afterwards would give infinity.
  EXPECT_DOUBLE_EQ(v.numberOr(0), 1.0);
}

// Whole numbers up to 9e15 in magnitude are written out in full; other values get at most 15
// significant digits. That turns 0.1 + 0.2 into 0.3, and 9e15 + 2 into 9e+15, which loses the 2,
// so a dump does not keep every double exactly. JSON has no infinity or NaN, hence null.
TEST(JsonWrite, NumberForms) {
  struct Case {
    double value;
    const char* text;
  };
  const std::vector<Case> cases = {
      {3.0, "3"},
      {-0.0, "-0"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1e15, "1000000000000000"},
      {9e15, "9000000000000000"},
      {-9e15, "-9000000000000000"},
      {9e15 + 2, "9e+15"},
      {1e16, "1e+16"},
      {-123456789.0, "-123456789"},
      {1.0 / 3.0, "0.333333333333333"},
      {1e-7, "1e-07"},
      {1e300, "1e+300"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonValue(c.value).dump(), c.text) << c.text;
  // A number read as an infinity never goes out as "inf".
  JsonValue v;
  // Both numbers overflow on reading, so they change from numbers to nulls when written. The
  // pretty form must follow the same rule.
  ASSERT_TRUE(JsonValue::parse("[1e400,-1e999]", v));
  EXPECT_EQ(v.dump(), "[null,null]");
  EXPECT_EQ(v.dump(true), "[\n  null,\n  null\n]");
}

TEST(JsonParse, StringEscapes) {
  struct Case {
    std::string json;
    // A std::string keeps its length, which the case with a zero byte in the middle needs.
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {R"("\u00e9")", "\xC3\xA9"},
      {R"("\u00E9")", "\xC3\xA9"},
      {R"("\u0041\u07ff\uFFFF")", "A\xDF\xBF\xEF\xBF\xBF"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\ud83dxy")", "\xED\xA0\xBDxy"},
      {R"("\ud83d\u0041")", "\xED\xA0\xBD" "A"},
      {R"("\ud83d\ud83d\ude00")", "\xED\xA0\xBD\xF0\x9F\x98\x80"},
      {R"("\ud83d\n")", "\xED\xA0\xBD\n"},
      {R"("\ude00")", "\xED\xB8\x80"},
      {R"("a\u0000b")", "a\0b"s},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {"\"raw\ttab\x01\"", "raw\ttab\x01"},
      {"\"\xFF\xC3(\"", "\xFF\xC3("},
      {"\"\"", ""},
  };
  for (const Case& c : cases) {
    JsonValue v;
    ASSERT_TRUE(JsonValue::parse(c.json, v)) << c.json;
    ASSERT_TRUE(v.isString()) << c.json;
    EXPECT_EQ(v.str(), c.bytes) << c.json;
  }
}

TEST(JsonWrite, StringEscapes) {
  struct Case {
    std::string bytes;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"raw\ttab", R"("raw\ttab")"},
      {"\x01", R"("\u0001")"},
      {"\x1b", R"("\u001b")"},
      {"\0"s, R"("\u0000")"},
      {"\"\\\b\f\n\r", R"("\"\\\b\f\n\r")"},
      {"a/b\x7F\xC3\xA9\xFF", "\"a/b\x7F\xC3\xA9\xFF\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonValue(c.bytes).dump(), c.json);
    // The leading "x" shows that appendEscapedString adds to the end of its target, quotes
    // included, and does not clear it.
    std::string out = "x";
    JsonValue::appendEscapedString(out, c.bytes);
    EXPECT_EQ(out, "x" + c.json);
  }
  // Every byte survives a write and a read.
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  JsonValue back;
  ASSERT_TRUE(JsonValue::parse(JsonValue(all).dump(), back));
  EXPECT_EQ(back.str(), all);
}

// Pretty form indents two spaces per level, but an empty container stays on one line as {} or [].
TEST(JsonWrite, PrettyAndCompactForms) {
  JsonValue v;
  // v starts as null: indexing by a key turns it into an object, and push turns the new null entry
  // into an array.
  v["a"].push(1);
  v["a"].push(2);
  v["b"].asObjectMut();
  EXPECT_EQ(v.dump(), R"({"a":[1,2],"b":{}})");
  EXPECT_EQ(v.dump(true),
            "{\n"
            "  \"a\": [\n"
            "    1,\n"
            "    2\n"
            "  ],\n"
            "  \"b\": {}\n"
            "}");
  // The indent is that of the line the value starts on.
  EXPECT_EQ(v.get("a").dump(true, 4), "[\n      1,\n      2\n    ]");
  EXPECT_EQ(JsonValue(JsonValue::Array{}).dump(true), "[]");
  EXPECT_EQ(JsonValue(nullptr).dump(true), "null");
  std::string out = "prefix";
  v.dumpInto(out);
  EXPECT_EQ(out, "prefix" + v.dump());
  // Neither form ends with a newline.
  EXPECT_EQ(v.dump().back(), '}');
  EXPECT_EQ(v.dump(true).back(), '}');
}

// Keys come back in byte order, not in the order of the text or of insertion. "Z" (0x5A) sorts
// before "a" (0x61), a prefix before the longer key, and the accented key last because its first
// byte 0xC3 is compared as unsigned.
TEST(JsonObject, KeysSortedByBytesAndLaterDuplicateWins) {
  JsonValue v;
  ASSERT_TRUE(JsonValue::parse(R"({"b":1,"a":2,"b":3})", v));
  EXPECT_EQ(v.asObject().size(), 2u);
  EXPECT_EQ(v.dump(), R"({"a":2,"b":3})");

  JsonValue w;
  for (const char* k : {"z", "\xC3\xA9", "ab", "", "Z", "a"}) w[k] = k;
  std::vector<std::string> keys;
  for (const auto& [k, val] : w.asObject()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"", "Z", "a", "ab", "z", "\xC3\xA9"}));
  EXPECT_EQ(w.get("").str(), "");
  // str also gives empty text for a value of another kind, so has is what proves that the empty
  // key is really stored.
  EXPECT_TRUE(w.has(""));
}

TEST(JsonValueAccess, MissingAndWrongKindGiveSharedDefaults) {
  const JsonValue num(5);
  JsonValue arr;
  arr.push(1);
  JsonValue obj;
  obj["x"] = 1;

  EXPECT_TRUE(num.get("x").isNull());
  EXPECT_TRUE(arr.get("x").isNull());
  EXPECT_TRUE(obj.get("missing").isNull());
  // Equal addresses show that both misses return a reference to one shared null, not a value made
  // for the call.
  EXPECT_EQ(&num.get("x"), &obj.get("missing"));
  EXPECT_FALSE(num.has("x"));
  EXPECT_TRUE(obj.asArray().empty());
  EXPECT_TRUE(arr.asObject().empty());
  EXPECT_EQ(&obj.asArray(), &num.asArray());
  EXPECT_TRUE(num.str().empty());

  // No conversion between kinds.
  JsonValue kinds;
  ASSERT_TRUE(JsonValue::parse(R"({"s":"5","n":1,"b":true})", kinds));
  // The string "5" is not parsed as a number, and the number 1 below does not count as true; both
  // give the caller's fallback.
  EXPECT_EQ(kinds.get("s").numberOr(-1), -1);
  EXPECT_FALSE(kinds.get("n").boolOr(false));
  EXPECT_EQ(kinds.get("b").stringOr("d"), "d");
  EXPECT_EQ(kinds.get("s").stringOr("d"), "5");
  // get never inserts.
  EXPECT_EQ(kinds.asObject().size(), 3u);
}

// Writing access never fails on the wrong kind; it drops the old content. The 1 pushed first is
// gone once a key is used.
TEST(JsonValueAccess, BuildingReplacesOtherKinds) {
  JsonValue v;
  v.push(1);
  v["k"] = "x"; // an array becomes an object first
  EXPECT_TRUE(v.isObject());
  EXPECT_EQ(v.dump(), R"({"k":"x"})");
  // Unlike get, indexing with a missing key inserts it with a null value, even when the result is
  // only read.
  EXPECT_TRUE(v["new"].isNull());
  EXPECT_TRUE(v.has("new"));
  v.asArrayMut().push_back(true); // an object becomes an array
  EXPECT_EQ(v.dump(), "[true]");
  v = 3.5;
  EXPECT_EQ(v.kind(), JsonValue::Kind::Number);

  // A null C string becomes an empty string value, not a JSON null.
  EXPECT_EQ(JsonValue(static_cast<const char*>(nullptr)), JsonValue(""));
  EXPECT_TRUE(JsonValue().isNull());

  // Copies are deep.
  JsonValue a;
  a["list"].push(1);
  JsonValue b = a;
  b["list"].push(2);
  EXPECT_EQ(a.dump(), R"({"list":[1]})");
  EXPECT_EQ(b.dump(), R"({"list":[1,2]})");
}

// JSONTestSuite (test_parsing). Our grammar is lenient in two ways: leading
// zeros, and raw control bytes inside strings.
const std::set<std::string>& acceptedNFiles() {
  // The list must match exactly: the test fails if a file outside it is accepted, and also if a
  // listed one is refused.
  static const std::set<std::string> s = {
      "n_number_-01.json",
      "n_number_neg_int_starting_with_zero.json",
      "n_number_with_leading_zero.json",
      "n_string_unescaped_ctrl_char.json",
      "n_string_unescaped_newline.json",
      "n_string_unescaped_tab.json",
  };
  return s;
}

TEST(JsonTestSuite, ParsingCases) {
  const std::filesystem::path dir = std::filesystem::path(VL_TEST_DATA_DIR) / "jsontestsuite" / "test_parsing";
  // Stops here if the directory is missing, because the iterator below would throw.
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int y = 0, n = 0, i = 0;
  std::set<std::string> acceptedN;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    const std::string text = test::readFile(entry.path());
    JsonValue v;
    std::string error;
    const bool ok = JsonValue::parse(text, v, &error);
    // rfind with position 0 can only match at the start, so this is a prefix test.
    if (name.rfind("y_", 0) == 0) {
      ++y;
      EXPECT_TRUE(ok) << name << ": " << error;
    } else if (name.rfind("n_", 0) == 0) {
      ++n;
      if (ok) acceptedN.insert(name);
      EXPECT_EQ(ok, acceptedNFiles().count(name) == 1) << name;
    } else {
      ++i; // implementation-defined: only must not crash
      // Leaves out the round trip as well, which an accepted value need not survive: a number read
      // as infinity is written as null.
      continue;
    }
    if (!ok) continue;
    // What was accepted goes round: the dump reads back as the same value and dumps the same.
    const std::string once = v.dump();
    JsonValue back;
    ASSERT_TRUE(JsonValue::parse(once, back, &error)) << name << ": " << error;
    EXPECT_EQ(back, v) << name;
    EXPECT_EQ(back.dump(), once) << name;
    JsonValue prettyBack;
    ASSERT_TRUE(JsonValue::parse(v.dump(true), prettyBack)) << name;
    EXPECT_EQ(prettyBack, v) << name;
  }
  // Fixed totals catch an incomplete data directory, which would otherwise pass with fewer files
  // checked.
  EXPECT_EQ(y, 95);
  EXPECT_EQ(n, 188);
  EXPECT_EQ(i, 35);
  // Catches a listed name with no file behind it, which the check per file cannot notice.
  EXPECT_EQ(acceptedN, acceptedNFiles());
}

} // namespace
} // namespace vl

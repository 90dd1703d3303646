#pragma once
// Number conversions shared by every reader of files, messages and settings.
// Integer conversions saturate at the bounds of the target type (never the
// undefined behaviour of a plain cast); non-finite numbers count as missing.
// Nothing here depends on the C locale.

#include "model/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vl {

// Truncation toward zero, saturating at the type's bounds; NaN gives 0.
int32_t saturateInt32(double d);
int64_t saturateInt64(double d);
uint32_t saturateUint32(double d);
uint64_t saturateUint64(double d);

// A JSON value as a usable number: empty when it is not a number or not
// finite. The float form is also empty when the double overflows a float.
std::optional<double> finiteNumber(const JsonValue& v);
std::optional<float> finiteFloat(const JsonValue& v);

// Member readers: the member's value when it is of the right kind and usable,
// else def. Integers are the number truncated toward zero, saturated.
double readDouble(const JsonValue& obj, std::string_view key, double def);
float readFloat(const JsonValue& obj, std::string_view key, float def);
int32_t readInt32(const JsonValue& obj, std::string_view key, int32_t def);
int64_t readInt64(const JsonValue& obj, std::string_view key, int64_t def);
uint32_t readUint32(const JsonValue& obj, std::string_view key, uint32_t def);
uint64_t readUint64(const JsonValue& obj, std::string_view key, uint64_t def);
bool readBool(const JsonValue& obj, std::string_view key, bool def);
std::string readString(const JsonValue& obj, std::string_view key, std::string_view def = {});

// Digit strings with the C library's rules (leading blanks and a sign taken,
// reading stops at the first other byte, no digits gives 0, overflow
// saturates as strtol/strtoll/strtoull do; strtoull of "-5" is 2^64-5).
// end, when given, receives the count of bytes consumed (0 when no digits).
long parseLong(std::string_view text, size_t* end = nullptr);          // strtol, base 10
long long parseLongLong(std::string_view text, size_t* end = nullptr); // strtoll, base 10
unsigned long long parseULongLong(std::string_view text, size_t* end = nullptr); // strtoull, base 10
// strtod in the C locale: decimal, hex and inf/nan forms as the C library
// reads them; out-of-range gives an infinity or zero/subnormal.
double parseDouble(std::string_view text, size_t* end = nullptr);

// The writer's number text: "%.0f" for integral values in [-9e15, 9e15],
// else "%.15g", both as the C locale writes them. A NaN or an infinity gives
// "null": such a number never reaches a file or the wire.
std::string formatNumber(double d);
void appendNumber(std::string& out, double d);
// The same text written at buf, which has room for kNumberTextMax bytes;
// returns the end of the text.
constexpr size_t kNumberTextMax = 32;
char* formatNumberTo(char* buf, double d);

} // namespace vl

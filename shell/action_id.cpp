#include "shell/action_id.h"

#include <charconv>
#include <limits>

namespace vl {
namespace {

// The C locale's isspace.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view skipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && isBlank(s[i])) ++i;
  return s.substr(i);
}

} // namespace

ActionId splitAction(std::string_view id) {
  ActionId a;
  const size_t colon = id.find(':');
  a.verb = id.substr(0, colon);
  a.arg = colon == std::string_view::npos ? std::string_view() : id.substr(colon + 1);
  a.n = atoiLike(a.arg);
  return a;
}

int32_t atoiLike(std::string_view text) {
  std::string_view s = skipBlanks(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

uint64_t leadingU64(std::string_view text) {
  std::string_view s = skipBlanks(text);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  (void)end;
  return ec == std::errc() ? value : 0;
}

} // namespace vl

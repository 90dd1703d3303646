#pragma once
// Links and @-mentions inside a chat text, in UTF-16 code units.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

struct TextSpan {
  bool mention = false; // false: a link
  size_t start = 0;     // a mention starts at its at sign
  size_t length = 0;
};

// The links ("http://" or "https://" in any case, up to white space, minus
// trailing punctuation, more than the scheme and one character) and the
// mentions ("@todos" or "@" and one of the names, the longest that matches)
// of a text, in text order and never overlapping. Case is folded A to Z
// only, whatever the locale.
std::vector<TextSpan> findSpans(std::u16string_view text, const std::vector<std::u16string>& names);

} // namespace vl

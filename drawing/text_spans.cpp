/*
 * Scans a text once from left to right, looking for a link or a mention at each position and
 * jumping past whatever it finds, which keeps the spans ordered and apart. Matching runs on a
 * folded copy, while the offsets refer to the original text.
 */
#include "drawing/text_spans.h"

#include "model/text.h"

#include <algorithm>

namespace vl {

namespace {

// Unicode's White_Space property, fixed: what ends a link must not depend
// on the C library's locale.
bool isWhiteSpace(char16_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool endsLinkTrail(char16_t c) {
  switch (c) {
  case u'.':
  case u',':
  case u';':
  case u':':
  case u'!':
  case u'?':
  case u')':
  case u'"':
  case u'\'': return true;
  default: return false;
  }
}

// pos may equal the size but not exceed it, or the subtraction would wrap; an at sign at the very
// end relies on this.
bool hasAt(std::u16string_view s, size_t pos, std::u16string_view what) {
  return s.size() - pos >= what.size() && s.substr(pos, what.size()) == what;
}

} // namespace

std::vector<TextSpan> findSpans(std::u16string_view text, const std::vector<std::u16string>& names) {
  // Folding A to Z keeps the length, so one index serves both strings.
  const std::u16string lower = foldCase(std::u16string(text));
  std::vector<std::u16string> lowerNames;
  lowerNames.reserve(names.size());
  for (const std::u16string& n : names) lowerNames.push_back(foldCase(n));

  std::vector<TextSpan> spans;
  const size_t n = text.size();
  size_t pos = 0;
  while (pos < n) {
    if (hasAt(lower, pos, u"http://") || hasAt(lower, pos, u"https://")) {
      size_t end = pos;
      while (end < n && !isWhiteSpace(text[end])) ++end;
      while (end > pos && endsLinkTrail(text[end - 1])) --end;
      if (end - pos > 8) spans.push_back({false, pos, end - pos});
      // Skips the whole address even when it was too short to report; pos + 1 guarantees progress.
      pos = std::max(pos + 1, end);
    } else if (text[pos] == u'@') {
      size_t best = hasAt(lower, pos + 1, u"todos") ? 5 : 0;
      for (const std::u16string& name : lowerNames)
        if (name.size() > best && hasAt(lower, pos + 1, name)) best = name.size();
      if (best > 0) {
        spans.push_back({true, pos, best + 1});
        pos += 1 + best;
      } else {
        ++pos;
      }
    } else {
      ++pos;
    }
  }
  return spans;
}

} // namespace vl

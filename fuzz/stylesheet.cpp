// Any bytes as a stylesheet, alone and after the built-in sheet, then the
// styles of a few keys: at most 20 error lines, valid UTF-8 whenever the
// input is, every field finite and within its clamp, and the memo giving
// what a fresh computation gives.

#include "drawing/builtin_sheet.h"
#include "drawing/stylesheet.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool cond) {
  if (!cond) std::abort();
}

// Strict decoder: it refuses stray or missing continuation bytes, overlong forms, surrogates and
// values above 0x10FFFF. Empty text is valid.
bool validUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      n = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + n, so this refuses a cut sequence before the loop
    // reads past the end.
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Smallest value that needs n continuation bytes. C0 80 decodes to 0, below 0x80, and is
    // refused as overlong.
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

bool in(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

void checkColour(const vl::css::Color& c) {
  check(in(c.r, 0, 1) && in(c.g, 0, 1) && in(c.b, 0, 1) && in(c.a, 0, 1));
}

// Exact comparison without tolerance, since both sides come from the same rules and key.
bool same(const vl::css::Color& a, const vl::css::Color& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

void checkStyle(const vl::css::Sheet& sheet, const std::string& key, bool utf8) {
  const vl::css::Style& s = sheet.style(key);
  checkColour(s.background);
  checkColour(s.gradientEnd);
  checkColour(s.color);
  checkColour(s.borderColor);
  check(in(s.borderWidth, -4000, 4000));
  check(in(s.radius, 0, 4000));
  check(in(s.opacity, 0, 1));
  check(in(s.fontSize, 6, 48));
  check(s.fontWeight >= 100 && s.fontWeight <= 900);
  check(s.width == -1 || in(s.width, -4000, 4000));
  // Catches a value sliced in the middle of a character; broken input may rightly give broken
  // strings.
  if (utf8) check(validUtf8(s.backgroundImage) && validUtf8(s.fontFamily) && validUtf8(s.backgroundSize));

  const vl::css::Style fresh = sheet.compute(key);
  // The gradient and hidden flags have no range to test, so this comparison is their only check.
  check(same(s.background, fresh.background) && same(s.gradientEnd, fresh.gradientEnd) &&
        s.gradient == fresh.gradient && s.backgroundImage == fresh.backgroundImage &&
        s.backgroundSize == fresh.backgroundSize && same(s.color, fresh.color) &&
        same(s.borderColor, fresh.borderColor) && s.borderWidth == fresh.borderWidth &&
        s.radius == fresh.radius && s.opacity == fresh.opacity && s.fontSize == fresh.fontSize &&
        s.fontWeight == fresh.fontWeight && s.fontFamily == fresh.fontFamily && s.width == fresh.width &&
        s.hidden == fresh.hidden);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool utf8 = validUtf8(text);
  // The first line, when short, is one more key to look up.
  const size_t eol = text.find('\n');
  // Without a line break, or with one past offset 64, the key is empty. The line stays part of the
  // sheet text too.
  const std::string own(text.substr(0, eol == std::string_view::npos || eol > 64 ? 0 : eol));

  for (int withBuiltin = 0; withBuiltin < 2; ++withBuiltin) {
    vl::css::Sheet sheet;
    if (withBuiltin) sheet.add(vl::css::builtinSheet(), "interno");
    sheet.add(text, "theme.css");
    sheet.add(text, "otra");
    // The cap holds for the sheet as a whole, not for each added text.
    check(sheet.errors().size() <= 20);
    if (utf8)
      for (const auto& e : sheet.errors()) check(validUtf8(e));
    for (const char* key : {"body", ".x", ".a .b:hover", ".modal .row .toggle.active:hover .knob", "", " ",
                            "a b c", "#x .y.z", ".sidebar .channel.unread.active:hover"})
      checkStyle(sheet, key, utf8);
    checkStyle(sheet, own, utf8);
  }
  return 0;
}

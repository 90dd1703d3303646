// Style computation: matching a key against the rules, the cascade,
// var() substitution, inheritance along the key, and the memo.

#include "drawing/stylesheet.h"
#include "drawing/stylesheet_internal.h"

#include "model/text.h"

#include <algorithm>

namespace vl::css {

namespace {

// Bounds the work when a variable refers to itself: with --a set to "var(--a)", each round would
// put the same text back and the loop would never end.
constexpr int kMaxSubstitutions = 16;
// Added to the specificity of an !important declaration so that it sorts after plain ones. This
// holds while a plain rule's specificity is less than 10000 above that of the important one.
constexpr int32_t kImportant = 10000;

// Cuts the last compound off a key: ".sidebar .voice-panel" gives ".sidebar", and ".sidebar" gives
// "body". "body" also gives "body", so a walk up the key must stop there itself.
std::string_view parentOf(std::string_view key) {
  const size_t space = key.rfind(' ');
  return space == std::string_view::npos ? std::string_view("body") : key.substr(0, space);
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Replaces var(name[, fallback]) from the front, again and again, at most
// kMaxSubstitutions times; what is left after that stays as text.
std::string substitute(std::string text, const std::map<std::string, std::string>& variables) {
  for (int n = 0; n < kMaxSubstitutions; ++n) {
    // The search restarts at the front each round, so a var() inside a value just put in, or
    // inside a fallback, is resolved by a later round.
    const size_t at = text.find("var(");
    if (at == std::string::npos) break;
    size_t close = std::string::npos;
    // Depth starts at 1 for the parenthesis of "var(" itself. In "var(--x, rgb(1, 2, 3))" the
    // inner pair goes to 2 and back to 1, and only the last ")" closes the call.
    int depth = 1;
    for (size_t i = at + 4; i < text.size(); ++i) {
      if (text[i] == '(') {
        ++depth;
      } else if (text[i] == ')' && --depth == 0) {
        close = i;
        break;
      }
    }
    // Without a closing parenthesis the argument runs to the end of the text, and the replacement
    // below swallows all of it.
    const size_t end = close == std::string::npos ? text.size() : close;
    const std::string_view arg = std::string_view(text).substr(at + 4, end - at - 4);
    // Only the first comma separates name and fallback, so a fallback may hold commas of its own.
    // A known name wins over the fallback; an unknown one without a fallback becomes empty text.
    const size_t comma = arg.find(',');
    std::string replacement;
    if (auto it = variables.find(trim(arg.substr(0, comma))); it != variables.end()) {
      replacement = it->second;
    } else if (comma != std::string_view::npos) {
      replacement = trim(arg.substr(comma + 1));
    }
    text.replace(at, (close == std::string::npos ? text.size() : close + 1) - at, replacement);
  }
  return text;
}

float clampFloat(double v, double lo, double hi) { return static_cast<float>(std::clamp(v, lo, hi)); }

// The last UTF-8 character's first byte.
size_t lastCharacterStart(std::string_view s) {
  // Needs a non-empty string, since size() - 1 would wrap around on an empty one.
  size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

// Applies the pieces from left to right over what the style already holds, so a later piece wins
// over an earlier one of the same kind. Pieces that are not understood change nothing.
void backgroundTokens(Style& style, std::string_view value, bool imageProperty) {
  for (const auto& piece : detail::splitPieces(value, ' ')) {
    const std::string_view token = piece.text;
    const std::string lower = toLowerAscii(std::string(token));
    if (startsWith(lower, "linear-gradient(")) {
      // The prefix is 16 characters long; 17 also counts the closing parenthesis. The size test
      // keeps the subtraction from wrapping when nothing follows the prefix.
      const std::string_view inner = token.size() > 17 ? token.substr(16, token.size() - 17) : std::string_view();
      std::vector<Color> colours;
      for (const auto& stop : detail::splitPieces(inner, ',')) {
        const auto words = detail::splitPieces(stop.text, ' ');
        Color c;
        // The first word is tried alone so that "red 20%" counts as red. A direction such as "to
        // right" is no colour either way and drops out of the list.
        if ((!words.empty() && parseColor(words[0].text, c)) || parseColor(stop.text, c)) colours.push_back(c);
      }
      // With fewer than two colours the style stays as it was. Of three or more, only the first
      // and the last are kept.
      if (colours.size() >= 2) {
        style.gradient = true;
        style.background = colours.front();
        style.gradientEnd = colours.back();
      }
    } else if (startsWith(lower, "url(")) {
      // A final ")" after the "url(" prefix means at least 5 characters, so size() - 5 cannot
      // wrap; "url()" gives an empty picture name.
      if (token.back() == ')') {
        std::string inner = trim(token.substr(4, token.size() - 5));
        if (inner.size() > 1 && (inner[0] == '"' || inner[0] == '\'') && inner.back() == inner[0])
          inner = inner.substr(1, inner.size() - 2);
        style.backgroundImage = std::move(inner);
      } else {
        style.backgroundImage.clear();
      }
    } else if (imageProperty && lower == "none") {
      style.backgroundImage.clear();
    } else {
      Color c;
      if (parseColor(token, c)) {
        style.background = c;
        // A plain colour switches off a gradient set earlier, by this value or by a weaker rule.
        style.gradient = false;
      }
    }
  }
}

} // namespace

// Writes one declaration into the style. compute() calls it from the weakest declaration to the
// strongest, so overwriting is what makes the cascade work. Unknown names are ignored, and a
// colour or length that does not parse generally leaves the weaker rule's value standing.
void Sheet::apply(Style& style, std::string_view name, std::string_view value) {
  if (value.empty()) return;
  const std::string lower = toLowerAscii(std::string(value));
  float length = 0;
  if (name == "background") {
    // The shorthand first resets colour, gradient and picture, so nothing of a weaker rule shows
    // through; background-size is not reset. The longer property names skip this and change only
    // what their value mentions.
    style.background = {0, 0, 0, 0};
    style.gradient = false;
    style.backgroundImage.clear();
    backgroundTokens(style, value, false);
  } else if (name == "background-color") {
    backgroundTokens(style, value, false);
  } else if (name == "background-image") {
    backgroundTokens(style, value, true);
  } else if (name == "background-size") {
    style.backgroundSize = lower;
  } else if (name == "color") {
    parseColor(value, style.color);
  } else if (name == "border") {
    // Width restarts at 0, so "border: red" draws no border line. In "1px solid red" the word
    // "solid" is neither length nor colour and has no effect.
    style.borderWidth = 0;
    for (const auto& token : detail::splitPieces(value, ' ')) {
      if (parseLength(token.text, length)) {
        style.borderWidth = length;
      } else {
        parseColor(token.text, style.borderColor);
      }
    }
  } else if (name == "border-color") {
    parseColor(value, style.borderColor);
  } else if (name == "border-width") {
    if (parseLength(value, length)) style.borderWidth = std::max(0.0f, length);
  } else if (name == "border-radius") {
    if (parseLength(value, length)) style.radius = std::max(0.0f, length);
  } else if (name == "opacity") {
    size_t pos = 0;
    double d = 0;
    style.opacity = detail::readDecimal(value, pos, d) ? clampFloat(d, 0, 1) : 0.0f;
  } else if (name == "font-size") {
    if (parseLength(value, length)) style.fontSize = std::clamp(length, 6.0f, 48.0f);
  } else if (name == "font-weight") {
    if (lower == "bold") {
      style.fontWeight = 700;
    } else if (lower == "normal") {
      style.fontWeight = 400;
    } else {
      // Clamped to 100..900: "650" stays, "1200" becomes 900, and a word without leading digits
      // reads as 0 and becomes 100.
      style.fontWeight = static_cast<int32_t>(std::clamp(detail::leadingInteger(value), 100LL, 900LL));
    }
  } else if (name == "font-family") {
    const auto items = detail::splitPieces(value, ',');
    // A value of separators alone, such as ",", yields no pieces, and items[0] would not exist.
    if (items.empty()) return;
    std::string_view first = items[0].text;
    if (first.size() > 1 && (first[0] == '"' || first[0] == '\'')) {
      // Drops the last character whole, so a multi-byte one never leaves half.
      first = first.substr(1, lastCharacterStart(first) - 1);
    }
    style.fontFamily = std::string(first);
  } else if (name == "width") {
    if (parseLength(value, length)) style.width = length;
  } else if (name == "display") {
    style.hidden = lower == "none";
  }
}

// Builds a style from scratch: the inherited fields come from the parent, the rest start at the
// defaults of Style, and then the matching declarations are laid over them.
Style Sheet::compute(std::string_view key) const {
  Style out;
  // "body" has no parent. Since parentOf("body") is "body" again, asking for its parent here would
  // recurse without end.
  if (key != "body") {
    const Style& parent = style(parentOf(key));
    out.color = parent.color;
    out.fontSize = parent.fontSize;
    out.fontWeight = parent.fontWeight;
    out.fontFamily = parent.fontFamily;
  }
  const Path path = parsePath(key);
  if (path.empty()) return out;
  std::vector<IdSet> keyIds;
  keyIds.reserve(path.size());
  for (const auto& compound : path) keyIds.push_back(keyCompound(compound));

  struct Entry {
    int64_t priority;
    uint32_t number;
    uint32_t rule;
    uint32_t declaration;
  };
  std::vector<Entry> entries;
  for (size_t r = 0; r < matchers_.size(); ++r) {
    const Matcher& m = matchers_[r];
    // A rule without compounds matches nothing, and back() below needs at least one.
    if (m.compounds.empty()) continue;
    // A rule compound matches when its ids are a subset of the key's, so ".a" matches ".a.b" but
    // not the reverse. std::includes needs both sets sorted in the same order.
    auto within = [](const IdSet& key, const IdSet& rule) {
      return std::includes(key.begin(), key.end(), rule.begin(), rule.end());
    };
    // The last compound of a rule must fit the element itself; only the earlier ones may be found
    // among its ancestors.
    if (!within(keyIds.back(), m.compounds.back())) continue;
    if (m.compounds.size() > 1) {
      if (keyIds.size() < 2) continue;
      // Greedy, nearest ancestor first; one key compound serves one rule compound.
      ptrdiff_t ri = static_cast<ptrdiff_t>(m.compounds.size()) - 2;
      for (ptrdiff_t ki = static_cast<ptrdiff_t>(keyIds.size()) - 2; ki >= 0 && ri >= 0; --ki)
        if (within(keyIds[static_cast<size_t>(ki)], m.compounds[static_cast<size_t>(ri)])) --ri;
      // ri drops below 0 once each ancestor of the rule is found. Rule ".a .c" against ".a .b .c"
      // starts at 0, skips ".b", matches ".a" and ends at -1, so gaps between ancestors are
      // allowed.
      if (ri >= 0) continue;
    }
    const int32_t specificity = rules_[r].specificity;
    // The index d serves both the importance flags and the rule's declarations, so the two lists
    // must stay parallel.
    for (size_t d = 0; d < m.important.size(); ++d)
      entries.push_back({specificity + (m.important[d] ? int64_t{kImportant} : 0),
                         m.firstDeclaration + static_cast<uint32_t>(d), static_cast<uint32_t>(r),
                         static_cast<uint32_t>(d)});
  }
  // Ascending, because the last one applied wins. Specificity 10 with !important gives 10010 and
  // beats a plain 110; on equal priority the higher declaration number wins.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.number < b.number;
  });
  for (const Entry& e : entries) {
    const auto& [name, raw] = rules_[e.rule].declarations[e.declaration];
    std::string value = substitute(raw, variables_);
    // Cut after substitution, so a marker that came in through a variable goes too. By now it has
    // no effect on priority, which was settled when the entries were sorted.
    if (const size_t cut = value.find("!important"); cut != std::string::npos) value.resize(cut);
    apply(out, name, trim(value));
  }
  return out;
}

void Sheet::fillAncestors(std::string_view key) const {
  std::vector<std::string_view> missing;
  for (std::string_view k = key; k != "body";) {
    k = parentOf(k);
    if (styleCache_.find(k) != styleCache_.end()) break;
    missing.push_back(k);
  }
  // Outermost first, so each compute() finds its parent already in the memo and a long key does
  // not turn into deep recursion.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    Style s = compute(*it);
    styleCache_.emplace(std::string(*it), std::move(s));
  }
}

// Returns a reference into the memo. Although const, a miss writes styleCache_, so a call is not a
// pure read.
const Style& Sheet::style(std::string_view key) const {
  if (auto it = styleCache_.find(key); it != styleCache_.end()) return it->second;
  fillAncestors(key);
  // Computed before inserting: compute() may add the parents to the memo.
  Style s = compute(key);
  return styleCache_.emplace(std::string(key), std::move(s)).first->second;
}

} // namespace vl::css

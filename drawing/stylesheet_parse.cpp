// The stylesheet parser: comments, blocks, declarations, selectors and the
// error lines the user sees.

#include "drawing/stylesheet.h"
#include "drawing/stylesheet_internal.h"

#include "model/text.h"

#include <algorithm>
#include <array>

namespace vl::css {

namespace {

constexpr size_t kMaxErrors = 20;
constexpr size_t kQuoteBytes = 30;
// Every selector of a list gets its own copy of the block's declarations,
// so "a,a,a,...{x:1;x:1;...}" grows with the product of the two. Real sheets
// stay far below this; past it, rules that do not fit are dropped (with one
// error line).
constexpr size_t kMaxStoredBytes = 16u << 20;
constexpr size_t kDeclarationOverhead = 64;

bool knownProperty(std::string_view name) {
  static const std::array<std::string_view, 15> known{
      "background", "background-color", "background-image", "background-size", "color",
      "border", "border-color", "border-width", "border-radius", "opacity",
      "font-size", "font-weight", "font-family", "width", "display"};
  return std::find(known.begin(), known.end(), name) != known.end();
}

int32_t specificityOf(const Path& path) {
  int64_t sum = 0;
  for (const auto& compound : path)
    for (const auto& part : compound) sum += part[0] == '#' ? 100 : part == ":root" ? 0 : 10;
  return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

size_t storedBytes(const std::vector<std::pair<std::string, std::string>>& declarations) {
  size_t n = 0;
  for (const auto& d : declarations) n += d.first.size() + d.second.size() + kDeclarationOverhead;
  return n;
}

} // namespace

void Sheet::error(std::string_view source, std::string_view whole, size_t pos, std::string_view message) {
  // Checked before counting lines: a sheet full of errors stays linear.
  if (errors_.size() >= kMaxErrors) return;
  pos = std::min(pos, whole.size());
  const auto line = 1 + std::count(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(pos), '\n');
  std::string text(source);
  text += ", línea ";
  text += std::to_string(line);
  text += ": ";
  text += message;
  note(text);
}

void Sheet::note(std::string_view line) {
  if (errors_.size() >= kMaxErrors) return;
  // Quoted excerpts may hold line breaks or tabs; the list shows one line
  // per error.
  std::string text(line);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') c = ' ';
  errors_.push_back(std::move(text));
}

void Sheet::add(std::string_view text, std::string_view source) {
  styleCache_.clear();
  std::string s(text);

  // Comments become blanks (line feeds stay, so line numbers hold); "/*/"
  // does not close itself, and an open comment runs to the end.
  for (size_t at = s.find("/*"); at != std::string::npos; at = s.find("/*", at)) {
    const size_t close = s.find("*/", at + 2);
    const size_t end = close == std::string::npos ? s.size() : close + 2;
    for (size_t i = at; i < end; ++i)
      if (s[i] != '\n') s[i] = ' ';
    at = end;
  }

  const std::string_view whole(s);
  size_t pos = 0;
  while (pos < whole.size()) {
    const size_t open = whole.find('{', pos);
    if (open == std::string_view::npos) break;
    const std::string selectors = trim(whole.substr(pos, open - pos));
    // Braces are counted without regard to quotes.
    size_t depth = 1, close = open + 1;
    for (; close < whole.size(); ++close) {
      if (whole[close] == '{') {
        ++depth;
      } else if (whole[close] == '}' && --depth == 0) {
        break;
      }
    }
    if (close >= whole.size()) error(source, whole, open, "falta '}'");
    const size_t bodyEnd = std::min(close, whole.size());
    if (!selectors.empty() && selectors[0] == '@') {
      error(source, whole, pos, "las reglas @ no se usan: " + truncateUtf8(selectors, kQuoteBytes));
    } else {
      addRule(selectors, whole.substr(open + 1, bodyEnd - open - 1), source, whole, open + 1);
    }
    pos = bodyEnd + 1;
  }
  if (pos < whole.size() && !trim(whole.substr(pos)).empty()) error(source, whole, pos, "falta '{'");
}

void Sheet::addRule(std::string_view selectors, std::string_view body, std::string_view source,
                    std::string_view whole, size_t bodyPos) {
  // Rules added here change what every key computes to.
  styleCache_.clear();
  std::vector<std::pair<std::string, std::string>> declarations;
  for (const auto& piece : detail::splitPieces(body, ';')) {
    const size_t at = bodyPos + piece.start;
    const size_t colon = piece.text.find(':');
    if (colon == std::string_view::npos) {
      error(source, whole, at, "falta ':' en '" + truncateUtf8(std::string(piece.text), kQuoteBytes) + "'");
      continue;
    }
    std::string name = toLowerAscii(trim(piece.text.substr(0, colon)));
    if (name.compare(0, 2, "--") != 0 && !knownProperty(name)) {
      error(source, whole, at, "propiedad no soportada: " + name);
      continue;
    }
    declarations.emplace_back(std::move(name), trim(piece.text.substr(colon + 1)));
  }

  const size_t blockBytes = storedBytes(declarations);
  for (const auto& selector : detail::splitPieces(selectors, ',')) {
    if (storedBytes_ + blockBytes > kMaxStoredBytes) {
      if (!tooLarge_) error(source, whole, bodyPos, "la hoja es demasiado grande: se ignoran reglas");
      tooLarge_ = true;
      return;
    }
    storedBytes_ += blockBytes;
    Rule rule;
    rule.path = parsePath(selector.text);
    rule.specificity = specificityOf(rule.path);
    if (selector.text == ":root") {
      for (const auto& d : declarations)
        if (d.first.compare(0, 2, "--") == 0) variables_[d.first] = d.second;
    }
    rule.declarations = declarations;

    Matcher m;
    m.firstDeclaration = declarations_;
    declarations_ += static_cast<uint32_t>(declarations.size());
    for (const auto& compound : rule.path) m.compounds.push_back(internCompound(compound));
    for (const auto& d : declarations) m.important.push_back(d.second.find("!important") != std::string::npos);
    rules_.push_back(std::move(rule));
    matchers_.push_back(std::move(m));
  }
}

Path Sheet::parsePath(std::string_view selector) {
  Path path;
  for (const auto& token : detail::splitPieces(selector, ' ')) {
    const std::string_view t = token.text;
    if (t == ">") continue; // the child combinator reads as a descendant
    Compound compound;
    size_t start = 0;
    for (size_t i = 1; i <= t.size(); ++i) {
      if (i == t.size() || t[i] == '#' || t[i] == '.' || t[i] == ':') {
        compound.emplace_back(t.substr(start, i - start));
        start = i;
      }
    }
    compound.erase(std::remove(compound.begin(), compound.end(), "*"), compound.end());
    std::sort(compound.begin(), compound.end());
    compound.erase(std::unique(compound.begin(), compound.end()), compound.end());
    path.push_back(std::move(compound));
  }
  return path;
}

Sheet::IdSet Sheet::internCompound(const Compound& compound) {
  IdSet ids;
  for (const auto& part : compound) {
    auto [it, added] = partIds_.try_emplace(part, static_cast<uint32_t>(partIds_.size()));
    ids.push_back(it->second);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

Sheet::IdSet Sheet::keyCompound(const Compound& compound) const {
  // A part no rule names cannot decide a match, so it is left out.
  IdSet ids;
  for (const auto& part : compound)
    if (auto it = partIds_.find(part); it != partIds_.end()) ids.push_back(it->second);
  std::sort(ids.begin(), ids.end());
  return ids;
}

} // namespace vl::css

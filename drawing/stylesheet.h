#pragma once
// The program's own stylesheet language: parsed rules, custom properties,
// error lines for the user, and the computed style of a style key.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vl::css {

// Straight (not premultiplied) colour, each channel 0..1.
struct Color {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
};

// What a style key computes to; defaults are the values no rule touched.
struct Style {
  Color background{0, 0, 0, 0};
  Color gradientEnd{0, 0, 0, 0};
  bool gradient = false;
  std::string backgroundImage;
  std::string backgroundSize = "cover";
  Color color{1, 1, 1, 1};
  Color borderColor{0, 0, 0, 0};
  float borderWidth = 0;
  float radius = 0;
  float opacity = 1;
  float fontSize = 12;
  int32_t fontWeight = 400;
  std::string fontFamily = "Segoe UI";
  float width = -1;
  bool hidden = false;
};

// A compound is an ordered set of part texts ("div", ".a", "#b", ":hover").
using Compound = std::vector<std::string>;
using Path = std::vector<Compound>;

struct Rule {
  Path path;
  std::vector<std::pair<std::string, std::string>> declarations;
  int32_t specificity = 0;
};

class Sheet {
public:
  // Parses one UTF-8 text and appends its rules, variables and errors; the
  // source name labels error lines. Invalidates every style() reference.
  void add(std::string_view text, std::string_view source);
  // One block: its declarations, then a rule per selector of the list.
  // whole and bodyPos (where body starts in whole) only give line numbers.
  // Also invalidates every style() reference.
  void addRule(std::string_view selectors, std::string_view body, std::string_view source,
               std::string_view whole, size_t bodyPos);
  // "source, línea N: message", while fewer than 20 lines are kept.
  void error(std::string_view source, std::string_view whole, size_t pos, std::string_view message);
  // A line about a whole text rather than a place in it, under the same cap.
  void note(std::string_view line);
  static Path parsePath(std::string_view selector);

  // Memoised; the reference lives until the next add() or addRule(), or the
  // sheet's end. Not for two threads at once.
  const Style& style(std::string_view key) const;
  Style compute(std::string_view key) const;
  static void apply(Style& style, std::string_view name, std::string_view value);

  const std::vector<Rule>& rules() const { return rules_; }
  const std::map<std::string, std::string>& variables() const { return variables_; }
  const std::vector<std::string>& errors() const { return errors_; }

private:
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  // A compound as sorted ids of the parts the rules name; matching compares
  // these, never the texts.
  using IdSet = std::vector<uint32_t>;
  struct Matcher {
    std::vector<IdSet> compounds;
    std::vector<bool> important; // per declaration: "!important" in its raw value
    uint32_t firstDeclaration = 0; // running number of its first declaration
  };

  IdSet internCompound(const Compound& compound);
  IdSet keyCompound(const Compound& compound) const;
  // Computes and memoises the uncached ancestors of key, outermost first, so
  // compute() finds every parent in the memo and never recurses deeply.
  void fillAncestors(std::string_view key) const;

  std::vector<Rule> rules_;
  std::map<std::string, std::string> variables_;
  std::vector<std::string> errors_;
  std::vector<Matcher> matchers_;
  std::unordered_map<std::string, uint32_t, KeyHash, std::equal_to<>> partIds_;
  uint32_t declarations_ = 0;
  size_t storedBytes_ = 0; // declaration bytes held by rules_, capped
  bool tooLarge_ = false;
  // Node-based: a stored style keeps its address while other keys are added.
  mutable std::unordered_map<std::string, Style, KeyHash, std::equal_to<>> styleCache_;
};

bool parseColor(std::string_view text, Color& out);
bool parseLength(std::string_view text, float& out);
std::string trim(std::string_view text);
std::vector<std::string> split(std::string_view text, char separator);

} // namespace vl::css

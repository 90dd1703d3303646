/*
 * Holds the built-in stylesheet to its agreed rules, values and computed styles, then checks the
 * themes and the CSS guide against it. The first tests compare the parsed rules with fixed lists,
 * so a change of design has to be made in both places. The next ones ask for styles by the keys
 * the screens use, to catch a key that falls back to the plain body look. The theme tests measure
 * contrast on computed colours, with translucent surfaces laid over the page colour. Each test
 * parses its own sheet, so no state passes between them.
 */
#include "drawing/builtin_sheet.h"
#include "drawing/stylesheet.h"
#include "drawing/theme_store.h"

#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vl::css {
namespace {

namespace fs = std::filesystem;

fs::path configDir() { return fs::path(VL_TEST_DATA_DIR) / ".." / ".." / "config"; }

Sheet builtin() {
  Sheet s;
  s.add(builtinSheet(), "interno");
  return s;
}

// Takes 0xRRGGBB: 0x7c5cff becomes 124, 92 and 255, each divided by 255.
Color hex(uint32_t rgb, float a = 1) {
  return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
          static_cast<float>(rgb & 0xFF) / 255.0f, a};
}

// One step of an 8-bit channel is about 0.0039, far more than the tolerance, so neighbouring
// colours still count as different while rounding does not.
bool same(const Color& x, const Color& y) {
  return std::fabs(x.r - y.r) < 1e-5f && std::fabs(x.g - y.g) < 1e-5f && std::fabs(x.b - y.b) < 1e-5f &&
         std::fabs(x.a - y.a) < 1e-5f;
}

// Joins the declarations in stored order with their values as written, so var(--bg) stays
// unresolved and the order matters to whoever compares the text.
std::string declarationsOf(const Rule& r) {
  std::string out;
  for (const auto& [n, v] : r.declarations) out += (out.empty() ? "" : "; ") + n + ": " + v;
  return out;
}

// Compares parsed paths instead of text and returns the first match, or null. The pointer leads
// into the sheet's own rules, so the sheet has to outlive it.
const Rule* ruleFor(const Sheet& s, const std::string& selector) {
  const Path want = Sheet::parsePath(selector);
  for (const auto& r : s.rules())
    if (r.path == want) return &r;
  return nullptr;
}

TEST(BuiltinSheet, VariablesAndSelectorsInOrder) {
  const Sheet s = builtin();
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(s.errors().empty()) << s.errors().front();
  EXPECT_EQ(builtinSheet().front(), '\n');
  const std::map<std::string, std::string> variables{
      {"--bg", "#0e0f13"},     {"--panel", "#131419"}, {"--panel-2", "#1c1e25"}, {"--line", "#25272f"},
      {"--text", "#eceef4"},   {"--dim", "#868b9a"},   {"--accent", "#7c5cff"},  {"--ok", "#3ddc84"},
      {"--warn", "#ffb454"},   {"--danger", "#ff5c6c"}, {"--radius", "10px"}};
  EXPECT_EQ(s.variables(), variables);

  const char* selectors[] = {
      ":root", "body", ".button", ".button:hover", ".button.active", ".button.active:hover", ".button.ok",
      ".button.danger", ".button.danger:hover", ".button.flat", ".button.flat:hover", ".icon-button",
      ".icon-button:hover", ".icon-button.active", ".icon-button.off", ".icon-button.solid", ".input",
      ".input:hover", ".input:focus", ".input .placeholder", ".input .selection", ".heading", ".dim", ".badge",
      ".tag", ".live", ".icon", ".slider", ".slider .knob", ".tooltip", ".rail", ".dock", ".dock .input",
      ".place", ".place:hover", ".place .title", ".panel", ".panel .title", ".panel .key", ".status-available",
      ".status-busy", ".status-dnd", ".status-away", ".sidebar", ".channel", ".channel:hover", ".channel.unread",
      ".channel.active", ".voice", ".voice:hover", ".voice.active", ".voice-user", ".voice-user:hover",
      ".voice-user.speaking", ".voice-panel", ".voice-panel .title", ".chat", ".chat-header",
      ".chat-header .title", ".chat-header .topic", ".message", ".message:hover", ".message.mentioned",
      ".message.editing", ".message .author", ".message .time", ".message .link", ".message .mention", ".day",
      ".typing", ".composer .input", ".members", ".member", ".member:hover", ".member .name", ".activity",
      ".activity.playing", ".speaking", ".selected", ".nametag", ".nametag.me", ".nametag .activity",
      ".nametag .activity.playing", ".bubble", ".poster .title", ".poster .subtitle", ".board", ".room-title",
      ".minimap", ".decor", ".item", ".item:hover", ".item.active", ".games", ".games .title", ".games .score",
      ".games .clock", ".games .big", ".games .tag-name", ".games .tag-name.me", ".card", ".card:hover",
      ".card .name", ".card .go", ".slot", ".slot:hover", ".arena", ".arena .ring", ".arena .wall", ".start",
      ".start .title", ".profile-card", ".profile-card .title", ".profile-card .dim", ".backdrop", ".modal",
      ".modal .title", ".modal .nav", ".modal .row .name", ".modal .row .activity.playing", ".row", ".toggle",
      ".toggle.active", ".toggle .knob", ".error", ".toast"};
  ASSERT_EQ(std::size(selectors), 126u);
  // Has to hold before the loop, which uses the rule's index to read the selectors array.
  ASSERT_EQ(s.rules().size(), 126u);
  for (size_t i = 0; i < s.rules().size(); ++i)
    EXPECT_EQ(s.rules()[i].path, Sheet::parsePath(selectors[i])) << i << ": " << selectors[i];

  // After the variables: one line per rule, in 15 groups between blank lines.
  const std::string text(builtinSheet());
  // The variables come first, so the first closing brace at a line's end is that of :root. Adding
  // 2 steps over the brace and its line break.
  const size_t rootEnd = text.find("}\n");
  std::vector<std::vector<std::string>> groups{{}};
  size_t at = rootEnd + 2;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (line.empty()) {
      // A new group opens only after one that has lines, so several blank lines in a row count as
      // a single gap. A blank line after the last rule would still open an empty group and raise
      // the count.
      if (!groups.back().empty()) groups.emplace_back();
    } else {
      EXPECT_EQ(std::count(line.begin(), line.end(), '{'), 1) << line;
      EXPECT_EQ(line.back(), '}') << line;
      groups.back().push_back(line);
    }
    at = end + 1;
  }
  EXPECT_EQ(groups.size(), 15u);
}

TEST(BuiltinSheet, GivenDeclarations) {
  const Sheet s = builtin();
  // Compared as whole strings, so the order of the declarations counts, and so does whether a
  // value is a variable or a literal. Replacing var(--ok) by its colour would fail here although
  // the result looks the same.
  const std::pair<const char*, const char*> given[] = {
      {"body", "background: var(--bg); color: var(--text); font-family: \"Segoe UI Variable Text, Segoe UI\"; font-size: 13px"},
      {".button", "background: var(--panel-2); border-radius: var(--radius); font-size: 12px; font-weight: 600"},
      {".button:hover", "background: #282b35"},
      {".button.active", "background: var(--accent); color: #fff"},
      {".icon-button", "border-radius: var(--radius); color: var(--dim)"},
      {".input", "background: #0b0c10; border: 1px solid transparent; border-radius: var(--radius)"},
      {".input:focus", "border-color: var(--accent)"},
      {".input .selection", "background: rgba(124, 92, 255, 0.45)"},
      {".heading", "color: var(--dim); font-size: 10px; font-weight: 700"},
      {".badge", "background: var(--danger); border-radius: 8px; font-size: 10px; font-weight: 700; color: #fff"},
      {".slider", "background: #2a2d37; border-radius: 3px"},
      {".tooltip", "background: #2a2d37; border-radius: 7px; font-size: 12px; font-weight: 600"},
      {".rail", "background: var(--bg)"},
      {".panel", "background: rgba(19, 20, 25, 0.97); border: 1px solid var(--line); border-radius: 16px"},
      {".status-available", "background: var(--ok)"},
      {".sidebar", "background: var(--panel); width: 232px"},
      {".members", "background: var(--panel); width: 232px"},
      {".chat", "background: #16171d"},
      {".games", "background: #16171d"},
      {".start", "background: linear-gradient(#171523, #0e0f13)"},
      {".backdrop", "background: rgba(5, 6, 9, 0.66)"},
      {".modal", "background: var(--panel); border-radius: 18px"},
      {".row", "background: var(--panel-2); border-radius: 10px"},
      {".toggle", "background: #353945; border-radius: 10px"},
      {".toggle.active", "background: var(--ok)"},
      {".error", "color: var(--warn); font-size: 11px"},
      {".toast", "background: #2a2d37; border-radius: 12px; font-weight: 600"},
  };
  for (const auto& [selector, declarations] : given) {
    const Rule* r = ruleFor(s, selector);
    ASSERT_NE(r, nullptr) << selector;
    EXPECT_EQ(declarationsOf(*r), declarations) << selector;
  }
}

TEST(BuiltinSheet, AuthoredValuesInRange) {
  const Sheet s = builtin();
  // Follows a variable one level: "var(--bg)" has 9 characters, so 4 are taken from position 4,
  // giving "--bg". A value that is no variable comes back as it is. An unknown name is reported
  // and returned unresolved.
  auto resolve = [&](const std::string& v) {
    if (v.rfind("var(", 0) != 0) return v;
    const std::string name = v.substr(4, v.size() - 5);
    EXPECT_EQ(v.back(), ')') << v;
    EXPECT_TRUE(s.variables().count(name)) << v;
    return s.variables().count(name) ? s.variables().at(name) : v;
  };
  const std::set<std::string> colourProperties{"color", "border-color", "background", "background-color"};
  for (const auto& rule : s.rules()) {
    // Its entries are variables such as --bg, which match none of the properties handled below and
    // would be reported as unexpected.
    if (rule.path == Sheet::parsePath(":root")) continue;
    for (const auto& [name, raw] : rule.declarations) {
      SCOPED_TRACE(declarationsOf(rule));
      EXPECT_EQ(raw.find("!important"), std::string::npos);
      float length = 0;
      Color colour;
      if (name == "border-radius") {
        ASSERT_TRUE(parseLength(resolve(raw), length));
        EXPECT_GE(length, 3);
        EXPECT_LE(length, 18);
      } else if (name == "font-size") {
        ASSERT_TRUE(parseLength(raw, length));
        EXPECT_GE(length, 9);
        EXPECT_LE(length, 48);
      } else if (name == "font-weight") {
        EXPECT_TRUE(raw == "600" || raw == "700");
      } else if (name == "width") {
        EXPECT_EQ(raw, "232px");
      } else if (name == "border") {
        const auto parts = split(raw, ' ');
        // The value is cut at spaces into width, style and colour. A colour written with spaces
        // inside, such as rgba(1, 2, 3, 0.5), would give more than three parts and stop the test.
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_TRUE(parseLength(parts[0], length) && length >= 1 && length <= 2);
        EXPECT_EQ(parts[1], "solid");
        EXPECT_TRUE(parseColor(resolve(parts[2]), colour));
      } else if (name == "background" && raw.rfind("linear-gradient(", 0) == 0) {
        EXPECT_EQ(rule.path, Sheet::parsePath(".start"));
      } else if (colourProperties.count(name)) {
        EXPECT_TRUE(parseColor(resolve(raw), colour)) << raw;
      } else if (name != "font-family") {
        // Any property without a branch above fails, font-family apart. A new property in the
        // sheet therefore needs a branch with its allowed range here.
        ADD_FAILURE() << "unexpected property " << name;
      }
    }
  }
}

TEST(BuiltinSheet, ComputedStyles) {
  const Sheet s = builtin();
  const Style& body = s.style("body");
  EXPECT_TRUE(same(body.background, hex(0x0e0f13)));
  EXPECT_TRUE(same(body.color, hex(0xeceef4)));
  EXPECT_EQ(body.fontFamily, "Segoe UI Variable Text, Segoe UI");
  EXPECT_EQ(body.fontSize, 13);

  const Style& active = s.style(".button.active");
  EXPECT_TRUE(same(active.background, hex(0x7c5cff)));
  EXPECT_TRUE(same(active.color, hex(0xffffff)));
  // Radius, size and weight come from the plain .button rule, the radius by way of --radius. The
  // .button.active rule sets just the two colours, so this shows that both rules are merged.
  EXPECT_EQ(active.radius, 10);
  EXPECT_EQ(active.fontSize, 12);
  EXPECT_EQ(active.fontWeight, 600);
  // .button:hover matches this key too, with #282b35. The more specific rule for the active button
  // has to win.
  EXPECT_TRUE(same(s.style(".button.active:hover").background, hex(0x8f74ff)));

  const Style& panel = s.style(".panel");
  EXPECT_TRUE(same(panel.background, {19 / 255.0f, 20 / 255.0f, 25 / 255.0f, 0.97f}));
  EXPECT_EQ(panel.borderWidth, 1);
  EXPECT_TRUE(same(panel.borderColor, hex(0x25272f)));
  EXPECT_EQ(panel.radius, 16);

  EXPECT_EQ(s.style(".sidebar").width, 232);
  EXPECT_EQ(s.style(".members").width, 232);
  EXPECT_TRUE(same(s.style(".sidebar").background, hex(0x131419)));

  const Style& start = s.style(".start");
  EXPECT_TRUE(start.gradient);
  EXPECT_TRUE(same(start.background, hex(0x171523)));
  EXPECT_TRUE(same(start.gradientEnd, hex(0x0e0f13)));

  // Widget keys as the screens compose them.
  EXPECT_TRUE(same(s.style(".modal .row .toggle.active").background, hex(0x3ddc84)));
  // These keys carry an ancestor and several classes at once, and the sheet has no rule with
  // exactly this path. The style has to be put together from the shorter selectors that match.
  EXPECT_TRUE(same(s.style(".dock .icon-button.off:hover").color, hex(0xff5c6c)));
  EXPECT_TRUE(same(s.style(".sidebar .channel.unread.active:hover").background, hex(0x262935)));
  EXPECT_EQ(s.style(".modal .row .name").fontWeight, 600);
  // The general .input rule gives 10 through --radius, so 12 shows that the composer's own rule
  // wins. The border colour below still comes from .input:focus, so both apply to the same box.
  EXPECT_EQ(s.style(".chat .composer .input:focus").radius, 12);
  EXPECT_TRUE(same(s.style(".chat .composer .input:focus").borderColor, hex(0x7c5cff)));
}

// Shapes that are not styled boxes read one field of a fixed key; each must
// be set, or the shape is invisible.
TEST(BuiltinSheet, EveryFieldTheScreensReadIsSet) {
  const Sheet s = builtin();
  using Check = std::function<bool(const Style&)>;
  // Alpha above 0 is the test for "set", as a fully clear colour draws nothing.
  const Check background = [](const Style& st) { return st.background.a > 0; };
  const Check border = [](const Style& st) { return st.borderColor.a > 0; };
  const Check width = [](const Style& st) { return st.width > 0; };
  const std::pair<const char*, Check> reads[] = {
      {".chat .day", border},
      {".arena", border},
      {".arena", background},
      {".arena .ring", background},
      {".panel", border},
      {".slider", background},
      {".slider .knob", background},
      {".modal .row .toggle .knob", background},
      {".modal .row .toggle.active:hover .knob", background},
      {".button.active", background},
      {".status-available", background},
      {".status-busy", background},
      {".status-dnd", background},
      {".status-away", background},
      {".rail", background},
      {".modal", background},
      {".sidebar", width},
      {".members", width},
  };
  for (const auto& [key, holds] : reads) EXPECT_TRUE(holds(s.style(key))) << key;
}

// Every key the screens draw with finds a rule of its own besides body's.
TEST(BuiltinSheet, EveryKeyTheScreensDrawHasARule) {
  const Sheet s = builtin();
  const std::string text(builtinSheet());
  Sheet bodyOnly;
  // Cuts the text just before the .button rule, which leaves :root and body. The variables have to
  // stay, because body's colours refer to them. The space at the end of the search text keeps it
  // from stopping at .button:hover or .button.active.
  bodyOnly.add(text.substr(0, text.find("\n.button ")), "interno");
  ASSERT_EQ(bodyOnly.rules().size(), 2u);
  // A key passes when at least one of these fields differs from what body alone gives. A rule that
  // only repeats body's values does not count, nor does one that changes only a field not compared
  // here, such as the font family.
  auto sameStyle = [](const Style& a, const Style& b) {
    return same(a.background, b.background) && same(a.color, b.color) && same(a.borderColor, b.borderColor) &&
           a.gradient == b.gradient && a.borderWidth == b.borderWidth && a.radius == b.radius &&
           a.fontSize == b.fontSize && a.fontWeight == b.fontWeight && a.width == b.width;
  };
  const char* keys[] = {
      ".activity.playing", ".arena .ring", ".arena .wall", ".arena", ".backdrop", ".badge", ".board", ".bubble",
      ".button", ".button.active", ".button.active:hover", ".button.ok", ".chat .button.active", ".chat .day",
      ".chat .dim", ".chat .message .button", ".chat .message .button.danger:hover", ".chat .message",
      ".chat .message.mentioned", ".chat .message.editing", ".chat .message:hover", ".chat .message .author",
      ".chat .message .time", ".chat .message .link", ".chat .message .mention", ".chat .typing", ".chat",
      ".chat .composer .input", ".chat .composer .input:focus .selection", ".chat .composer .input .placeholder",
      ".chat-header .icon-button", ".chat-header .title", ".chat-header .topic", ".chat-header",
      ".decor .button.active", ".decor .button.flat", ".decor .dim", ".decor .error", ".decor .icon-button",
      ".decor .icon-button.solid", ".decor .input", ".decor .item", ".decor .item.active", ".decor", ".dock",
      ".dock .icon-button", ".dock .icon-button.off:hover", ".dock .input", ".games .big", ".games .button",
      ".games .button.flat", ".games .card .dim", ".games .card .go", ".games .card .name", ".games .card",
      ".games .card:hover", ".games .clock", ".games .dim", ".games .heading", ".games .score", ".games .slot",
      ".games .slot:hover", ".games .tag-name", ".games .tag-name.me", ".games .title", ".games", ".icon",
      ".icon-button", ".input", ".input:focus .selection", ".live", ".members .activity",
      ".members .activity.playing", ".members .heading", ".members .member .name", ".members .member",
      ".members .member:hover", ".members", ".minimap", ".modal .button", ".modal .button.active",
      ".modal .button.danger", ".modal .button.flat", ".modal .channel", ".modal .channel.active", ".modal .dim",
      ".modal .error", ".modal .heading", ".modal .icon-button.solid", ".modal .input", ".modal .item",
      ".modal .nav .channel", ".modal .nav .channel.active:hover", ".modal .nav", ".modal .row .activity.playing",
      ".modal .row .dim", ".modal .row .name", ".modal .row .toggle", ".modal .row .toggle.active",
      ".modal .row .toggle.active:hover .knob", ".modal .row", ".modal .title", ".modal", ".nametag",
      ".nametag.me", ".nametag .activity", ".nametag.me .activity.playing", ".panel .button", ".panel .channel",
      ".panel .channel.active", ".panel .dim", ".panel .icon-button", ".panel .input", ".panel .item",
      ".panel .key", ".panel .title", ".panel", ".place .dim", ".place .title", ".place", ".place:hover",
      ".poster .subtitle", ".poster .title", ".profile-card .activity.playing", ".profile-card .dim",
      ".profile-card .title", ".profile-card", ".rail .icon-button", ".rail .icon-button.active", ".rail",
      ".room-title", ".selected", ".sidebar .channel", ".sidebar .channel.unread", ".sidebar .channel.active",
      ".sidebar .dim", ".sidebar .heading", ".sidebar .voice", ".sidebar .voice.active", ".sidebar .voice-panel .dim",
      ".sidebar .voice-panel .title", ".sidebar .voice-panel", ".sidebar .voice-panel .icon-button.off",
      ".sidebar .voice-user", ".sidebar .voice-user.speaking", ".sidebar", ".slider .knob", ".slider",
      ".speaking", ".start .button", ".start .button.flat", ".start .dim", ".start .title", ".start",
      ".status-available", ".status-away", ".status-busy", ".status-dnd", ".tag", ".toast", ".tooltip"};
  for (const char* key : keys) EXPECT_FALSE(sameStyle(s.style(key), bodyOnly.style(key))) << key;
}

// ---------------------------------------------------------------------------

double luminance(const Color& c) {
  // Undoes the sRGB curve, because luminance is a weighted sum of linear light. The weights add up
  // to 1, so white gives 1 and black 0. Alpha is ignored, so callers pass colours that are already
  // blended.
  auto lin = [](float v) { return v <= 0.04045f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

// Contrast of text over a surface, the surface laid on the page colour.
double contrast(const Color& text, const Color& surface, const Color& page) {
  // Blends by the top colour's alpha and returns an opaque result, which is right only when the
  // colour underneath is opaque too.
  auto over = [](const Color& top, const Color& under) {
    return Color{top.r * top.a + under.r * (1 - top.a), top.g * top.a + under.g * (1 - top.a),
                 top.b * top.a + under.b * (1 - top.a), 1};
  };
  const Color back = over(surface, page);
  // The text is blended over the finished surface as well, so half-clear text is measured by the
  // colour that is seen.
  const double a = luminance(over(text, back)), b = luminance(back);
  // The lighter one goes on top, so the order of the two does not matter and the result is at
  // least 1. White on black gives 1.05 / 0.05 = 21.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(Themes, EachParsesRecoloursAndKeepsTextReadable) {
  const Sheet base = builtin();
  const std::set<std::string> notoCore{"Noto Sans", "Noto Sans Display", "Noto Serif", "Noto Serif Display"};
  for (const char* name : {"neon", "claro", "terminal", "mate"}) {
    SCOPED_TRACE(name);
    const std::string text = ThemeStore::read(configDir() / "themes" / (std::string(name) + ".css"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("url("), std::string::npos); // nothing to download

    Sheet alone;
    // Parsed on its own, so that the errors and font families found here are the theme's and not
    // the built-in sheet's.
    alone.add(text, "t");
    EXPECT_TRUE(alone.errors().empty()) << alone.errors().front();
    for (const auto& r : alone.rules())
      for (const auto& [n, v] : r.declarations)
        if (n == "font-family") {
          // The value still has its quotes, and one character is cut from each end. The rest has
          // to be a single family name from the set, so a comma-separated list fails.
          EXPECT_TRUE(notoCore.count(v.substr(1, v.size() - 2))) << v;
        }

    ThemeStore store;
    // Set before load, which gets only the theme's name and no path.
    store.folder = configDir();
    store.load(name, "");
    EXPECT_TRUE(store.sheet.errors().empty()) << store.sheet.errors().front();
    for (const char* key : {"body", ".sidebar"})
      EXPECT_FALSE(same(store.sheet.style(key).background, base.style(key).background)) << key;

    const Color page = store.sheet.style("body").background;
    // contrast uses the page as its bottom layer and gives no meaningful number unless that layer
    // is opaque.
    EXPECT_EQ(page.a, 1);
    for (const char* key : {"body", ".sidebar", ".chat", ".modal", ".members"}) {
      const Style& st = store.sheet.style(key);
      // 4.5 is the minimum that WCAG level AA asks for text of normal size.
      EXPECT_GE(contrast(st.color, st.background, page), 4.5) << key;
    }
    // Dim text and errors stay readable on the panels that show them.
    for (const auto& [key, surface] : {std::pair{".modal .dim", ".modal"}, std::pair{".modal .error", ".modal"},
                                       std::pair{".sidebar .dim", ".sidebar"}})
      EXPECT_GE(contrast(store.sheet.style(key).color, store.sheet.style(surface).background, page), 4.5) << key;
  }
}

TEST(Themes, TheBuiltInThemeKeepsTextReadableToo) {
  const Sheet s = builtin();
  const Color page = s.style("body").background;
  // Pairs of text key and surface key. The first two use one key for both, since those styles
  // carry text colour and background together.
  for (const auto& [key, surface] : {std::pair{"body", "body"}, std::pair{".sidebar", ".sidebar"},
                                     std::pair{".modal .dim", ".modal"}, std::pair{".modal .error", ".modal"}})
    EXPECT_GE(contrast(s.style(key).color, s.style(surface).background, page), 4.5) << key;
}

TEST(CssGuide, EveryExampleParsesCleanly) {
  const std::string guide = test::readFile(configDir() / "GUIA-CSS.md");
  ASSERT_FALSE(guide.empty());
  size_t examples = 0;
  for (size_t at = guide.find("```css\n"); at != std::string::npos; at = guide.find("```css\n", at)) {
    // The opening fence with its line break is 7 characters long. An example without a closing
    // fence stops the test, as there is no end to cut at.
    const size_t from = at + 7, to = guide.find("```", from);
    ASSERT_NE(to, std::string::npos);
    const std::string example = guide.substr(from, to - from);
    // A new sheet for each example, so one cannot lean on rules from another. The built-in
    // variables are there, so an example may use them.
    Sheet s = builtin();
    s.add(example, "theme.css");
    EXPECT_TRUE(s.errors().empty()) << example << s.errors().front();
    // A clean parse is not enough: the example also has to add at least one rule, so an empty
    // block fails.
    EXPECT_FALSE(s.rules().size() == builtin().rules().size()) << example;
    ++examples;
    // Moves past the closing fence, so the next search starts in the text after this example.
    at = to + 3;
  }
  // Without a minimum, a guide whose fences are written differently would find no examples and
  // pass without checking anything.
  EXPECT_GE(examples, 5u);
}

} // namespace
} // namespace vl::css

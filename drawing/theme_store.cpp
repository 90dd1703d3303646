/*
 * Builds the style sheet from layers: the built-in rules, the chosen theme, the background and the
 * user's own file. Each layer is added after the one before, so on equal specificity the later one
 * wins. The background layer reads panel colours from the sheet as built so far, which ties it to
 * its place in that order. File times are kept from each load so that later edits can be noticed.
 */
#include "drawing/theme_store.h"

#include "drawing/builtin_sheet.h"
#include "model/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <system_error>

namespace vl {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMark = "\xEF\xBB\xBF";

// A file that cannot be stamped gets the lowest time, so creating or deleting it also shows up as
// a change.
ThemeStore::Stamp fileStamp(const fs::path& p) {
  std::error_code ec;
  const auto t = fs::last_write_time(p, ec);
  return ec ? ThemeStore::Stamp::min() : t;
}

// Clamped before scaling, so the result stays within 0..255; 0.5 gives 128.
int channel(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

} // namespace

fs::path ThemeStore::userFile() const { return folder / "theme.css"; }

fs::path ThemeStore::themeFile() const { return folder / "themes" / (theme + ".css"); }

std::string ThemeStore::read(const fs::path& path) {
  bool tooLong = false;
  return read(path, tooLong);
}

std::string ThemeStore::read(const fs::path& path, bool& tooLong) {
  tooLong = false;
  std::string data;
  // The limit allows for the byte order mark, so a file of exactly the permitted size plus its
  // mark is still read. An unreadable file gives empty text with tooLong false.
  switch (readWholeFile(path, data, kMaxFileBytes + kMark.size())) {
  case FileRead::Read:
    break;
  case FileRead::TooLarge:
    tooLong = true;
    return {};
  default:
    return {};
  }
  if (std::string_view(data).substr(0, kMark.size()) == kMark) data.erase(0, kMark.size());
  // Checked again after removing the mark: a file without one could otherwise exceed the limit by
  // up to three bytes.
  if (data.size() > kMaxFileBytes) {
    tooLong = true;
    return {};
  }
  return data;
}

void ThemeStore::addFile(const fs::path& path, const std::string& source) {
  bool tooLong = false;
  const std::string text = read(path, tooLong);
  if (tooLong)
    sheet.note(source + " pasa de 512 KiB: no se usa");
  else
    sheet.add(text, source);
}

bool ThemeStore::webBackground() const {
  const std::string_view b(background);
  return b.substr(0, 7) == "http://" || b.substr(0, 8) == "https://";
}

std::string ThemeStore::backgroundPicture() const {
  const bool web = webBackground();
  std::string out;
  for (char c : background) {
    // A line break or a double quote would end the quoted url() this text is placed in.
    if (c == '\n' || c == '\r' || c == '"') continue;
    // An unbalanced brace would end the generated block early and "/*"
    // would blank the rest as a comment; a web address may spell them out.
    if (web && c == '{') {
      out += "%7B";
    } else if (web && c == '}') {
      out += "%7D";
    } else if (web && c == '*') {
      out += "%2A";
    } else {
      out += c;
    }
  }
  return out;
}

// Writes rules that give the panels a translucent version of their current colour. It must run
// after the theme is in the sheet and before its own result is added, or it would read the wrong
// colours.
std::string ThemeStore::backgroundCss() const {
  std::string out;
  if (webBackground()) out = "body { background-image: url(\"" + backgroundPicture() + "\") }\n";
  struct Panel {
    const char* name;
    const char* key;
    int alpha;
  };
  // name is the selector written out and key the path whose style is read; they differ where a
  // panel is looked up inside another. alpha is pasted after "0.", so 78 means 0.78 and a value
  // below 10 would need a leading zero.
  static constexpr std::array<Panel, 6> kPanels{{{".sidebar", ".sidebar", 78},
                                                 {".members", ".members", 78},
                                                 {".chat", ".chat", 78},
                                                 {".games", ".games", 78},
                                                 {".rail", ".rail", 78},
                                                 {".voice-panel", ".sidebar .voice-panel", 25}}};
  for (const Panel& p : kPanels) {
    const css::Color c = sheet.style(p.key).background;
    out += p.name;
    out += " { background: rgba(" + std::to_string(channel(c.r)) + ", " + std::to_string(channel(c.g)) + ", " +
           std::to_string(channel(c.b)) + ", 0." + std::to_string(p.alpha) + ") }\n";
  }
  return out;
}

void ThemeStore::load(std::string_view themeName, std::string_view backgroundText) {
  // Set before the files are stamped, because themeFile() builds its path from it.
  theme = themeName.empty() ? std::string("oscuro") : std::string(themeName);
  background = std::string(backgroundText);
  // Stamped before reading: an edit saved while the files are read shows up
  // as a change at the next look instead of being taken as seen.
  const auto stamps = stamp();

  // Starting from an empty sheet drops the rules of the previous theme.
  sheet = css::Sheet{};
  sheet.add(css::builtinSheet(), "interno");
  if (theme != "oscuro") addFile(themeFile(), theme + ".css");
  if (!background.empty()) {
    // Taken before the body rule is added, so the panel colours come from the built-in sheet and
    // the theme alone.
    const std::string rules = backgroundCss();
    if (!webBackground()) {
      // A local file name keeps every character, braces and "/*" included,
      // so it never passes through the text parser.
      const std::string body = "background-image: url(\"" + backgroundPicture() + "\")";
      sheet.addRule("body", body, "fondo", body, 0);
    }
    sheet.add(rules, "fondo");
  }
  // Added last, so the user's rules win over the others on equal specificity.
  addFile(userFile(), "theme.css");
  userStamp = stamps.first;
  themeStamp = stamps.second;
}

std::vector<std::string> ThemeStore::names() const {
  std::vector<std::string> out;
  std::error_code ec;
  // The error code overloads keep a missing or unreadable folder from throwing; the list then
  // holds only what was found so far.
  for (fs::directory_iterator it(folder / "themes", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".css") out.push_back(it->path().stem().string());
  std::sort(out.begin(), out.end());
  // Inserted after sorting so that the built-in theme stays first.
  out.insert(out.begin(), "oscuro");
  return out;
}

// The user's file comes first and the theme second; load() relies on that order.
std::pair<ThemeStore::Stamp, ThemeStore::Stamp> ThemeStore::stamp() const {
  return {fileStamp(userFile()), fileStamp(themeFile())};
}

} // namespace vl

#pragma once
// The active stylesheet of the interface, built in a fixed order from the
// built-in sheet, the chosen theme file, the rules for a background picture
// and the user's own theme.css; plus the list of themes, the change stamps
// for reloading while the program runs, and the web picture cache.

#include "drawing/stylesheet.h"
#include "drawing/web_images.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vl {

class ThemeStore {
public:
  using Stamp = std::filesystem::file_time_type;
  // A theme file longer than this (after its byte order mark) is ignored.
  static constexpr size_t kMaxFileBytes = 524288;

  std::filesystem::path folder = "config"; // holds theme.css and themes/
  std::string theme = "oscuro";            // the built-in theme has no file
  std::string background;                  // web address or local path; "" for none
  css::Sheet sheet;                        // replaced in place by load()
  WebImages images;                        // destroyed (and joined) before the rest
  Stamp userStamp{};
  Stamp themeStamp{};

  ThemeStore() = default;
  ThemeStore(const ThemeStore&) = delete;
  ThemeStore& operator=(const ThemeStore&) = delete;

  // Rebuilds sheet: built-in ("interno"), theme file (name + ".css"),
  // background ("fondo"), theme.css ("theme.css"). An empty name is "oscuro".
  void load(std::string_view themeName, std::string_view backgroundText);

  // A file as UTF-8 without its byte order mark; empty when missing,
  // unreadable or longer than kMaxFileBytes. Never reads more than needed
  // to tell.
  static std::string read(const std::filesystem::path& path);
  // The same; tooLong tells an oversized file from an empty one.
  static std::string read(const std::filesystem::path& path, bool& tooLong);

  // The background rules as text. For a web address: the body's picture
  // (with '{', '}' and '*' percent-encoded, so the text stays well formed)
  // and the six translucent panels. For a local path only the six panels:
  // load() hands the body's picture to the sheet as a parsed rule, since a
  // file name may hold any character.
  std::string backgroundCss() const;

  // "oscuro", then the names of themes/*.css in byte order.
  std::vector<std::string> names() const;

  // Last write times of theme.css and of the current theme's file; a
  // missing file gives the clock's smallest value.
  std::pair<Stamp, Stamp> stamp() const;

  std::filesystem::path userFile() const;
  std::filesystem::path themeFile() const;

private:
  std::string backgroundPicture() const;
  // Adds one file to the sheet; one past the size limit adds an error line.
  void addFile(const std::filesystem::path& path, const std::string& source);
  bool webBackground() const;
};

} // namespace vl

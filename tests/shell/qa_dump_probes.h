#pragma once
// What a screenshot dump must have written, for the program test (files
// only) and the in-process test (files, models and hit areas): the names
// and sizes of the 49 pictures and probes of their pixels.

#include "drawing/canvas.h"
#include "media/picture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace vl::test {

struct ExpectedShot {
  const char* name;
  int32_t width;
  int32_t height;
  float dpi;
};

// Index 0 is shot 1.
inline const std::array<ExpectedShot, 49>& expectedShots() {
  static const std::array<ExpectedShot, 49> kShots = {{
      {"house", 1120, 740, 96},          {"night", 1120, 740, 96},
      {"decorate", 1120, 740, 96},       {"floors", 1120, 740, 96},
      {"chat", 1120, 740, 96},           {"chat_min", 560, 420, 96},
      {"house_min", 560, 420, 96},       {"settings_0", 1120, 740, 96},
      {"settings_1", 1120, 740, 96},     {"settings_2", 1120, 740, 96},
      {"settings_3", 1120, 740, 96},     {"settings_4", 1120, 740, 96},
      {"settings_5", 1120, 740, 96},     {"settings_6", 1120, 740, 96},
      {"settings_7", 1120, 740, 96},     {"start_0", 1120, 740, 96},
      {"start_1", 1120, 740, 96},        {"start_2", 1120, 740, 96},
      {"start_3", 1120, 740, 96},        {"start_join", 1120, 740, 96},
      {"settings_guest", 1120, 740, 96}, {"room_closed", 1120, 740, 96},
      {"panel_emotes", 1120, 740, 96},   {"panel_sounds", 1120, 740, 96},
      {"panel_rooms", 1120, 740, 96},    {"panel_status", 1120, 740, 96},
      {"search", 1120, 740, 96},         {"share", 1120, 740, 96},
      {"share_on", 700, 560, 96},        {"stream", 1120, 740, 96},
      {"stream_full", 1120, 740, 96},    {"games", 1120, 740, 96},
      {"match_lobby", 1120, 740, 96},    {"match_fulbo", 1120, 740, 96},
      {"match_globazos", 1120, 740, 96}, {"match_sumo", 1120, 740, 96},
      {"match_motos", 1120, 740, 96},    {"match_cuatro", 1120, 740, 96},
      {"match_end", 1120, 740, 96},      {"card", 1120, 740, 96},
      {"fridge", 1120, 740, 96},         {"poster", 1120, 740, 96},
      {"theme_neon", 1120, 740, 96},     {"theme_claro", 1120, 740, 96},
      {"theme_terminal", 1120, 740, 96}, {"theme_background", 1120, 740, 96},
      {"dpi125", 1400, 925, 120},        {"dpi150", 1680, 1110, 144},
      {"whole_house", 1560, 1400, 96},
  }};
  return kShots;
}

inline std::string shotFileName(int n) {
  return "qa_" + std::to_string(n) + "_" + expectedShots()[static_cast<size_t>(n - 1)].name + ".png";
}

// Width and height from a PNG's header; 0, 0 when it is no PNG.
inline std::pair<uint32_t, uint32_t> pngHeaderSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char h[24] = {};
  if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return {0, 0};
  static const unsigned char kMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!std::equal(kMagic, kMagic + 8, h) || std::string(reinterpret_cast<char*>(h + 12), 4) != "IHDR")
    return {0, 0};
  auto be = [&](int at) {
    return uint32_t(h[at]) << 24 | uint32_t(h[at + 1]) << 16 | uint32_t(h[at + 2]) << 8 | uint32_t(h[at + 3]);
  };
  return {be(16), be(20)};
}

// The folder holds exactly the 49 pictures, each a PNG of its size.
inline void expectTheFortyNineFiles(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> want;
  for (int n = 1; n <= 49; ++n) want.push_back(shotFileName(n));
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
  for (int n = 1; n <= 49; ++n) {
    const ExpectedShot& s = expectedShots()[static_cast<size_t>(n - 1)];
    const auto size = pngHeaderSize(folder / shotFileName(n));
    EXPECT_EQ(size.first, uint32_t(s.width)) << shotFileName(n);
    EXPECT_EQ(size.second, uint32_t(s.height)) << shotFileName(n);
  }
}

// Index n holds shot n (index 0 stays empty).
inline std::vector<Picture> loadShots(const std::filesystem::path& folder) {
  std::vector<Picture> out(50);
  for (int n = 1; n <= 49; ++n) out[size_t(n)] = StyledCanvas::decode(folder / shotFileName(n), 4096);
  return out;
}

struct Rgb {
  int b = 0, g = 0, r = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline Rgb pixelAt(const Picture& p, int x, int y) {
  x = std::clamp(x, 0, p.width - 1);
  y = std::clamp(y, 0, p.height - 1);
  const uint8_t* px = p.bytes.data() + (size_t(y) * size_t(p.width) + size_t(x)) * 4;
  return {px[0], px[1], px[2]};
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.b - b.b) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.r - b.r) <= tolerance;
}

// The colour most pixels have, and its share.
inline std::pair<Rgb, double> dominantColour(const Picture& p) {
  std::map<uint32_t, int64_t> counts;
  const size_t n = size_t(p.width) * size_t(p.height);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* px = p.bytes.data() + i * 4;
    ++counts[uint32_t(px[0]) | uint32_t(px[1]) << 8 | uint32_t(px[2]) << 16];
  }
  uint32_t best = 0;
  int64_t most = 0;
  for (const auto& [c, k] : counts)
    if (k > most) most = k, best = c;
  return {Rgb{int(best & 0xFF), int(best >> 8 & 0xFF), int(best >> 16 & 0xFF)}, n ? double(most) / double(n) : 1.0};
}

// The average colour of a rectangle of DIPs at a scale.
inline Rgb meanColour(const Picture& p, float x, float y, float w, float h, float scale = 1) {
  int64_t sum[3] = {0, 0, 0};
  int64_t k = 0;
  for (int yy = int(std::ceil(y * scale)); yy < int(std::floor((y + h) * scale)); ++yy)
    for (int xx = int(std::ceil(x * scale)); xx < int(std::floor((x + w) * scale)); ++xx, ++k) {
      const Rgb c = pixelAt(p, xx, yy);
      sum[0] += c.b, sum[1] += c.g, sum[2] += c.r;
    }
  if (k == 0) return {};
  return {int(sum[0] / k), int(sum[1] / k), int(sum[2] / k)};
}

// The share of a grid of DIP points, outside skip, where the picture at
// scale shows what the 96-dpi reference shows.
template <typename Skip>
double sharedGridPoints(const Picture& reference, const Picture& scaled, float scale, Skip skip) {
  int same = 0, all = 0;
  for (int gy = 0; gy < 37; ++gy)
    for (int gx = 0; gx < 56; ++gx) {
      const float x = 10.5f + 20 * float(gx), y = 10.5f + 20 * float(gy);
      if (skip(x, y)) continue;
      ++all;
      const Rgb a = pixelAt(reference, int(x), int(y));
      const Rgb b = pixelAt(scaled, int(x * scale), int(y * scale));
      if (near(a, b, 24)) ++same;
    }
  return all ? double(same) / double(all) : 0;
}

// The probes that need only the pictures: no flat picture, the higher
// densities show the house picture's layout, the docked stream shows the
// test picture, the full stream leaves the band above it black, and every
// theme changes the chat view's background.
inline void expectPixelProbes(const std::vector<Picture>& shots) {
  ASSERT_EQ(shots.size(), 50u);
  for (int n = 1; n <= 49; ++n) {
    const Picture& p = shots[size_t(n)];
    ASSERT_GT(p.width, 0) << "shot " << n << " cannot be read";
    EXPECT_LT(dominantColour(p).second, 0.97) << "shot " << n << " is nearly one flat colour";
  }

  // 1120 x 740 DIPs at 144 dpi: the house picture, scaled.
  EXPECT_GT(sharedGridPoints(shots[1], shots[48], 1.5f, [](float, float) { return false; }), 0.8);

  // The docked stream window shows the test picture, scaled to fit: probed at
  // the middle of the picture's squares, away from their edges.
  {
    const Picture& p = shots[30];
    const float px = 686, py = 413.75f, pw = 420, ph = 236.25f;
    int checked = 0, same = 0;
    for (int sy = 20; sy < 720; sy += 80)
      for (int sx = 20; sx < 1280; sx += 80) {
        const Rgb want{(40 + 90 * sx / 1280) % 256, (40 + 90 * sy / 720) % 256, (sx / 40 + sy / 40) % 2 ? 70 : 50};
        const Rgb got = pixelAt(p, int(px + (float(sx) + 0.5f) * pw / 1280), int(py + (float(sy) + 0.5f) * ph / 720));
        ++checked;
        if (near(got, want, 12)) ++same;
      }
    EXPECT_GE(same, checked * 9 / 10) << same << " of " << checked << " points of the docked picture";
  }

  // The full-window stream: 1120 x 630 at y 55, black above it.
  {
    const Picture& p = shots[31];
    int black = 0;
    for (int x = 5; x < 1120; x += 10)
      if (near(pixelAt(p, x, 50), {0, 0, 0}, 4)) ++black;
    EXPECT_GT(black, 100) << "the band above the full stream is not black";
    const Rgb inside = pixelAt(p, 20, 55 + 20);
    EXPECT_TRUE(near(inside, {40, 41, 50}, 12)) << inside.b << "," << inside.g << "," << inside.r;
  }

  // Each theme gives the chat view a background of its own.
  const Rgb chat = dominantColour(shots[5]).first;
  std::vector<Rgb> themes;
  for (int n = 43; n <= 46; ++n) {
    const Rgb c = dominantColour(shots[size_t(n)]).first;
    EXPECT_FALSE(c == chat) << "shot " << n << " has the built-in theme's background";
    for (const Rgb& other : themes) EXPECT_FALSE(c == other) << "shot " << n << " repeats a theme";
    themes.push_back(c);
  }
}

} // namespace vl::test

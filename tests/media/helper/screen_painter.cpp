// Test helper: covers the whole X screen with one window (no window manager
// needed) and paints it until it is stopped, printing "ready" once its first
// picture is on the screen.
//
//   screen_painter animate   detailed desktop-like content (text rows on
//                            gradients) shown from another place of a
//                            larger picture 60 times a second, so every
//                            capture is fresh and motion search finds little
//   screen_painter scroll    the same content scrolling by 4 pixels right
//                            and 2 down 60 times a second, as a page or a
//                            moving window would
//   screen_painter still     the same content, never changing
//   screen_painter counter MS   a still background with a counter drawn as
//                            16 blocks of 64 x 64 pixels (white = 1, most
//                            significant first) at (64, 64); every MS ms the
//                            counter grows by one and, once the X server
//                            holds the change (after a round trip), prints
//                            "N MICROSECONDS" of CLOCK_MONOTONIC
#include <xcb/xcb.h>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_connection_t* c = nullptr;
xcb_screen_t* screen = nullptr;

int64_t nowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

void roundTrip() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

uint32_t hash(uint32_t x, uint32_t y) {
  uint32_t h = x * 2654435761u ^ y * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return h;
}

// Rows of dark "glyphs" on coloured gradients, with a little grain.
void drawScene(xcb_drawable_t target, xcb_gcontext_t gc, int w, int h) {
  const int rows = std::max(1, 60000 / w);
  std::vector<uint8_t> buf;
  for (int y0 = 0; y0 < h; y0 += rows) {
    const int n = std::min(rows, h - y0);
    buf.assign(static_cast<size_t>(w) * n * 4, 0);
    for (int j = 0; j < n; ++j) {
      const int y = y0 + j;
      for (int x = 0; x < w; ++x) {
        uint8_t* o = &buf[(static_cast<size_t>(j) * w + x) * 4];
        const uint32_t cell = hash(static_cast<uint32_t>(x / 9), static_cast<uint32_t>(y / 18));
        const bool glyph = y % 18 < 12 && cell % 5 < 3 && (hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) & 3) != 0;
        const int grain = static_cast<int>(hash(static_cast<uint32_t>(y), static_cast<uint32_t>(x)) % 9) - 4;
        const int panel = (x / 480 + y / 270) % 3;
        o[0] = static_cast<uint8_t>(glyph ? 30 : std::clamp(60 + panel * 60 + x % 480 / 4 + grain, 0, 255));
        o[1] = static_cast<uint8_t>(glyph ? 30 : std::clamp(80 + y % 270 / 2 + grain, 0, 255));
        o[2] = static_cast<uint8_t>(glyph ? 40 : std::clamp(200 - panel * 50 + grain, 0, 255));
      }
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc, static_cast<uint16_t>(w), static_cast<uint16_t>(n), 0,
                  static_cast<int16_t>(y0), 0, screen->root_depth, static_cast<uint32_t>(buf.size()), buf.data());
  }
}

xcb_gcontext_t solidGc(xcb_drawable_t d, uint32_t pixel) {
  xcb_gcontext_t gc = xcb_generate_id(c);
  const uint32_t values[] = {pixel, 0};
  xcb_create_gc(c, gc, d, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
  return gc;
}

void drawCounter(xcb_window_t win, xcb_gcontext_t white, xcb_gcontext_t black, uint32_t n) {
  std::vector<xcb_rectangle_t> ones, zeros;
  for (int bit = 0; bit < 16; ++bit) {
    xcb_rectangle_t r{static_cast<int16_t>(64 + 64 * bit), 64, 64, 64};
    ((n >> (15 - bit)) & 1 ? ones : zeros).push_back(r);
  }
  if (!ones.empty()) xcb_poly_fill_rectangle(c, win, white, static_cast<uint32_t>(ones.size()), ones.data());
  if (!zeros.empty()) xcb_poly_fill_rectangle(c, win, black, static_cast<uint32_t>(zeros.size()), zeros.data());
}

// Sleeps until the deadline, or returns early when standard input closes
// (the test went away).
bool waitUntil(int64_t deadlineUs) {
  for (;;) {
    const int64_t left = deadlineUs - nowUs();
    if (left <= 0) return true;
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>((left + 999) / 1000)) > 0) {
      char b;
      if (read(0, &b, 1) <= 0) return false;
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "animate";
  const int periodMs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
  c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const int w = screen->width_in_pixels, h = screen->height_in_pixels;

  xcb_window_t win = xcb_generate_id(c);
  const uint32_t values[] = {screen->black_pixel, 1};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 0, 0, static_cast<uint16_t>(w),
                    static_cast<uint16_t>(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
  xcb_gcontext_t gc = solidGc(win, 0);
  xcb_gcontext_t white = solidGc(win, screen->white_pixel);
  xcb_gcontext_t black = solidGc(win, screen->black_pixel);

  // The scene is twice as wide and high as the screen; the animation shows
  // a screen-sized part of it from a new place each time.
  const bool moving = mode == "animate" || mode == "scroll";
  const int sw = moving ? 2 * w : w, sh = moving ? 2 * h : h;
  xcb_pixmap_t scene = xcb_generate_id(c);
  xcb_create_pixmap(c, screen->root_depth, scene, win, static_cast<uint16_t>(sw), static_cast<uint16_t>(sh));
  drawScene(scene, gc, sw, sh);
  xcb_map_window(c, win);
  xcb_copy_area(c, scene, win, gc, 0, 0, 0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h));
  uint32_t counter = 0;
  if (mode == "counter") drawCounter(win, white, black, counter);
  roundTrip();
  std::printf("ready\n");
  std::fflush(stdout);

  int64_t next = nowUs();
  uint32_t place = 1;
  int step = 0;
  for (;;) {
    if (moving) {
      next += 16'667;
      if (!waitUntil(next)) break;
      int x = 0, y = 0;
      if (mode == "animate") {
        place = place * 1103515245u + 12345u;
        x = static_cast<int>((place >> 8) % static_cast<uint32_t>(w)) & ~1;
        y = static_cast<int>((place >> 20) % static_cast<uint32_t>(h)) & ~1;
      } else {
        ++step;
        x = 4 * step % w;
        y = 2 * step % h;
      }
      xcb_copy_area(c, scene, win, gc, static_cast<int16_t>(x), static_cast<int16_t>(y), 0, 0,
                    static_cast<uint16_t>(w), static_cast<uint16_t>(h));
      xcb_flush(c);
    } else if (mode == "counter") {
      next += periodMs * 1000;
      if (!waitUntil(next)) break;
      drawCounter(win, white, black, ++counter);
      roundTrip();
      std::printf("%" PRIu32 " %" PRId64 "\n", counter, nowUs());
      std::fflush(stdout);
    } else {
      if (!waitUntil(nowUs() + 1'000'000)) break;
    }
    if (xcb_connection_has_error(c)) return 1;
  }
  xcb_disconnect(c);
  return 0;
}

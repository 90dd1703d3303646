// Test helper: maps X windows with known patterns and EWMH properties, as
// an application and a window manager would, driven line by line from
// standard input (see tests/support/x_display.h). Repaints on Expose.
#include "tests/support/x_pattern.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

// Set once in main before any other function runs; all of them share it.
xcb_connection_t* c = nullptr;
xcb_screen_t* screen = nullptr;
// Made for the root window. It fits the windows below because they are created with the root's
// depth.
xcb_gcontext_t gc = 0;

// What a repaint needs to know: the current size and the pattern number. The position is left out
// since patterns are drawn in window coordinates.
struct Win {
  int w = 0, h = 0, pattern = 0;
};
// Windows created here and not yet destroyed, by X id. Commands that name a window are checked
// against it.
std::map<uint32_t, Win> windows;

// Costs a round trip per call. The 0 asks the server to create the atom if it does not exist; a
// failed request gives XCB_ATOM_NONE.
xcb_atom_t atom(const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
  xcb_atom_t a = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(r);
  return a;
}

// The server handles one client's requests in order, so a reply to this cheap query proves that
// everything sent before it has been processed.
void sync() { free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

// Where the root visual keeps blue, green and red (10 bits each on a
// deep-colour screen).
uint32_t masks[3] = {0xFF, 0xFF00, 0xFF0000};
// The root depth's pixels are 32 bits wide; the patterns are painted only then.
bool wordPixels = true;

// Needs screen to be set, and must run before the first paint, which relies on both results.
void findMasks() {
  const xcb_setup_t* setup = xcb_get_setup(c);
  for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == screen->root_depth) wordPixels = f.data->bits_per_pixel == 32;
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual) {
        masks[0] = v.data->blue_mask;
        masks[1] = v.data->green_mask;
        masks[2] = v.data->red_mask;
      }
}

// An 8-bit colour widened to the visual's channels, as a server would.
uint32_t packed(uint8_t b, uint8_t g, uint8_t r) {
  // Inside this function c is the colour, not the connection.
  const uint8_t c[3] = {b, g, r};
  uint32_t v = 0;
  for (int k = 0; k < 3; ++k) {
    const int shift = __builtin_ctz(masks[k]), bits = __builtin_popcount(masks[k]);
    // Repeats the top bits in the added low ones so that full intensity stays full: with 10 bits
    // 0xFF becomes 0x3FF and 0x80 becomes 0x202. With 8 bits the second term is zero and the value
    // is unchanged. Holds for channels of 8 to 16 bits.
    const uint32_t wide = (uint32_t{c[k]} << (bits - 8)) | (uint32_t{c[k]} >> (16 - bits));
    v |= (wide << shift) & masks[k];
  }
  return v;
}

// Rows of the pattern in requests small enough for any server.
void paint(uint32_t id, int x0, int y0, int w, int h) {
  // The id must be in windows, since the subscript would otherwise add an empty record.
  const Win& win = windows[id];
  if (w <= 0 || h <= 0 || !wordPixels) return;
  // At most 60000 pixels, or 240000 bytes, go in one request, below the core protocol's limit of
  // about 256 KiB. A window 200 wide and 700 high is sent as 300, 300 and 100 rows.
  const int rows = std::max(1, 60000 / w);
  std::vector<uint8_t> buf;
  for (int y = y0; y < y0 + h; y += rows) {
    const int n = std::min(rows, y0 + h - y);
    buf.assign(static_cast<size_t>(w) * n * 4, 0);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < w; ++i) {
        // Coordinates count from the window's corner, not the exposed area's, so a partial repaint
        // joins up with what is already there.
        const auto p = vl::test::patternPixel(win.pattern, x0 + i, y + j);
        const uint32_t v = packed(p[0], p[1], p[2]);
        std::memcpy(buf.data() + (static_cast<size_t>(j) * w + i) * 4, &v, 4);
      }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, id, gc, static_cast<uint16_t>(w),
                  static_cast<uint16_t>(n), static_cast<int16_t>(x0), static_cast<int16_t>(y), 0,
                  screen->root_depth, static_cast<uint32_t>(buf.size()), buf.data());
  }
}

void handleEvents() {
  while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
    // The mask removes the bit that marks events sent by other clients.
    if ((e->response_type & 0x7F) == XCB_EXPOSE) {
      auto* x = reinterpret_cast<xcb_expose_event_t*>(e);
      // An exposure may still be queued for a window that has since been destroyed.
      if (windows.count(x->window)) paint(x->window, x->x, x->y, x->width, x->height);
    }
    free(e);
  }
  // paint only queues its requests; this sends them.
  xcb_flush(c);
}

// Everything asked so far is done, and so are the repaints of the exposures
// it caused (they arrive before the reply that ends the first round trip).
void settle() {
  sync();
  handleEvents();
  sync();
}

// Turns %XX into the byte with that hex value, so a value can hold spaces although create splits
// at them: "a%20b" becomes "a b". A percent sign with fewer than two characters after it is kept.
std::string unescape(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '%' && i + 2 < v.size()) {
      out += static_cast<char>(std::strtol(v.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += v[i];
    }
  }
  return out;
}

// n counts items of the given format, not bytes. For format 32 xcb expects packed uint32_t values,
// unlike Xlib, which takes longs.
void setProp(uint32_t w, xcb_atom_t prop, xcb_atom_t type, uint8_t format, uint32_t n, const void* data) {
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, prop, type, format, n, data);
}

std::string create(std::istringstream& in) {
  std::map<std::string, std::string> o;
  std::string tok;
  // Options are key=value in any order, split at the first equals sign. A repeated key keeps its
  // last value, and a word without the sign is ignored.
  while (in >> tok) {
    const size_t eq = tok.find('=');
    if (eq != std::string::npos) o[tok.substr(0, eq)] = unescape(tok.substr(eq + 1));
  }
  // Base 0 accepts decimal and 0x hex, so an id from an earlier reply can be given as leader or
  // transient.
  auto num = [&](const char* k, long def) { return o.count(k) ? std::strtol(o[k].c_str(), nullptr, 0) : def; };
  const uint32_t id = xcb_generate_id(c);
  const uint32_t mask = XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK;
  // The values must follow the order of the mask bits, lowest first.
  const uint32_t values[] = {screen->black_pixel, XCB_EVENT_MASK_EXPOSURE};
  const int w = static_cast<int>(num("w", 200)), h = static_cast<int>(num("h", 150));
  xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, static_cast<int16_t>(num("x", 0)),
                    static_cast<int16_t>(num("y", 0)), static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                    0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, mask, values);
  // Recorded before mapping, so that the first exposure finds its pattern.
  windows[id] = Win{w, h, static_cast<int>(num("pattern", 0))};
  // Each property is set only when its option is given, so a test can also have windows that lack
  // it. The title is the UTF-8 EWMH name and wmname the older Latin-1 one; they may differ.
  if (o.count("title"))
    setProp(id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, static_cast<uint32_t>(o["title"].size()),
            o["title"].data());
  if (o.count("wmname"))
    setProp(id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, static_cast<uint32_t>(o["wmname"].size()),
            o["wmname"].data());
  if (o.count("pid")) {
    const uint32_t pid = static_cast<uint32_t>(num("pid", 0));
    setProp(id, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
  }
  if (o.count("leader")) {
    const uint32_t leader = static_cast<uint32_t>(num("leader", 0));
    setProp(id, atom("WM_CLIENT_LEADER"), XCB_ATOM_WINDOW, 32, 1, &leader);
  }
  if (o.count("type")) {
    // type=dialog gives _NET_WM_WINDOW_TYPE_DIALOG.
    std::string t = "_NET_WM_WINDOW_TYPE_" + o["type"];
    for (char& ch : t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const xcb_atom_t a = atom(t.c_str());
    setProp(id, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &a);
  }
  if (o.count("transient")) {
    const uint32_t owner = static_cast<uint32_t>(num("transient", 0));
    setProp(id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
  }
  if (o.count("desktop")) {
    // An unsigned parse covers the full 32-bit range, including 0xFFFFFFFF, which EWMH uses for a
    // window on all desktops.
    const uint32_t d = static_cast<uint32_t>(std::strtoul(o["desktop"].c_str(), nullptr, 0));
    setProp(id, atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &d);
  }
  if (num("hidden", 0)) {
    const xcb_atom_t a = atom("_NET_WM_STATE_HIDDEN");
    setProp(id, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &a);
  }
  if (o.count("extents")) {
    // EWMH order: left, right, top, bottom. Numbers left out stay zero, so "4,4,24" has no bottom
    // edge.
    uint32_t e[4] = {0, 0, 0, 0};
    std::sscanf(o["extents"].c_str(), "%u,%u,%u,%u", &e[0], &e[1], &e[2], &e[3]);
    setProp(id, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 32, 4, e);
  }
  // With map=0 the window exists but stays unmapped until a "map" command.
  if (num("map", 1)) {
    xcb_map_window(c, id);
    sync();
    paint(id, 0, 0, w, h);
  }
  settle();
  char buf[32];
  std::snprintf(buf, sizeof buf, "ok 0x%x", id);
  return buf;
}

// Carries out one command line and returns its one-line answer. A successful command settles
// first, so whoever reads "ok" can rely on the effect being visible on the server.
std::string run(const std::string& line) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  uint32_t id = 0;
  // A missing or unreadable id parses as 0, which is never a key in windows, so the command is
  // answered with an error.
  auto readId = [&] {
    std::string s;
    in >> s;
    id = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 0));
    return windows.count(id) > 0;
  };
  // Nothing to do here: the settle at the end is the command.
  if (cmd == "sync") {
  } else if (cmd == "new") {
    return create(in);
  } else if (cmd == "paint") {
    if (!readId()) return "error unknown window";
    in >> windows[id].pattern;
    paint(id, 0, 0, windows[id].w, windows[id].h);
  } else if (cmd == "move" || cmd == "resize") {
    if (!readId()) return "error unknown window";
    int a = 0, b = 0;
    in >> a >> b;
    // Negative positions survive the cast: -20 is sent as 0xFFFFFFEC and the server reads the low
    // 16 bits as signed.
    const uint32_t v[] = {static_cast<uint32_t>(a), static_cast<uint32_t>(b)};
    if (cmd == "move") {
      xcb_configure_window(c, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, v);
    } else {
      // The record changes along with the window, so later exposures and paints use the new size.
      // By default X discards the contents on a resize, hence the full repaint.
      windows[id].w = a;
      windows[id].h = b;
      xcb_configure_window(c, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, v);
      sync();
      paint(id, 0, 0, a, b);
    }
  } else if (cmd == "raise" || cmd == "lower") {
    if (!readId()) return "error unknown window";
    const uint32_t v[] = {cmd == "raise" ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW};
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, v);
  } else if (cmd == "map") {
    if (!readId()) return "error unknown window";
    xcb_map_window(c, id);
    sync();
    paint(id, 0, 0, windows[id].w, windows[id].h);
  } else if (cmd == "unmap") {
    if (!readId()) return "error unknown window";
    xcb_unmap_window(c, id);
  } else if (cmd == "destroy") {
    if (!readId()) return "error unknown window";
    xcb_destroy_window(c, id);
    // Later commands on this id now fail, and late exposures are skipped.
    windows.erase(id);
  } else if (cmd == "warp") {
    int x = 0, y = 0;
    in >> x >> y;
    // With no source window and the root as destination, the position is absolute on the screen.
    xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, static_cast<int16_t>(x), static_cast<int16_t>(y));
  } else if (cmd == "desktop") {
    uint32_t d = 0;
    in >> d;
    setProp(screen->root, atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &d);
  } else if (cmd == "stack") {
    std::vector<uint32_t> ids;
    std::string s;
    while (in >> s) ids.push_back(static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 0)));
    // Ids are expected bottom first, as EWMH orders this list. Only the published lists change;
    // the real stacking is left to raise and lower.
    setProp(screen->root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 32,
            static_cast<uint32_t>(ids.size()), ids.data());
    setProp(screen->root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32,
            static_cast<uint32_t>(ids.size()), ids.data());
  } else if (cmd == "active") {
    // 0 clears it, as a window manager does when nothing has the focus.
    std::string s;
    in >> s;
    const uint32_t w = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 0));
    setProp(screen->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &w);
  } else {
    return "error unknown command";
  }
  settle();
  return "ok";
}

} // namespace

int main() {
  c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  findMasks();
  gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, screen->root, 0, nullptr);
  std::string pending;
  while (true) {
    pollfd p[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    // Waiting for a reply can move events from the socket into xcb's own queue. They must be
    // drained before poll, which would sleep on a quiet socket while they wait.
    handleEvents();
    if (poll(p, 2, -1) < 0) continue;
    if (p[1].revents) handleEvents();
    if (p[0].revents) {
      char buf[4096];
      const ssize_t n = read(0, buf, sizeof buf);
      // End of input ends the helper, and disconnecting destroys its windows.
      if (n <= 0) break;
      pending.append(buf, static_cast<size_t>(n));
      size_t nl;
      // One read may bring several lines or part of one: after "sync\nra" the sync runs and "ra"
      // waits for its rest.
      while ((nl = pending.find('\n')) != std::string::npos) {
        const std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        const std::string reply = run(line);
        std::printf("%s\n", reply.c_str());
        // Output to a pipe is buffered, so without this the waiting reader would not see the
        // answer.
        std::fflush(stdout);
      }
    }
    if (xcb_connection_has_error(c)) return 1;
  }
  xcb_disconnect(c);
  return 0;
}

#pragma once
// Inside the X layer only: the xcb connection behind a Display.

#include "platform/x11_display.h"

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace vl::x11 {

struct FreeDrop {
  void operator()(void* p) const { std::free(p); }
};
// An xcb reply or error, freed with free().
template <class T>
using Reply = std::unique_ptr<T, FreeDrop>;

struct Atoms {
  xcb_atom_t clientListStacking = 0, currentDesktop = 0, wmDesktop = 0, wmState = 0,
             wmStateHidden = 0, wmPid = 0, wmName = 0, utf8String = 0, frameExtents = 0,
             wmWindowType = 0, activeWindow = 0, clientLeader = 0;
  xcb_atom_t toolTypes[7] = {};
};

struct Display::Impl {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  DesktopRect screen;
  bool shm = false, composite = false, damage = false, xfixes = false, randr15 = false,
       screenSaver = false;
  bool res = false; // X-Resource 1.2: which local process made a window
  // ZPixmap images of depths 24 and 32 come as 32-bit little-endian pixels.
  bool imageFormatOk = false;
  // Depth 30 too, with 10 bits a channel where these masks say.
  bool deep = false;
  uint32_t deepMasks[3] = {}; // blue, green, red
  uint8_t rootDepth = 0;
  Atoms atoms;

  bool readable(uint8_t depth) const {
    return depth == 30 ? deep : imageFormatOk && (depth == 24 || depth == 32);
  }
  // Rows of an image of the depth, read into 32-bit BGRX; src may be dst.
  void toBgrx(uint8_t depth, const uint8_t* src, uint8_t* dst, size_t pixels) const;

  ~Impl() {
    if (c) xcb_disconnect(c);
  }

  // Drops queued events and the errors of unchecked requests; nothing on
  // these connections waits for events.
  void drainEvents() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
  }
};

} // namespace vl::x11

/*
 * Answers whether a key or mouse button is down by asking the X server at the moment of the call,
 * over a connection of its own. The constructor sets up the connection, the XInput 2 flag and a
 * copy of the keyboard mapping, and stores them in the object only once complete. Each query then
 * runs under a mutex: it first takes in mapping changes, then follows the button path or the key
 * path. Failures along the way read as not pressed.
 */
#include "platform/x11_keys.h"

#include "platform/vk_keysyms.h"
#include "platform/x11_internal.h"

#include <xcb/xinput.h>

#include <vector>

namespace vl {

struct KeyState::Impl {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  bool xi2 = false;
  xcb_keycode_t minKey = 0;
  uint8_t perKey = 0;
  std::vector<xcb_keysym_t> syms; // perKey columns for each keycode from minKey

  ~Impl() {
    if (c) xcb_disconnect(c);
  }

  // If the reply fails, the table stays empty and perKey 0, and keyHeld then finds no key. A
  // uint8_t holds the count because X keycodes start at 8 or higher: at most 255 - 8 + 1 = 248.
  void readMapping() {
    const xcb_setup_t* s = xcb_get_setup(c);
    minKey = s->min_keycode;
    const uint8_t count = static_cast<uint8_t>(s->max_keycode - s->min_keycode + 1);
    x11::Reply<xcb_get_keyboard_mapping_reply_t> r(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, s->min_keycode, count), nullptr));
    syms.clear();
    perKey = 0;
    if (!r) return;
    perKey = r->keysyms_per_keycode;
    const xcb_keysym_t* k = xcb_get_keyboard_mapping_keysyms(r.get());
    syms.assign(k, k + xcb_get_keyboard_mapping_keysyms_length(r.get()));
  }

  // A changed keyboard mapping is announced to every client.
  void takeEvents() {
    bool remap = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
      // The mask strips the bit that marks events sent by another client. Reloading waits until
      // the queue is empty, so a burst of notifications costs one round trip.
      if ((e->response_type & 0x7F) == XCB_MAPPING_NOTIFY) remap = true;
      std::free(e);
    }
    if (remap) readMapping();
  }

  bool buttonHeld(int button) {
    if (!xi2) return false;
    // The master pointer, device 2, holds every physical pointer's buttons.
    x11::Reply<xcb_input_xi_query_pointer_reply_t> r(xcb_input_xi_query_pointer_reply(
        c, xcb_input_xi_query_pointer(c, root, 2), nullptr));
    if (!r) return false;
    const uint32_t* mask = xcb_input_xi_query_pointer_buttons(r.get());
    const int words = xcb_input_xi_query_pointer_buttons_length(r.get());
    // Bit n stands for button n, so button 8 is bit 8 of word 0. The length test must come first,
    // since the server decides how many words it sends.
    return button / 32 < words && (mask[button / 32] >> (button % 32) & 1) != 0;
  }

  // Turns vk into keysyms, finds their keycodes in the cached table and tests those against one
  // snapshot of the keyboard; one held code is enough. With minKey 8 and perKey 7, a match at
  // index 15 is keycode 8 + 15 / 7 = 10, whose state is bit 2 of keys[1].
  bool keyHeld(int32_t vk) {
    std::vector<xcb_keycode_t> codes;
    for (const VkKeysym& k : kVkKeysyms) {
      if (k.vk != vk) continue;
      for (size_t i = 0; perKey && i < syms.size(); ++i)
        if (syms[i] == k.keysym) codes.push_back(static_cast<xcb_keycode_t>(minKey + i / perKey));
    }
    if (codes.empty()) return false;
    x11::Reply<xcb_query_keymap_reply_t> r(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    if (!r) return false;
    for (xcb_keycode_t code : codes)
      if (r->keys[code / 8] >> (code % 8) & 1) return true;
    return false;
  }
};

KeyState::KeyState(const std::string& display) {
  int screenNum = 0;
  auto impl = std::make_unique<Impl>();
  impl->c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNum);
  // An early return leaves impl_ null, which pressed() checks. The local Impl still disconnects,
  // which xcb requires even for a failed connection.
  if (!impl->c || xcb_connection_has_error(impl->c)) return;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(impl->c));
  for (int i = 0; i < screenNum && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return;
  impl->root = it.data->root;
  const xcb_query_extension_reply_t* xi = xcb_get_extension_data(impl->c, &xcb_input_id);
  if (xi && xi->present) {
    x11::Reply<xcb_input_xi_query_version_reply_t> v(xcb_input_xi_query_version_reply(
        impl->c, xcb_input_xi_query_version(impl->c, 2, 2), nullptr));
    impl->xi2 = v && v->major_version >= 2;
  }
  impl->readMapping();
  impl_ = std::move(impl);
}

// Defined here, where Impl is complete, because the unique_ptr has to delete it.
KeyState::~KeyState() = default;

bool KeyState::pressed(int32_t vk) {
  // Held through the round trips, so a mapping reload cannot replace syms while another thread
  // searches it.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!impl_ || xcb_connection_has_error(impl_->c)) return false;
  impl_->takeEvents();
  for (const VkButton& b : kVkButtons)
    if (b.vk == vk) return impl_->buttonHeld(b.button);
  return impl_->keyHeld(vk);
}

} // namespace vl

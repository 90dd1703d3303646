#include "shell/global_hotkeys.h"

#include "platform/vk_keysyms.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <X11/Xlib.h>

namespace vl {
namespace {

// Num Lock is Mod2 on every common keyboard map.
constexpr unsigned kLockCombos[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned kMeaningful = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// The first keysym the table gives a key code (the lower-case letter for a
// letter key); 0 when there is none.
KeySym keysymOfVk(int32_t vk) {
  for (const VkKeysym& k : kVkKeysyms)
    if (k.vk == vk) return k.keysym;
  return 0;
}

} // namespace

struct GlobalHotkeys::Impl {
  struct Grabbed {
    int id;
    KeyCode code;
    unsigned mods;
    bool held = false;
  };

  std::function<void(int)> onPress;
  GdkDisplay* display = nullptr;
  GdkWindow* root = nullptr;
  std::vector<Grabbed> grabbed;
  bool filtering = false;

  Display* xdisplay() const { return gdk_x11_display_get_xdisplay(display); }
  Window xroot() const { return gdk_x11_window_get_xid(root); }

  static GdkFilterReturn filter(GdkXEvent* xev, GdkEvent*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const XEvent* e = static_cast<const XEvent*>(xev);
    if (e->type != KeyPress && e->type != KeyRelease) return GDK_FILTER_CONTINUE;
    const XKeyEvent& k = e->xkey;
    for (Grabbed& g : self->grabbed) {
      if (g.code != k.keycode) continue;
      if (e->type == KeyRelease) {
        g.held = false;
        return GDK_FILTER_REMOVE;
      }
      if ((k.state & kMeaningful) != g.mods) continue;
      if (g.held) return GDK_FILTER_REMOVE;
      g.held = true;
      if (self->onPress) self->onPress(g.id);
      return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
  }

  void ungrabAll() {
    if (grabbed.empty()) return;
    gdk_x11_display_error_trap_push(display);
    for (const Grabbed& g : grabbed)
      for (unsigned lock : kLockCombos) XUngrabKey(xdisplay(), g.code, g.mods | lock, xroot());
    // Waits for the server, so the keys are free for others when this returns.
    if (gdk_x11_display_error_trap_pop(display) != 0) {
      // Nothing to do: a key that was not ours is not ours either way.
    }
    grabbed.clear();
  }
};

GlobalHotkeys::GlobalHotkeys(std::function<void(int)> onPress) : impl_(std::make_unique<Impl>()) {
  impl_->onPress = std::move(onPress);
  impl_->display = gdk_display_get_default();
  if (!impl_->display || !GDK_IS_X11_DISPLAY(impl_->display)) {
    impl_->display = nullptr;
    return;
  }
  impl_->root = gdk_get_default_root_window();
  gdk_window_add_filter(impl_->root, Impl::filter, impl_.get());
  impl_->filtering = true;
}

GlobalHotkeys::~GlobalHotkeys() {
  if (!impl_->display) return;
  impl_->ungrabAll();
  if (impl_->filtering) gdk_window_remove_filter(impl_->root, Impl::filter, impl_.get());
}

std::vector<int> GlobalHotkeys::grab(const std::vector<Hotkey>& keys) {
  std::vector<int> ids;
  if (!impl_->display) return ids;
  Display* dpy = impl_->xdisplay();
  const Window root = impl_->xroot();
  for (const Hotkey& h : keys) {
    const KeySym sym = keysymOfVk(h.vk);
    const KeyCode code = sym ? XKeysymToKeycode(dpy, sym) : 0;
    if (code == 0) continue;
    const unsigned mods = (h.ctrl ? ControlMask : 0u) | (h.shift ? ShiftMask : 0u);
    // One trap per combination: a BadAccess (grabbed by someone else) costs
    // this hotkey only.
    gdk_x11_display_error_trap_push(impl_->display);
    for (unsigned lock : kLockCombos) XGrabKey(dpy, code, mods | lock, root, False, GrabModeAsync, GrabModeAsync);
    if (gdk_x11_display_error_trap_pop(impl_->display) != 0) {
      gdk_x11_display_error_trap_push(impl_->display);
      for (unsigned lock : kLockCombos) XUngrabKey(dpy, code, mods | lock, root);
      gdk_x11_display_error_trap_pop_ignored(impl_->display);
      continue;
    }
    impl_->grabbed.push_back({h.id, code, mods});
    ids.push_back(h.id);
  }
  return ids;
}

} // namespace vl

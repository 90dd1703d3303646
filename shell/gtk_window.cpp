/*
 * Implements the window port over GTK 3 on X11. DesktopWindow::port stores the owner's event
 * callbacks and returns closures over one Impl; GTK signals enter through the static on...
 * handlers, which turn them into plain values and pass them to those callbacks through report.
 * Painting goes through a kept backing image. All of it belongs to the window thread except
 * WakeQueue::post, which other threads may call. However the window goes, teardown stops the
 * sources and helpers, and the port's calls then find no window and do nothing.
 */
#include "shell/gtk_window.h"

#include "platform/vk_keysyms.h"
#include "shell/file_drop.h"
#include "shell/global_hotkeys.h"
#include "shell/gtk_services.h"
#include "shell/system_bus.h"
#include "shell/tray_icon.h"

#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace vl {
namespace {

// Without settings or a set value the answer is 96, the DPI at which one dip is one pixel. A
// stored 147456 gives 147456 / 1024 = 144.
int dpiFromSettings() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return 96;
  gint xft = -1;
  g_object_get(settings, "gtk-xft-dpi", &xft, nullptr);
  // gtk-xft-dpi is dots per inch times 1024; -1 means unset.
  return xft > 0 ? static_cast<int>(std::lround(xft / 1024.0)) : 96;
}

// Converts dips to device pixels, dropping the fraction: 801 dips at 120 DPI are 1001.25, so 1001.
int scaled(int dip, int dpi) { return static_cast<int>(static_cast<float>(dip) * dpi / 96.0f); }

// Wakes queued from any thread onto the window thread. Each is an idle
// source of its own, kept here until it runs, so closing the queue can drop
// those still waiting.
struct WakeQueue {
  // Guards waiting and open, which posting threads and the window thread share.
  std::mutex mutex;
  std::vector<GSource*> waiting;
  bool open = true;
  GMainContext* context = nullptr;
  std::function<void()> handler; // window thread only

  bool post() {
    // Held until the source is listed. Once attached, the source may fire on the window thread at
    // once, and run must then wait here until it can find itself in waiting.
    std::lock_guard<std::mutex> lock(mutex);
    if (!open) return false;
    GSource* s = g_idle_source_new();
    // An idle source starts at a lower priority than timers and input, so a busy loop could hold
    // wakes back; this puts them level.
    g_source_set_priority(s, G_PRIORITY_DEFAULT);
    g_source_set_callback(s, run, this, nullptr);
    g_source_attach(s, context);
    waiting.push_back(s);
    g_source_unref(s); // the context holds it until it runs or is destroyed
    return true;
  }

  static gboolean run(gpointer data) {
    auto* q = static_cast<WakeQueue*>(data);
    bool deliver = false;
    {
      std::lock_guard<std::mutex> lock(q->mutex);
      // The entry must go before the context drops its reference, or close would later destroy a
      // source that no longer exists.
      auto it = std::find(q->waiting.begin(), q->waiting.end(), g_main_current_source());
      if (it != q->waiting.end()) q->waiting.erase(it);
      deliver = q->open;
    }
    // Called with the mutex released, because the handler may post another wake and std::mutex
    // cannot be locked twice by one thread.
    if (deliver && q->handler) q->handler();
    return G_SOURCE_REMOVE;
  }

  // Window thread: nothing queued runs after this, and nothing more queues.
  void close() {
    std::lock_guard<std::mutex> lock(mutex);
    open = false;
    for (GSource* s : waiting) g_source_destroy(s);
    waiting.clear();
  }
};

} // namespace

// All the window's state, at a fixed address for as long as the DesktopWindow lives. GTK handlers,
// timers and the port's closures hold plain pointers to it.
struct DesktopWindow::Impl {
  WindowEvents ev;
  bool reporting = true; // false once the owner is going: no more events
  GMainContext* context = g_main_context_default();
  bool acquired = false;
  GtkWidget* window = nullptr;
  GtkWidget* area = nullptr;
  GtkIMContext* im = nullptr;
  WindowSpec spec;
  int dpi = 96;
  int width = 0;
  int height = 0;
  cairo_surface_t* backing = nullptr;
  int backingWidth = 0;
  int backingHeight = 0;
  // The part of a wheel notch not yet reported; between scroll events it stays above -1 and below
  // 1.
  double scrollRest = 0;
  // Set once the window has been destroyed, so that run does not enter a loop that nothing would
  // end.
  bool destroyed = false;
  gulong dpiWatch = 0;
  guint sigint = 0;
  guint sigterm = 0;
  WakeQueue wake;

  // What a timer's callback needs to know. Each source owns one, and GLib deletes it together with
  // the source.
  struct TimerData {
    Impl* self;
    int id;
  };
  // From the caller's timer id to GLib's source id.
  std::map<int, guint> timers;

  std::unique_ptr<TrayIcon> tray;
  std::unique_ptr<GlobalHotkeys> hotkeys;
  // The ids whose grab succeeded at the last registration, not the keys pressed at the moment.
  std::set<int> heldHotkeys;
  std::unique_ptr<SystemBus> bus;
  // Cleared when the window goes: a clipboard answer after that is dropped.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  Impl() {
    // Makes this thread the owner of the default main context, which it must be to run its
    // sources. The destructor gives it back only if it was obtained here.
    acquired = g_main_context_acquire(context);
    wake.context = context;
    wake.handler = [this] {
      if (reporting && ev.wake) ev.wake();
    };
  }

  ~Impl() {
    // Silenced first, so destroying the window below sends nothing to an owner that is itself
    // being destroyed.
    reporting = false;
    if (window) gtk_widget_destroy(window); // runs teardown()
    // Covers the case where no window was ever made. After onDestroy it is a second run, which
    // finds everything already cleared.
    teardown();
    if (acquired) g_main_context_release(context);
  }

  template <typename F, typename... A>
  void report(const F& f, A... a) {
    // The one gate for events without a result: it drops them when the owner set no callback or
    // reporting has ended.
    if (reporting && f) f(a...);
  }

  // --- creation ---------------------------------------------------------

  bool create(const WindowSpec& s) {
    // A second call keeps the existing window and ignores the new spec.
    if (window) return true;
    // Only before GTK starts: GDK keeps (and never frees) each list it is given.
    if (!gdk_display_get_default()) gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
      std::fputs("velmora: no hay pantalla X donde abrir la ventana (DISPLAY vacía o inalcanzable)\n",
                 stderr);
      return false;
    }
    spec = s;
    GdkDisplay* display = gdk_display_get_default();
    // One widget pixel is one device pixel: the program scales by the DPI.
    if (GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_window_scale(display, 1);
    GtkSettings* settings = gtk_settings_get_default();
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    dpi = dpiFromSettings();
    // The settings object outlives this window, so the handler's id is kept and teardown
    // disconnects it.
    dpiWatch = g_signal_connect(settings, "notify::gtk-xft-dpi", G_CALLBACK(onDpi), this);

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), spec.title.c_str());
    if (!spec.iconPath.empty()) {
      GError* err = nullptr;
      if (!gtk_window_set_icon_from_file(GTK_WINDOW(window), spec.iconPath.c_str(), &err))
        g_clear_error(&err); // no icon: the desktop's default
    }
    area = gtk_drawing_area_new();
    gtk_widget_set_can_focus(area, TRUE);
    gtk_widget_add_events(area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                    GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                                    GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                    GDK_KEY_RELEASE_MASK | GDK_FOCUS_CHANGE_MASK);
    gtk_container_add(GTK_CONTAINER(window), area);
    applySizes(scaled(spec.widthDip, dpi), scaled(spec.heightDip, dpi));

    // The input method turns key presses into text, including dead keys and composed characters;
    // the finished text arrives in onCommit.
    im = gtk_im_multicontext_new();
    g_signal_connect(im, "commit", G_CALLBACK(onCommit), this);

    g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), this);
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKey), this);
    g_signal_connect(window, "key-release-event", G_CALLBACK(onKey), this);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(onFocusOut), this);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(onFocusIn), this);
    g_signal_connect(area, "draw", G_CALLBACK(onDraw), this);
    g_signal_connect(area, "size-allocate", G_CALLBACK(onSize), this);
    g_signal_connect(area, "realize", G_CALLBACK(onRealize), this);
    g_signal_connect(area, "unrealize", G_CALLBACK(onUnrealize), this);
    g_signal_connect(area, "motion-notify-event", G_CALLBACK(onMotion), this);
    g_signal_connect(area, "button-press-event", G_CALLBACK(onButton), this);
    g_signal_connect(area, "button-release-event", G_CALLBACK(onButton), this);
    g_signal_connect(area, "scroll-event", G_CALLBACK(onScroll), this);
    acceptFileDrops(area, [this](const std::vector<std::string>& uris) { report(ev.dropFiles, uris); });

    // Interrupt and terminate close the window as its close box does.
    sigint = g_unix_signal_add(SIGINT, onSignal, this);
    sigterm = g_unix_signal_add(SIGTERM, onSignal, this);
    return true;
  }

  // Takes w and h in device pixels but works out the minimum from the spec at the current dpi, so
  // dpi must be updated before the call.
  void applySizes(int w, int h) {
    gtk_widget_set_size_request(area, scaled(spec.minWidthDip, dpi), scaled(spec.minHeightDip, dpi));
    gtk_window_set_default_size(GTK_WINDOW(window), w, h);
  }

  // --- teardown ---------------------------------------------------------

  void teardown() {
    *alive = false;
    // Closed early, so no queued wake can reach the handler while the rest is taken apart. Each
    // step below also clears what it released, which lets teardown run twice.
    wake.close();
    for (auto& [id, source] : timers) g_source_remove(source);
    timers.clear();
    tray.reset();
    hotkeys.reset();
    bus.reset();
    if (sigint) g_source_remove(sigint);
    if (sigterm) g_source_remove(sigterm);
    sigint = sigterm = 0;
    if (dpiWatch) g_signal_handler_disconnect(gtk_settings_get_default(), dpiWatch);
    dpiWatch = 0;
    if (im) g_object_unref(im);
    im = nullptr;
    dropBacking();
  }

  // Reached from the close box, the port's close, a signal or the destructor. The owner gets its
  // destroy event while reporting is still on; after that it hears nothing more, and the pointers
  // are cleared so later port calls do nothing.
  static void onDestroy(GtkWidget*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->destroyed = true;
    self->report(self->ev.destroy);
    self->reporting = false;
    self->teardown();
    self->window = nullptr;
    self->area = nullptr;
    // Quitting is valid only inside gtk_main; a program driven by pump has no such loop to end.
    if (gtk_main_level() > 0) gtk_main_quit();
  }

  // GLib calls this from the main loop and not inside the Unix signal handler, so GTK calls are
  // allowed. The destroy runs teardown, which removes this very source, and the value returned
  // then has no effect.
  static gboolean onSignal(gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->window) gtk_widget_destroy(self->window);
    return G_SOURCE_CONTINUE;
  }

  // --- timers -----------------------------------------------------------

  void setTimer(int id, int periodMs) {
    // One timer per id: setting it again replaces the old period. A period of 0 or less becomes 1
    // ms.
    killTimer(id);
    timers[id] = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(std::max(1, periodMs)),
                                    onTimer, new TimerData{this, id},
                                    [](gpointer d) { delete static_cast<TimerData*>(d); });
  }

  void killTimer(int id) {
    auto it = timers.find(id);
    // An id that is not running is ignored. This also covers calls after teardown, when the map is
    // empty.
    if (it == timers.end()) return;
    g_source_remove(it->second);
    timers.erase(it);
  }

  static gboolean onTimer(gpointer data) {
    auto* t = static_cast<TimerData*>(data);
    // The owner may kill or reset this same timer from here. GLib holds the callback data until
    // the call returns, and continuing does not bring a removed source back.
    t->self->report(t->self->ev.timer, t->id);
    return G_SOURCE_CONTINUE;
  }

  // --- drawing and size -------------------------------------------------

  // The frame is drawn into this image and sent to the server in one piece:
  // drawn on the window's own surface, every sprite and glyph would be a
  // request and an upload of its own. Made like the window's surface (in
  // shared memory where the server has MIT-SHM), kept between frames.
  bool ensureBacking(GtkWidget* w, int width, int height) {
    if (backing && backingWidth == width && backingHeight == height) return true;
    // Reached when there is no image or its size is wrong, so each new size costs one fresh image,
    // while frames of equal size reuse the old one.
    dropBacking();
    GdkWindow* gw = gtk_widget_get_window(w);
    if (!gw || width < 1 || height < 1) return false;
    cairo_surface_t* s = gdk_window_create_similar_image_surface(gw, CAIRO_FORMAT_RGB24, width, height, 1);
    if (!s) return false;
    // Cairo reports failure through a surface in an error state, which still has to be released.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(s);
      return false;
    }
    backing = s;
    backingWidth = width;
    backingHeight = height;
    return true;
  }

  void dropBacking() {
    if (backing) cairo_surface_destroy(backing);
    backing = nullptr;
    backingWidth = backingHeight = 0;
  }

  // Draws one frame for the owner and claims the event even when there is nobody to paint it.
  static gboolean onDraw(GtkWidget* w, cairo_t* cr, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (!self->reporting || !self->ev.paint) return TRUE;
    const int width = gtk_widget_get_allocated_width(w);
    const int height = gtk_widget_get_allocated_height(w);
    // With no backing image the owner paints straight on the widget, so the frame still appears,
    // only more slowly.
    if (!self->ensureBacking(w, width, height)) {
      self->ev.paint(cr, width, height);
      return TRUE;
    }
    cairo_t* own = cairo_create(self->backing);
    // Painting reports whether the frame succeeded. A failed one is not copied to the window.
    const bool drawn = self->ev.paint(own, width, height);
    cairo_destroy(own);
    if (!drawn) {
      // A failed frame leaves the image in an unknown state; the next one
      // starts from a fresh image.
      self->dropBacking();
      return TRUE;
    }
    // Finishes pending drawing on the image before it is read as a source.
    cairo_surface_flush(self->backing);
    cairo_save(cr);
    // Source replaces the window's pixels instead of blending over them. The save and restore keep
    // that setting out of GTK's own use of cr.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, self->backing, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    return TRUE;
  }

  static void onSize(GtkWidget*, GdkRectangle* a, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // GTK may allocate the same size again at each layout, and only a real change is an event for
    // the owner.
    if (a->width == self->width && a->height == self->height) return;
    self->width = a->width;
    self->height = a->height;
    self->report(self->ev.resize, a->width, a->height);
  }

  static void onRealize(GtkWidget* w, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    GdkWindow* gw = gtk_widget_get_window(w);
    // The input method needs the widget's window to work against, and that exists only from
    // realize to unrealize.
    gtk_im_context_set_client_window(self->im, gw);
    // Each frame arrives whole from the backing image; a buffer of GTK's
    // own would only add a pixmap and a copy on the server per frame. Only
    // a native window draws unbuffered.
    if (gw && gdk_window_ensure_native(gw)) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gtk_widget_set_double_buffered(w, FALSE);
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
  }

  static void onUnrealize(GtkWidget*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->im) gtk_im_context_set_client_window(self->im, nullptr);
    // The image was made to match the window now going away, so the next realize must start with a
    // new one. The owner is told as well, for anything of its own that it tied to the surface.
    self->dropBacking();
    self->report(self->ev.surfaceLost);
  }

  // Keeps the window's apparent size when the desktop's DPI changes: 1200 pixels wide at 96
  // becomes 1200 * 144 / 96 = 1800 at 144.
  static void onDpi(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const int now = dpiFromSettings();
    if (now == self->dpi || !self->window) return;
    const int old = self->dpi;
    self->dpi = now;
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(self->window), &w, &h);
    w = static_cast<int>(static_cast<long long>(w) * now / old);
    h = static_cast<int>(static_cast<long long>(h) * now / old);
    // The owner learns the new DPI before the resize, so it can lay out the new size with the
    // right scale.
    self->report(self->ev.dpiChanged, now);
    self->applySizes(w, h);
    // The default size set above counts only for a window not yet shown; one on screen needs this
    // call.
    gtk_window_resize(GTK_WINDOW(self->window), w, h);
  }

  // --- keyboard ---------------------------------------------------------

  static gboolean onKey(GtkWidget*, GdkEventKey* e, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const bool press = e->type == GDK_KEY_PRESS;
    // Zero means the key has no virtual-key code. No keyDown or keyUp is sent for it, but it can
    // still produce text.
    const int32_t vk = vkOfKeysym(self->baseKeyval(e));
    if (!press) {
      // Input methods follow releases too, so they see this one before it is reported.
      if (self->im) gtk_im_context_filter_keypress(self->im, e);
      if (vk != 0) self->report(self->ev.keyUp, vk);
      return TRUE;
    }
    const bool ctrl = (e->state & GDK_CONTROL_MASK) != 0;
    const bool shift = (e->state & GDK_SHIFT_MASK) != 0;
    // The key goes out before any character it produces, so the owner sees keyDown first and
    // character second.
    if (vk != 0) self->report(self->ev.keyDown, vk, ctrl, shift);
    // Enter and Backspace are sent as control characters directly: 13 and 8, or 10 and 127 with
    // Ctrl. Other keys go to the input method, which answers through onCommit when it has text.
    switch (e->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      self->report(self->ev.character, static_cast<char16_t>(ctrl ? 10 : 13));
      break;
    case GDK_KEY_BackSpace:
      self->report(self->ev.character, static_cast<char16_t>(ctrl ? 127 : 8));
      break;
    default:
      if (self->im) gtk_im_context_filter_keypress(self->im, e);
    }
    // Always claimed: GTK's own focus moves and mnemonics never act.
    return TRUE;
  }

  // The key's own symbol whatever Shift or Caps Lock make of it (A for a
  // and A), as virtual-key codes name keys; Num Lock still counts.
  guint baseKeyval(const GdkEventKey* e) const {
    guint keyval = 0;
    GdkKeymap* map = gdk_keymap_get_for_display(gdk_display_get_default());
    // Keeping only the Num Lock bit removes Shift and Caps Lock from the lookup, while e->group
    // keeps the active keyboard layout.
    const auto state = static_cast<GdkModifierType>(e->state & GDK_MOD2_MASK);
    if (gdk_keymap_translate_keyboard_state(map, e->hardware_keycode, state, e->group, &keyval,
                                            nullptr, nullptr, nullptr))
      return keyval;
    // When the keymap has no entry, the event's own symbol is used, with its modifiers applied.
    return e->keyval;
  }

  static void onCommit(GtkIMContext*, const gchar* text, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    glong n = 0;
    // Committed text is UTF-8, but the owner takes UTF-16 units one at a time. U+1F600 therefore
    // arrives as two calls, 0xD83D and then 0xDE00, which the receiver has to join.
    gunichar2* units = g_utf8_to_utf16(text, -1, nullptr, &n, nullptr);
    if (!units) return;
    for (glong i = 0; i < n; ++i) self->report(self->ev.character, static_cast<char16_t>(units[i]));
    g_free(units);
  }

  static gboolean onFocusIn(GtkWidget*, GdkEventFocus*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->im) gtk_im_context_focus_in(self->im);
    return FALSE;
  }

  static gboolean onFocusOut(GtkWidget*, GdkEventFocus*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (self->im) gtk_im_context_focus_out(self->im);
    // Releases of keys still held may go to another window from now on, so this event is the
    // owner's chance to let go of them.
    self->report(self->ev.focusOut);
    return FALSE;
  }

  // --- pointer ----------------------------------------------------------

  static gboolean onMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // Floor and not a plain cast: during a drag the pointer can be left of or above the widget,
    // and -0.5 must become -1, outside, not 0.
    self->report(self->ev.mouseMove, static_cast<int>(std::floor(e->x)),
                 static_cast<int>(std::floor(e->y)));
    return TRUE;
  }

  static gboolean onButton(GtkWidget*, GdkEventButton* e, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // A double click adds a second event of its own after the two presses.
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
    // Left, middle, right and the two side buttons pass with X's own numbers; others are claimed
    // but not reported.
    switch (e->button) {
    case 1:
    case 2:
    case 3:
    case 8:
    case 9:
      break;
    default:
      return TRUE;
    }
    const int x = static_cast<int>(std::floor(e->x));
    const int y = static_cast<int>(std::floor(e->y));
    if (e->type == GDK_BUTTON_PRESS)
      self->report(self->ev.buttonDown, static_cast<int>(e->button), x, y);
    else
      self->report(self->ev.buttonUp, static_cast<int>(e->button), x, y);
    return TRUE;
  }

  // Reports whole notches, 1 for up and -1 for down, whichever kind of scroll event the device
  // sends.
  static gboolean onScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    switch (e->direction) {
    case GDK_SCROLL_UP:
      self->report(self->ev.wheel, 1);
      break;
    case GDK_SCROLL_DOWN:
      self->report(self->ev.wheel, -1);
      break;
    case GDK_SCROLL_SMOOTH: {
      // Touchpads give fractions of a notch; a negative delta is away from
      // the user.
      self->scrollRest -= e->delta_y;
      // Three deltas of -0.4 bring the rest to 1.2: one notch up is reported and 0.2 stays for the
      // next event. The loop lets one large delta give several notches.
      while (self->scrollRest >= 1.0) {
        self->scrollRest -= 1.0;
        self->report(self->ev.wheel, 1);
      }
      while (self->scrollRest <= -1.0) {
        self->scrollRest += 1.0;
        self->report(self->ev.wheel, -1);
      }
      break;
    }
    default:
      break;
    }
    return TRUE;
  }

  // --- tray, hotkeys, system bus ----------------------------------------

  void addTray() {
    if (tray || !window) return;
    TrayIcon::Handlers h;
    h.activate = [this] { report(ev.trayActivate); };
    // The menu is asked for each time through this callback. It returns a value, which report
    // cannot do, so the same checks are made here and a silent owner gives an empty menu.
    h.entries = [this] {
      return reporting && ev.trayMenu ? ev.trayMenu() : std::vector<TrayEntry>{};
    };
    h.command = [this](int id) { report(ev.command, id); };
    tray = std::make_unique<TrayIcon>(std::move(h), spec.iconPath, "Velmora");
  }

  void registerHotkeys(const std::vector<Hotkey>& keys) {
    if (!window) return;
    // The assignment destroys the previous object, and with it its grabs, before grab runs below,
    // so a combination kept from the old set is free to be taken again.
    hotkeys = std::make_unique<GlobalHotkeys>([this](int id) { report(ev.hotkey, id); });
    const std::vector<int> grabbed = hotkeys->grab(keys);
    heldHotkeys = std::set<int>(grabbed.begin(), grabbed.end());
  }

  void watchSession() {
    // Only one watcher at a time; after unwatchSession a new one can be made.
    if (bus || !window) return;
    SystemBus::Handlers h;
    h.sessionLock = [this](bool locked) { report(ev.sessionLock, locked); };
    h.sleep = [this](bool suspending) { report(ev.sleep, suspending); };
    bus = std::make_unique<SystemBus>(std::move(h));
  }
};

DesktopWindow::DesktopWindow() : impl_(std::make_unique<Impl>()) {}

// Defined here because deleting Impl needs its full type.
DesktopWindow::~DesktopWindow() = default;

// The closures hold a plain pointer to Impl, so the port must not be used after this DesktopWindow
// is gone. Calling port again replaces the callbacks for ports handed out earlier too, since they
// share one Impl.
WindowPort DesktopWindow::port(WindowEvents events) {
  Impl* d = impl_.get();
  d->ev = std::move(events);
  WindowPort p;
  p.create = [d](const WindowSpec& s) { return d->create(s); };
  p.close = [d] {
    if (d->window) gtk_widget_destroy(d->window);
  };
  p.invalidate = [d] {
    // Queues a draw and returns; several requests before the next frame end in one onDraw.
    if (d->area) gtk_widget_queue_draw(d->area);
  };
  p.setTimer = [d](int id, int ms) {
    if (d->window) d->setTimer(id, ms);
  };
  p.killTimer = [d](int id) { d->killTimer(id); };
  p.show = [d] {
    if (!d->window) return;
    gtk_widget_show_all(d->window);
    // Key events are sent on by the window, but the drawing area takes the focus so that it is the
    // focused widget.
    gtk_widget_grab_focus(d->area);
  };
  p.hide = [d] {
    if (d->window) gtk_widget_hide(d->window);
  };
  p.present = [d] {
    if (!d->window) return;
    gtk_window_deiconify(GTK_WINDOW(d->window));
    gtk_window_present(GTK_WINDOW(d->window));
    gtk_widget_grab_focus(d->area);
  };
  p.isForeground = [d] { return d->window && gtk_window_is_active(GTK_WINDOW(d->window)); };
  p.setFullScreen = [d](bool on) {
    if (!d->window) return;
    if (on)
      gtk_window_fullscreen(GTK_WINDOW(d->window));
    else
      gtk_window_unfullscreen(GTK_WINDOW(d->window));
  };
  p.setTitle = [d](const std::string& t) {
    if (d->window) gtk_window_set_title(GTK_WINDOW(d->window), t.c_str());
  };
  p.dpi = [d] { return d->dpi; };
  p.focus = [d] {
    if (d->area) gtk_widget_grab_focus(d->area);
  };
  // The one closure meant for other threads. False means the window is closing and the wake will
  // not be delivered.
  p.postWake = [d] { return d->wake.post(); };
  p.addTray = [d] { d->addTray(); };
  p.removeTray = [d] { d->tray.reset(); };
  p.registerHotkeys = [d](const std::vector<Hotkey>& keys) { d->registerHotkeys(keys); };
  p.unregisterHotkeys = [d] {
    d->hotkeys.reset();
    d->heldHotkeys.clear();
  };
  p.watchSession = [d] { d->watchSession(); };
  p.unwatchSession = [d] { d->bus.reset(); };
  // Without a session watcher there is no source for the power state, so it is unknown.
  p.acLine = [d] { return d->bus ? d->bus->acLine() : AcLine::Unknown; };

  p.setClipboard = [d](const std::string& text) {
    if (d->window) setClipboardText(text);
  };
  p.requestClipboard = [d](std::function<void(const std::string&)> reply) {
    if (!d->window) return;
    // The answer may come after Impl is gone, so the closure owns a share of the flag and never
    // touches d.
    requestClipboardText([alive = d->alive, reply = std::move(reply)](const std::string& text) {
      if (*alive && reply) reply(text);
    });
  };
  p.pickFile = [d](const FileFilter& filter) {
    // Blocks until the dialog closes but keeps handling events, so timers, wakes and even the
    // window's destruction can happen during this call.
    return d->window ? runFileDialog(d->window, filter) : std::string();
  };
  p.openUri = [](const std::string& uri) { (void)openUriWithDefault(uri); };
  p.openTextFile = [](const std::string& path) { (void)openTextFileWithDefault(path); };
  p.keepAbove = [d](bool above) {
    if (d->window) gtk_window_set_keep_above(GTK_WINDOW(d->window), above);
  };
  p.iconify = [d] {
    if (d->window) gtk_window_iconify(GTK_WINDOW(d->window));
  };
  p.trayEmbedded = [d] { return d->tray && d->tray->embedded(); };
  p.hotkeyHeld = [d](int id) { return d->hotkeys && d->heldHotkeys.count(id) > 0; };
  return p;
}

void DesktopWindow::run() {
  // The check matters because a quit sent before the loop starts would be lost; a window already
  // closed must not start it.
  if (impl_->window && !impl_->destroyed) gtk_main();
}

void DesktopWindow::pump() {
  // Runs whatever is ready and returns without waiting for more. A handler that keeps making new
  // work ready keeps this loop going.
  while (g_main_context_iteration(impl_->context, FALSE)) {
  }
}

} // namespace vl

#pragma once
// The two records between the main window's logic (AppWindow, portable) and
// the desktop window that shows it (the GTK layer, or a test's fake):
// WindowPort is what the logic calls, WindowEvents what the window reports.
// Both are plain callables, so a test builds a whole AppWindow without a
// display, and two windows live in one process.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vl {

// Timer ids of the window.
inline constexpr int kFrameTimer = 1;    // frame tick and repaint; adaptive period
inline constexpr int kPresenceTimer = 2; // presence tick; 2500 ms

// What the window is made with. Sizes are device-independent pixels of the
// client area (the window manager adds its frame).
struct WindowSpec {
  std::string title;
  int widthDip = 1120;
  int heightDip = 740;
  int minWidthDip = 560;
  int minHeightDip = 420;
  std::string iconPath; // a picture file; missing or unreadable: no icon
};

// One entry of the tray menu; id 0 is a separator.
struct TrayEntry {
  std::string label;
  int id = 0;
};

// A system-wide key combination: Ctrl and Shift with one key.
struct Hotkey {
  int id = 0;
  int32_t vk = 0; // virtual-key code of the key
  bool ctrl = true;
  bool shift = true;
};

// The AC line as the system reports it.
enum class AcLine { Unknown, Offline, Online };

// What a file-open dialog offers: files whose name ends in one of the
// extensions (".mp3", compared in any case) or whose type matches one of
// the MIME patterns ("image/*").
struct FileFilter {
  std::string name; // shown in the dialog
  std::vector<std::string> extensions;
  std::vector<std::string> mimeTypes;
};

struct WindowPort {
  // Makes the window, not yet shown; false when there is none (no display).
  std::function<bool(const WindowSpec&)> create;
  // Destroys the window as its close box does; the destroy event follows.
  std::function<void()> close;
  std::function<void()> invalidate;
  // Starts or restarts timer id at a period; killTimer stops it.
  std::function<void(int id, int periodMs)> setTimer;
  std::function<void(int id)> killTimer;
  std::function<void()> show;
  std::function<void()> hide;
  // Shows, restores and raises the window and gives it the keyboard.
  std::function<void()> present;
  std::function<bool()> isForeground;
  std::function<void(bool on)> setFullScreen;
  std::function<void(const std::string&)> setTitle;
  // Dots per inch of the window (96 when the system says nothing).
  std::function<int()> dpi;
  // Keyboard focus to the window's drawing area.
  std::function<void()> focus;
  // Queues one wake event on the window thread; callable from any thread.
  // False when it could not be queued.
  std::function<bool()> postWake;
  // Tray icon, global hotkeys and the session and power notices; each may
  // be missing on this desktop, which only loses that feature.
  std::function<void()> addTray;
  std::function<void()> removeTray;
  std::function<void(const std::vector<Hotkey>&)> registerHotkeys;
  std::function<void()> unregisterHotkeys;
  std::function<void()> watchSession;
  std::function<void()> unwatchSession;
  // The last AC state the system announced; never asks the system itself.
  std::function<AcLine()> acLine;

  // Clipboard, file dialog, opener, keep-above and the tray's state.
  // The clipboard's text becomes text (UTF-8).
  std::function<void(const std::string& text)> setClipboard;
  // Asks for the clipboard's text; reply runs later on the window thread
  // with it (empty when there is none), and never once the window is gone.
  std::function<void(std::function<void(const std::string& text)> reply)> requestClipboard;
  // A modal open-file dialog over the window; the chosen path, or empty.
  std::function<std::string(const FileFilter& filter)> pickFile;
  // Hands a web address to the desktop's default browser.
  std::function<void(const std::string& uri)> openUri;
  // Opens a file in the desktop's default editor of plain text.
  std::function<void(const std::string& path)> openTextFile;
  std::function<void(bool above)> keepAbove;
  std::function<void()> iconify;
  // True while the tray icon sits in a tray the user can click.
  std::function<bool()> trayEmbedded;
  // True when the global hotkey id was grabbed.
  std::function<bool(int id)> hotkeyHeld;
};

// Coordinates are device pixels of the client area. Keys are virtual-key
// codes; a key press carries the Ctrl and Shift state of its own event.
// Every member may be empty.
struct WindowEvents {
  std::function<void()> destroy;
  std::function<void(int width, int height)> resize;
  std::function<void()> focusOut;
  // One frame into the window's cairo context (an opaque pointer here) of
  // width x height device pixels; false when the target must be recreated.
  std::function<bool(void* cairoContext, int width, int height)> paint;
  // The drawing surface went away (unrealize): drop what was made for it.
  std::function<void()> surfaceLost;
  std::function<void(int32_t vk, bool ctrl, bool shift)> keyDown;
  std::function<void(int32_t vk)> keyUp;
  // One UTF-16 unit of character input.
  std::function<void(char16_t unit)> character;
  std::function<void(int id)> timer;
  std::function<void(int x, int y)> mouseMove;
  // Buttons 1 left, 2 middle, 3 right, 8 and 9 the side buttons.
  std::function<void(int button, int x, int y)> buttonDown;
  std::function<void(int button, int x, int y)> buttonUp;
  // One notch of the wheel: positive away from the user.
  std::function<void(int direction)> wheel;
  std::function<void(int newDpi)> dpiChanged;
  std::function<void()> wake;
  std::function<void()> trayActivate;
  std::function<std::vector<TrayEntry>()> trayMenu;
  std::function<void(int id)> command;
  std::function<void(int id)> hotkey;
  std::function<void(bool locked)> sessionLock;
  std::function<void(bool suspending)> sleep;
  // Files dropped on the window: the URIs of one text/uri-list drop, in order.
  std::function<void(const std::vector<std::string>& uris)> dropFiles;
};

} // namespace vl

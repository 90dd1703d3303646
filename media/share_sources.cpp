/*
 * Turns a Desktop's monitors and windows into ShareSource lists. The overloads without a Desktop
 * argument get one from desktopOn and pass it on, so filtering and naming live only in the
 * overloads that take one. Windows get their program's name from appName, while monitors are
 * titled by position, so their order has to be settled before the titles are written.
 */
#include "media/grabber.h"

#include "model/text.h"
#include "platform/x11_display.h"

#include <string_view>

namespace vl {

namespace {

// The title as a 256-unit buffer holds it: at most 255 UTF-16 units,
// without half a surrogate pair at the cut.
std::u16string cutTitle(const std::string& utf8) {
  std::u16string t = utf8ToWide(utf8);
  if (t.size() > 255) {
    t.resize(255);
    if (t.back() >= 0xD800 && t.back() <= 0xDBFF) t.pop_back();
  }
  return t;
}

// A bare ".exe" matches too; appName is then left with an empty name and uses its fallback text.
bool endsWithExe(std::string_view s) {
  if (s.size() < 4) return false;
  const std::string_view tail = s.substr(s.size() - 4);
  return tail[0] == '.' && (tail[1] | 0x20) == 'e' && (tail[2] | 0x20) == 'x' && (tail[3] | 0x20) == 'e';
}

// A Desktop without a readableDepth check counts as able to read every depth, which gives 0.
uint8_t unreadable(const Desktop& desktop, uint8_t depth) {
  return desktop.readableDepth && !desktop.readableDepth(depth) ? depth : 0;
}

} // namespace

std::vector<ShareSource> Grabber::monitors() { return monitors(desktopOn(x11::Display::open())); }
std::vector<ShareSource> Grabber::windows() { return windows(desktopOn(x11::Display::open())); }
std::u16string Grabber::appName(uint32_t pid) { return appName(pid, desktopOn(nullptr)); }

std::vector<ShareSource> Grabber::monitors(const Desktop& desktop) {
  std::vector<ShareSource> out;
  for (const DesktopMonitor& m : desktop.monitors()) {
    if (m.rect.width <= 0 || m.rect.height <= 0) continue;
    ShareSource s;
    s.monitor = m.handle;
    s.width = m.rect.width;
    s.height = m.rect.height;
    s.unreadableDepth = unreadable(desktop, m.depth);
    if (m.primary)
      out.insert(out.begin(), std::move(s));
    else
      out.push_back(std::move(s));
  }
  // Numbered after the primary moved first: it is always Pantalla 1.
  for (size_t i = 0; i < out.size(); ++i) {
    out[i].title = u"Pantalla " + utf8ToWide(std::to_string(i + 1));
    out[i].app = out[i].title;
  }
  return out;
}

std::vector<ShareSource> Grabber::windows(const Desktop& desktop) {
  std::vector<ShareSource> out;
  for (const DesktopWindow& w : desktop.windows()) {
    if (!w.viewable || w.hidden) continue;
    // Pid 0 means unknown, so it is not compared with ownPid and such a window stays a candidate.
    if (w.pid != 0 && w.pid == desktop.ownPid) continue;
    if (w.owned) continue;
    if (w.toolType) continue; // also the desktop itself
    std::u16string title = cutTitle(w.title);
    if (title.empty()) continue;
    if (!w.hasRect) continue;
    if (w.cloaked) continue;
    if (w.rect.width < 80 || w.rect.height < 60) continue;
    ShareSource s;
    s.window = w.id;
    s.pid = static_cast<uint32_t>(w.pid);
    s.title = std::move(title);
    s.app = appName(s.pid, desktop);
    s.width = w.rect.width;
    s.height = w.rect.height;
    s.unreadableDepth = unreadable(desktop, w.depth);
    out.push_back(std::move(s));
  }
  return out;
}

std::u16string Grabber::appName(uint32_t pid, const Desktop& desktop) {
  // Pid 0 or a Desktop without exeName gives an empty name, which ends as the fallback. Otherwise
  // "/opt/games/chess.EXE" is cut to "chess.EXE", then "chess", and comes out as "Chess".
  std::string name = pid > 0 && desktop.exeName ? desktop.exeName(static_cast<int32_t>(pid)) : std::string();
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  // The only executable extension here is Wine's.
  if (endsWithExe(name)) name.resize(name.size() - 4);
  if (name.empty()) return u"una aplicación";
  // Only ASCII letters are raised, so the first byte of a multi-byte UTF-8 character stays intact.
  if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return utf8ToWide(name);
}

} // namespace vl

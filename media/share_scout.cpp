#include "media/share_scout.h"

#include "media/crew.h"
#include "media/grabber.h"
#include "media/pixels.h"
#include "platform/clock.h"
#include "platform/x11_capture.h"
#include "platform/x11_display.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <numeric>

namespace vl {

namespace {

constexpr int kThumbWidth = 320;
constexpr int kThumbHeight = 180;

// How long a newly redirected window gets to repaint what was covered.
constexpr int64_t kRepaintMs = 100;

// The connection one scan shares for its listings and thumbnails, and the
// listed windows kept redirected while the picker is open, so a covered
// window's thumbnail shows it whole, as the share will.
struct FeedState {
  std::string name;
  std::shared_ptr<x11::Display> display;
  Clock clock = realClock();
  std::map<uint64_t, std::unique_ptr<x11::Redirect>> redirects;
  int64_t repaintedAtMs = 0;

  void refresh() {
    if (display && !display->broken()) return;
    redirects.clear();
    display = x11::Display::open(name);
  }
  // Redirects what is newly listed, all at once so their repaints overlap,
  // and lets go of what is no longer listed.
  void follow(const std::vector<ShareSource>& windows) {
    if (!display || !display->hasComposite()) return;
    std::map<uint64_t, std::unique_ptr<x11::Redirect>> kept;
    bool fresh = false;
    for (const ShareSource& s : windows) {
      auto it = redirects.find(s.window);
      if (it != redirects.end()) {
        kept.emplace(s.window, std::move(it->second));
      } else if (auto r = x11::Redirect::window(display, static_cast<uint32_t>(s.window))) {
        kept.emplace(s.window, std::move(r));
        fresh = true;
      }
    }
    redirects = std::move(kept);
    if (fresh) repaintedAtMs = clock.steadyNow() + kRepaintMs;
  }
};

Picture thumbnailOf(FeedState& state, const ShareSource& s) {
  const std::shared_ptr<x11::Display>& display = state.display;
  if (!display) return {};
  // Both temporary, released before the next entry.
  Grabber grabber(display);
  Crew crew;
  PictureView view;
  bool ok = false;
  if (!s.window) {
    ok = grabber.grabMonitorPlain(s.monitor, view);
  } else if (!display->hasComposite()) {
    ok = grabber.grabWindowPlain(s.window, view);
  } else if (auto it = state.redirects.find(s.window); it != state.redirects.end()) {
    const int64_t wait = state.repaintedAtMs - state.clock.steadyNow();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    ok = grabber.grabWindowRedirected(s.window, *it->second, view);
  }
  // A window that cannot be read keeps its placeholder rather than a
  // plain grab's black where it is covered.
  if (!ok) return {};
  const PictureSize fit = fitInside(view.width, view.height, kThumbWidth, kThumbHeight);
  Picture p;
  scaleTo(view, fit.width, fit.height, p, crew);
  // X pixels carry no alpha.
  for (size_t i = 3; i < p.bytes.size(); i += 4) p.bytes[i] = 255;
  return p;
}

} // namespace

ShareScout::Feed ShareScout::desktopFeed(std::string display) {
  auto state = std::make_shared<FeedState>();
  state->name = std::move(display);
  Feed f;
  f.monitors = [state] {
    state->refresh(); // each scan starts with the monitors
    return Grabber::monitors(desktopOn(state->display));
  };
  f.windows = [state] {
    std::vector<ShareSource> windows = Grabber::windows(desktopOn(state->display));
    state->follow(windows);
    return windows;
  };
  f.thumbnail = [state](const ShareSource& s) { return thumbnailOf(*state, s); };
  f.nap = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
  return f;
}

ShareScout::~ShareScout() { stop(); }

void ShareScout::start(std::function<void()> wake) { start(std::move(wake), desktopFeed()); }

void ShareScout::start(std::function<void()> wake, Feed feed) {
  stop();
  running = true;
  thread = std::thread([this, wake = std::move(wake), feed = std::move(feed)]() mutable { scan(wake, feed); });
}

void ShareScout::stop() {
  running = false;
  if (!thread.joinable()) return;
  thread.join();
  std::lock_guard<std::mutex> lock(mutex);
  lists[0].clear();
  lists[1].clear();
}

std::vector<ShareScout::Found> ShareScout::list(int which) const {
  std::lock_guard<std::mutex> lock(mutex);
  return lists[which == kMonitors ? 0 : 1];
}

void ShareScout::scan(const std::function<void()>& wake, Feed& feed) {
  while (running) {
    look(kMonitors, feed.monitors(), wake, feed);
    if (!running) break;
    look(kWindows, feed.windows(), wake, feed);
    // A stop is seen within one pause; the next scan starts about 1.5 s on.
    for (int i = 0; i < 30 && running; ++i) feed.nap();
  }
}

void ShareScout::look(int which, std::vector<ShareSource> sources, const std::function<void()>& wake,
                      Feed& feed) {
  std::vector<Found> previous;
  {
    std::lock_guard<std::mutex> lock(mutex);
    previous = lists[which];
  }
  // Sources seen before keep their order; new ones follow as enumerated.
  auto placeOf = [&](const ShareSource& s) {
    for (size_t i = 0; i < previous.size(); ++i)
      if (sameSource(previous[i].source, s)) return i;
    return previous.size();
  };
  std::vector<size_t> keys(sources.size()), order(sources.size());
  for (size_t i = 0; i < sources.size(); ++i) keys[i] = placeOf(sources[i]);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });

  std::vector<Found> entries;
  entries.reserve(sources.size());
  for (size_t i : order) {
    Found f{std::move(sources[i]), nullptr};
    if (keys[i] < previous.size()) f.thumbnail = previous[keys[i]].thumbnail;
    entries.push_back(std::move(f));
  }
  // At once with the old thumbnails, then again with the new ones.
  put(which, entries, wake);
  for (Found& e : entries) {
    if (!running) return; // cut short: the partly refreshed list stays unpublished
    Picture p = feed.thumbnail(e.source);
    if (!p.bytes.empty()) e.thumbnail = std::make_shared<const Picture>(std::move(p));
  }
  put(which, entries, wake);
}

void ShareScout::put(int which, const std::vector<Found>& entries, const std::function<void()>& wake) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    lists[which] = entries;
  }
  if (running && wake) wake();
}

} // namespace vl

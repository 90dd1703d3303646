#pragma once
// Feeds the share picker: while it is open, a thread lists the monitors and
// shareable windows again and again, keeps their order stable from scan to
// scan, captures a thumbnail of each (fitted into 320 x 180) and publishes
// both lists for the window thread.

#include "media/picture.h"
#include "media/share_sources.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vl {

class ShareScout {
public:
  struct Found {
    ShareSource source;
    std::shared_ptr<const Picture> thumbnail; // null until one was captured
  };

  // Where scans come from; the desktop's by default, tests hand their own.
  struct Feed {
    std::function<std::vector<ShareSource>()> monitors;
    std::function<std::vector<ShareSource>()> windows;
    // A thumbnail; an empty picture when none could be taken.
    std::function<Picture(const ShareSource&)> thumbnail;
    // One 50 ms pause of the 30 between scans.
    std::function<void()> nap;
  };
  // The X display (empty: $DISPLAY), one connection for the listings and
  // the thumbnails, made again when it breaks.
  static Feed desktopFeed(std::string display = {});

  static constexpr int kMonitors = 0;
  static constexpr int kWindows = 1;

  ShareScout() = default;
  ~ShareScout();
  ShareScout(const ShareScout&) = delete;
  ShareScout& operator=(const ShareScout&) = delete;

  // Scans from empty lists; wake runs on the scout thread after every
  // publication while the scout runs.
  void start(std::function<void()> wake);
  void start(std::function<void()> wake, Feed feed);
  // Joins the thread and empties both lists; nothing else without a thread.
  void stop();
  bool isRunning() const { return running.load(); }

  // A copy of list kMonitors or kWindows; the thumbnails are shared.
  std::vector<Found> list(int which) const;

private:
  void scan(const std::function<void()>& wake, Feed& feed);
  void look(int which, std::vector<ShareSource> sources, const std::function<void()>& wake, Feed& feed);
  void put(int which, const std::vector<Found>& entries, const std::function<void()>& wake);

  std::atomic<bool> running{false};
  std::thread thread;
  mutable std::mutex mutex;
  std::vector<Found> lists[2];
};

} // namespace vl

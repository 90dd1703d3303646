// The screen-share relay: starting, watching and acknowledging shares, and
// the relay of each stream packet to the viewers with per-viewer flow
// control, so that one slow viewer never stalls the others or piles up data.

#include "host/play_server.h"

#include "model/convert.h"
#include "model/text.h"

#include <string_view>

namespace vl {

namespace {

// Passes a sharer's stream packets on to the viewers and keeps, for each viewer, a queue of the
// sizes sent but not yet acknowledged. onScreen maintains shares and viewers: watching asks the
// sharer for a key packet, and STREAM_ACK takes the oldest size off the queue. onScreenFrame uses
// that queue to decide who gets a packet; a viewer who falls behind is skipped until a key packet
// fits again. Both guard screens with matchMutex and collect replies in outs, which go out after
// the lock is released.
constexpr std::string_view kStreamKey = R"({"type":"STREAM_KEY"})";
constexpr std::string_view kStreamNext = R"({"type":"STREAM_NEXT"})";
constexpr std::string_view kStreamSlowMost = R"({"type":"STREAM_SLOW","most":true})";
constexpr std::string_view kStreamSlowSome = R"({"type":"STREAM_SLOW","most":false})";

constexpr uint8_t kKindAudio = 3;

} // namespace

// Walks the viewers without locking, so matchMutex must be held. Viewers are kept by session, so a
// member watching from two sessions is listed twice.
PlayServer::Out PlayServer::viewersOf(const Screen& screen) {
  JsonValue msg;
  msg["type"] = "STREAM_VIEWERS";
  JsonValue::Array& ids = msg["ids"].asArrayMut();
  for (const auto& [session, viewer] : screen.viewers) ids.emplace_back(viewer.userId);
  return {screen.sharer, msg.dump()};
}

void PlayServer::onScreen(uint32_t session, const std::string& userId, const std::string& type,
                          const JsonValue& msg) {
  std::vector<Out> outs;

  if (type == "STREAM") {
    const std::string title = truncateUtf8(trimAscii(readString(msg, "title")), kMaxTitle);
    {
      std::lock_guard<std::mutex> lock(matchMutex);
      // An empty title ends the share and drops its viewers with it. A new title on a running
      // share keeps them, because operator[] finds the existing entry.
      if (title.empty()) {
        screens.erase(userId);
      } else {
        Screen& screen = screens[userId];
        screen.sharer = session;
        outs.push_back(viewersOf(screen));
      }
    }
    hooks.editHouse([&](HouseState& house) {
      auto it = house.users.find(userId);
      if (it != house.users.end()) it->second.stream = title;
      return false;
    });
    hooks.userChanged(userId);
    send(outs);
    return;
  }

  if (type == "STREAM_WATCH") {
    const std::string id = readString(msg, "id");
    {
      std::lock_guard<std::mutex> lock(matchMutex);
      for (auto& [owner, screen] : screens) {
        const size_t before = screen.viewers.size();
        // A session watches one share at a time: it leaves every share but the named one, and a
        // member's own share does not count as a target. An id without a share therefore just
        // stops the watching.
        if (owner != id || owner == userId) {
          screen.viewers.erase(session);
        } else {
          Viewer& v = screen.viewers[session];
          v.userId = userId;
          v.needKey = true;
          // The key packet is requested right here, so the flag keeps STREAM_ACK from asking
          // again.
          v.keyRequested = true;
          outs.push_back({screen.sharer, std::string(kStreamKey)});
        }
        if (screen.viewers.size() != before) outs.push_back(viewersOf(screen));
      }
    }
    send(outs);
    return;
  }

  if (type == "STREAM_ACK") {
    {
      std::lock_guard<std::mutex> lock(matchMutex);
      for (auto& [owner, screen] : screens) {
        auto it = screen.viewers.find(session);
        // An acknowledgement with nothing outstanding is ignored; front() needs an entry, and
        // inFlightBytes must match the queue.
        if (it == screen.viewers.end() || it->second.sizes.empty()) continue;
        Viewer& v = it->second;
        v.inFlightBytes -= v.sizes.front();
        v.sizes.pop_front();
        // Asks for the key packet only once everything sent is confirmed, since an empty queue is
        // not held back.
        if (v.needKey && !v.keyRequested && v.sizes.empty()) {
          v.keyRequested = true;
          outs.push_back({screen.sharer, std::string(kStreamKey)});
        }
      }
    }
    send(outs);
  }
}

void PlayServer::onScreenFrame(uint32_t session, const std::vector<uint8_t>& packet) {
  // The host's intake passes nothing shorter; the guard keeps byte 5 in reach.
  if (packet.size() < 6) return;
  const uint8_t kind = packet[5];
  const uint64_t size = packet.size();
  std::vector<uint32_t> targets;
  std::vector<Out> outs;
  {
    std::lock_guard<std::mutex> lock(matchMutex);
    Screen* screen = nullptr;
    for (auto& [owner, s] : screens) {
      if (s.sharer == session) {
        screen = &s;
        break;
      }
    }
    if (!screen) return;
    targets.reserve(screen->viewers.size());

    if (kind == kKindAudio) {
      // Audio is judged by the bytes in flight but not added to them, and it waits for no key
      // packet.
      for (const auto& [viewerSession, v] : screen->viewers)
        if (v.inFlightBytes <= kMaxAudioInFlight) targets.push_back(viewerSession);
    } else {
      const bool key = kind == 0 || kind == 1;
      for (auto& [viewerSession, v] : screen->viewers) {
        // An empty queue is never held, so even a packet larger than kMaxInFlightBytes can get
        // through.
        const bool held = !v.sizes.empty() &&
                          (v.inFlightBytes + size > kMaxInFlightBytes || v.sizes.size() > kMaxInFlightFrames);
        if (held) {
          // Only the first packet skipped in a gap marks the viewer as slow.
          if (!v.needKey) {
            v.slow = true;
            v.needKey = true;
          }
        } else if (!v.needKey || key) {
          // Either the viewer is in step or this is the key packet that restarts it; other packets
          // pass a waiting viewer by.
          v.needKey = false;
          v.keyRequested = false;
          v.inFlightBytes += size;
          v.sizes.push_back(size);
          targets.push_back(viewerSession);
        }
      }
      outs.push_back({screen->sharer, std::string(kStreamNext)});
      size_t slowCount = 0;
      for (const auto& [viewerSession, v] : screen->viewers)
        if (v.slow) ++slowCount;
      const int64_t now = clock.monotonicMs();
      // Slow marks gather until kSlowEveryMs has passed since the last report, and are then
      // cleared.
      if (slowCount > 0 && now - screen->lastSlowMs > kSlowEveryMs) {
        screen->lastSlowMs = now;
        for (auto& [viewerSession, v] : screen->viewers) v.slow = false;
        // True for more than half: 2 slow of 3 gives 3 < 4, while 2 of 4 gives 4 < 4 and false.
        const bool most = screen->viewers.size() < 2 * slowCount;
        outs.push_back({screen->sharer, std::string(most ? kStreamSlowMost : kStreamSlowSome)});
      }
    }
  }
  if (!targets.empty()) {
    // One copy serves all targets. Bytes 1 to 4 take the sharer's session, lowest byte first:
    // 0x01020304 is written as 04 03 02 01.
    std::vector<uint8_t> relayed = packet;
    relayed[1] = static_cast<uint8_t>(session);
    relayed[2] = static_cast<uint8_t>(session >> 8);
    relayed[3] = static_cast<uint8_t>(session >> 16);
    relayed[4] = static_cast<uint8_t>(session >> 24);
    for (uint32_t target : targets) hooks.sendBinaryTo(target, relayed);
  }
  send(outs);
}

} // namespace vl

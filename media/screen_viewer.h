#pragma once
// The receiving side of a watched screen share: the client session queues
// the sharer's picture packets, one decode thread turns them into the
// newest BGRA picture (JPEG, or H.264 from a key frame on) and reports after
// every packet so the shell can acknowledge it and ask for a key frame when
// decoding failed. Behind by more than two packets, it converts only every
// fourth H.264 picture. The stream's sound plays through the speaker.

#include "media/h264_decoder.h"
#include "media/picture.h"
#include "media/stream_speaker.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vl {

class ScreenViewer {
public:
  using PictureCallback = std::function<void()>;
  // keyNeeded: an H.264 packet could not be decoded (or was dropped), so the
  // sharer should send a key frame.
  using HandledCallback = std::function<void(bool keyNeeded)>;

  // The queue's bound, well above what a host keeps in flight per viewer.
  static constexpr size_t kMaxQueued = 128;
  static constexpr size_t kMaxQueuedBytes = size_t{16} << 20;

  ScreenViewer() = default;
  ~ScreenViewer();
  ScreenViewer(const ScreenViewer&) = delete;
  ScreenViewer& operator=(const ScreenViewer&) = delete;

  // Stops a previous viewing, then watches owner's stream: the speaker on the
  // named output device (empty: the system default) and the decode thread.
  void start(uint32_t owner, const std::u16string& outputDevice, PictureCallback onPicture,
             HandledCallback onHandled);
  // Joins the decode thread and the speaker, then empties the queue and the
  // picture. No callback runs after it returns.
  void stop();
  // Queues one whole packet (header included) and wakes the decode thread.
  // Past the bound the oldest packets are dropped; each is still reported
  // once through onHandled.
  void queuePacket(std::vector<uint8_t> packet);

  // The sharer's session id; the intake queues nothing of other owners.
  std::atomic<uint32_t> ownerId{0};
  std::atomic<bool> running{false};
  // Sound volume, kept by the window; sound plays only above 0.
  std::atomic<float> volume{1.0f};
  // 0 nothing shown yet, 1 showing, 2 cannot decode (more than two H.264
  // failures since the start; the next picture shown sets 1).
  std::atomic<int32_t> status{0};
  std::thread decodeThread;

  // Guards packets, queuedBytes, the drop counts and picture; never held
  // while decoding or calling out.
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::vector<uint8_t>> packets;
  size_t queuedBytes = 0;
  // Packets dropped by the bound and not yet reported, and how many of
  // them were H.264.
  size_t droppedPackets = 0;
  size_t droppedVideo = 0;
  // The newest picture; the window copies or shares it under the mutex.
  Picture picture;

  StreamSpeaker speaker;

private:
  void loop(PictureCallback onPicture, HandledCallback onHandled);
};

} // namespace vl

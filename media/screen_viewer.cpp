/*
 * Moves received packets through a bounded queue to one decode thread, which publishes the newest
 * picture and reports each packet it handles. Callers of queuePacket() and the decode thread meet
 * only under the mutex; the decoder and the working picture belong to loop() alone. After a drop
 * or a failure, delta frames are passed over until a key frame decodes.
 */
#include "media/screen_viewer.h"

#include "media/jpeg.h"
#include "media/stream_packet.h"

#include <utility>

namespace vl {

namespace {

// Input times of a nominal 60 pictures a second, in 100 ns.
constexpr int64_t kSampleDuration = 166'666;

} // namespace

ScreenViewer::~ScreenViewer() { stop(); }

void ScreenViewer::start(uint32_t owner, const std::u16string& outputDevice, PictureCallback onPicture,
                         HandledCallback onHandled) {
  stop();
  ownerId = owner;
  status = 0;
  running = true;
  speaker.stop();
  speaker.start(outputDevice);
  decodeThread = std::thread(&ScreenViewer::loop, this, std::move(onPicture), std::move(onHandled));
}

void ScreenViewer::stop() {
  {
    // Changed under the mutex so that the decode thread cannot test running, miss the notification
    // and then sleep for good.
    std::lock_guard<std::mutex> lock(mutex);
    running = false;
  }
  wake.notify_all();
  if (decodeThread.joinable()) decodeThread.join();
  speaker.stop();
  std::lock_guard<std::mutex> lock(mutex);
  packets.clear();
  queuedBytes = 0;
  droppedPackets = 0;
  droppedVideo = 0;
  picture = Picture{};
}

void ScreenViewer::queuePacket(std::vector<uint8_t> packet) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    queuedBytes += packet.size();
    packets.push_back(std::move(packet));
    // A 129th packet pushes out the oldest. The byte bound spares the last packet, so a single one
    // larger than 16 MiB is still handled.
    while (packets.size() > kMaxQueued || (queuedBytes > kMaxQueuedBytes && packets.size() > 1)) {
      const std::vector<uint8_t>& oldest = packets.front();
      ++droppedPackets;
      // Byte 5 of the header holds the packet's kind. Dropped JPEGs are not counted, since no
      // later picture depends on them.
      if (oldest.size() > 5 && oldest[5] != static_cast<uint8_t>(StreamKind::Jpeg)) ++droppedVideo;
      queuedBytes -= oldest.size();
      packets.pop_front();
    }
  }
  wake.notify_all();
}

void ScreenViewer::loop(PictureCallback onPicture, HandledCallback onHandled) {
  H264Decoder decoder;
  bool needKey = true;
  // A key frame was asked for after a drop, and none has decoded since.
  bool askedAfterDrop = false;
  uint64_t lateCount = 0;
  int failures = 0;
  int64_t sampleIndex = 0;
  Picture work;

  for (;;) {
    std::vector<uint8_t> bytes;
    bool hidden = false;
    size_t dropped = 0, droppedH264 = 0;
    {
      std::unique_lock<std::mutex> lock(mutex);
      wake.wait(lock, [&] { return !running || !packets.empty() || droppedPackets > 0; });
      if (!running) break;
      std::swap(dropped, droppedPackets);
      std::swap(droppedH264, droppedVideo);
      if (!packets.empty()) {
        bytes = std::move(packets.front());
        packets.pop_front();
        queuedBytes -= bytes.size();
        // With more than two packets still waiting, three H.264 pictures are hidden and the fourth
        // is shown. Hidden ones are still decoded because later deltas refer to them.
        if (packets.size() > 2) {
          ++lateCount;
          hidden = lateCount % 4 != 0;
        }
      }
    }

    // Dropped packets are the oldest: they are reported first, once each.
    if (droppedH264 > 0) needKey = true;
    for (size_t i = 0; i < dropped; ++i) {
      // With five packets dropped, some of them H.264, the first report asks for a key frame and
      // the other four only acknowledge. Further drops do not ask again until a picture decodes.
      const bool ask = droppedH264 > 0 && !askedAfterDrop;
      if (ask) askedAfterDrop = true;
      if (onHandled) onHandled(ask);
    }
    if (bytes.empty()) continue;

    bool produced = false;
    bool keyNeeded = false;
    StreamPacket packet;
    if (!readStreamPacket(bytes.data(), bytes.size(), packet)) {
      // Nothing a session forwards; acknowledged all the same.
    } else if (packet.kind == static_cast<uint8_t>(StreamKind::Jpeg)) {
      // Always converted, hidden or not.
      produced = jpeg::decode(packet.payload, packet.payloadSize, work);
    } else if (!needKey || packet.kind == static_cast<uint8_t>(StreamKind::KeyFrame)) {
      needKey = true;
      decoder.show = !hidden;
      bool ok = true;
      if (!decoder.isOpen() || decoder.width != packet.width || decoder.height != packet.height)
        ok = decoder.open(packet.width, packet.height);
      if (ok) {
        const int64_t time = sampleIndex++ * kSampleDuration;
        CodecResult r = decoder.feed(packet.payload, packet.payloadSize, time, kSampleDuration);
        // A full decoder is drained and then given the same packet once more, with the same time;
        // a second refusal is a failure.
        if (r == CodecResult::NotAccepting) {
          ok = decoder.drain(work, produced);
          if (ok) r = decoder.feed(packet.payload, packet.payloadSize, time, kSampleDuration);
        }
        ok = ok && r == CodecResult::Ok && decoder.drain(work, produced);
      }
      if (ok) {
        needKey = false;
        askedAfterDrop = false;
      } else {
        decoder.close();
        // The count is not reset by a success, so from the third failure on each one sets 2 until
        // a picture is shown.
        if (++failures > 2) status = 2;
        needKey = true;
        keyNeeded = true;
      }
    }
    // A delta frame while a key frame is needed is dropped, and acknowledged.

    if (produced) {
      status = 1;
      {
        std::lock_guard<std::mutex> lock(mutex);
        // Swapping keeps the lock short and hands the old picture's buffer back for the next
        // decode.
        std::swap(work, picture);
      }
      if (onPicture) onPicture();
    }
    if (onHandled) onHandled(keyNeeded);
  }
}

} // namespace vl

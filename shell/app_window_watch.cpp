// Watching another member's share: the viewer started for the member's
// session, every handled packet acknowledged to the host, and the intake
// that sorts the watched owner's packets into the viewer and its speaker.
#include "shell/app_window.h"

#include "media/stream_audio.h"
#include "media/stream_packet.h"

namespace vl {
namespace {

// 10-byte header and the 984-byte sound payload.
constexpr size_t kSoundPacketSize = kStreamHeaderSize + stream_audio::kPayloadBytes;

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

void AppWindow::watch(const std::string& userId) {
  viewer.stop();
  if (streamSize == StreamSize::Full) setFullScreen(false);
  watchedId = userId;
  streamSize = StreamSize::Docked;
  // The last stream's last picture is never shown again.
  renderer.setStreamFrame(0, 0, {});
  modal = ModalKind::None;
  if (userId.empty()) {
    session.sendSimple("STREAM_WATCH", "id", "");
    return;
  }
  std::optional<uint32_t> owner;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    auto it = session.replica.users.find(userId);
    if (it != session.replica.users.end()) owner = it->second.sessionId;
  }
  if (!owner) {
    // Nobody by that id: the host still drops this PC from the stream it
    // relayed so far, so nobody encodes for a viewer that left.
    watchedId.clear();
    session.sendSimple("STREAM_WATCH", "id", "");
    return;
  }
  viewer.start(*owner, options.outputDevice, [this] { wakeUiThread(); },
               [this, userId](bool keyNeeded) { onHandled(userId, keyNeeded); });
  session.sendSimple("STREAM_WATCH", "id", userId);
}

void AppWindow::onHandled(const std::string& watched, bool keyNeeded) {
  session.client.sendText(R"({"type":"STREAM_ACK"})");
  if (keyNeeded) session.sendSimple("STREAM_WATCH", "id", watched);
}

void AppWindow::onStreamPacket(const std::vector<uint8_t>& bytes) {
  if (!viewer.running || bytes.size() < kStreamHeaderSize) return;
  if (le32(&bytes[1]) != viewer.ownerId) return;
  if (bytes[5] == static_cast<uint8_t>(StreamKind::Audio)) {
    // Played at once, never queued or acknowledged.
    if (!(viewer.volume.load() > 0) || bytes.size() != kSoundPacketSize) return;
    std::vector<int16_t> chunk;
    if (stream_audio::unpack(bytes.data() + kStreamHeaderSize, stream_audio::kPayloadBytes, chunk))
      viewer.speaker.push(std::move(chunk));
    return;
  }
  viewer.queuePacket(bytes);
}

} // namespace vl

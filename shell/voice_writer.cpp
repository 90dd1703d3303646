#include "shell/voice_writer.h"

namespace vl {

VoiceRoute writeVoicePacket(HostManager& session, const VoicePacket& packet) {
  if (!session.connected) return VoiceRoute::Dropped;
  const uint32_t id = session.sessionId;
  VoicePacket stamped = packet;
  stamped.sender = id;
  const auto wire = stamped.serialize();
  if (session.udpConfirmed && id != 0) {
    std::lock_guard<std::mutex> lock(session.udpSocketMutex);
    if (session.udpSocket.valid() && session.udpActive) {
      const std::vector<uint8_t> datagram =
          session.client.channel().sealDatagram(id, wire.data(), wire.size());
      if (!datagram.empty()) {
        const net::IoResult r =
            session.udpSocket.sendTo(datagram.data(), datagram.size(), session.udpHostAddr);
        if (r.ok() && r.bytes == datagram.size()) return VoiceRoute::Udp;
      }
    }
  }
  return session.client.send(kKindBinary, wire.data(), wire.size()) ? VoiceRoute::Connection
                                                                    : VoiceRoute::Dropped;
}

} // namespace vl

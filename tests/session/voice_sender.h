#pragma once
// The minimal voice sender of the session tests and the voice benchmark: the
// rule a voice sender follows, UDP once confirmed, else the connection.

#include "session/host_manager.h"
#include "transport/secure_channel.h"
#include "transport/voice_packet.h"

#include <mutex>

namespace vl::test {

inline bool sendVoice(HostManager& m, VoicePacket packet) {
  if (!m.connected) return false;
  packet.sender = m.sessionId;
  const auto wire = packet.serialize();
  const uint32_t session = m.sessionId;
  if (m.udpConfirmed && session != 0) {
    std::lock_guard<std::mutex> lock(m.udpSocketMutex);
    if (m.udpSocket.valid() && m.udpActive) {
      const auto d = m.client.channel().sealDatagram(session, wire.data(), wire.size());
      const net::IoResult r = m.udpSocket.sendTo(d.data(), d.size(), m.udpHostAddr);
      if (r.ok() && r.bytes == d.size()) return true;
    }
  }
  return m.client.send(kKindBinary, wire.data(), wire.size());
}

} // namespace vl::test

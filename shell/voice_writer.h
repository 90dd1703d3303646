#pragma once
// Sends one coded 20 ms voice frame of this PC to the host: as a sealed UDP
// datagram once the host has confirmed UDP voice, else (and whenever the
// datagram does not go out whole) as a binary message on the connection.

#include "session/host_manager.h"
#include "transport/voice_packet.h"

namespace vl {

enum class VoiceRoute { Dropped, Udp, Connection };

// Safe on the voice capture path: holds the session's UDP socket lock only
// around sealing and one send, and never waits for the window thread.
// Dropped while disconnected, or when the connection refuses the message.
VoiceRoute writeVoicePacket(HostManager& session, const VoicePacket& packet);

} // namespace vl

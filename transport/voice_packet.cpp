/*
 * Converts a speech frame between its fields and a fixed little-endian byte layout; serialize and
 * deserialize must change together.
 */
#include "transport/voice_packet.h"

#include <cstring>

namespace vl {

bool VoicePacket::deserialize(const uint8_t* data, size_t length, VoicePacket& out) {
  if (data == nullptr || length != kSize || data[0] != kTag) return false;
  out.flags = data[1];
  // Low byte first: 0x34 0x12 reads as 0x1234.
  out.seq = static_cast<uint16_t>(data[2] | (data[3] << 8));
  out.sender = uint32_t{data[4]} | (uint32_t{data[5]} << 8) | (uint32_t{data[6]} << 16) |
               (uint32_t{data[7]} << 24);
  out.room = data[8];
  // The 9 header bytes and 164 frame bytes make up exactly kSize, so the length check above covers
  // this copy.
  std::memcpy(out.frame.data(), data + 9, kFrameSize);
  return true;
}

std::array<uint8_t, VoicePacket::kSize> VoicePacket::serialize() const {
  std::array<uint8_t, kSize> b{};
  b[0] = kTag;
  b[1] = flags;
  b[2] = static_cast<uint8_t>(seq);
  b[3] = static_cast<uint8_t>(seq >> 8);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(sender >> (8 * i));
  b[8] = room;
  std::memcpy(b.data() + 9, frame.data(), kFrameSize);
  return b;
}

} // namespace vl

/*
 * Builds and parses the binary message of a screen stream, moving multi-byte fields one byte at a
 * time so the layout does not depend on the machine's byte order. The writer copies the payload
 * into a new vector, while the reader only points into the caller's bytes, which must outlive the
 * parsed packet.
 */
#include "media/stream_packet.h"

#include <cstring>

namespace vl {

std::vector<uint8_t> makeStreamPacket(StreamKind kind, uint16_t width, uint16_t height,
                                      const uint8_t* payload, size_t size) {
  // The vector starts zeroed, so bytes 1 to 4, the owner, are 0 without being written.
  std::vector<uint8_t> out(kStreamHeaderSize + size);
  out[0] = kStreamTag;
  out[5] = static_cast<uint8_t>(kind);
  out[6] = static_cast<uint8_t>(width);
  out[7] = static_cast<uint8_t>(width >> 8);
  out[8] = static_cast<uint8_t>(height);
  out[9] = static_cast<uint8_t>(height >> 8);
  if (size > 0) std::memcpy(out.data() + kStreamHeaderSize, payload, size);
  return out;
}

bool readStreamPacket(const uint8_t* bytes, size_t size, StreamPacket& out) {
  if (bytes == nullptr || size < kStreamHeaderSize || bytes[0] != kStreamTag) return false;
  out.owner = static_cast<uint32_t>(bytes[1]) | static_cast<uint32_t>(bytes[2]) << 8 |
              static_cast<uint32_t>(bytes[3]) << 16 | static_cast<uint32_t>(bytes[4]) << 24;
  out.kind = bytes[5];
  // Low byte first: 0x80 then 0x07 reads as 0x0780, which is 1920.
  out.width = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
  out.height = static_cast<uint16_t>(bytes[8] | bytes[9] << 8);
  out.payload = bytes + kStreamHeaderSize;
  out.payloadSize = size - kStreamHeaderSize;
  return true;
}

} // namespace vl

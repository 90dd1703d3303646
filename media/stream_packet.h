#pragma once
// The binary message of a screen stream: the tag 'S', the owner's session id
// (u32; the sender writes 0, the host's relay the sharer's id), the kind, the
// picture's width and height (u16 each; 0 for sound), then the payload. All
// numbers little-endian.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vl {

enum class StreamKind : uint8_t {
  Jpeg = 0,       // one JPEG file
  KeyFrame = 1,   // an H.264 access unit with an IDR slice and its SPS
  DeltaFrame = 2, // an H.264 access unit without an IDR slice
  Audio = 3,      // one 984-byte chunk of stream sound
};

inline constexpr uint8_t kStreamTag = 'S';
inline constexpr size_t kStreamHeaderSize = 10;
// The transport carries no larger packet.
inline constexpr size_t kMaxStreamPacketSize = 1'024'000;

// A packet's header fields and where its payload lies (inside the bytes read).
struct StreamPacket {
  uint32_t owner = 0;
  uint8_t kind = 0; // a StreamKind, or whatever byte a peer sent
  uint16_t width = 0;
  uint16_t height = 0;
  const uint8_t* payload = nullptr;
  size_t payloadSize = 0;
};

// A packet as the sender writes it: owner 0.
std::vector<uint8_t> makeStreamPacket(StreamKind kind, uint16_t width, uint16_t height,
                                      const uint8_t* payload, size_t size);

// Reads the header; false when the bytes are shorter than it or not tagged 'S'.
bool readStreamPacket(const uint8_t* bytes, size_t size, StreamPacket& out);

} // namespace vl

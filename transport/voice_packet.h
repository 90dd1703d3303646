#pragma once
// One 20 ms frame of speech as it travels: 173 bytes, tag 'V'.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vl {

struct VoicePacket {
  static constexpr size_t kSize = 173;
  static constexpr size_t kFrameSize = 164;
  static constexpr uint8_t kTag = 'V';
  static constexpr uint8_t kMegaphone = 0x01;

  uint8_t flags = 0;   // bit 0: megaphone
  uint16_t seq = 0;    // set by the sender's voice engine, passed on unchanged
  uint32_t sender = 0; // session id; the host overwrites it
  uint8_t room = 0;    // the speaker's room; the host overwrites it
  std::array<uint8_t, kFrameSize> frame{};

  // True only for exactly 173 bytes starting with 'V'; then the record is
  // filled. Anything else leaves it untouched.
  static bool deserialize(const uint8_t* data, size_t length, VoicePacket& out);
  std::array<uint8_t, kSize> serialize() const;
};

} // namespace vl

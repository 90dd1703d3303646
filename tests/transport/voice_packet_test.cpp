/*
 * Checks the wire layout of a voice packet in both directions, byte for byte. One sample buffer is
 * read into a packet and written back, then input with a wrong size, a wrong first byte or a null
 * pointer is refused.
 */
#include "transport/voice_packet.h"

#include <gtest/gtest.h>

#include <vector>

namespace vl {
namespace {

std::vector<uint8_t> wire() {
  std::vector<uint8_t> b(173);
  b[0] = 'V';
  b[1] = 0x01;
  b[2] = 0xFF; // seq 65535, low byte first
  b[3] = 0xFF;
  b[4] = 0x78; // sender 0x12345678
  b[5] = 0x56;
  b[6] = 0x34;
  b[7] = 0x12;
  b[8] = 7;
  // Each byte holds its own index, so a shift by one would show: frame[0] is 9, and frame[163] is
  // 172, the last of 173 - 9 = 164 frame bytes.
  for (size_t i = 9; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i);
  return b;
}

TEST(VoicePacket, ReadsTheFieldsAndWritesTheSameBytes) {
  const auto b = wire();
  VoicePacket p;
  ASSERT_TRUE(VoicePacket::deserialize(b.data(), b.size(), p));
  EXPECT_EQ(p.flags, 1);
  EXPECT_EQ(p.seq, 65535);
  EXPECT_EQ(p.sender, 0x12345678u);
  EXPECT_EQ(p.room, 7);
  EXPECT_EQ(p.frame[0], 9);
  EXPECT_EQ(p.frame[163], 172);
  const auto out = p.serialize();
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()), b);
  // The sequence wraps without any special case.
  p.seq = static_cast<uint16_t>(p.seq + 1);
  const auto next = p.serialize();
  VoicePacket q;
  ASSERT_TRUE(VoicePacket::deserialize(next.data(), next.size(), q));
  EXPECT_EQ(q.seq, 0);
}

TEST(VoicePacket, AnythingElseIsNotAPacket) {
  auto b = wire();
  VoicePacket p;
  // A marker that must survive all four refused calls below.
  p.room = 42;
  EXPECT_FALSE(VoicePacket::deserialize(b.data(), 172, p));
  b.push_back(0);
  EXPECT_FALSE(VoicePacket::deserialize(b.data(), 174, p));
  b.pop_back();
  b[0] = 'S';
  EXPECT_FALSE(VoicePacket::deserialize(b.data(), b.size(), p));
  EXPECT_FALSE(VoicePacket::deserialize(nullptr, 173, p));
  EXPECT_EQ(p.room, 42); // untouched
}

} // namespace
} // namespace vl

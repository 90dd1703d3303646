/*
 * Checks the stream packet's byte layout against literal bytes, then reads packets back, both with
 * an owner filled in and in forms the reader must refuse.
 */
#include "media/stream_packet.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(StreamPacket, HeaderIsTagOwnerKindAndSizeLittleEndian) {
  const Bytes payload = {0xAA, 0xBB, 0xCC};
  const Bytes packet = makeStreamPacket(StreamKind::DeltaFrame, 1920, 1080, payload.data(), payload.size());
  // The owner bytes leave the builder as zero. Sizes go low byte first: 1920 is 0x0780, so 0x80
  // then 0x07.
  EXPECT_EQ(packet, (Bytes{'S', 0, 0, 0, 0, 2, 0x80, 0x07, 0x38, 0x04, 0xAA, 0xBB, 0xCC}));

  // As relayed: the host writes the sharer's session id into bytes 1 to 4.
  Bytes relayed = packet;
  relayed[1] = 0x04;
  relayed[2] = 0x03;
  relayed[3] = 0x02;
  relayed[4] = 0x81;
  StreamPacket p;
  ASSERT_TRUE(readStreamPacket(relayed.data(), relayed.size(), p));
  EXPECT_EQ(p.owner, 0x81020304u);
  EXPECT_EQ(p.kind, 2);
  EXPECT_EQ(p.width, 1920);
  EXPECT_EQ(p.height, 1080);
  ASSERT_EQ(p.payloadSize, 3u);
  // The payload pointer aims into the caller's buffer, so that buffer must outlive p.
  EXPECT_EQ(p.payload, relayed.data() + 10);
}

TEST(StreamPacket, ReadingRefusesWhatIsNoStreamPacket) {
  const Bytes sound = makeStreamPacket(StreamKind::Audio, 0, 0, nullptr, 0);
  StreamPacket p;
  ASSERT_TRUE(readStreamPacket(sound.data(), sound.size(), p));
  EXPECT_EQ(p.kind, 3);
  EXPECT_EQ(p.payloadSize, 0u);

  // One byte short of the ten-byte header.
  EXPECT_FALSE(readStreamPacket(sound.data(), 9, p));
  Bytes voice = sound;
  voice[0] = 'V';
  EXPECT_FALSE(readStreamPacket(voice.data(), voice.size(), p));
  EXPECT_FALSE(readStreamPacket(nullptr, 0, p));
}

} // namespace
} // namespace vl

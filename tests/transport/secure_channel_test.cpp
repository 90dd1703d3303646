/*
 * Runs both ends of the encrypted channel in one process and checks the handshake, the ordered
 * stream messages, the voice datagrams and the cache of stretched keys. A hello goes from member
 * to host, a reply comes back, and a proof from the member makes the host ready; the tests either
 * let Handshake::run do all this or stop between steps to look at a half-open channel. Stream
 * messages depend on counters that both ends advance in step, while datagrams carry their counter
 * and pass through a replay window. One test rebuilds the key schedule from the crypto primitives,
 * so the channel is not only compared with itself.
 */
#include "transport/secure_channel.h"
#include "transport/stream_rules.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace vl {
namespace {

using Bytes = std::vector<uint8_t>;
using crypto::Hash32;

constexpr std::string_view kKey = "casa-de-prueba-123";

using test::hex;
using test::unhex;

// Copies the characters without a terminating zero, so text("hola") is 4 bytes and the size sums
// in the tests hold.
Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A member and a host channel and the three handshake messages between them.
struct Handshake {
  SecureChannel member;
  SecureChannel host;
  // Kept after the run so that tests can measure the messages, compare them with the transcripts
  // or feed them in again.
  Bytes hello, reply, proof;

  // Each step consumes what the one before it wrote, and && stops at the first failure, so the
  // later messages stay empty. The two keys are separate parameters so that a test can make the
  // ends disagree. The member's key is first needed in finish; its hello is made without it.
  bool run(std::string_view memberKey = kKey, std::string_view hostKey = kKey) {
    return makeMemberHello(member, hello) &&
           hostAnswerHello(host, hello.data(), hello.size(), hostKey, reply) &&
           member.finish(reply, memberKey, proof) &&
           hostCheckProof(host, proof.data(), proof.size());
  }
};

bool openOne(SecureChannel& ch, const Bytes& sealed, uint8_t& kind, Bytes& body) {
  return openStreamMessage(ch, sealed.data(), sealed.size(), kind, body);
}

TEST(SecureChannel, HandshakeAgreesWithTheWireSizes) {
  Handshake hs;
  ASSERT_TRUE(hs.run());
  // 99 = 3 bytes of magic + 64 of public point + 32 of random.
  EXPECT_EQ(hs.hello.size(), 99u);
  EXPECT_EQ(std::string(hs.hello.begin(), hs.hello.begin() + 3), "VL1");
  // 128 = 64 of public point + 32 of random + 32 of host proof.
  EXPECT_EQ(hs.reply.size(), 128u);
  EXPECT_EQ(hs.proof.size(), 32u);
  EXPECT_TRUE(hs.member.ready);
  EXPECT_TRUE(hs.host.ready);
  // Both sides hold the same 195-byte transcript: hello, then the host's half.
  ASSERT_EQ(hs.member.transcript.size(), 195u);
  EXPECT_EQ(hs.member.transcript, hs.host.transcript);
  EXPECT_TRUE(std::equal(hs.hello.begin(), hs.hello.end(), hs.host.transcript.begin()));
  // Only the first 96 bytes of the reply enter the transcript. The host proof that follows is
  // computed from the transcript's hash, so it cannot be part of it.
  EXPECT_TRUE(std::equal(hs.reply.begin(), hs.reply.begin() + 96, hs.host.transcript.begin() + 99));
  // The key pairs are used up.
  EXPECT_FALSE(hs.member.ecdhKey.hasKey());
  EXPECT_FALSE(hs.host.ecdhKey.hasKey());
  // A second run gives other keys (fresh pairs and randoms).
  Handshake other;
  ASSERT_TRUE(other.run());
  // The house key is the same in both runs, so the difference comes from the fresh pairs and
  // randoms alone.
  EXPECT_NE(other.proof, hs.proof);
}

TEST(SecureChannel, SealAndOpenBothWaysWithRunningCounters) {
  Handshake hs;
  ASSERT_TRUE(hs.run());
  for (uint64_t i = 0; i < 3; ++i) {
    // Stream counters start at 0 and are read before they are advanced: message i is sealed and
    // opened under the value i. Datagram counters differ, their first value is 1.
    EXPECT_EQ(hs.member.sendCounter, i);
    EXPECT_EQ(hs.host.receiveCounter, i);
    const std::string msg = "{\"type\":\"CHAT_SEND\",\"n\":" + std::to_string(i) + "}";
    Bytes sealed;
    ASSERT_TRUE(hs.member.seal(kKindText, reinterpret_cast<const uint8_t*>(msg.data()), msg.size(),
                               sealed));
    // 17 = 1 kind byte, encrypted together with the body, + 16 bytes of GCM tag. The counter is
    // not sent; the receiver uses its own.
    EXPECT_EQ(sealed.size(), 17 + msg.size());
    uint8_t kind = 0;
    Bytes body;
    ASSERT_TRUE(openOne(hs.host, sealed, kind, body));
    EXPECT_EQ(kind, kKindText);
    EXPECT_EQ(std::string(body.begin(), body.end()), msg);

    const Bytes bin = {'S', 1, 2, 3, static_cast<uint8_t>(i)};
    // The host's answer runs on its own counter and its own key, so traffic one way does not
    // disturb the other. The buffer is reused, which needs seal to replace the old contents.
    ASSERT_TRUE(hs.host.seal(kKindBinary, bin.data(), bin.size(), sealed));
    ASSERT_TRUE(openOne(hs.member, sealed, kind, body));
    EXPECT_EQ(kind, kKindBinary);
    EXPECT_EQ(body, bin);
  }
  EXPECT_EQ(hs.member.sendCounter, 3u);
  EXPECT_EQ(hs.member.receiveCounter, 3u);
  EXPECT_EQ(hs.host.sendCounter, 3u);
  // A kind byte with no body at all is a message too.
  Bytes sealed, body;
  uint8_t kind = 0;
  ASSERT_TRUE(hs.member.seal(7, nullptr, 0, sealed));
  ASSERT_TRUE(openOne(hs.host, sealed, kind, body));
  EXPECT_EQ(kind, 7);
  EXPECT_TRUE(body.empty());
}

TEST(SecureChannel, MessagesOutOfOrderAreRefusedWithoutMovingTheCounter) {
  Handshake hs;
  ASSERT_TRUE(hs.run());
  Bytes first, second, body;
  uint8_t kind = 0;
  const Bytes a = text("uno"), b = text("dos");
  ASSERT_TRUE(hs.member.seal(1, a.data(), a.size(), first));
  ASSERT_TRUE(hs.member.seal(1, b.data(), b.size(), second));
  // The host still expects counter 0 and this was sealed under 1, so the nonce differs and the tag
  // fails. The counter must stay where it is, or the genuine first message could no longer be
  // opened.
  EXPECT_FALSE(openOne(hs.host, second, kind, body));
  EXPECT_EQ(hs.host.receiveCounter, 0u);
  ASSERT_TRUE(openOne(hs.host, first, kind, body));
  // The same bytes fail now because the host has moved on to counter 1; the stream needs no
  // separate replay list.
  EXPECT_FALSE(openOne(hs.host, first, kind, body)); // a replay
  ASSERT_TRUE(openOne(hs.host, second, kind, body));
  EXPECT_EQ(body, b);
  // A seal that fails still spends its counter value: the next message is
  // sealed under the following one, and the gap is never filled.
  EXPECT_FALSE(hs.member.seal(1, a.data(), uint64_t{1} << 40, first));
  // The buffer held the earlier message, so being empty shows that a failed seal clears its
  // output. The claimed length of 2^40 goes far past the 3 bytes of a, so this call relies on the
  // length being refused before the data is read.
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(hs.member.sendCounter, 3u);
  ASSERT_TRUE(hs.member.seal(1, a.data(), a.size(), first));
  // Sealed under 3 while the host waits for 2, the value spent by the failed seal. Setting the
  // host's counter by hand below shows that the message itself is good and only the count is off.
  EXPECT_FALSE(openOne(hs.host, first, kind, body));
  hs.host.receiveCounter = 3;
  EXPECT_TRUE(openOne(hs.host, first, kind, body));
  // A message sealed by the member cannot be opened by the member itself.
  ASSERT_TRUE(hs.member.seal(1, a.data(), a.size(), first));
  // This message was sealed under 4, leaving sendCounter at 5, so the receive counter is set to 4
  // to match. With the nonce equal, the refusal can only come from each direction having its own
  // key.
  hs.member.receiveCounter = hs.member.sendCounter - 1;
  EXPECT_FALSE(openOne(hs.member, first, kind, body));
}

TEST(SecureChannel, EveryFlippedBitOfAStreamMessageIsRefused) {
  Handshake hs;
  ASSERT_TRUE(hs.run());
  const Bytes msg = text("{\"type\":\"PING\",\"ts\":12}");
  Bytes sealed;
  ASSERT_TRUE(hs.member.seal(kKindText, msg.data(), msg.size(), sealed));
  uint8_t kind = 0;
  Bytes body;
  // The 23-byte text seals to 40 bytes, so 320 single-bit changes are tried over kind, body and
  // tag. Bit 13, for example, is byte 1 with mask 0x20.
  for (size_t bit = 0; bit < sealed.size() * 8; ++bit) {
    Bytes bad = sealed;
    bad[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    ASSERT_FALSE(openOne(hs.host, bad, kind, body)) << "bit " << bit;
    ASSERT_TRUE(body.empty());
  }
  // Cut short, down to nothing.
  for (size_t len : {size_t{0}, size_t{15}, size_t{16}, sealed.size() - 1})
    EXPECT_FALSE(openStreamMessage(hs.host, sealed.data(), len, kind, body)) << len;
  // After all those refusals the host must still be at 0, or the untouched message below would not
  // open. Of the lengths just tried, 16 is a tag with no kind byte, one short of the smallest
  // message.
  EXPECT_EQ(hs.host.receiveCounter, 0u);
  ASSERT_TRUE(openOne(hs.host, sealed, kind, body));
  EXPECT_EQ(body, msg);
}

TEST(SecureChannel, NothingIsSealedOrOpenedBeforeReady) {
  SecureChannel ch;
  // Filled beforehand so that the check below can tell a cleared buffer from one that was never
  // touched.
  Bytes out{1, 2, 3};
  const Bytes body = text("hola");
  EXPECT_FALSE(ch.seal(1, body.data(), body.size(), out));
  EXPECT_TRUE(out.empty());
  // A channel that is not ready refuses before it takes a counter value, unlike a seal that fails
  // on a ready channel, which spends one.
  EXPECT_EQ(ch.sendCounter, 0u);
  uint8_t kind = 0;
  Bytes got;
  const Bytes junk(40, 0x11);
  EXPECT_FALSE(openStreamMessage(ch, junk.data(), junk.size(), kind, got));
  // sealDatagram spends a counter value even now.
  EXPECT_TRUE(ch.sealDatagram(5, body.data(), body.size()).empty());
  EXPECT_EQ(ch.voiceSendCounter, 1u);
  EXPECT_FALSE(ch.openDatagram(junk.data(), junk.size(), got));
}

TEST(SecureChannel, WrongHouseKeyMakesFinishFail) {
  Handshake hs;
  // The host answers without noticing, since a hello holds nothing made from the house key. The
  // member finds the mismatch when it checks the host's proof, so run stops at finish and the
  // member's proof is never written.
  EXPECT_FALSE(hs.run("casa-de-prueba-123", "otra-casa"));
  EXPECT_FALSE(hs.member.ready);
  EXPECT_FALSE(hs.host.ready);
  EXPECT_TRUE(hs.proof.empty());
  // The host refuses a proof made with another key as well.
  Handshake other;
  ASSERT_TRUE(makeMemberHello(other.member, other.hello));
  ASSERT_TRUE(hostAnswerHello(other.host, other.hello.data(), other.hello.size(), kKey, other.reply));
  Bytes forged(other.host.expectedProof.begin(), other.host.expectedProof.end());
  // One wrong bit in the last byte, so a comparison that ended early would be caught.
  forged[31] ^= 1;
  EXPECT_FALSE(hostCheckProof(other.host, forged.data(), forged.size()));
  EXPECT_FALSE(other.host.ready);
  forged[31] ^= 1;
  // The bytes are right again here, and only the length of 31 is wrong.
  EXPECT_FALSE(hostCheckProof(other.host, forged.data(), 31));
  EXPECT_FALSE(other.host.ready);
  // Two refusals have not used up the expected proof: the right one is still accepted afterwards.
  EXPECT_TRUE(hostCheckProof(other.host, forged.data(), 32));
}

TEST(SecureChannel, HostRefusesMalformedHellosAndMemberShortReplies) {
  SecureChannel member;
  Bytes hello;
  ASSERT_TRUE(makeMemberHello(member, hello));
  struct Case {
    const char* name;
    Bytes bytes;
  };
  Bytes longer = hello;
  longer.push_back(0);
  Bytes wrongMagic = hello;
  wrongMagic[2] = '2';
  Bytes offCurve = hello;
  // The last byte of Y: 3 bytes of magic, 32 of X, then Y up to offset 66. For a given X only two
  // values of Y lie on the curve, so changing the low bit leaves it.
  offCurve[3 + 63] ^= 1;
  const Case cases[] = {{"98 bytes", Bytes(hello.begin(), hello.end() - 1)},
                        {"100 bytes", longer},
                        {"magic VL2", wrongMagic},
                        {"point off the curve", offCurve},
                        {"empty", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SecureChannel host;
    host.ready = true; // a new hello always restarts the handshake
    // Holds a byte on purpose: a refused hello must clear the reply, so that no stale bytes could
    // be sent.
    Bytes reply{9};
    EXPECT_FALSE(hostAnswerHello(host, c.bytes.data(), c.bytes.size(), kKey, reply));
    EXPECT_TRUE(reply.empty());
    EXPECT_FALSE(host.ready);
  }
  SecureChannel host;
  Bytes reply, proof;
  ASSERT_TRUE(hostAnswerHello(host, hello.data(), hello.size(), kKey, reply));
  Bytes shortReply(reply.begin(), reply.end() - 1);
  EXPECT_FALSE(member.finish(shortReply, kKey, proof));
  EXPECT_FALSE(member.ready);
  EXPECT_EQ(member.transcript, hello); // nothing was taken from a wrong reply
}

// Recomputes the schedule from the primitives alone, with fixed key pairs,
// and checks the channel against it: proofs, the stream key with its nonce
// layout, and the voice key with the datagram layout.
TEST(SecureChannel, KeyScheduleMatchesItsDefinition) {
  // Fixed private keys, and fixed bytes where the randoms go, make the whole schedule repeatable;
  // without them the pinned proof below could not exist.
  const Bytes dMember = unhex("0612465c89a023ab17855b0a6bcebfd3febb53aef84138647b5352e02c10c346");
  const Bytes dHost = unhex("0a0d622a47e48f6bc1038ace438c6f528aa00ad2bd1da5f13ee46bf5f633d71a");
  crypto::EcdhP256 m, h;
  ASSERT_TRUE(m.setPrivate(dMember.data(), dMember.size()));
  ASSERT_TRUE(h.setPrivate(dHost.data(), dHost.size()));
  std::array<uint8_t, 64> mxy{}, hxy{};
  ASSERT_TRUE(m.exportPublic(mxy));
  ASSERT_TRUE(h.exportPublic(hxy));
  Bytes hello = text("VL1");
  hello.insert(hello.end(), mxy.begin(), mxy.end());
  hello.insert(hello.end(), 32, 0xA5);
  Bytes hostHalf(hxy.begin(), hxy.end());
  hostHalf.insert(hostHalf.end(), 32, 0x5A);
  Bytes transcript = hello;
  transcript.insert(transcript.end(), hostHalf.begin(), hostHalf.end());

  // The definition.
  std::array<uint8_t, 32> x{};
  // Worked out from the host's side only. The member reaches the same x from its own private key,
  // which finish confirms further down when it accepts the host's proof.
  ASSERT_TRUE(h.agree(mxy.data(), x));
  Hash32 z{}, th{};
  ASSERT_TRUE(crypto::sha256(x.data(), x.size(), z));
  ASSERT_TRUE(crypto::sha256(transcript.data(), transcript.size(), th));
  uint8_t s[32];
  // The salt and the count of 210000 are part of the protocol: two ends that differ in either get
  // different keys from the same house key.
  ASSERT_TRUE(crypto::pbkdf2Sha256(kKey.data(), kKey.size(), crypto::kStretchSalt.data(),
                                   crypto::kStretchSalt.size(), 210000, s, 32));
  Bytes ikm(z.begin(), z.end());
  ikm.insert(ikm.end(), s, s + 32);
  Hash32 prk{};
  // The extract step of HKDF, with the transcript hash as salt and z followed by the stretched key
  // as input. The keys therefore depend on the handshake messages, the shared point and the house
  // key all at once.
  ASSERT_TRUE(crypto::hmacSha256(th.data(), 32, ikm.data(), ikm.size(), prk));
  // Each key or proof is HMAC(prk, label || transcript hash), without the counter byte that
  // HKDF-Expand would append. The label alone keeps the values apart. EXPECT is used inside
  // because ASSERT returns without a value, which a lambda returning Hash32 cannot do.
  auto value = [&](std::string_view label) {
    Bytes data(label.begin(), label.end());
    data.insert(data.end(), th.begin(), th.end());
    Hash32 out{};
    EXPECT_TRUE(crypto::hmacSha256(prk.data(), 32, data.data(), data.size(), out));
    return out;
  };

  // The channels, with the same key pairs.
  SecureChannel member, host;
  ASSERT_TRUE(member.ecdhKey.setPrivate(dMember.data(), dMember.size()));
  ASSERT_TRUE(host.ecdhKey.setPrivate(dHost.data(), dHost.size()));
  // derive hashes the transcript, so it must be complete, 195 bytes, before the call.
  host.transcript = transcript;
  Hash32 hostProof{}, clientProof{};
  ASSERT_TRUE(host.derive(hello.data() + 3, kKey, false, hostProof, clientProof));
  EXPECT_EQ(hostProof, value(crypto::kLabelHostProof));
  EXPECT_EQ(clientProof, value(crypto::kLabelClientProof));
  Bytes reply = hostHalf;
  reply.insert(reply.end(), hostProof.begin(), hostProof.end());
  // The member starts from its hello alone; finish adds the 96 bytes from the reply before it
  // derives.
  member.transcript = hello;
  Bytes proof;
  ASSERT_TRUE(member.finish(reply, kKey, proof));
  EXPECT_EQ(proof, Bytes(clientProof.begin(), clientProof.end()));
  // Set by hand because hostAnswerHello, which normally stores it, is bypassed to keep the fixed
  // key pair.
  host.expectedProof = clientProof;
  ASSERT_TRUE(hostCheckProof(host, proof.data(), proof.size()));

  // Pinned: a change of a label, the salt or the schedule breaks every
  // other PC, so it must show here.
  EXPECT_EQ(hex(hostProof.data(), 32),
            "203bad066bc6dfe80fb2cf1785ec94cb024681026702edccb0d50e4960668f54");

  // Member to host, counter 1: nonce 00000000 || 01 00 .. 00.
  const Bytes body = text("hola");
  Bytes sealed;
  ASSERT_TRUE(member.seal(kKindText, body.data(), body.size(), sealed)); // counter 0
  ASSERT_TRUE(member.seal(kKindText, body.data(), body.size(), sealed)); // counter 1
  const Hash32 up = value(crypto::kLabelStreamToHost);
  crypto::AesGcm256 raw;
  ASSERT_TRUE(raw.set(up.data()));
  uint8_t nonce[12] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  // 21 sealed bytes minus the 16-byte tag leave 5, the kind and "hola". The tag sits behind the
  // ciphertext, hence the pointer sealed.data() + plain.size().
  Bytes plain(sealed.size() - 16);
  ASSERT_TRUE(raw.open(nonce, sealed.data(), plain.size(), sealed.data() + plain.size(),
                       plain.data()));
  EXPECT_EQ(plain, (Bytes{1, 'h', 'o', 'l', 'a'}));
  const Hash32 down = value(crypto::kLabelStreamToMember);
  ASSERT_TRUE(host.seal(kKindBinary, body.data(), body.size(), sealed)); // counter 0
  ASSERT_TRUE(raw.set(down.data()));
  // Byte 4 is the low byte of the little-endian counter. The host has sealed nothing yet, so its
  // own count is at 0 although the member's is at 2.
  nonce[4] = 0;
  ASSERT_TRUE(raw.open(nonce, sealed.data(), plain.size(), sealed.data() + plain.size(),
                       plain.data()));
  EXPECT_EQ(plain, (Bytes{2, 'h', 'o', 'l', 'a'}));

  // Voice to the host: 'S', session, counter, then GCM under the counter.
  const Bytes dgram = member.sealDatagram(0x01020304, body.data(), body.size());
  // 29 = 1 type byte + 4 of session + 8 of counter + 16 of tag. There is no kind byte, so the
  // plaintext is the body as it stands.
  ASSERT_EQ(dgram.size(), 29 + body.size());
  EXPECT_EQ(Bytes(dgram.begin(), dgram.begin() + 13),
            (Bytes{'S', 4, 3, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
  const Hash32 voiceUp = value(crypto::kLabelVoiceToHost);
  ASSERT_TRUE(raw.set(voiceUp.data()));
  uint8_t vnonce[12] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  Bytes vplain(body.size());
  ASSERT_TRUE(raw.open(vnonce, dgram.data() + 13, body.size(), dgram.data() + 13 + body.size(),
                       vplain.data()));
  EXPECT_EQ(vplain, body);
  const Hash32 voiceDown = value(crypto::kLabelVoiceToMembers);
  const Bytes back = host.sealDatagram(9, body.data(), body.size());
  // The nonce is used again unchanged: the host counts its own datagrams and this is its first,
  // also number 1. The different key is what keeps the two directions apart.
  ASSERT_TRUE(raw.set(voiceDown.data()));
  ASSERT_TRUE(raw.open(vnonce, back.data() + 13, body.size(), back.data() + 13 + body.size(),
                       vplain.data()));
  EXPECT_EQ(vplain, body);
}

// A datagram sealed by the member with a chosen counter.
Bytes datagramWithCounter(SecureChannel& sender, uint64_t counter, const Bytes& plain) {
  // sealDatagram adds one before it uses the counter, so the value is set one lower.
  sender.voiceSendCounter = counter - 1; // wraps for counter 0 as it would after 2^64 sends
  return sender.sealDatagram(77, plain.data(), plain.size());
}

TEST(SecureChannel, DatagramReplayWindow) {
  Handshake hs;
  ASSERT_TRUE(hs.run());
  const Bytes voice = text("VLV1");
  struct Step {
    uint64_t counter;
    bool accepted;
  };
  // The window reaches 63 below the highest counter accepted. With 100 as highest, 37 is 63 behind
  // and passes once, while 36 is 64 behind and is refused; with 200 the same edge lies between 137
  // and 136. Counter 0 is refused even on a fresh channel, where voiceHighest is also 0. The
  // largest 64-bit value is there to catch arithmetic that wraps.
  const Step steps[] = {{0, false},  {1, true},   {3, true},   {2, true},   {2, false},
                        {3, false},  {0, false},  {100, true}, {36, false}, {37, true},
                        {37, false}, {0, false},
                        {99, true},  {200, true}, {100, false}, {150, true}, {137, true},
                        {136, false}, {std::numeric_limits<uint64_t>::max(), true},
                        {std::numeric_limits<uint64_t>::max(), false}, {1, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE("counter " + std::to_string(s.counter));
    const Bytes d = datagramWithCounter(hs.member, s.counter, voice);
    ASSERT_EQ(d.size(), 33u);
    Bytes plain;
    // Remembered so that a refused datagram can be shown to leave both the highest counter and the
    // window bits alone.
    const uint64_t highBefore = hs.host.voiceHighest, windowBefore = hs.host.voiceWindow;
    EXPECT_EQ(hs.host.openDatagram(d.data(), d.size(), plain), s.accepted);
    if (s.accepted) {
      EXPECT_EQ(plain, voice);
    } else {
      EXPECT_TRUE(plain.empty());
      EXPECT_EQ(hs.host.voiceHighest, highBefore);
      EXPECT_EQ(hs.host.voiceWindow, windowBefore);
    }
  }
}

TEST(SecureChannel, TamperedDatagramsMoveNothing) {
  Handshake hs;
  ASSERT_TRUE(hs.run());
  Bytes voice(173, 0x42);
  voice[0] = 'V';
  const Bytes good = hs.member.sealDatagram(12, voice.data(), voice.size());
  ASSERT_EQ(good.size(), 29 + 173u);
  Bytes plain;
  for (size_t i = 0; i < good.size(); ++i) {
    if (i >= 1 && i <= 4) continue; // the session id, checked below
    for (int bit = 0; bit < 8; ++bit) {
      Bytes bad = good;
      // This includes the clear counter in bytes 5 to 12. A flip in byte 12 claims a huge counter;
      // if the window moved before the tag was checked, that one forgery would shut out the
      // genuine datagrams that follow.
      bad[i] ^= static_cast<uint8_t>(1u << bit);
      ASSERT_FALSE(hs.host.openDatagram(bad.data(), bad.size(), plain)) << i << ":" << bit;
      ASSERT_EQ(hs.host.voiceHighest, 0u);
      ASSERT_EQ(hs.host.voiceWindow, 0u);
    }
  }
  // Exactly header plus tag, with no ciphertext between them, is below the smallest datagram that
  // can be opened.
  EXPECT_FALSE(hs.host.openDatagram(good.data(), 29, plain));
  Bytes shortOne = hs.member.sealDatagram(12, nullptr, 0);
  ASSERT_EQ(shortOne.size(), 29u); // an empty plaintext seals but can never be opened
  EXPECT_FALSE(hs.host.openDatagram(shortOne.data(), shortOne.size(), plain));
  // The session id is neither authenticated nor read by the channel.
  Bytes otherSession = good;
  otherSession[1] ^= 0xFF;
  otherSession[4] ^= 0x80;
  ASSERT_TRUE(hs.host.openDatagram(otherSession.data(), otherSession.size(), plain));
  EXPECT_EQ(plain, voice);
  // Still 1, the counter of good. The empty datagram took counter 2 on the sending side but was
  // refused, so it did not move the host.
  EXPECT_EQ(hs.host.voiceHighest, 1u);
  EXPECT_FALSE(hs.host.openDatagram(good.data(), good.size(), plain)); // now a replay
  // Datagrams go one way: the member cannot open its own.
  const Bytes next = hs.member.sealDatagram(12, voice.data(), voice.size());
  EXPECT_FALSE(hs.member.openDatagram(next.data(), next.size(), plain));
  EXPECT_TRUE(hs.host.openDatagram(next.data(), next.size(), plain));
}

TEST(SecureChannel, DatagramCountersSpentBeforeReadyStaySpent) {
  Handshake hs;
  ASSERT_TRUE(makeMemberHello(hs.member, hs.hello));
  const Bytes voice = text("VLV1");
  // Spends counter 1 before there is any key. finish later sets the counter back to 0, so the
  // first real datagram is number 1 again.
  EXPECT_TRUE(hs.member.sealDatagram(1, voice.data(), voice.size()).empty());
  ASSERT_TRUE(hostAnswerHello(hs.host, hs.hello.data(), hs.hello.size(), kKey, hs.reply));
  // derive starts the counters again.
  ASSERT_TRUE(hs.member.finish(hs.reply, kKey, hs.proof));
  EXPECT_EQ(hs.member.voiceSendCounter, 0u);
  // Not ready on the host yet: its datagrams are refused, counters spent.
  EXPECT_TRUE(hs.host.sealDatagram(1, voice.data(), voice.size()).empty());
  // The host derived its keys while answering the hello, so this spent value is not reset by the
  // proof check that follows.
  EXPECT_EQ(hs.host.voiceSendCounter, 1u);
  const Bytes early = hs.member.sealDatagram(1, voice.data(), voice.size());
  Bytes plain;
  // Refused only because the host has not seen the proof. The refusal does not mark counter 1 as
  // seen, so the same bytes open once the proof is accepted.
  EXPECT_FALSE(hs.host.openDatagram(early.data(), early.size(), plain));
  ASSERT_TRUE(hostCheckProof(hs.host, hs.proof.data(), hs.proof.size()));
  EXPECT_TRUE(hs.host.openDatagram(early.data(), early.size(), plain));
  const Bytes d = hs.host.sealDatagram(1, voice.data(), voice.size());
  ASSERT_FALSE(d.empty());
  // Byte 5 is the low byte of the counter, behind the type byte and four session bytes.
  EXPECT_EQ(d[5], 2); // the second counter value
  EXPECT_TRUE(hs.member.openDatagram(d.data(), d.size(), plain));
}

TEST(SecureChannel, DatagramsFromManyThreads) {
  Handshake hs;
  ASSERT_TRUE(hs.run());
  const Bytes voice = text("VLV_OK");
  constexpr int kThreads = 4, kEach = 200;
  std::vector<std::vector<Bytes>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread appends only to its own inner vector, so the one thing shared here is the host
      // channel and its counter.
      for (int i = 0; i < kEach; ++i) made[t].push_back(hs.host.sealDatagram(1, voice.data(), voice.size()));
    });
  // The join must come before made is read by the second group of threads.
  for (auto& th : threads) th.join();
  threads.clear();
  // One zeroed tally per datagram, indexed by batch and position: batch 2, message 5 is slot 405.
  // The size is fixed at the start, since atomics can be neither copied nor moved.
  std::vector<std::atomic<int>> times(kThreads * kEach);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      Bytes plain;
      // Each twice, from two threads: the replay must lose either way.
      for (int round = 0; round < 2; ++round) {
        // Thread t opens batch t and then the next one round. Batch 1 is tried by thread 1 in its
        // first round and by thread 0 in its second, possibly at the same moment.
        const int from = (t + round) % kThreads;
        for (int i = 0; i < kEach; ++i) {
          const Bytes& d = made[from][i];
          if (hs.member.openDatagram(d.data(), d.size(), plain)) ++times[from * kEach + i];
        }
      }
    });
  for (auto& th : threads) th.join();
  // Interleaving can push a counter out of the window before it is seen, so
  // not every one need arrive; none may arrive twice.
  int accepted = 0;
  for (auto& n : times) {
    ASSERT_LE(n.load(), 1);
    accepted += n.load();
  }
  EXPECT_GT(accepted, 0);
  // Exactly 800: an increment lost between threads would give two datagrams the same counter, and
  // so the same nonce under one key.
  EXPECT_EQ(hs.host.voiceSendCounter, uint64_t{kThreads * kEach});
}

TEST(SecureChannel, StretchIsCachedAndTheCacheIsEmptiedWhenFull) {
  const auto a = crypto::stretch("clave-uno");
  ASSERT_TRUE(a);
  uint8_t expect[32];
  ASSERT_TRUE(crypto::pbkdf2Sha256("clave-uno", 9, crypto::kStretchSalt.data(), 18, 210000, expect,
                                   32));
  EXPECT_EQ(std::memcmp(a->data(), expect, 32), 0);
  // The cache is shared by the whole process and earlier tests have filled it by some amount, so
  // sizes are compared with this value instead of a fixed number.
  const size_t before = crypto::stretchCacheSize();
  EXPECT_EQ(crypto::stretch("clave-uno"), a);
  EXPECT_EQ(crypto::stretchCacheSize(), before);
  EXPECT_NE(crypto::stretch("clave-dos"), a);
  // Fill to nine whatever earlier tests left, then one more empties it.
  int n = 0;
  while (crypto::stretchCacheSize() < 9) ASSERT_TRUE(crypto::stretch("relleno-" + std::to_string(n++)));
  EXPECT_EQ(crypto::stretchCacheSize(), 9u);
  ASSERT_TRUE(crypto::stretch("la-decima"));
  // One, not zero: the cache is emptied first and the new entry is then stored.
  EXPECT_EQ(crypto::stretchCacheSize(), 1u);
  // The entry was dropped with the others, so it is worked out again and added, which brings the
  // size to 2. The result held in a since the start is still usable and equal.
  EXPECT_EQ(crypto::stretch("clave-uno"), a);
  EXPECT_EQ(crypto::stretchCacheSize(), 2u);
}

} // namespace
} // namespace vl

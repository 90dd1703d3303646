#pragma once
// Key agreement, proof of the house key and sealing for one connection.
//
// Handshake (inside binary frames): the member's hello is "VL1" + its 96-byte
// half, the host's reply its own half + the host proof (128 bytes), the
// member's last message the client proof (32 bytes). A half is X||Y of an
// ephemeral P-256 point followed by 32 random bytes. The transcript is the
// hello followed by the host's half (195 bytes).
//
// Key schedule (not HKDF):
//   Z   = SHA-256(raw shared x-coordinate)
//   S   = stretch(house key)                 (PBKDF2-HMAC-SHA256, cached)
//   th  = SHA-256(transcript)
//   PRK = HMAC(key = th, Z || S)
//   value(label) = HMAC(key = PRK, label || th)
// for the two proofs and the four AES-256-GCM keys.

#include "platform/crypto.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace vl {
namespace crypto {

// The label texts and the stretching salt. Every PC must use these exact
// bytes: two builds with other texts cannot talk to each other.
inline constexpr std::string_view kLabelHostProof = "vl-hostprf";
inline constexpr std::string_view kLabelClientProof = "vl-clientprf";
inline constexpr std::string_view kLabelStreamToHost = "vl-stream-c2h1";
inline constexpr std::string_view kLabelStreamToMember = "vl-stream-h2c1";
inline constexpr std::string_view kLabelVoiceToHost = "vl-voice-c2h1";
inline constexpr std::string_view kLabelVoiceToMembers = "vl-voice-h2all1";
inline constexpr std::string_view kStretchSalt = "velmora-house-key1";
inline constexpr uint32_t kStretchIterations = 210000;

// HMAC-SHA256; empty when the library cannot compute it.
std::optional<Hash32> hmac(const uint8_t* key, size_t keyLen, const std::vector<uint8_t>& data);

// PBKDF2 of the house key text, computed once per distinct text and cached
// (at most 9 entries; the cache is emptied rather than trimmed). Callers are
// serialised, also during the derivation. Empty when the derivation fails
// (nothing is cached then).
std::optional<Hash32> stretch(std::string_view houseKey);
// Entries in the stretch cache, for tests.
size_t stretchCacheSize();

// One AES-256-GCM key; nonces are 4 zero bytes and a 64-bit little-endian
// counter.
class Cipher {
public:
  bool set(const Hash32& key);
  bool hasKey() const { return aes_.hasKey(); }
  void reset() { aes_.reset(); }
  // out receives headLen + bodyLen ciphertext bytes and the 16-byte tag.
  bool seal(uint64_t counter, const uint8_t* head, size_t headLen, const uint8_t* body,
            size_t bodyLen, uint8_t* out);
  // cipher holds len ciphertext bytes followed by the tag; the first headLen
  // plaintext bytes go to headOut, the rest to bodyOut.
  bool open(uint64_t counter, const uint8_t* cipher, size_t len, uint8_t* headOut, size_t headLen,
            uint8_t* bodyOut);

private:
  AesGcm256 aes_;
};

} // namespace crypto

inline constexpr size_t kHalfSize = 96;
inline constexpr size_t kHelloSize = 99;
inline constexpr size_t kReplySize = 128;
inline constexpr size_t kProofSize = 32;
inline constexpr size_t kTagSize = 16;
inline constexpr size_t kDatagramHeader = 13;
inline constexpr std::string_view kHelloMagic = "VL1";

// Message kinds, the first plaintext byte of a sealed stream message.
inline constexpr uint8_t kKindText = 1;
inline constexpr uint8_t kKindBinary = 2;

// One connection's handshake state and keys. The members are open because
// both receivers (the member's client and the host's connection) drive the
// handshake through them; the shared steps live in transport/stream_rules.h.
//
// Threads: seal runs under the owner's send lock, the stream opening rule on
// the connection's reader; sealDatagram and openDatagram take mutex and may
// run on any thread.
class SecureChannel {
public:
  SecureChannel() = default;
  SecureChannel(const SecureChannel&) = delete;
  SecureChannel& operator=(const SecureChannel&) = delete;

  // A new key pair; appends this side's 96-byte half.
  bool appendOwnHalf(std::vector<uint8_t>& out);
  // Agrees with the peer's half (its first 64 bytes are read), writes both
  // proofs and installs the four keys for the given role. Consumes the key
  // pair; resets counters and window; leaves ready alone.
  bool derive(const uint8_t* peerHalf, std::string_view houseKey, bool member,
              crypto::Hash32& hostProof, crypto::Hash32& clientProof);
  // Member's last step: checks the host's 128-byte reply and gives the proof
  // to send. True makes the channel ready.
  bool finish(const std::vector<uint8_t>& reply, std::string_view houseKey,
              std::vector<uint8_t>& proof);
  // kind + body sealed under sendCounter, which is used up even when the
  // encryption fails. Refused (out empty, counter unchanged) before ready.
  bool seal(uint8_t kind, const uint8_t* body, uint64_t length, std::vector<uint8_t>& out);
  // A whole voice datagram; empty on failure. A counter value is used up on
  // every call, also before ready.
  std::vector<uint8_t> sealDatagram(uint32_t session, const uint8_t* plain, size_t length);
  // Opens a voice datagram with the 64-counter replay window; a refusal
  // changes nothing. The session-id bytes are neither read nor authenticated.
  bool openDatagram(const uint8_t* data, size_t length, std::vector<uint8_t>& plain);

  crypto::EcdhP256 ecdhKey;
  std::vector<uint8_t> transcript;
  crypto::Hash32 expectedProof{};
  crypto::Cipher sendCipher;
  crypto::Cipher receiveCipher;
  uint64_t sendCounter = 0;
  uint64_t receiveCounter = 0;
  std::atomic<bool> ready{false};
  std::mutex mutex;
  crypto::Cipher voiceSendCipher;
  crypto::Cipher voiceReceiveCipher;
  uint64_t voiceSendCounter = 0;
  uint64_t voiceHighest = 0;
  uint64_t voiceWindow = 0;
};

} // namespace vl

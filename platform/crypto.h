#pragma once
// The program's cryptographic primitives. Only this layer talks to the
// crypto library; everything else sees bytes in and bytes out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vl::crypto {

using Bytes = std::vector<uint8_t>;
using Hash32 = std::array<uint8_t, 32>;

// Bytes from the kernel's generator (getrandom). False when it fails; never
// falls back to a weaker source.
bool randomBytes(void* out, size_t n);

bool sha1(const void* data, size_t len, std::array<uint8_t, 20>& out);
bool sha256(const void* data, size_t len, Hash32& out);

// One-shot hash by algorithm name ("SHA256" or "SHA1"); N must match the
// algorithm's output size.
template <size_t N>
bool digest(std::string_view algorithm, const void* data, size_t len, std::array<uint8_t, N>& out) {
  if constexpr (N == 32) {
    if (algorithm == "SHA256") return sha256(data, len, out);
  } else if constexpr (N == 20) {
    if (algorithm == "SHA1") return sha1(data, len, out);
  }
  return false;
}

bool hmacSha256(const void* key, size_t keyLen, const void* data, size_t len, Hash32& out);

bool pbkdf2Sha256(const void* password, size_t passwordLen, const void* salt, size_t saltLen,
                  uint32_t iterations, uint8_t* out, size_t outLen);

// Byte-wise comparison whose time does not depend on where the inputs differ.
bool constantTimeEqual(const void* a, const void* b, size_t len);

// Overwrites secret bytes in a way the compiler may not drop.
void secureZero(void* p, size_t len);

// One ephemeral ECDH P-256 key pair. The public half travels as X||Y
// (64 bytes, each big-endian): the uncompressed point without its 0x04 byte.
class EcdhP256 {
public:
  EcdhP256();
  ~EcdhP256();
  EcdhP256(EcdhP256&&) noexcept;
  EcdhP256& operator=(EcdhP256&&) noexcept;
  EcdhP256(const EcdhP256&) = delete;
  EcdhP256& operator=(const EcdhP256&) = delete;

  bool generate();
  // Takes a known private scalar (big-endian, leading zero bytes allowed);
  // the public point is derived from it. Refuses 0 and values >= the order.
  bool setPrivate(const uint8_t* scalar, size_t len);
  bool hasKey() const;
  void reset();
  // This side's public point as X||Y.
  bool exportPublic(std::array<uint8_t, 64>& xy) const;
  // The raw shared x-coordinate with the peer's X||Y point. Refuses a point
  // that is not on the curve.
  bool agree(const uint8_t* peerXY, std::array<uint8_t, 32>& sharedX) const;
  // True when X||Y names a point on P-256 (the import check on its own).
  static bool isValidPublic(const uint8_t* peerXY);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// An AES-256-GCM key with one cipher context kept for its life (the key
// schedule is made once in set). Not thread-safe: its owner serialises use.
class AesGcm256 {
public:
  static constexpr size_t kKeySize = 32;
  static constexpr size_t kNonceSize = 12;
  static constexpr size_t kTagSize = 16;

  AesGcm256();
  ~AesGcm256();
  AesGcm256(AesGcm256&&) noexcept;
  AesGcm256& operator=(AesGcm256&&) noexcept;
  AesGcm256(const AesGcm256&) = delete;
  AesGcm256& operator=(const AesGcm256&) = delete;

  bool set(const uint8_t* key32);
  bool hasKey() const;
  void reset();

  // out receives len bytes of ciphertext followed by the 16-byte tag.
  bool seal(const uint8_t* nonce12, const uint8_t* plain, size_t len, uint8_t* out);
  // cipher is len bytes of ciphertext and tag the 16-byte tag; out receives
  // len plaintext bytes. False when the tag does not match.
  bool open(const uint8_t* nonce12, const uint8_t* cipher, size_t len, const uint8_t* tag,
            uint8_t* out);

  // The same over a plaintext in two pieces, so a caller can put a header
  // byte in front of a body without copying the body. seal2 writes
  // headLen + bodyLen ciphertext bytes and then the tag to out; open2 puts
  // the first headLen plaintext bytes to headOut and the rest to bodyOut and
  // wipes both when the tag does not match.
  bool seal2(const uint8_t* nonce12, const uint8_t* head, size_t headLen, const uint8_t* body,
             size_t bodyLen, uint8_t* out);
  bool open2(const uint8_t* nonce12, const uint8_t* cipher, size_t len, const uint8_t* tag,
             uint8_t* headOut, size_t headLen, uint8_t* bodyOut);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace vl::crypto

/*
 * Wraps OpenSSL and the kernel's random generator for hashing, key derivation, P-256 key agreement
 * and AES-256-GCM. Failures come back as false, with no error detail kept. The two key classes own
 * their OpenSSL objects through Impl: a key must be generated or set before use, setting one first
 * drops the old one, and a moved-from object counts as having no key. The GCM methods all work on
 * one context per object, keyed once and given a fresh nonce for each message.
 */
#include "platform/crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/params.h>

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace vl::crypto {

// Loops because getrandom may deliver fewer bytes than asked or be interrupted by a signal. On
// false the buffer may be partly filled and must not be used.
bool randomBytes(void* out, size_t n) {
  auto* p = static_cast<uint8_t*>(out);
  while (n > 0) {
    ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

namespace {

// out must have room for the whole digest of md: EVP_Digest writes it before the length is
// compared with expect.
bool evpDigest(const EVP_MD* md, const void* data, size_t len, uint8_t* out, unsigned expect) {
  unsigned outLen = 0;
  if (EVP_Digest(data, len, out, &outLen, md, nullptr) != 1) return false;
  return outLen == expect;
}

} // namespace

bool sha1(const void* data, size_t len, std::array<uint8_t, 20>& out) {
  return evpDigest(EVP_sha1(), data, len, out.data(), 20);
}

bool sha256(const void* data, size_t len, Hash32& out) {
  return evpDigest(EVP_sha256(), data, len, out.data(), 32);
}

bool hmacSha256(const void* key, size_t keyLen, const void* data, size_t len, Hash32& out) {
  static const uint8_t kNoKey = 0;
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  if (mac == nullptr) return false;
  EVP_MAC_CTX* ctx = EVP_MAC_CTX_new(mac);
  bool ok = false;
  if (ctx != nullptr) {
    char digestName[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end(),
    };
    size_t outLen = 0;
    // EVP_MAC_init reads a null key as "no new key", so an empty key needs a real address. With
    // length 0 the byte behind it is not used.
    const auto* k = keyLen ? static_cast<const uint8_t*>(key) : &kNoKey;
    ok = EVP_MAC_init(ctx, k, keyLen, params) == 1 &&
         EVP_MAC_update(ctx, static_cast<const uint8_t*>(data), len) == 1 &&
         EVP_MAC_final(ctx, out.data(), &outLen, out.size()) == 1 && outLen == 32;
    EVP_MAC_CTX_free(ctx);
  }
  EVP_MAC_free(mac);
  return ok;
}

bool pbkdf2Sha256(const void* password, size_t passwordLen, const void* salt, size_t saltLen,
                  uint32_t iterations, uint8_t* out, size_t outLen) {
  // Zero rounds or zero output bytes are refused here instead of being left to the library.
  if (iterations == 0 || outLen == 0) return false;
  static const char kEmpty = 0;
  // An empty password or salt may come with a null pointer; a valid address stands in for it, with
  // the length still 0.
  const char* pw = passwordLen ? static_cast<const char*>(password) : &kEmpty;
  const uint8_t* s = saltLen ? static_cast<const uint8_t*>(salt) : reinterpret_cast<const uint8_t*>(&kEmpty);
  return PKCS5_PBKDF2_HMAC(pw, static_cast<int>(passwordLen), s, static_cast<int>(saltLen),
                           static_cast<int>(iterations), EVP_sha256(), static_cast<int>(outLen),
                           out) == 1;
}

// Looks at every byte whatever it finds, so the time taken does not tell where the first
// difference lies. Length 0 compares equal.
bool constantTimeEqual(const void* a, const void* b, size_t len) {
  // volatile makes the compiler perform each read, so it cannot turn the loop into one that stops
  // early.
  const auto* x = static_cast<const volatile uint8_t*>(a);
  const auto* y = static_cast<const volatile uint8_t*>(b);
  uint8_t diff = 0;
  for (size_t i = 0; i < len; ++i) diff |= static_cast<uint8_t>(x[i] ^ y[i]);
  return diff == 0;
}

// A plain memset before a buffer goes out of scope may be optimised away; OPENSSL_cleanse is not.
void secureZero(void* p, size_t len) {
  if (p != nullptr && len > 0) OPENSSL_cleanse(p, len);
}

// ---------------------------------------------------------------- ECDH P-256

struct EcdhP256::Impl {
  EVP_PKEY* key = nullptr;
  ~Impl() { EVP_PKEY_free(key); }
};

EcdhP256::EcdhP256() : impl_(std::make_unique<Impl>()) {}
EcdhP256::~EcdhP256() = default;
// Moving leaves the source with a null impl_, which is why hasKey tests the pointer and reset
// creates a new Impl.
EcdhP256::EcdhP256(EcdhP256&&) noexcept = default;
EcdhP256& EcdhP256::operator=(EcdhP256&&) noexcept = default;

namespace {

// Builds a P-256 public key from X||Y; the provider checks the point lies on
// the curve when it is imported.
EVP_PKEY* importPublic(const uint8_t* xy) {
  // The uncompressed point format: the byte 0x04, then 32 bytes of X and 32 of Y. xy must
  // therefore point to 64 readable bytes, as no length is passed.
  uint8_t point[65];
  point[0] = 0x04;
  std::memcpy(point + 1, xy, 64);
  char group[] = "P-256";
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, group, 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point),
      OSSL_PARAM_construct_end(),
  };
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  if (ctx == nullptr) return nullptr;
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_fromdata_init(ctx) != 1 ||
      EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) != 1) {
    key = nullptr;
  }
  EVP_PKEY_CTX_free(ctx);
  if (key == nullptr) return nullptr;
  // fromdata decodes the point; check it explicitly as well.
  EVP_PKEY_CTX* check = EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr);
  bool onCurve = check != nullptr && EVP_PKEY_public_check(check) == 1;
  EVP_PKEY_CTX_free(check);
  if (!onCurve) {
    EVP_PKEY_free(key);
    return nullptr;
  }
  // The caller owns the key and frees it with EVP_PKEY_free.
  return key;
}

} // namespace

// The old key is gone even when generation fails; the object then holds none.
bool EcdhP256::generate() {
  reset();
  impl_->key = EVP_EC_gen("P-256");
  return impl_->key != nullptr;
}

// Builds the key pair from a big-endian private scalar, computing the public point itself as
// scalar times the curve's generator. On failure the object is left without a key.
bool EcdhP256::setPrivate(const uint8_t* scalar, size_t len) {
  reset();
  // Length is only a rough bound, since leading zero bytes are allowed; the value is checked
  // against the group order below.
  if (scalar == nullptr || len == 0 || len > 66) return false;
  EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  BIGNUM* d = BN_bin2bn(scalar, static_cast<int>(len), nullptr);
  EC_POINT* pub = group ? EC_POINT_new(group) : nullptr;
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY_CTX* ctx = nullptr;
  uint8_t point[65];
  // The order matters: the null checks come before the calls that use those pointers. A scalar
  // must lie from 1 to the group order minus one, so zero and the order itself are refused.
  bool ok = group != nullptr && d != nullptr && pub != nullptr && bld != nullptr &&
            !BN_is_zero(d) && BN_cmp(d, EC_GROUP_get0_order(group)) < 0 &&
            EC_POINT_mul(group, pub, d, nullptr, nullptr, nullptr) == 1 &&
            EC_POINT_point2oct(group, pub, POINT_CONVERSION_UNCOMPRESSED, point, sizeof point,
                               nullptr) == sizeof point;
  if (ok) {
    ok = OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, "P-256", 0) == 1 &&
         OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_PRIV_KEY, d) == 1 &&
         OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point) == 1;
    params = ok ? OSSL_PARAM_BLD_to_param(bld) : nullptr;
    ctx = params ? EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr) : nullptr;
    EVP_PKEY* key = nullptr;
    ok = ctx != nullptr && EVP_PKEY_fromdata_init(ctx) == 1 &&
         EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_KEYPAIR, params) == 1;
    // impl_ takes ownership only on success; otherwise the key, if one was made, is freed here.
    impl_->key = ok ? key : nullptr;
    if (!ok) EVP_PKEY_free(key);
  }
  // Reached on success and failure alike; these free functions accept null, so steps that never
  // ran need no test.
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  EC_POINT_free(pub);
  // Wipes the copy of the private scalar before releasing it.
  BN_clear_free(d);
  EC_GROUP_free(group);
  return ok;
}

bool EcdhP256::hasKey() const { return impl_ && impl_->key != nullptr; }

void EcdhP256::reset() {
  if (!impl_) impl_ = std::make_unique<Impl>();
  EVP_PKEY_free(impl_->key);
  impl_->key = nullptr;
}

bool EcdhP256::exportPublic(std::array<uint8_t, 64>& xy) const {
  if (!hasKey()) return false;
  uint8_t point[65];
  size_t len = 0;
  if (EVP_PKEY_get_octet_string_param(impl_->key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point,
                                      &len) != 1)
    return false;
  // Only the uncompressed form has X and Y at fixed places, so another encoding is refused rather
  // than copied wrongly.
  if (len != 65 || point[0] != 0x04) return false;
  std::memcpy(xy.data(), point + 1, 64);
  return true;
}

// Gives the raw X coordinate of the shared point, the same 32 bytes on both sides. The peer's
// point is checked by importPublic first, and sharedX counts only when true is returned.
bool EcdhP256::agree(const uint8_t* peerXY, std::array<uint8_t, 32>& sharedX) const {
  if (!hasKey()) return false;
  EVP_PKEY* peer = importPublic(peerXY);
  if (peer == nullptr) return false;
  bool ok = false;
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_pkey(nullptr, impl_->key, nullptr);
  if (ctx != nullptr && EVP_PKEY_derive_init(ctx) == 1 && EVP_PKEY_derive_set_peer(ctx, peer) == 1) {
    // len goes in as the room available and comes back as the bytes written.
    size_t len = sharedX.size();
    ok = EVP_PKEY_derive(ctx, sharedX.data(), &len) == 1 && len == 32;
  }
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(peer);
  return ok;
}

// Runs the same import as agree, so a point accepted here also passes agree's check of the peer.
// Freeing does not change the pointer, and the comparison afterwards only tests it for null.
bool EcdhP256::isValidPublic(const uint8_t* peerXY) {
  EVP_PKEY* key = importPublic(peerXY);
  EVP_PKEY_free(key);
  return key != nullptr;
}

// ---------------------------------------------------------------- AES-256-GCM

struct AesGcm256::Impl {
  // Shared by sealing and opening, each of which resets its direction and nonce. Two threads must
  // not use one object at the same time, or their messages would mix.
  EVP_CIPHER_CTX* ctx = nullptr;
  bool keyed = false;
  ~Impl() { EVP_CIPHER_CTX_free(ctx); }
};

AesGcm256::AesGcm256() : impl_(std::make_unique<Impl>()) {}
AesGcm256::~AesGcm256() = default;
AesGcm256::AesGcm256(AesGcm256&&) noexcept = default;
AesGcm256& AesGcm256::operator=(AesGcm256&&) noexcept = default;

void AesGcm256::reset() {
  if (!impl_) impl_ = std::make_unique<Impl>();
  EVP_CIPHER_CTX_free(impl_->ctx);
  impl_->ctx = nullptr;
  impl_->keyed = false;
}

bool AesGcm256::hasKey() const { return impl_ && impl_->keyed; }

bool AesGcm256::set(const uint8_t* key32) {
  reset();
  impl_->ctx = EVP_CIPHER_CTX_new();
  // The GCM key schedule serves both directions; each call below only picks
  // the direction and the nonce.
  if (impl_->ctx == nullptr ||
      EVP_CipherInit_ex(impl_->ctx, EVP_aes_256_gcm(), nullptr, key32, nullptr, 1) != 1) {
    // Drops the half-prepared context, so hasKey stays false.
    reset();
    return false;
  }
  impl_->keyed = true;
  return true;
}

namespace {

// EVP_CipherUpdate takes its length as an int, so a whole message is held to this many bytes.
constexpr size_t kMaxPiece = static_cast<size_t>(INT32_MAX);
constexpr size_t kSmallMessage = 1024;

bool cipherUpdate(EVP_CIPHER_CTX* c, uint8_t* out, const uint8_t* in, size_t len) {
  // An empty piece may have a null pointer, and a null output would make GCM take the input as
  // additional data instead of encrypting it.
  if (len == 0) return true;
  int outLen = 0;
  return EVP_CipherUpdate(c, out, &outLen, in, static_cast<int>(len)) == 1 &&
         static_cast<size_t>(outLen) == len;
}

} // namespace

bool AesGcm256::seal(const uint8_t* nonce12, const uint8_t* plain, size_t len, uint8_t* out) {
  return seal2(nonce12, nullptr, 0, plain, len, out);
}

bool AesGcm256::open(const uint8_t* nonce12, const uint8_t* cipher, size_t len, const uint8_t* tag,
                     uint8_t* out) {
  return open2(nonce12, cipher, len, tag, nullptr, 0, out);
}

// Encrypts head and body as one continuous message, so the result equals sealing them joined. out
// needs headLen + bodyLen + kTagSize bytes. The caller must not repeat a nonce under one key: in
// GCM that exposes relations between messages and allows forged tags.
bool AesGcm256::seal2(const uint8_t* nonce12, const uint8_t* head, size_t headLen,
                      const uint8_t* body, size_t bodyLen, uint8_t* out) {
  // Testing headLen first keeps the subtraction from wrapping, and comparing this way avoids a sum
  // that could overflow.
  if (!hasKey() || headLen > kMaxPiece || bodyLen > kMaxPiece - headLen) return false;
  EVP_CIPHER_CTX* c = impl_->ctx;
  int finLen = 0;
  // Null cipher and key keep those given in set; only nonce and direction change.
  if (EVP_CipherInit_ex(c, nullptr, nullptr, nullptr, nonce12, 1) != 1) return false;
  if (headLen + bodyLen <= kSmallMessage) {
    // One library call is cheaper than two for a short message.
    if (headLen > 0) std::memmove(out, head, headLen);
    // The head is already in place by now, so body may lie at out + headLen but must not lie where
    // the head was written.
    if (bodyLen > 0) std::memmove(out + headLen, body, bodyLen);
    if (!cipherUpdate(c, out, out, headLen + bodyLen)) return false;
  } else if (!cipherUpdate(c, out, head, headLen) ||
             !cipherUpdate(c, out + headLen, body, bodyLen)) {
    return false;
  }
  // GCM adds no padding, so the final step must yield no bytes. The tag follows the ciphertext:
  // with a head of 4 and a body of 100 it starts at out + 104.
  if (EVP_CipherFinal_ex(c, out + headLen + bodyLen, &finLen) != 1 || finLen != 0) return false;
  return EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                             out + headLen + bodyLen) == 1;
}

// Undoes seal2, splitting the clear text after headLen bytes. It need not match the split used for
// sealing, since the message is one stream. The outputs may be used only after true; a refusal by
// the first check leaves them untouched.
bool AesGcm256::open2(const uint8_t* nonce12, const uint8_t* cipher, size_t len, const uint8_t* tag,
                      uint8_t* headOut, size_t headLen, uint8_t* bodyOut) {
  if (!hasKey() || len > kMaxPiece || headLen > len) return false;
  EVP_CIPHER_CTX* c = impl_->ctx;
  const size_t bodyLen = len - headLen;
  int finLen = 0;
  uint8_t finOut[kTagSize];
  uint8_t tagCopy[kTagSize];
  // Copied before any output is written, so an output buffer that overlaps the tag cannot change
  // it.
  std::memcpy(tagCopy, tag, kTagSize);
  bool ok = EVP_CipherInit_ex(c, nullptr, nullptr, nullptr, nonce12, 0) == 1;
  if (ok && len <= kSmallMessage) {
    // Short messages are decrypted whole in one call and then split, so cipher is fully read
    // before either output is written.
    uint8_t small[kSmallMessage];
    ok = cipherUpdate(c, small, cipher, len);
    if (ok) {
      if (headLen > 0) std::memcpy(headOut, small, headLen);
      if (bodyLen > 0) std::memcpy(bodyOut, small + headLen, bodyLen);
    }
    // The stack copy holds clear text, so it is wiped whether or not decryption worked.
    secureZero(small, len);
  } else if (ok) {
    ok = cipherUpdate(c, headOut, cipher, headLen) &&
         cipherUpdate(c, bodyOut, cipher + headLen, bodyLen);
  }
  // The tag is compared in the final call, after the clear text has been written out; that is why
  // a failure has to wipe both outputs.
  ok = ok &&
       EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize), tagCopy) == 1 &&
       EVP_CipherFinal_ex(c, finOut, &finLen) == 1 && finLen == 0;
  if (!ok) {
    // Nothing decrypted under a bad tag may reach the caller.
    secureZero(headOut, headLen);
    secureZero(bodyOut, bodyLen);
  }
  return ok;
}

} // namespace vl::crypto

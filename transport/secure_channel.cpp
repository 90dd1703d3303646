/*
 * Turns two exchanged halves and the shared house key into four AES-256-GCM keys, then seals and
 * opens traffic with them. A side first makes its half with appendOwnHalf and completes
 * transcript; derive then mixes the key agreement, the stretched house key and the transcript into
 * two proofs and the keys. Stream messages rely on implicit counters that both ends advance in
 * step, while voice datagrams carry their counter so that they may be lost or reordered. Voice
 * state and the installing of keys share mutex; stream sealing relies on the caller's lock.
 */
#include "transport/secure_channel.h"

#include <cstring>
#include <map>
#include <string>

namespace vl {
namespace crypto {

static_assert(kLabelHostProof.size() == 10);
static_assert(kLabelClientProof.size() == 12);
static_assert(kLabelStreamToHost.size() == 14);
// Both labels have 14 characters, so the length alone cannot tell them apart. Equal labels would
// give both directions one key, and as both counters start at 0 the nonces would repeat.
static_assert(kLabelStreamToMember.size() == 14 && kLabelStreamToMember != kLabelStreamToHost);
static_assert(kLabelVoiceToHost.size() == 13);
static_assert(kLabelVoiceToMembers.size() == 15);
static_assert(kStretchSalt.size() == 18);

std::optional<Hash32> hmac(const uint8_t* key, size_t keyLen, const std::vector<uint8_t>& data) {
  Hash32 out{};
  if (!hmacSha256(key, keyLen, data.data(), data.size(), out)) return std::nullopt;
  return out;
}

namespace {

struct StretchCache {
  std::mutex mtx;
  // std::less<> lets find take the string_view directly, without building a string for each
  // lookup.
  std::map<std::string, Hash32, std::less<>> known;
};

StretchCache& stretchCache() {
  // Allocated and never destroyed, so a thread still running during static destruction finds the
  // cache intact.
  static StretchCache& cache = *new StretchCache;
  return cache;
}

void makeNonce(uint64_t counter, uint8_t nonce[12]) {
  std::memset(nonce, 0, 4);
  // Low byte first: counter 258 gives 0 0 0 0 2 1 0 0 0 0 0 0. GCM needs a fresh nonce per key, so
  // a counter value must not seal twice under one key.
  for (int i = 0; i < 8; ++i) nonce[4 + i] = static_cast<uint8_t>(counter >> (8 * i));
}

} // namespace

std::optional<Hash32> stretch(std::string_view houseKey) {
  StretchCache& cache = stretchCache();
  std::lock_guard<std::mutex> lock(cache.mtx);
  if (auto it = cache.known.find(houseKey); it != cache.known.end()) return it->second;
  Hash32 out{};
  if (!pbkdf2Sha256(houseKey.data(), houseKey.size(), kStretchSalt.data(), kStretchSalt.size(),
                    kStretchIterations, out.data(), out.size()))
    return std::nullopt;
  // Checked before inserting: with 9 entries stored, a tenth text empties the map and is then the
  // only entry.
  if (cache.known.size() > 8) cache.known.clear();
  cache.known.emplace(std::string(houseKey), out);
  return out;
}

size_t stretchCacheSize() {
  StretchCache& cache = stretchCache();
  std::lock_guard<std::mutex> lock(cache.mtx);
  return cache.known.size();
}

bool Cipher::set(const Hash32& key) { return aes_.set(key.data()); }

bool Cipher::seal(uint64_t counter, const uint8_t* head, size_t headLen, const uint8_t* body,
                  size_t bodyLen, uint8_t* out) {
  uint8_t nonce[12];
  makeNonce(counter, nonce);
  return aes_.seal2(nonce, head, headLen, body, bodyLen, out);
}

bool Cipher::open(uint64_t counter, const uint8_t* cipher, size_t len, uint8_t* headOut,
                  size_t headLen, uint8_t* bodyOut) {
  uint8_t nonce[12];
  makeNonce(counter, nonce);
  // The tag is read right behind the ciphertext, at cipher + len, so len must not include it.
  return aes_.open2(nonce, cipher, len, cipher + len, headOut, headLen, bodyOut);
}

} // namespace crypto

namespace {

// The values of the schedule, in the order the labels are listed.
struct Derived {
  crypto::Hash32 hostProof, clientProof, streamToHost, streamToMember, voiceToHost, voiceToMembers;
  // Wipes all six values on every way out of derive. This works on raw bytes, so members must stay
  // plain arrays without memory of their own.
  ~Derived() { crypto::secureZero(this, sizeof *this); }
};

bool deriveValue(const crypto::Hash32& prk, std::string_view label, const crypto::Hash32& th,
                 crypto::Hash32& out) {
  std::vector<uint8_t> data(label.begin(), label.end());
  data.insert(data.end(), th.begin(), th.end());
  auto v = crypto::hmac(prk.data(), prk.size(), data);
  if (!v) return false;
  out = *v;
  return true;
}

} // namespace

bool SecureChannel::appendOwnHalf(std::vector<uint8_t>& out) {
  ecdhKey.reset();
  std::array<uint8_t, 64> xy{};
  if (!ecdhKey.generate() || !ecdhKey.exportPublic(xy)) return false;
  uint8_t random[32];
  if (!crypto::randomBytes(random, sizeof random)) return false;
  // out is extended only once both the key pair and the random bytes exist; a failure leaves it as
  // it was.
  out.insert(out.end(), xy.begin(), xy.end());
  out.insert(out.end(), random, random + sizeof random);
  return true;
}

bool SecureChannel::derive(const uint8_t* peerHalf, std::string_view houseKey, bool member,
                           crypto::Hash32& hostProof, crypto::Hash32& clientProof) {
  std::array<uint8_t, 32> shared{};
  // Only the point goes into the agreement. The peer's 32 random bytes count through the
  // transcript, which must already hold both halves here.
  const bool agreed = peerHalf != nullptr && ecdhKey.agree(peerHalf, shared);
  // One agreement per key pair, whatever the outcome.
  ecdhKey.reset();
  crypto::Hash32 z{};
  const bool hashed = agreed && crypto::digest<32>("SHA256", shared.data(), shared.size(), z);
  // Wiped before the result is tested, so the failing path is covered too.
  crypto::secureZero(shared.data(), shared.size());
  if (!hashed) return false;

  const auto s = crypto::stretch(houseKey);
  if (!s) {
    crypto::secureZero(z.data(), z.size());
    return false;
  }
  std::vector<uint8_t> ikm(z.begin(), z.end());
  ikm.insert(ikm.end(), s->begin(), s->end());
  crypto::secureZero(z.data(), z.size());

  crypto::Hash32 th{};
  if (!crypto::digest<32>("SHA256", transcript.data(), transcript.size(), th)) {
    crypto::secureZero(ikm.data(), ikm.size());
    return false;
  }
  auto prk = crypto::hmac(th.data(), th.size(), ikm);
  crypto::secureZero(ikm.data(), ikm.size());
  if (!prk) return false;

  Derived d;
  // Nothing is installed until all six values exist; a failure here leaves the old keys, counters
  // and the caller's proofs alone.
  const bool ok = deriveValue(*prk, crypto::kLabelHostProof, th, d.hostProof) &&
                  deriveValue(*prk, crypto::kLabelClientProof, th, d.clientProof) &&
                  deriveValue(*prk, crypto::kLabelStreamToHost, th, d.streamToHost) &&
                  deriveValue(*prk, crypto::kLabelStreamToMember, th, d.streamToMember) &&
                  deriveValue(*prk, crypto::kLabelVoiceToHost, th, d.voiceToHost) &&
                  deriveValue(*prk, crypto::kLabelVoiceToMembers, th, d.voiceToMembers);
  crypto::secureZero(prk->data(), prk->size());
  if (!ok) return false;
  hostProof = d.hostProof;
  clientProof = d.clientProof;

  // Voice calls may run on other threads, so keys and counters change together under the lock. A
  // counter restarted under an old key would repeat nonces.
  std::lock_guard<std::mutex> lock(mutex);
  voiceWindow = 0;
  sendCounter = 0;
  receiveCounter = 0;
  voiceSendCounter = 0;
  voiceHighest = 0;
  // The roles mirror each other: what the member sends with streamToHost, the host receives with
  // streamToHost.
  return sendCipher.set(member ? d.streamToHost : d.streamToMember) &&
         receiveCipher.set(member ? d.streamToMember : d.streamToHost) &&
         voiceSendCipher.set(member ? d.voiceToHost : d.voiceToMembers) &&
         voiceReceiveCipher.set(member ? d.voiceToMembers : d.voiceToHost);
}

bool SecureChannel::finish(const std::vector<uint8_t>& reply, std::string_view houseKey,
                           std::vector<uint8_t>& proof) {
  proof.clear();
  if (reply.size() != kReplySize) return false;
  // Only the host's 96-byte half joins the transcript, before derive hashes it. The proof behind
  // it cannot be included, as it is computed from that hash.
  transcript.insert(transcript.end(), reply.begin(), reply.begin() + kHalfSize);
  crypto::Hash32 hostProof{}, clientProof{};
  if (!derive(reply.data(), houseKey, true, hostProof, clientProof)) return false;
  // The stretched house key feeds both proofs, so a host with another key fails here, before the
  // member's own proof is handed out.
  if (!crypto::constantTimeEqual(reply.data() + kHalfSize, hostProof.data(), kProofSize))
    return false;
  proof.assign(clientProof.begin(), clientProof.end());
  ready = true;
  return true;
}

bool SecureChannel::seal(uint8_t kind, const uint8_t* body, uint64_t length,
                         std::vector<uint8_t>& out) {
  out.clear();
  if (!ready) return false;
  const uint64_t c = sendCounter++;
  // The library takes int lengths; anything larger is refused, counter spent.
  if (length >= static_cast<uint64_t>(INT32_MAX)) return false;
  // One kind byte, the body and the tag: a 10-byte body gives 27 bytes.
  out.resize(1 + static_cast<size_t>(length) + kTagSize);
  if (!sendCipher.seal(c, &kind, 1, body, static_cast<size_t>(length), out.data())) {
    out.clear();
    return false;
  }
  return true;
}

std::vector<uint8_t> SecureChannel::sealDatagram(uint32_t session, const uint8_t* plain,
                                                 size_t length) {
  std::lock_guard<std::mutex> lock(mutex);
  // Incremented first, so the first datagram carries 1; openDatagram refuses 0.
  const uint64_t c = ++voiceSendCounter;
  if (!ready || !voiceSendCipher.hasKey() || length >= static_cast<size_t>(INT32_MAX)) return {};
  std::vector<uint8_t> out(kDatagramHeader + length + kTagSize);
  out[0] = 'S';
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<uint8_t>(session >> (8 * i));
  for (int i = 0; i < 8; ++i) out[5 + i] = static_cast<uint8_t>(c >> (8 * i));
  if (!voiceSendCipher.seal(c, nullptr, 0, plain, length, out.data() + kDatagramHeader)) return {};
  return out;
}

bool SecureChannel::openDatagram(const uint8_t* data, size_t length, std::vector<uint8_t>& plain) {
  plain.clear();
  if (data == nullptr || length < kDatagramHeader + kTagSize + 1 || data[0] != 'S') return false;
  uint64_t c = 0;
  // Rebuilds the little-endian counter from its top byte, at data[12], down to data[5].
  for (int i = 7; i >= 0; --i) c = (c << 8) | data[5 + i];

  std::lock_guard<std::mutex> lock(mutex);
  const uint64_t h = voiceHighest;
  if (c <= h) {
    // Written as a difference: c + 64 could wrap.
    if (h - c >= 64) return false;
    // Bit k of the window stands for counter h - k. With h = 10, counter 7 is tested at bit 3.
    if (!ready || c == 0 || ((voiceWindow >> (h - c)) & 1) != 0) return false;
  } else if (!ready) {
    return false;
  }
  const size_t n = length - kDatagramHeader - kTagSize;
  plain.resize(n);
  // The window moves only after the tag has verified, so a damaged counter field cannot push it
  // ahead and shut out genuine datagrams.
  if (!voiceReceiveCipher.open(c, data + kDatagramHeader, n, nullptr, 0, plain.data())) {
    plain.clear();
    return false;
  }
  if (c > h) {
    const uint64_t shift = c - h;
    // Shifting a 64-bit value by 64 or more is undefined, hence the explicit 0. Going from 10 to
    // 12 turns window 1 into 4, and marking 12 below makes it 5: bits 0 and 2.
    voiceWindow = shift >= 64 ? 0 : voiceWindow << shift;
    voiceHighest = c;
  }
  voiceWindow |= uint64_t{1} << (voiceHighest - c);
  return true;
}

} // namespace vl

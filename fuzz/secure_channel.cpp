// Arbitrary bytes against a ready channel pair with fixed keys: as a voice
// datagram, a sealed stream message, a hello, a reply; and as a plaintext
// that must come back unchanged.
#include "transport/secure_channel.h"
#include "transport/stream_rules.h"

#include <cstdlib>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs each input against one shared Pair, which ready() builds once through handshake() and then
// keeps for later runs. The first byte picks one of five modes and the rest is the material for
// it. Modes that use the shared pair first reset the counters or voice state they depend on, so a
// result does not hang on earlier inputs; the hello and reply modes work on a new channel instead.
// A broken property ends in abort().
constexpr std::string_view kKey = "fuzz-house-key";
const uint8_t kMemberScalar[32] = {0x06, 0x12, 0x46, 0x5c, 0x89, 0xa0, 0x23, 0xab, 0x17, 0x85, 0x5b,
                                   0x0a, 0x6b, 0xce, 0xbf, 0xd3, 0xfe, 0xbb, 0x53, 0xae, 0xf8, 0x41,
                                   0x38, 0x64, 0x7b, 0x53, 0x52, 0xe0, 0x2c, 0x10, 0xc3, 0x46};
const uint8_t kHostScalar[32] = {0x0a, 0x0d, 0x62, 0x2a, 0x47, 0xe4, 0x8f, 0x6b, 0xc1, 0x03, 0x8a,
                                 0xce, 0x43, 0x8c, 0x6f, 0x52, 0x8a, 0xa0, 0x0a, 0xd2, 0xbd, 0x1d,
                                 0xa5, 0xf1, 0x3e, 0xe4, 0x6b, 0xf5, 0xf6, 0x33, 0xd7, 0x1a};

struct Pair {
  vl::SecureChannel member, host;
  Bytes hello;
};

// Both sides of a handshake with fixed key pairs and zero randoms, so a
// crash reproduces with the same keys.
bool handshake(Pair& p) {
  std::array<uint8_t, 64> mxy{}, hxy{};
  if (!p.member.ecdhKey.setPrivate(kMemberScalar, 32) || !p.member.ecdhKey.exportPublic(mxy))
    return false;
  if (!p.host.ecdhKey.setPrivate(kHostScalar, 32) || !p.host.ecdhKey.exportPublic(hxy))
    return false;
  p.hello.assign({'V', 'L', '1'});
  p.hello.insert(p.hello.end(), mxy.begin(), mxy.end());
  // 3 tag bytes + 64 key bytes + 32 zero bytes = 99, the length case 2 demands of a hello.
  p.hello.resize(99, 0);
  Bytes reply(hxy.begin(), hxy.end());
  reply.resize(96, 0);
  // The host's transcript is the hello plus the first 96 reply bytes; the proof is appended to the
  // reply only later and stays out of it.
  p.host.transcript = p.hello;
  p.host.transcript.insert(p.host.transcript.end(), reply.begin(), reply.end());
  vl::crypto::Hash32 hostProof{};
  if (!p.host.derive(p.hello.data() + 3, kKey, false, hostProof, p.host.expectedProof))
    return false;
  reply.insert(reply.end(), hostProof.begin(), hostProof.end());
  // The member starts from the hello alone, because finish() is handed the reply itself.
  p.member.transcript = p.hello;
  Bytes proof;
  // The order matters: finish() fills the proof that hostCheckProof() then reads.
  return p.member.finish(reply, kKey, proof) &&
         vl::hostCheckProof(p.host, proof.data(), proof.size());
}

Pair& ready() {
  static Pair& p = *[] {
    auto* q = new Pair;
    if (!handshake(*q)) std::abort();
    return q;
  }();
  return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Pair& p = ready();
  // Remainder 4 lands in the default branch. With a single input byte n is 0, so every mode also
  // meets empty input.
  const uint8_t mode = data[0] % 5;
  const uint8_t* in = data + 1;
  const size_t n = size - 1;
  Bytes out;
  switch (mode) {
  case 0: {
    {
      std::lock_guard<std::mutex> lock(p.host.mutex);
      p.host.voiceHighest = 0;
      p.host.voiceWindow = 0;
    }
    // An opened datagram is 29 bytes shorter than its sealed form: 40 bytes in must give 11 out.
    if (p.host.openDatagram(in, n, out) && out.size() + 29 != n) std::abort();
    break;
  }
  case 1: {
    p.host.receiveCounter = 0;
    uint8_t kind = 0;
    if (vl::openStreamMessage(p.host, in, n, kind, out) && out.size() + 17 != n) std::abort();
    // The counter started at zero, so one message may move it by one at most.
    if (p.host.receiveCounter > 1) std::abort();
    break;
  }
  case 2: {
    vl::SecureChannel host;
    // A reply is 64 key bytes + 32 random bytes + 32 proof bytes = 128.
    if (vl::hostAnswerHello(host, in, n, kKey, out) && (n != 99 || out.size() != 128)) std::abort();
    break;
  }
  case 3: {
    vl::SecureChannel member;
    member.transcript = p.hello;
    if (!member.ecdhKey.setPrivate(kMemberScalar, 32)) std::abort();
    const Bytes reply(in, in + n);
    // A random reply cannot carry the right host proof.
    if (member.finish(reply, kKey, out) && n != 128) std::abort();
    break;
  }
  default: {
    // Round trip of arbitrary plaintexts, stream and datagram.
    p.member.sendCounter = 0;
    p.host.receiveCounter = 0;
    Bytes sealed;
    uint8_t kind = 0;
    if (!p.member.seal(vl::kKindBinary, in, n, sealed) ||
        !vl::openStreamMessage(p.host, sealed.data(), sealed.size(), kind, out) || kind != 2 ||
        out != Bytes(in, in + n))
      std::abort();
    {
      std::lock_guard<std::mutex> lock(p.host.mutex);
      p.host.voiceHighest = 0;
      p.host.voiceWindow = 0;
    }
    const Bytes d = p.member.sealDatagram(1, in, n);
    const bool opened = p.host.openDatagram(d.data(), d.size(), out);
    // An empty voice payload must be refused, any other must open.
    if (opened != (n > 0) || (opened && out != Bytes(in, in + n))) std::abort();
    break;
  }
  }
  return 0;
}

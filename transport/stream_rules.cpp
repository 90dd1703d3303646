/*
 * Runs the handshake steps around SecureChannel and opens sealed stream messages. The member's
 * hello starts the transcript, the host answers with its half and proof, and the member's returned
 * proof finally makes the host's channel ready. Each start clears ready first, so no message is
 * opened while keys are being replaced.
 */
#include "transport/stream_rules.h"

#include <cstring>

namespace vl {

bool makeMemberHello(SecureChannel& channel, std::vector<uint8_t>& hello) {
  channel.ready = false;
  hello.assign(kHelloMagic.begin(), kHelloMagic.end());
  if (!channel.appendOwnHalf(hello)) {
    hello.clear();
    return false;
  }
  channel.transcript = hello;
  return true;
}

bool hostAnswerHello(SecureChannel& channel, const uint8_t* hello, size_t length,
                     std::string_view houseKey, std::vector<uint8_t>& reply) {
  channel.ready = false;
  reply.clear();
  if (hello == nullptr || length != kHelloSize ||
      std::memcmp(hello, kHelloMagic.data(), kHelloMagic.size()) != 0)
    return false;
  channel.transcript.assign(hello, hello + length);
  std::vector<uint8_t> half;
  if (!channel.appendOwnHalf(half)) return false;
  // Hello first, then the host's half, the same order finish builds on the member's side. Another
  // order would change the hash and with it every proof and key.
  channel.transcript.insert(channel.transcript.end(), half.begin(), half.end());
  crypto::Hash32 hostProof{};
  if (!channel.derive(hello + kHelloMagic.size(), houseKey, false, hostProof,
                      channel.expectedProof))
    return false;
  reply = std::move(half);
  reply.insert(reply.end(), hostProof.begin(), hostProof.end());
  return true;
}

bool hostCheckProof(SecureChannel& channel, const uint8_t* proof, size_t length) {
  const bool ok = proof != nullptr && length == kProofSize &&
                  crypto::constantTimeEqual(proof, channel.expectedProof.data(), kProofSize);
  channel.ready = ok;
  return ok;
}

bool openStreamMessage(SecureChannel& channel, const uint8_t* payload, size_t length,
                       uint8_t& kind, std::vector<uint8_t>& body) {
  body.clear();
  // An empty plaintext (exactly a tag) is refused along with anything shorter.
  if (!channel.ready || payload == nullptr || length <= kTagSize)
    return false;
  const size_t n = length - kTagSize;
  uint8_t first = 0;
  // The kind byte is split off: 17 bytes leave n = 1, a kind with an empty body.
  body.resize(n - 1);
  if (!channel.receiveCipher.open(channel.receiveCounter, payload, n, &first, 1, body.data())) {
    body.clear();
    return false;
  }
  // The sender's counter is not transmitted, so both ends must count the same messages in the same
  // order.
  ++channel.receiveCounter;
  kind = first;
  return true;
}

} // namespace vl

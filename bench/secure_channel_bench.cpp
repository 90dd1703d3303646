// Sealing and opening against a plain OpenSSL AES-256-GCM loop over the same
// sizes, one whole handshake, and the house-key stretch.
#include "transport/secure_channel.h"
#include "transport/stream_rules.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
// Both ends of every handshake here are given this same text, and BM_Handshake stretches exactly
// it beforehand.
constexpr std::string_view kKey = "bench-house-key";

// The two ends of one channel in one process; what one writes is handed to the other as a byte
// vector, with no socket between.
struct Pair {
  vl::SecureChannel member, host;
};

// The handshake runs once, on the first call. The object is on the heap and is not deleted, so the
// sealing, opening and datagram benchmarks share one pair and the counters it holds.
Pair& readyPair() {
  static Pair& p = *[] {
    auto* q = new Pair;
    Bytes hello, reply, proof;
    // Each step reads the bytes the one before it wrote: hello, reply, proof, then the host's
    // check. The chain stops at the first failure, and without a finished channel there is nothing
    // to measure.
    if (!vl::makeMemberHello(q->member, hello) ||
        !vl::hostAnswerHello(q->host, hello.data(), hello.size(), kKey, reply) ||
        !q->member.finish(reply, kKey, proof) ||
        !vl::hostCheckProof(q->host, proof.data(), proof.size()))
      std::abort();
    return q;
  }();
  return p;
}

// Only the member's side works here; the host opens none of these messages. BM_Open therefore sets
// both counters itself instead of relying on how many seals ran before it.
void BM_Seal(benchmark::State& state) {
  Pair& p = readyPair();
  const Bytes body(static_cast<size_t>(state.range(0)), 0x42);
  Bytes out;
  for (auto _ : state) {
    if (!p.member.seal(vl::kKindBinary, body.data(), body.size(), out)) state.SkipWithError("seal");
    benchmark::DoNotOptimize(out.data());
  }
  // The rate counts the body alone, so the sealed and the raw loops can be compared for the same
  // argument.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Open(benchmark::State& state) {
  Pair& p = readyPair();
  const Bytes body(static_cast<size_t>(state.range(0)), 0x42);
  // The message is sealed under counter 0, the value the host's counter is given before each
  // opening.
  p.member.sendCounter = 0;
  Bytes sealed, out;
  if (!p.member.seal(vl::kKindBinary, body.data(), body.size(), sealed)) std::abort();
  uint8_t kind = 0;
  for (auto _ : state) {
    // The same sealed bytes are opened on every pass, so the host must expect their counter again
    // each time.
    p.host.receiveCounter = 0;
    if (!vl::openStreamMessage(p.host, sealed.data(), sealed.size(), kind, out))
      state.SkipWithError("open");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// The reference: one EVP context, a new nonce per message, output buffer
// allocated once.
void BM_RawGcmSeal(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  // One byte more than the body, and the output has 16 more for the tag: for 173 the cipher runs
  // over 174 bytes and out holds 190.
  const Bytes plain(n + 1, 0x42);
  Bytes out(n + 1 + 16);
  uint8_t key[32] = {7};
  uint8_t nonce[12] = {};
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, key, nullptr);
  uint64_t counter = 0;
  for (auto _ : state) {
    ++counter;
    // The counter fills the last 8 of the 12 nonce bytes; the first 4 stay as they were.
    std::memcpy(nonce + 4, &counter, 8);
    int len = 0, fin = 0;
    // With cipher and key null, the context keeps the key set before the loop and only starts a
    // new message under the new nonce.
    EVP_EncryptInit_ex(c, nullptr, nullptr, nullptr, nonce);
    EVP_EncryptUpdate(c, out.data(), &len, plain.data(), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(c, out.data() + len, &fin);
    // The tag exists only after the final call, and goes right behind the ciphertext.
    EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, 16, out.data() + plain.size());
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(c);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_RawGcmOpen(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const Bytes plain(n + 1, 0x42);
  Bytes sealed(n + 1 + 16), out(n + 1);
  uint8_t key[32] = {7};
  uint8_t nonce[12] = {};
  EVP_CIPHER_CTX* c = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(c, EVP_aes_256_gcm(), nullptr, key, nonce);
  int len = 0, fin = 0;
  EVP_EncryptUpdate(c, sealed.data(), &len, plain.data(), static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(c, sealed.data() + len, &fin);
  EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + plain.size());
  EVP_CIPHER_CTX_free(c);
  c = EVP_CIPHER_CTX_new();
  // The key is set once, outside the loop, so a pass pays for the nonce, the data and the tag
  // check.
  EVP_DecryptInit_ex(c, EVP_aes_256_gcm(), nullptr, key, nullptr);
  for (auto _ : state) {
    EVP_DecryptInit_ex(c, nullptr, nullptr, nullptr, nonce);
    EVP_DecryptUpdate(c, out.data(), &len, sealed.data(), static_cast<int>(plain.size()));
    // The expected tag has to be in place before the final call, which returns 1 only when it
    // matches the data just decrypted.
    EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_GCM_SET_TAG, 16, sealed.data() + plain.size());
    if (EVP_DecryptFinal_ex(c, out.data() + len, &fin) != 1) state.SkipWithError("raw open");
    benchmark::DoNotOptimize(out.data());
  }
  EVP_CIPHER_CTX_free(c);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// One pass is a seal and an open together. Every pass seals a new datagram, so no counter is set
// back.
void BM_SealDatagram(benchmark::State& state) {
  Pair& p = readyPair();
  const Bytes voice(173, 0x56);
  Bytes out;
  for (auto _ : state) {
    Bytes d = p.member.sealDatagram(1, voice.data(), voice.size());
    if (!p.host.openDatagram(d.data(), d.size(), out)) state.SkipWithError("datagram");
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_Handshake(benchmark::State& state) {
  if (!vl::crypto::stretch(kKey)) std::abort(); // cached, as the callers do at start
  for (auto _ : state) {
    // New channels on every pass, since a handshake starts from two ends that share nothing but
    // the key.
    vl::SecureChannel member, host;
    Bytes hello, reply, proof;
    if (!vl::makeMemberHello(member, hello) ||
        !vl::hostAnswerHello(host, hello.data(), hello.size(), kKey, reply) ||
        !member.finish(reply, kKey, proof) || !vl::hostCheckProof(host, proof.data(), proof.size()))
      state.SkipWithError("handshake");
  }
}

void BM_Stretch(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    // A new text each time: the cost of a cache miss.
    auto s = vl::crypto::stretch("stretch-bench-" + std::to_string(n++));
    if (!s) state.SkipWithError("stretch");
    benchmark::DoNotOptimize(s);
  }
}

} // namespace

BENCHMARK(BM_Seal)->Arg(173)->Arg(16384);
BENCHMARK(BM_RawGcmSeal)->Arg(173)->Arg(16384);
BENCHMARK(BM_Open)->Arg(173)->Arg(16384);
BENCHMARK(BM_RawGcmOpen)->Arg(173)->Arg(16384);
BENCHMARK(BM_SealDatagram);
BENCHMARK(BM_Handshake)->Unit(benchmark::kMicrosecond);
// The fixed count also spares the trial runs the library would make to choose one; each would
// start n at 0 again and find its texts already stretched.
BENCHMARK(BM_Stretch)->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();

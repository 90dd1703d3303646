#include "platform/crypto.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vl::crypto {
namespace {

using test::hex;

TEST(Crypto, HashesOfAbc) {
  std::array<uint8_t, 32> h{};
  ASSERT_TRUE(sha256("abc", 3, h));
  EXPECT_EQ(hex(h.data(), 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::array<uint8_t, 20> s{};
  ASSERT_TRUE(sha1("abc", 3, s));
  EXPECT_EQ(hex(s.data(), 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  std::array<uint8_t, 32> d{};
  EXPECT_TRUE(digest<32>("SHA256", "abc", 3, d));
  EXPECT_EQ(d, h);
  EXPECT_FALSE(digest<32>("MD5", "abc", 3, d));
}

TEST(Crypto, EcdhBothSidesAgree) {
  EcdhP256 a, b;
  ASSERT_TRUE(a.generate());
  ASSERT_TRUE(b.generate());
  std::array<uint8_t, 64> pa{}, pb{};
  ASSERT_TRUE(a.exportPublic(pa));
  ASSERT_TRUE(b.exportPublic(pb));
  std::array<uint8_t, 32> za{}, zb{};
  ASSERT_TRUE(a.agree(pb.data(), za));
  ASSERT_TRUE(b.agree(pa.data(), zb));
  EXPECT_EQ(za, zb);
  pb[63] ^= 1; // off the curve
  EXPECT_FALSE(EcdhP256::isValidPublic(pb.data()));
  EXPECT_FALSE(a.agree(pb.data(), za));
}

TEST(Crypto, AesGcmRoundTripAndTamper) {
  uint8_t key[32] = {1, 2, 3};
  uint8_t nonce[12] = {};
  AesGcm256 c;
  ASSERT_TRUE(c.set(key));
  std::string msg = "hola casa";
  std::vector<uint8_t> out(msg.size() + 16);
  ASSERT_TRUE(c.seal(nonce, reinterpret_cast<const uint8_t*>(msg.data()), msg.size(), out.data()));
  std::vector<uint8_t> back(msg.size());
  ASSERT_TRUE(c.open(nonce, out.data(), msg.size(), out.data() + msg.size(), back.data()));
  EXPECT_EQ(std::string(back.begin(), back.end()), msg);
  out[0] ^= 0x80;
  EXPECT_FALSE(c.open(nonce, out.data(), msg.size(), out.data() + msg.size(), back.data()));
  AesGcm256 none;
  EXPECT_FALSE(none.seal(nonce, out.data(), 1, out.data()));
}

TEST(Crypto, AesGcmInTwoPiecesMatchesOneBuffer) {
  uint8_t key[32] = {9, 8, 7};
  const uint8_t nonce[12] = {0, 0, 0, 0, 5};
  AesGcm256 c;
  ASSERT_TRUE(c.set(key));
  // Around the size where the layer switches from one library call to two.
  for (size_t n : {size_t{1}, size_t{2}, size_t{1023}, size_t{1024}, size_t{1025}, size_t{70000}}) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> plain(n);
    for (size_t i = 0; i < n; ++i) plain[i] = static_cast<uint8_t>(i * 31 + 1);
    std::vector<uint8_t> whole(n + 16), split(n + 16);
    ASSERT_TRUE(c.seal(nonce, plain.data(), n, whole.data()));
    ASSERT_TRUE(c.seal2(nonce, plain.data(), 1, plain.data() + 1, n - 1, split.data()));
    EXPECT_EQ(whole, split);
    uint8_t head = 0;
    std::vector<uint8_t> body(n - 1 + 1, 0);
    ASSERT_TRUE(c.open2(nonce, split.data(), n, split.data() + n, &head, 1, body.data()));
    EXPECT_EQ(head, plain[0]);
    EXPECT_TRUE(std::equal(plain.begin() + 1, plain.end(), body.begin()));
    split[n - 1] ^= 1;
    EXPECT_FALSE(c.open2(nonce, split.data(), n, split.data() + n, &head, 1, body.data()));
    EXPECT_EQ(head, 0);
    EXPECT_TRUE(std::all_of(body.begin(), body.end(), [](uint8_t b) { return b == 0; }));
    // In place, as a caller may do.
    std::vector<uint8_t> inPlace = plain;
    inPlace.resize(n + 16);
    ASSERT_TRUE(c.seal(nonce, inPlace.data(), n, inPlace.data()));
    EXPECT_EQ(inPlace, whole);
    ASSERT_TRUE(c.open(nonce, inPlace.data(), n, inPlace.data() + n, inPlace.data()));
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), inPlace.begin()));
  }
}

TEST(Crypto, RandomBytesDiffer) {
  uint8_t a[16], b[16];
  ASSERT_TRUE(randomBytes(a, sizeof a));
  ASSERT_TRUE(randomBytes(b, sizeof b));
  EXPECT_NE(hex(a, 16), hex(b, 16));
}

} // namespace
} // namespace vl::crypto

#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <string>

namespace vl::crypto {
namespace {

std::string hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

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

TEST(Crypto, RandomBytesDiffer) {
  uint8_t a[16], b[16];
  ASSERT_TRUE(randomBytes(a, sizeof a));
  ASSERT_TRUE(randomBytes(b, sizeof b));
  EXPECT_NE(hex(a, 16), hex(b, 16));
}

} // namespace
} // namespace vl::crypto

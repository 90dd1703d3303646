// Known-answer tests of the crypto layer on Project Wycheproof's vectors.

#include "model/json.h"
#include "platform/crypto.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vl::crypto {
namespace {

JsonValue loadVectors(const std::string& name) {
  const std::string text = test::readFile(std::string(VL_TEST_DATA_DIR) + "/wycheproof/" + name);
  JsonValue v;
  std::string error;
  EXPECT_TRUE(JsonValue::parse(text, v, &error)) << name << ": " << error;
  EXPECT_FALSE(v.get("testGroups").asArray().empty()) << name;
  return v;
}

using test::unhex;

Bytes field(const JsonValue& t, const char* name) { return unhex(t.get(name).str()); }

int testId(const JsonValue& t) { return static_cast<int>(t.get("tcId").numberOr(-1)); }

TEST(Wycheproof, AesGcm256With96BitNonce) {
  const JsonValue v = loadVectors("aes_gcm_test.json");
  int valid = 0, invalid = 0;
  for (const auto& g : v.get("testGroups").asArray()) {
    if (g.get("keySize").numberOr(0) != 256 || g.get("ivSize").numberOr(0) != 96 ||
        g.get("tagSize").numberOr(0) != 128)
      continue;
    for (const auto& t : g.get("tests").asArray()) {
      if (!t.get("aad").str().empty()) continue;
      SCOPED_TRACE("tcId " + std::to_string(testId(t)));
      const Bytes key = field(t, "key"), iv = field(t, "iv"), msg = field(t, "msg"),
                  ct = field(t, "ct"), tag = field(t, "tag");
      ASSERT_EQ(key.size(), 32u);
      ASSERT_EQ(iv.size(), 12u);
      ASSERT_EQ(tag.size(), 16u);
      AesGcm256 c;
      ASSERT_TRUE(c.set(key.data()));
      Bytes plain(ct.size() + 1, 0xAA);
      const bool opened = c.open(iv.data(), ct.data(), ct.size(), tag.data(), plain.data());
      if (t.get("result").str() == "valid") {
        ++valid;
        ASSERT_TRUE(opened);
        EXPECT_EQ(Bytes(plain.begin(), plain.begin() + static_cast<long>(msg.size())), msg);
        // The same context seals to the vector's bytes afterwards.
        Bytes sealed(msg.size() + 16);
        ASSERT_TRUE(c.seal(iv.data(), msg.data(), msg.size(), sealed.data()));
        Bytes expect = ct;
        expect.insert(expect.end(), tag.begin(), tag.end());
        EXPECT_EQ(sealed, expect);
      } else {
        ++invalid;
        EXPECT_FALSE(opened);
        // A refused message leaves no decrypted bytes behind.
        for (size_t i = 0; i < ct.size(); ++i) ASSERT_EQ(plain[i], 0) << i;
      }
    }
  }
  EXPECT_EQ(valid, 21);
  EXPECT_EQ(invalid, 27);
}

TEST(Wycheproof, EcdhP256UncompressedPoints) {
  const JsonValue v = loadVectors("ecdh_secp256r1_ecpoint_test.json");
  int valid = 0, refused = 0, skipped = 0;
  for (const auto& g : v.get("testGroups").asArray()) {
    ASSERT_EQ(g.get("curve").str(), "secp256r1");
    for (const auto& t : g.get("tests").asArray()) {
      SCOPED_TRACE("tcId " + std::to_string(testId(t)));
      const Bytes pub = field(t, "public"), priv = field(t, "private");
      // A compressed or empty point has no X||Y form: it cannot be a half.
      if (pub.size() != 65 || pub[0] != 0x04) {
        ++skipped;
        continue;
      }
      EcdhP256 mine;
      ASSERT_TRUE(mine.setPrivate(priv.data(), priv.size()));
      std::array<uint8_t, 32> shared{};
      const bool agreed = mine.agree(pub.data() + 1, shared);
      const std::string result = t.get("result").str();
      if (result == "valid") {
        ++valid;
        ASSERT_TRUE(agreed);
        EXPECT_TRUE(EcdhP256::isValidPublic(pub.data() + 1));
        EXPECT_EQ(Bytes(shared.begin(), shared.end()), field(t, "shared"));
      } else {
        ASSERT_EQ(result, "invalid");
        ++refused;
        EXPECT_FALSE(agreed);
        EXPECT_FALSE(EcdhP256::isValidPublic(pub.data() + 1));
      }
    }
  }
  EXPECT_EQ(valid, 330);
  EXPECT_EQ(refused, 16);
  EXPECT_EQ(skipped, 9);
}

TEST(Wycheproof, EcdhPrivateKeyGivesItsPublicPoint) {
  // A key pair made from a scalar exports the point that belongs to it: two
  // scalars agree with each other's exported points.
  const Bytes d1 = unhex("0612465c89a023ab17855b0a6bcebfd3febb53aef84138647b5352e02c10c346");
  const Bytes d2 = unhex("0a0d622a47e48f6bc1038ace438c6f528aa00ad2bd1da5f13ee46bf5f633d71a");
  EcdhP256 a, b;
  ASSERT_TRUE(a.setPrivate(d1.data(), d1.size()));
  ASSERT_TRUE(b.setPrivate(d2.data(), d2.size()));
  std::array<uint8_t, 64> pa{}, pb{};
  ASSERT_TRUE(a.exportPublic(pa));
  ASSERT_TRUE(b.exportPublic(pb));
  std::array<uint8_t, 32> za{}, zb{};
  ASSERT_TRUE(a.agree(pb.data(), za));
  ASSERT_TRUE(b.agree(pa.data(), zb));
  EXPECT_EQ(za, zb);
  const uint8_t zero[32] = {};
  EXPECT_FALSE(a.setPrivate(zero, sizeof zero));
  EXPECT_FALSE(a.hasKey());
  // The group order itself is not a scalar.
  const Bytes n = unhex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551");
  EXPECT_FALSE(a.setPrivate(n.data(), n.size()));
}

TEST(Wycheproof, HmacSha256) {
  const JsonValue v = loadVectors("hmac_sha256_test.json");
  int checked = 0;
  for (const auto& g : v.get("testGroups").asArray()) {
    const auto tagBytes = static_cast<size_t>(g.get("tagSize").numberOr(0)) / 8;
    ASSERT_GT(tagBytes, 0u);
    ASSERT_LE(tagBytes, 32u);
    for (const auto& t : g.get("tests").asArray()) {
      SCOPED_TRACE("tcId " + std::to_string(testId(t)));
      const Bytes key = field(t, "key"), msg = field(t, "msg"), tag = field(t, "tag");
      Hash32 mac{};
      ASSERT_TRUE(hmacSha256(key.data(), key.size(), msg.data(), msg.size(), mac));
      const Bytes got(mac.begin(), mac.begin() + static_cast<long>(tagBytes));
      if (t.get("result").str() == "valid") {
        EXPECT_EQ(got, tag);
      } else {
        EXPECT_NE(got, tag);
      }
      ++checked;
    }
  }
  EXPECT_EQ(checked, 174);
}

TEST(Wycheproof, Pbkdf2HmacSha256) {
  const JsonValue v = loadVectors("pbkdf2_hmacsha256_test.json");
  int checked = 0;
  for (const auto& g : v.get("testGroups").asArray()) {
    for (const auto& t : g.get("tests").asArray()) {
      SCOPED_TRACE("tcId " + std::to_string(testId(t)));
      ASSERT_EQ(t.get("result").str(), "valid");
      const Bytes pw = field(t, "password"), salt = field(t, "salt"), dk = field(t, "dk");
      const auto iterations = static_cast<uint32_t>(t.get("iterationCount").numberOr(0));
      const auto len = static_cast<size_t>(t.get("dkLen").numberOr(0));
      ASSERT_EQ(len, dk.size());
      Bytes out(len);
      ASSERT_TRUE(pbkdf2Sha256(pw.data(), pw.size(), salt.data(), salt.size(), iterations,
                               out.data(), out.size()));
      EXPECT_EQ(out, dk);
      ++checked;
    }
  }
  EXPECT_EQ(checked, 60);
}

} // namespace
} // namespace vl::crypto

/*
 * Checks the invite code in both directions: the exact text encode produces, and what decode
 * accepts, tolerates or refuses. codeOf builds codes from a readable inner text,
 * port|key|addresses, so that decode can be fed malformed input that encode would not be asked
 * for. The accepting and refusing cases mark the limits from both sides.
 */
#include "transport/invite.h"

#include "model/text.h"

#include <gtest/gtest.h>

#include <string>

namespace vl {
namespace {

// "VL-" and the unpadded base64url form of an inner text, written here
// independently of Invite::encode.
std::string codeOf(const std::string& inner) {
  // Standard base64 is turned into the URL form by swapping two characters and dropping the
  // padding, so a code has no '+', '/' or '='.
  std::string b = base64Encode(inner.data(), inner.size());
  for (char& c : b) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!b.empty() && b.back() == '=') b.pop_back();
  return "VL-" + b;
}

TEST(Invite, EncodesTheDocumentedLayout) {
  Invite inv{7744, "K", {"192.168.1.20", "203.0.113.7"}};
  EXPECT_EQ(inv.encode(), "VL-Nzc0NHxLfDE5Mi4xNjguMS4yMCwyMDMuMC4xMTMuNw");
  // An empty first address leaves no comma in front of the second.
  Invite gap{7744, "K", {"", "10.0.0.2"}};
  EXPECT_EQ(gap.encode(), codeOf("7744|K|10.0.0.2"));
}

TEST(Invite, RoundTrips) {
  std::vector<std::string> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back("10.0." + std::to_string(i) + "." + std::to_string(200 + i));
  // The cases cover the highest accepted port, 65533, a key that itself contains '|', a key with
  // non-ASCII text, an empty key and the full sixteen addresses. A key with '|' survives only if
  // the port ends at the first bar and the addresses start after the last.
  const Invite cases[] = {
      {1, "abc", {"127.0.0.1"}},
      {65533, "k3y-with|pipes|inside", {"192.168.1.20"}},
      {7744, "ñandú ?>~ key/+=", sixteen},
      {17799, "", {"255.255.255.255", "0.0.0.0"}},
  };
  for (const Invite& in : cases) {
    SCOPED_TRACE(in.key);
    const std::string code = in.encode();
    EXPECT_EQ(code.find_first_of("+/="), std::string::npos) << code;
    Invite out;
    ASSERT_TRUE(Invite::decode(code, out)) << code;
    EXPECT_EQ(out.port, in.port);
    EXPECT_EQ(out.key, in.key);
    EXPECT_EQ(out.addresses, in.addresses);
  }
}

TEST(Invite, AcceptsWhatThePasteMayAdd) {
  const std::string code = codeOf("7744|clave|192.168.1.20");
  // Blanks, line ends and padding around the code are tolerated, as are leading zeros, blanks or a
  // plus sign on the port. Address pieces that are not dotted IPv4 are dropped one by one, leaving
  // the single good one.
  for (const std::string& pasted :
       {" \t" + code + "\r\n", code + "=", code + "==", code + "\n", codeOf("007744|clave|192.168.1.20"),
        codeOf("  +7744|clave|192.168.1.20"), codeOf("7744|clave|router.local,192.168.1.20,"),
        codeOf("7744|clave|1234567890.123456,192.168.1.20,1.2.3.4x")}) {
    SCOPED_TRACE(pasted);
    Invite out;
    ASSERT_TRUE(Invite::decode(pasted, out));
    EXPECT_EQ(out.port, 7744);
    EXPECT_EQ(out.key, "clave");
    EXPECT_EQ(out.addresses, std::vector<std::string>{"192.168.1.20"});
  }
}

TEST(Invite, RefusesIncompleteCodes) {
  std::string seventeen = "7744|k|";
  // Builds seventeen addresses, one more than decode takes.
  for (int i = 0; i < 17; ++i) seventeen += (i ? "," : "") + std::string("10.0.0.") + std::to_string(i);
  const std::string cases[] = {
      "vl-" + codeOf("7744|k|1.2.3.4").substr(3), // lower-case prefix
      codeOf("7744|k|1.2.3.4").substr(3),         // no prefix
      "VL-",
      codeOf("0|k|1.2.3.4"),
      codeOf("65534|k|1.2.3.4"),
      codeOf("65535|k|1.2.3.4"),
      codeOf("-7744|k|1.2.3.4"),
      codeOf("x7744|k|1.2.3.4"),
      codeOf("7744|1.2.3.4"),     // a single '|'
      codeOf("7744 k 1.2.3.4"),   // none
      codeOf("7744|k|"),          // nothing after the last '|'
      codeOf("7744|k|host.example,,"), // no usable piece
      codeOf(seventeen),
  };
  for (const std::string& c : cases) {
    SCOPED_TRACE(c);
    Invite out;
    EXPECT_FALSE(Invite::decode(c, out));
  }
  Invite out;
  // Cutting at the last comma leaves sixteen addresses, which proves that the refusal above came
  // from the count and not from the form.
  ASSERT_TRUE(Invite::decode(codeOf(seventeen.substr(0, seventeen.rfind(','))), out));
  EXPECT_EQ(out.addresses.size(), 16u);
}

} // namespace
} // namespace vl

#pragma once
// The invitation code: "VL-" and the unpadded base64url form of
// "port|key|address,address,...".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

struct Invite {
  static constexpr size_t kMaxAddresses = 16;

  uint16_t port = 0;
  std::string key;                    // the house key text
  std::vector<std::string> addresses; // dotted IPv4, in the order to try

  std::string encode() const;
  // True only for a complete code (port 1..65533, 1 to 16 usable addresses).
  // After false the record may be partly filled and is to be ignored.
  static bool decode(std::string_view code, Invite& out);
};

} // namespace vl

// Arbitrary text as an invitation code: a code that decodes is complete and
// survives encoding again.
#include "transport/invite.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vl::Invite inv;
  if (!vl::Invite::decode(text, inv)) return 0;
  if (inv.port < 1 || inv.port > 65533 || inv.addresses.empty() || inv.addresses.size() > 16)
    std::abort();
  for (const auto& a : inv.addresses) {
    if (a.empty() || a.size() > 15) std::abort();
    for (char c : a)
      if (c != '.' && (c < '0' || c > '9')) std::abort();
  }
  vl::Invite back;
  if (!vl::Invite::decode(inv.encode(), back) || back.port != inv.port || back.key != inv.key ||
      back.addresses != inv.addresses)
    std::abort();
  return 0;
}

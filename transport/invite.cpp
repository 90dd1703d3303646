/*
 * Packs port, key and address list into one base64url text and unpacks it again; decode() undoes
 * the steps of encode() in reverse order and checks port and addresses on the way.
 */
#include "transport/invite.h"

#include "model/convert.h"
#include "model/text.h"

namespace vl {

std::string Invite::encode() const {
  std::string inner = std::to_string(port);
  inner += '|';
  inner += key;
  inner += '|';
  for (const auto& a : addresses) {
    if (inner.back() != '|') inner += ',';
    inner += a;
  }
  std::string b64 = base64Encode(inner.data(), inner.size());
  for (char& c : b64) {
    if (c == '/') c = '_';
    else if (c == '+') c = '-';
  }
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  return "VL-" + b64;
}

namespace {

bool usableAddress(std::string_view piece) {
  if (piece.empty() || piece.size() > 15) return false;
  for (char c : piece)
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  return true;
}

} // namespace

bool Invite::decode(std::string_view code, Invite& out) {
  std::string text = trimAscii(std::string(code));
  if (text.compare(0, 3, "VL-") != 0) return false;
  text.erase(0, 3);
  for (char& c : text) {
    if (c == '-') c = '+';
    else if (c == '_') c = '/';
  }
  const std::vector<uint8_t> bytes = base64Decode(text);
  if (bytes.empty()) return false;
  const std::string_view inner(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const size_t first = inner.find('|');
  const size_t last = inner.rfind('|');
  if (first == std::string_view::npos || first == last) return false;
  const long port = parseLong(inner);
  if (port < 1 || port > 65533) return false;
  out.port = static_cast<uint16_t>(port);
  out.key = std::string(inner.substr(first + 1, last - first - 1));
  out.addresses.clear();
  std::string_view rest = inner.substr(last + 1);
  for (;;) {
    const size_t comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    // Unusable pieces are skipped and do not count toward the limit; a seventeenth usable one
    // refuses the whole code.
    if (usableAddress(piece)) {
      if (out.addresses.size() == kMaxAddresses) return false;
      out.addresses.emplace_back(piece);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return !out.addresses.empty();
}

} // namespace vl

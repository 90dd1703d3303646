#include "transport/ws_frame.h"

#include "model/text.h"
#include "platform/crypto.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace vl {

std::vector<uint8_t> encodeWsFrame(uint8_t opcode, const uint8_t* payload, uint64_t length,
                                   bool masked) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(length) + 14);
  out.push_back(static_cast<uint8_t>(0x80 | (opcode & 0x0F)));
  const uint8_t maskBit = masked ? 0x80 : 0x00;
  if (length <= 125) {
    out.push_back(static_cast<uint8_t>(maskBit | length));
  } else if (length <= 65535) {
    out.push_back(static_cast<uint8_t>(maskBit | 126));
    out.push_back(static_cast<uint8_t>(length >> 8));
    out.push_back(static_cast<uint8_t>(length));
  } else {
    out.push_back(static_cast<uint8_t>(maskBit | 127));
    for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(length >> shift));
  }
  if (!masked) {
    if (length > 0) out.insert(out.end(), payload, payload + length);
    return out;
  }
  uint8_t mask[4];
  if (!crypto::randomBytes(mask, sizeof mask)) return {};
  out.insert(out.end(), mask, mask + 4);
  const size_t start = out.size();
  out.resize(start + static_cast<size_t>(length));
  uint8_t* dst = out.data() + start;
  for (uint64_t i = 0; i < length; ++i) dst[i] = payload[i] ^ mask[i & 3];
  return out;
}

int tryDecodeWsFrame(std::vector<uint8_t>& buffer, WsFrame& frame, uint64_t limit) {
  const size_t have = buffer.size();
  if (have < 2) return 0;
  const uint8_t* b = buffer.data();
  frame.opcode = b[0] & 0x0F;
  frame.fin = b[0] >> 7;
  const uint8_t code = b[1] & 0x7F;
  size_t h = 2;
  uint64_t len = code;
  if (code == 126) {
    if (have < 4) return 0;
    len = (uint64_t{b[2]} << 8) | b[3];
    h = 4;
  } else if (code == 127) {
    if (have < 10) return 0;
    len = 0;
    for (int i = 2; i < 10; ++i) len = (len << 8) | b[i];
    h = 10;
  }
  if (len > limit) return -1;
  uint8_t mask[4] = {0, 0, 0, 0};
  const bool masked = (b[1] & 0x80) != 0;
  if (masked) {
    if (have < h + 4) return 0;
    std::memcpy(mask, b + h, 4);
    h += 4;
  }
  // Compare without forming h + len, which could wrap.
  if (have - h < len) return 0;
  const size_t n = static_cast<size_t>(len);
  frame.payload.assign(b + h, b + h + n);
  if (masked) {
    uint8_t* p = frame.payload.data();
    for (size_t i = 0; i < n; ++i) p[i] ^= mask[i & 3];
  }
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(h + n));
  return 1;
}

std::string computeWebSocketAccept(std::string_view key) {
  static constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  std::string text;
  text.reserve(key.size() + kGuid.size());
  text.append(key);
  text.append(kGuid);
  std::array<uint8_t, 20> hash{};
  if (!crypto::digest<20>("SHA1", text.data(), text.size(), hash)) return {};
  return base64Encode(hash.data(), hash.size());
}

namespace {

std::string_view trimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool nameMatches(std::string_view raw, std::string_view wanted) {
  const std::string_view n = trimBlanks(raw);
  if (n.size() != wanted.size()) return false;
  for (size_t i = 0; i < n.size(); ++i) {
    char c = n[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != wanted[i]) return false;
  }
  return true;
}

} // namespace

std::string extractHttpHeader(std::string_view head, std::string_view name) {
  size_t pos = 0;
  while (pos <= head.size()) {
    size_t end = head.find("\r\n", pos);
    const bool last = end == std::string_view::npos;
    if (last) end = head.size();
    const std::string_view line = head.substr(pos, end - pos);
    const size_t colon = line.find(':');
    if (colon != std::string_view::npos && nameMatches(line.substr(0, colon), name))
      return std::string(trimBlanks(line.substr(colon + 1)));
    if (last) break;
    pos = end + 2;
  }
  return {};
}

bool sendAll(int socket, const void* data, uint64_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (length > 0) {
    const size_t piece = length < kSendPiece ? static_cast<size_t>(length) : kSendPiece;
    const ssize_t sent = ::send(socket, p, piece, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    p += sent;
    length -= static_cast<uint64_t>(sent);
  }
  return true;
}

long recvSome(int socket, void* out, size_t capacity) {
  for (;;) {
    const ssize_t got = ::recv(socket, out, capacity, 0);
    if (got > 0) return static_cast<long>(got);
    if (got == 0) return kRecvClosed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return kRecvTimeout;
    return kRecvError;
  }
}

} // namespace vl

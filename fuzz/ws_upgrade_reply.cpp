// Arbitrary bytes as the host's reply to the member's upgrade request,
// judged piece by piece as the reads bring them in.
//
// First byte: bit 0 puts the right accept value for the fixed key in front
// of the rest, so the fuzzer also reaches the paths behind the accept check.

#include "transport/ws_client.h"
#include "transport/ws_frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
  std::string received;
  if (data[0] & 1)
    received = "HTTP/1.1 101 Switching Protocols\r\nSec-WebSocket-Accept: " +
               vl::computeWebSocketAccept(key) + "\r\n";
  std::vector<uint8_t> rest;
  size_t pos = 1;
  for (;;) {
    const vl::WsClient::Upgrade verdict = vl::WsClient::checkUpgradeReply(received, key, rest);
    if (verdict != vl::WsClient::Upgrade::NeedMore || pos >= size) break;
    const size_t piece = std::min<size_t>(size - pos, 1024);
    received.append(reinterpret_cast<const char*>(data + pos), piece);
    pos += piece;
  }
  return 0;
}

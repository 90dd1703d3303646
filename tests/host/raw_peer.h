#pragma once
// A raw TCP peer of the host that speaks the wire format itself: the
// upgrade, the member's side of the key agreement, sealed frames both ways.
// It can bind its own source address and shrink its receive buffer, which
// the real client never does.

#include "platform/net.h"
#include "tests/support/test_support.h"
#include "transport/secure_channel.h"
#include "transport/stream_rules.h"
#include "transport/ws_frame.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vl::test {

inline int64_t steadyNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A blocking TCP connection to 127.0.0.1:port from bindIp (any port), with
// SO_RCVBUF set before the connect when receiveBuffer is not 0.
inline net::Socket connectFrom(const std::string& bindIp, uint16_t port, int receiveBuffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return net::Socket();
  net::Socket sock(fd);
  if (receiveBuffer > 0)
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  if (::inet_pton(AF_INET, bindIp.c_str(), &local.sin_addr) != 1) return net::Socket();
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return net::Socket();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return net::Socket();
  return sock;
}

struct RawPeer {
  net::Socket sock;
  std::vector<uint8_t> buffer;
  std::string key = "dGhlIHNhbXBsZSBub25jZQ==";
  SecureChannel channel;

  explicit RawPeer(uint16_t port, const std::string& bindIp = "", int receiveBuffer = 0) {
    sock = bindIp.empty() && receiveBuffer == 0
               ? net::connectTcp("127.0.0.1", port, 3000)
               : connectFrom(bindIp.empty() ? "127.0.0.1" : bindIp, port, receiveBuffer);
    sock.setReceiveTimeout(100);
  }
  bool send(std::string_view t) { return sock.sendAll(t); }
  bool send(const std::vector<uint8_t>& b) { return sock.sendAll(b.data(), b.size()); }
  bool sendBinary(const std::vector<uint8_t>& payload) {
    const std::vector<uint8_t> frame = encodeWsFrame(kWsOpBinary, payload.data(), payload.size(), true);
    return !frame.empty() && send(frame);
  }
  std::string request(const std::string& extra = "") {
    return "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: " +
           key + "\r\nSec-WebSocket-Version: 13\r\n" + extra + "\r\n";
  }
  // Reads until the head of a reply is in; the rest stays buffered.
  bool readHead(std::string& head, int64_t ms = 5000) {
    const int64_t deadline = steadyNowMs() + ms;
    for (;;) {
      std::string text(buffer.begin(), buffer.end());
      const size_t end = text.find("\r\n\r\n");
      if (end != std::string::npos) {
        head = text.substr(0, end + 4);
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(end + 4));
        return true;
      }
      if (steadyNowMs() > deadline || !fill()) return false;
    }
  }
  // One receive into the buffer; false at the end of the stream.
  bool fill() {
    uint8_t piece[65536];
    net::IoResult r = sock.receive(piece, sizeof piece);
    if (r.ok()) buffer.insert(buffer.end(), piece, piece + r.bytes);
    return r.ok() || r.status == net::Io::Timeout;
  }
  bool upgrade(const std::string& extra = "", int64_t ms = 5000) {
    std::string head;
    return send(request(extra)) && readHead(head, ms) && head.find(" 101 ") != std::string::npos;
  }
  bool readFrame(WsFrame& f, bool* masked = nullptr, int64_t ms = 5000) {
    const int64_t deadline = steadyNowMs() + ms;
    for (;;) {
      const bool m = buffer.size() >= 2 && (buffer[1] & 0x80) != 0;
      if (tryDecodeWsFrame(buffer, f, 1 << 24) == 1) {
        if (masked) *masked = m;
        return true;
      }
      if (steadyNowMs() > deadline || !fill()) return false;
    }
  }
  // True when the host ends the connection within ms; everything it sent
  // on the way stays in buffer.
  bool waitClosed(int64_t ms = 5000) {
    const int64_t deadline = steadyNowMs() + ms;
    while (steadyNowMs() < deadline)
      if (!fill()) return true;
    return false;
  }
  // The member's side of the key agreement with key.
  bool handshake(const std::string& houseKey, int64_t ms = 5000) {
    std::vector<uint8_t> hello;
    WsFrame reply;
    std::vector<uint8_t> proof;
    return makeMemberHello(channel, hello) && sendBinary(hello) && readFrame(reply, nullptr, ms) &&
           channel.finish(reply.payload, houseKey, proof) && sendBinary(proof);
  }
  bool sendSealed(uint8_t kind, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> sealed;
    return channel.seal(kind, body.data(), body.size(), sealed) && sendBinary(sealed);
  }
  bool sendText(std::string_view t) {
    return sendSealed(kKindText, std::vector<uint8_t>(t.begin(), t.end()));
  }
  // The next sealed JSON text from the host, opened; false when none came
  // within ms or it did not open.
  bool readText(std::string& text, int64_t ms = 5000) {
    WsFrame f;
    if (!readFrame(f, nullptr, ms) || f.opcode != kWsOpBinary) return false;
    uint8_t kind = 0;
    std::vector<uint8_t> body;
    if (!openStreamMessage(channel, f.payload.data(), f.payload.size(), kind, body) ||
        kind != kKindText)
      return false;
    text.assign(body.begin(), body.end());
    return true;
  }
};

} // namespace vl::test

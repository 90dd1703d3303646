// Arbitrary bytes into a host connection after its upgrade, through the
// frame loop the socket feeds, without a socket.
//
// First byte: bit 0 chooses the stage. 0: the bytes arrive raw at a fresh
// connection (handshake not done). 1: the key agreement is done in memory
// first and the rest is read as records [kind][length 2 bytes][body], each
// sealed by the member and sent as one masked frame; a record of kind 0xFF
// carries raw bytes instead. Bit 1 marks the connection welcomed.

#include "host/ws_server.h"
#include "transport/stream_rules.h"
#include "transport/ws_frame.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

const char* const kKey = "clave-fuzz";

vl::WsServer& server() {
  static vl::WsServer* s = [] {
    auto* srv = new vl::WsServer();
    srv->houseKey = kKey;
    srv->handlers.text = [](vl::WsServer&, const vl::WsServer::ConnPtr&, const std::string& t) {
      volatile size_t n = t.size();
      (void)n;
    };
    srv->handlers.screenFrame = [](vl::WsServer&, uint32_t, const std::vector<uint8_t>& b) {
      volatile size_t n = b.size();
      (void)n;
    };
    srv->handlers.voicePacket = [](vl::WsServer&, uint32_t, const vl::VoicePacket& p) {
      volatile uint16_t s = p.seq;
      (void)s;
    };
    return srv;
  }();
  return *s;
}

// Runs the handshake between a member channel and the connection's channel
// the way the two ends do over the wire.
bool agree(vl::WsServer& srv, const vl::WsServer::ConnPtr& conn, vl::SecureChannel& member) {
  std::vector<uint8_t> hello, reply, proof;
  if (!vl::makeMemberHello(member, hello)) return false;
  if (!vl::hostAnswerHello(conn->channel, hello.data(), hello.size(), srv.houseKey, reply))
    return false;
  conn->replySent = true;
  if (!member.finish(reply, kKey, proof)) return false;
  return srv.receive(conn, proof);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vl::WsServer& srv = server();
  auto conn = std::make_shared<vl::WsServer::ClientConn>();
  conn->session = 1;
  conn->welcomed = (data[0] & 2) != 0;
  std::vector<uint8_t> buffer;

  if ((data[0] & 1) == 0) {
    // Raw bytes in a few pieces, as separate reads would bring them.
    size_t pos = 1;
    while (pos < size && conn->open) {
      const size_t piece = std::min<size_t>(size - pos, 1 + data[pos] % 64);
      buffer.insert(buffer.end(), data + pos, data + pos + piece);
      pos += piece;
      srv.takeFrames(conn, buffer);
    }
    return 0;
  }

  vl::SecureChannel member;
  if (!agree(srv, conn, member)) return 0;
  size_t pos = 1;
  while (pos + 3 <= size && conn->open) {
    const uint8_t kind = data[pos];
    const size_t len = std::min<size_t>(size - pos - 3, data[pos + 1] | (data[pos + 2] << 8));
    const uint8_t* body = data + pos + 3;
    pos += 3 + len;
    if (kind == 0xFF) {
      buffer.insert(buffer.end(), body, body + len);
    } else {
      std::vector<uint8_t> sealed;
      if (!member.seal(kind, body, len, sealed)) break;
      const std::vector<uint8_t> frame =
          vl::encodeWsFrame(vl::kWsOpBinary, sealed.data(), sealed.size(), true);
      buffer.insert(buffer.end(), frame.begin(), frame.end());
    }
    srv.takeFrames(conn, buffer);
  }
  return 0;
}

// The host's connections: the accept thread, one thread per member that
// upgrades, agrees the keys and reads frames, and the intake of what a member
// sends once its channel is ready.

#include "host/ws_server.h"

#include "transport/stream_rules.h"
#include "transport/voice_packet.h"
#include "transport/ws_frame.h"

#include <string_view>
#include <utility>

namespace vl {
namespace {

constexpr std::string_view kForbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
constexpr std::string_view kBlankLine = "\r\n\r\n";

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

} // namespace

void WsServer::acceptLoop() {
  while (running) {
    std::vector<ConnPtr> done;
    {
      std::lock_guard<std::mutex> lock(clientsMutex);
      for (auto it = clients.begin(); it != clients.end();) {
        if (it->second->finished) {
          done.push_back(std::move(it->second));
          it = clients.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (const ConnPtr& conn : done)
      if (conn->thread.joinable()) conn->thread.join();
    done.clear();

    if (!listenSocket.valid()) return;
    const net::Wait w = listenSocket.waitReadable(kAcceptWaitMs);
    if (w == net::Wait::Timeout) continue;
    net::Endpoint peer;
    net::Socket sock = listenSocket.accept(&peer);
    if (!sock.valid()) {
      if (!running) return;
      continue;
    }
    size_t count = 0;
    {
      std::lock_guard<std::mutex> lock(clientsMutex);
      count = clients.size();
    }
    // Ended connections that are not yet reaped still count.
    if (count >= kMaxConnections) continue;

    sock.setSendTimeout(kSendTimeoutMs);
    sock.setSendBuffer(kSendBufferBytes);
    sock.setNoDelay(true);
    auto conn = std::make_shared<ClientConn>();
    conn->peerIp = net::ipv4ToText(peer.ip);
    conn->socket = std::move(sock);
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      conn->session = nextSession++;
    }
    if (handlers.accepted) handlers.accepted(*this, *conn);
    std::lock_guard<std::mutex> lock(clientsMutex);
    clients[conn->session] = conn;
    conn->thread = std::thread([this, conn] { clientLoop(conn); });
  }
}

void WsServer::clientLoop(const ConnPtr& conn) {
  serveClient(conn);
  conn->finished = true;
}

void WsServer::serveClient(const ConnPtr& conn) {
  net::Socket& sock = conn->socket;
  if (!sock.valid()) {
    disconnectClient(conn);
    return;
  }

  // The request head, whole within its size and time.
  sock.setReceiveTimeout(kRequestTimeoutMs);
  const int64_t headDeadline = clock.monotonicMs() + kRequestTimeoutMs;
  std::string request;
  bool haveHead = false;
  while (running && conn->open) {
    if (request.find(kBlankLine) != std::string::npos) {
      haveHead = true;
      break;
    }
    if (clock.monotonicMs() > headDeadline) break;
    char piece[1024];
    const net::IoResult r = sock.receive(piece, sizeof piece);
    if (!r.ok() || r.bytes == 0) break;
    request.append(piece, r.bytes);
    if (request.size() > kMaxRequestHead) break;
  }
  if (!haveHead) {
    disconnectClient(conn);
    return;
  }
  sock.setReceiveTimeout(kReceiveTimeoutMs);

  if (!extractHttpHeader(request, "origin").empty()) {
    (void)sock.sendAll(kForbidden, kSendPiece);
    disconnectClient(conn);
    return;
  }
  const std::string key = extractHttpHeader(request, "sec-websocket-key");
  const std::string accept = key.empty() ? std::string() : computeWebSocketAccept(key);
  if (accept.empty()) {
    disconnectClient(conn);
    return;
  }
  const std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                            "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                            accept + "\r\n\r\n";
  bool sent = false;
  {
    std::lock_guard<std::mutex> lock(conn->sendMutex);
    sent = sock.sendAll(reply, kSendPiece);
  }
  if (!sent) {
    disconnectClient(conn);
    return;
  }

  // Whatever came behind the request's blank line is dropped.
  const int64_t upgradedAt = clock.monotonicMs();
  int64_t lastBytesAt = upgradedAt;
  std::vector<uint8_t> buffer;
  while (running && conn->open) {
    const int64_t now = clock.monotonicMs();
    if (now - lastBytesAt > idleTimeoutMs) break;
    if (!conn->channel.ready && now - upgradedAt > kReadyWithinMs) break;
    if (!sock.valid()) break;
    uint8_t piece[4096];
    const net::IoResult r = sock.receive(piece, sizeof piece);
    if (r.status == net::Io::Timeout) continue;
    if (!r.ok() || r.bytes == 0) break;
    lastBytesAt = clock.monotonicMs();
    buffer.insert(buffer.end(), piece, piece + r.bytes);
    takeFrames(conn, buffer);
  }
  // The host never sends a close frame of its own.
  disconnectClient(conn);
}

void WsServer::takeFrames(const ConnPtr& conn, std::vector<uint8_t>& buffer) {
  while (conn->open) {
    WsFrame frame;
    const int r = tryDecodeWsFrame(buffer, frame,
                                   conn->welcomed ? kPayloadWelcomed : kPayloadBeforeWelcome);
    if (r == 0) return;
    if (r < 0) {
      conn->open = false;
      return;
    }
    switch (frame.opcode) {
    case kWsOpBinary:
      if (!receive(conn, frame.payload)) conn->open = false;
      break;
    case kWsOpPing: {
      const std::vector<uint8_t> pong =
          encodeWsFrame(kWsOpPong, frame.payload.data(), frame.payload.size(), false);
      if (!conn->open) break;
      std::lock_guard<std::mutex> lock(conn->sendMutex);
      if (conn->socket.valid() && !conn->socket.sendAll(pong.data(), pong.size(), kSendPiece)) {
        conn->open = false;
        conn->socket.shutdown();
      }
      break;
    }
    default:
      // Text, continuation, close, pong and reserved opcodes end it.
      conn->open = false;
      break;
    }
  }
}

bool WsServer::receive(const ConnPtr& conn, const std::vector<uint8_t>& payload) {
  SecureChannel& channel = conn->channel;
  if (!channel.ready && conn->replySent)
    return hostCheckProof(channel, payload.data(), payload.size());

  if (!channel.ready) {
    std::vector<uint8_t> answer;
    if (!hostAnswerHello(channel, payload.data(), payload.size(), houseKey, answer)) return false;
    conn->replySent = true;
    const std::vector<uint8_t> frame = encodeWsFrame(kWsOpBinary, answer.data(), answer.size(), false);
    std::lock_guard<std::mutex> lock(conn->sendMutex);
    if (!conn->open || !conn->socket.valid()) return false;
    if (!conn->socket.sendAll(frame.data(), frame.size(), kSendPiece)) {
      conn->open = false;
      conn->socket.shutdown();
      return false;
    }
    return true;
  }

  uint8_t kind = 0;
  std::vector<uint8_t> body;
  if (!openStreamMessage(channel, payload.data(), payload.size(), kind, body)) return false;
  if (kind == kKindText)
    handleTextMessage(conn, std::string(body.begin(), body.end()));
  else
    intakeBinary(conn, body);
  return true;
}

void WsServer::intakeBinary(const ConnPtr& conn, const std::vector<uint8_t>& body) {
  if (body.size() < kMinBinaryBody || body.size() > kMaxBinaryBody) return;
  if (body[0] == 'S') {
    const uint8_t streamKind = body[5];
    if (streamKind > 3) return;
    if (streamKind < 3) {
      const uint16_t w = le16(&body[6]);
      const uint16_t h = le16(&body[8]);
      if (w < 16 || w > 2560 || h < 16 || h > 1440) return;
    }
    if (handlers.screenFrame) handlers.screenFrame(*this, conn->session, body);
    return;
  }
  VoicePacket packet;
  if (VoicePacket::deserialize(body.data(), body.size(), packet) && handlers.voicePacket)
    handlers.voicePacket(*this, conn->session, packet);
}

void WsServer::handleTextMessage(const ConnPtr& conn, const std::string& text) {
  if (handlers.text) handlers.text(*this, conn, text);
}

} // namespace vl

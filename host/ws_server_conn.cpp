// The host's connections: the accept thread, one reader thread per member
// that upgrades, agrees the keys and reads frames, one writer thread per
// member that drains its outgoing queue, and the intake of what a member
// sends once its channel is ready.

#include "host/ws_server.h"

#include "transport/stream_rules.h"
#include "transport/voice_packet.h"
#include "transport/ws_frame.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <utility>

namespace vl {
namespace {

constexpr std::string_view kForbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
constexpr std::string_view kBlankLine = "\r\n\r\n";
// A read buffer that once held a large frame is given back when it is
// mostly empty again.
constexpr size_t kKeepBufferBytes = 262144;
// Queued messages up to this many bytes leave in one write.
constexpr size_t kBatchBytes = 65536;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The head of an unmasked binary frame of n payload bytes.
size_t binaryFrameHead(uint64_t n, std::array<uint8_t, 10>& head) {
  head[0] = 0x80 | kWsOpBinary;
  if (n <= 125) {
    head[1] = static_cast<uint8_t>(n);
    return 2;
  }
  if (n <= 65535) {
    head[1] = 126;
    head[2] = static_cast<uint8_t>(n >> 8);
    head[3] = static_cast<uint8_t>(n);
    return 4;
  }
  head[1] = 127;
  for (int i = 0; i < 8; ++i) head[2 + i] = static_cast<uint8_t>(n >> (56 - 8 * i));
  return 10;
}

// The head of the frame at the front of data, read in place. 0: more bytes
// are needed (size is the whole frame's once the head is in, else 0); -1:
// the payload is over limit (decided from the head alone); 1: the frame is
// whole.
struct FrameHead {
  uint8_t opcode = 0;
  bool masked = false;
  uint8_t mask[4] = {0, 0, 0, 0};
  size_t payload = 0;
  size_t size = 0; // head and payload
};

int peekFrame(const uint8_t* b, size_t have, uint64_t limit, FrameHead& h) {
  h = FrameHead();
  if (have < 2) return 0;
  h.opcode = b[0] & 0x0F;
  h.masked = (b[1] & 0x80) != 0;
  const uint8_t code = b[1] & 0x7F;
  size_t at = 2;
  uint64_t len = code;
  if (code == 126) {
    if (have < 4) return 0;
    len = (uint64_t{b[2]} << 8) | b[3];
    at = 4;
  } else if (code == 127) {
    if (have < 10) return 0;
    len = 0;
    for (int i = 2; i < 10; ++i) len = (len << 8) | b[i];
    at = 10;
  }
  if (len > limit) return -1;
  if (h.masked) {
    if (have < at + 4) return 0;
    std::copy(b + at, b + at + 4, h.mask);
    at += 4;
  }
  h.payload = static_cast<size_t>(len);
  h.size = at + h.payload;
  return have >= h.size ? 1 : 0;
}

// A sealed stream message opened into a text: the rule of openStreamMessage
// (nothing of 16 bytes or fewer, the counter moves only on success).
bool openSealed(SecureChannel& channel, const uint8_t* payload, size_t length, uint8_t& kind,
                std::string& body) {
  body.clear();
  if (!channel.ready || payload == nullptr || length <= kTagSize) return false;
  const size_t n = length - kTagSize;
  body.resize(n - 1);
  if (!channel.receiveCipher.open(channel.receiveCounter, payload, n, &kind, 1,
                                  reinterpret_cast<uint8_t*>(body.data()))) {
    body.clear();
    return false;
  }
  ++channel.receiveCounter;
  return true;
}

std::shared_ptr<const std::string> rawFrame(const std::vector<uint8_t>& frame) {
  return std::make_shared<const std::string>(frame.begin(), frame.end());
}

} // namespace

void WsServer::acceptLoop() {
  // Connections displaced from the table; joined here once they finish.
  std::vector<ConnPtr> displaced;
  auto reap = [](std::vector<ConnPtr>& conns) {
    std::vector<ConnPtr> done;
    std::erase_if(conns, [&](const ConnPtr& c) {
      if (!c->finished) return false;
      done.push_back(c);
      return true;
    });
    for (const ConnPtr& conn : done)
      if (conn->thread.joinable()) conn->thread.join();
  };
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
    reap(displaced);

    if (!listenSocket.valid()) break;
    const net::Wait w = listenSocket.waitReadable(kAcceptWaitMs);
    if (w == net::Wait::Timeout) continue;
    net::Endpoint peer;
    net::Socket sock = listenSocket.accept(&peer);
    if (!sock.valid()) {
      if (!running) break;
      continue;
    }
    const std::string peerIp = net::ipv4ToText(peer.ip);
    size_t count = 0;
    ConnPtr victim;
    {
      std::lock_guard<std::mutex> lock(clientsMutex);
      count = clients.size();
      if (count >= kMaxConnections) {
        // A full table makes room by dropping the oldest connection that
        // has not finished its key agreement, from the address holding the
        // most such connections, so that idle sockets cannot keep members
        // out. Keyed connections are never dropped for a newcomer.
        std::map<std::string, size_t, std::less<>> unkeyed;
        for (const auto& [session, c] : clients)
          if (!c->channel.ready) ++unkeyed[c->peerIp];
        size_t most = 0;
        for (const auto& [session, c] : clients) {
          if (c->channel.ready) continue;
          const size_t n = unkeyed[c->peerIp];
          if (n > most) {
            most = n;
            victim = c; // the table runs in session order: the oldest first
          }
        }
        if (victim) {
          clients.erase(victim->session);
          --count;
        }
      }
    }
    if (victim) {
      victim->open = false;
      victim->socket.shutdown();
      displaced.push_back(std::move(victim));
    }
    // Ended connections that are not yet reaped still count.
    if (count >= kMaxConnections) continue;

    sock.setSendTimeout(kSendTimeoutMs);
    sock.setSendBuffer(kSendBufferBytes);
    sock.setNoDelay(true);
    auto conn = std::make_shared<ClientConn>();
    conn->peerIp = peerIp;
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
  // Shut down already; they end without the server.
  for (const ConnPtr& conn : displaced)
    if (conn->thread.joinable()) conn->thread.join();
}

void WsServer::clientLoop(const ConnPtr& conn) {
  conn->writer = std::thread([this, conn] { writerLoop(*conn); });
  serveClient(conn);
  {
    std::lock_guard<std::mutex> lock(conn->outbox.mutex);
    conn->outbox.stop = true;
    conn->outbox.wake.notify_all();
  }
  conn->writer.join();
  conn->finished = true;
}

bool WsServer::enqueue(ClientConn& conn, Outgoing item) {
  if (!conn.open || !conn.socket.valid() || !item.bytes) return false;
  Outbox& box = conn.outbox;
  bool slow = false;
  {
    std::lock_guard<std::mutex> lock(box.mutex);
    if (box.stop || box.drain) return false;
    if (box.bytes + item.bytes->size() > kMaxQueuedBytes) {
      // What it could not take is let go at once.
      slow = true;
      box.stop = true;
      box.items.clear();
      box.bytes = 0;
    } else {
      box.bytes += item.bytes->size();
      box.items.push_back(std::move(item));
    }
    box.wake.notify_all();
  }
  if (slow) {
    conn.open = false;
    conn.socket.shutdown();
  }
  return !slow;
}

void WsServer::beginWelcome(ClientConn& conn) {
  std::lock_guard<std::mutex> lock(conn.outbox.mutex);
  conn.outbox.holding = true;
  conn.outbox.beforeWelcome = conn.outbox.items.size();
}

void WsServer::finishWelcome(ClientConn& conn, const Message& welcome) {
  Outbox& box = conn.outbox;
  bool slow = false;
  {
    std::lock_guard<std::mutex> lock(box.mutex);
    box.holding = false;
    const size_t n = welcome.bytes ? welcome.bytes->size() : 0;
    if (conn.open && conn.socket.valid() && welcome.bytes && !box.stop && !box.drain) {
      if (box.bytes + n > kMaxQueuedBytes) {
        slow = true;
        box.stop = true;
        box.items.clear();
        box.bytes = 0;
      } else {
        const auto at = box.items.begin() +
                        static_cast<std::ptrdiff_t>(std::min(box.beforeWelcome, box.items.size()));
        box.items.insert(at, Outgoing{welcome.kind, welcome.bytes});
        box.bytes += n;
      }
    }
    box.beforeWelcome = 0;
    box.wake.notify_all();
  }
  if (slow) {
    conn.open = false;
    conn.socket.shutdown();
  }
}

void WsServer::writerLoop(ClientConn& conn) {
  Outbox& box = conn.outbox;
  std::vector<Outgoing> taken;
  std::vector<uint8_t> sealed;
  std::vector<uint8_t> batch;
  for (;;) {
    taken.clear();
    {
      std::unique_lock<std::mutex> lock(box.mutex);
      auto takeable = [&] { return !box.items.empty() && (!box.holding || box.beforeWelcome > 0); };
      box.wake.wait(lock, [&] {
        return box.stop || takeable() || (box.drain && box.items.empty() && !box.holding);
      });
      if (box.stop) break;
      if (!takeable()) {
        // Drained: the stopping server's last word was written.
        conn.open = false;
        conn.socket.shutdown();
        break;
      }
      // Small messages that wait together go out in one write.
      size_t bytes = 0;
      while (takeable() && (taken.empty() || bytes + box.items.front().bytes->size() <= kBatchBytes)) {
        bytes += box.items.front().bytes->size();
        box.bytes -= box.items.front().bytes->size();
        taken.push_back(std::move(box.items.front()));
        box.items.pop_front();
        if (box.holding) --box.beforeWelcome;
      }
    }
    bool ok = true;
    batch.clear();
    for (Outgoing& item : taken) {
      if (item.kind == 0) {
        batch.insert(batch.end(), item.bytes->begin(), item.bytes->end());
        continue;
      }
      // A channel that is not ready sends nothing; the connection stays.
      if (!conn.channel.seal(item.kind, reinterpret_cast<const uint8_t*>(item.bytes->data()),
                             item.bytes->size(), sealed))
        continue;
      item.bytes.reset();
      std::array<uint8_t, 10> head{};
      const size_t headLen = binaryFrameHead(sealed.size(), head);
      batch.insert(batch.end(), head.begin(), head.begin() + static_cast<std::ptrdiff_t>(headLen));
      if (sealed.size() <= kBatchBytes) {
        batch.insert(batch.end(), sealed.begin(), sealed.end());
        continue;
      }
      // A large message is written from its own buffer.
      ok = conn.socket.sendAll(batch.data(), batch.size(), kSendPiece) &&
           conn.socket.sendAll(sealed.data(), sealed.size(), kSendPiece);
      batch.clear();
      if (!ok) break;
    }
    if (ok && !batch.empty()) ok = conn.socket.sendAll(batch.data(), batch.size(), kSendPiece);
    if (sealed.capacity() > kKeepBufferBytes) std::vector<uint8_t>().swap(sealed);
    if (batch.capacity() > kKeepBufferBytes) std::vector<uint8_t>().swap(batch);
    if (!ok) {
      // The reader ends the connection.
      conn.open = false;
      conn.socket.shutdown();
      break;
    }
  }
  std::lock_guard<std::mutex> lock(box.mutex);
  box.stop = true;
  box.items.clear();
  box.bytes = 0;
  box.done = true;
  box.wake.notify_all();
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
  // Nothing is queued for a connection before its keys are agreed, so the
  // reader may write this itself.
  if (!sock.sendAll(reply, kSendPiece)) {
    disconnectClient(conn);
    return;
  }

  // Whatever came behind the request's blank line is dropped.
  const int64_t upgradedAt = clock.monotonicMs();
  int64_t lastBytesAt = upgradedAt;
  std::vector<uint8_t> buffer;
  // A stopping server ends every connection itself once its queue is
  // written; until then nothing more is handled.
  while (conn->open) {
    const int64_t now = clock.monotonicMs();
    if (now - lastBytesAt > idleTimeoutMs) {
      if (conn->welcomed) ++membersFellSilent;
      break;
    }
    if (!conn->channel.ready && now - upgradedAt > kReadyWithinMs) break;
    if (!sock.valid()) break;
    uint8_t piece[4096];
    const net::IoResult r = sock.receive(piece, sizeof piece);
    if (r.status == net::Io::Timeout) continue;
    if (!r.ok() || r.bytes == 0) break;
    lastBytesAt = clock.monotonicMs();
    if (!running) continue;
    buffer.insert(buffer.end(), piece, piece + r.bytes);
    takeFrames(conn, buffer);
  }
  // The host never sends a close frame of its own.
  disconnectClient(conn);
}

void WsServer::takeFrames(const ConnPtr& conn, std::vector<uint8_t>& buffer) {
  size_t used = 0; // bytes of whole frames handled, dropped at the end
  while (conn->open) {
    FrameHead head;
    const int r = peekFrame(buffer.data() + used, buffer.size() - used,
                            conn->welcomed ? kPayloadWelcomed : kPayloadBeforeWelcome, head);
    if (r < 0) {
      conn->open = false;
      break;
    }
    if (r == 0) {
      // Room for the whole frame (and one more read) at once: a large frame
      // is never copied while it grows.
      if (head.size > 0 && used == 0) buffer.reserve(head.size + 4096);
      break;
    }
    uint8_t* payload = buffer.data() + used + head.size - head.payload;
    if (head.masked)
      for (size_t i = 0; i < head.payload; ++i) payload[i] ^= head.mask[i & 3];
    used += head.size;
    switch (head.opcode) {
    case kWsOpBinary: {
      if (!conn->channel.ready) {
        if (!receiveFrame(conn, payload, head.payload)) conn->open = false;
        break;
      }
      uint8_t kind = 0;
      std::string body;
      if (!openSealed(conn->channel, payload, head.payload, kind, body)) {
        conn->open = false;
        break;
      }
      // The frame is let go before the message is handled: reading holds
      // the frame and one opened copy, never both while a rule runs.
      buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
      used = 0;
      if (buffer.empty() && buffer.capacity() > kKeepBufferBytes) std::vector<uint8_t>().swap(buffer);
      handleOpened(conn, kind, body);
      break;
    }
    case kWsOpPing:
      (void)enqueue(*conn, Outgoing{0, rawFrame(encodeWsFrame(kWsOpPong, payload, head.payload, false))});
      break;
    default:
      // Text, continuation, close, pong and reserved opcodes end it.
      conn->open = false;
      break;
    }
  }
  if (used > 0) buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(used));
  // A buffer that carried a large frame goes back once it is empty.
  if (buffer.empty() && buffer.capacity() > kKeepBufferBytes) std::vector<uint8_t>().swap(buffer);
}

bool WsServer::receive(const ConnPtr& conn, std::vector<uint8_t> payload) {
  return receiveFrame(conn, payload.data(), payload.size());
}

bool WsServer::receiveFrame(const ConnPtr& conn, const uint8_t* payload, size_t length) {
  SecureChannel& channel = conn->channel;
  if (!channel.ready && conn->replySent) return hostCheckProof(channel, payload, length);

  if (!channel.ready) {
    std::vector<uint8_t> answer;
    if (!hostAnswerHello(channel, payload, length, houseKey, answer)) return false;
    conn->replySent = true;
    return enqueue(*conn, Outgoing{0, rawFrame(encodeWsFrame(kWsOpBinary, answer.data(),
                                                            answer.size(), false))});
  }

  uint8_t kind = 0;
  std::string body;
  if (!openSealed(channel, payload, length, kind, body)) return false;
  handleOpened(conn, kind, body);
  return true;
}

void WsServer::handleOpened(const ConnPtr& conn, uint8_t kind, std::string& body) {
  if (kind == kKindText) {
    squeezeControlRuns(body);
    if (body.capacity() > kKeepBufferBytes && body.size() < body.capacity() / 2) body.shrink_to_fit();
    handleTextMessage(conn, body);
  } else {
    intakeBinary(conn, std::vector<uint8_t>(body.begin(), body.end()));
  }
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

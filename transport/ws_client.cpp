/*
 * Keeps one sealed WebSocket connection to a host. connect performs the TCP, HTTP and key steps on
 * the caller's thread and then starts ioLoop, which reads, decodes and hands messages to the
 * callbacks. Senders on any thread share sendMutex_, which also guards replacing and closing the
 * socket. running_ settles whether disconnect or the receive thread ends the connection, and so
 * whether onClosed_ is called.
 */
#include "transport/ws_client.h"

#include "model/json.h"
#include "model/text.h"
#include "platform/crypto.h"
#include "transport/stream_rules.h"
#include "transport/ws_frame.h"

#include <utility>

namespace vl {
namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";

// A frame of the member's side: always masked.
std::vector<uint8_t> maskedFrame(uint8_t opcode, const uint8_t* data, size_t length) {
  return encodeWsFrame(opcode, data, length, true);
}

} // namespace

WsClient::WsClient(Clock clock) : clock_(std::move(clock)) {}

WsClient::~WsClient() { disconnect(); }

void WsClient::setOnText(std::function<void(const std::string&)> fn) {
  std::lock_guard<std::mutex> lock(callbacksMutex_);
  onText_ = std::move(fn);
}

void WsClient::setOnBinary(std::function<void(const std::vector<uint8_t>&)> fn) {
  std::lock_guard<std::mutex> lock(callbacksMutex_);
  onBinary_ = std::move(fn);
}

void WsClient::setOnClosed(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(callbacksMutex_);
  onClosed_ = std::move(fn);
}

WsClient::Upgrade WsClient::checkUpgradeReply(const std::string& received, std::string_view key,
                                              std::vector<uint8_t>& rest) {
  // Bounds a head that never ends; the caller's reading loop has no other size limit.
  if (received.size() > kMaxReplyHead) return Upgrade::Refused;
  const size_t end = received.find(kBlankLine);
  if (end == std::string::npos) return Upgrade::NeedMore;
  if (received.find("101") == std::string::npos) return Upgrade::Refused;
  const std::string expected = computeWebSocketAccept(key);
  if (expected.empty() || extractHttpHeader(received, "sec-websocket-accept") != expected)
    return Upgrade::Refused;
  // The host's first WebSocket bytes may arrive in the same read as the head. Dropping them would
  // put frame decoding out of step.
  rest.assign(received.begin() + static_cast<std::ptrdiff_t>(end + kBlankLine.size()),
              received.end());
  return Upgrade::Accepted;
}

bool WsClient::connect(const std::string& host, uint16_t port, int timeoutMs,
                       const std::string& houseKey) {
  // Ends and joins an earlier connection first, so its thread is no longer using the channel and
  // buffer that are reused below.
  disconnect();
  wrongKey_ = false;
  // Only possible when called from the receive thread itself.
  if (onIoThread() || ioThread_.joinable()) return false;
  // Fills the stretch cache before the handshake needs it.
  (void)crypto::stretch(houseKey);

  // Stays local until the handshake is complete, so send and sendPong on other threads cannot slip
  // bytes into it.
  net::Socket sock = net::connectTcp(host, port, timeoutMs);
  if (!sock.valid()) return false;
  sock.setNoDelay(true);

  uint8_t nonce[16];
  if (!crypto::randomBytes(nonce, sizeof nonce)) return false;
  const std::string key = base64Encode(nonce, sizeof nonce);
  const std::string request = "GET / HTTP/1.1\r\nHost: " + host + ":" + std::to_string(port) +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: " +
                              key + "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  if (!sock.sendAll(request, kSendPiece)) return false;

  // A time-out of 0 would mean no time-out at all on a socket.
  sock.setReceiveTimeout(timeoutMs > 0 ? timeoutMs : 1);
  std::string reply;
  std::vector<uint8_t> rest;
  for (;;) {
    // Judged before the first read as well: an empty reply is just NeedMore.
    const Upgrade verdict = checkUpgradeReply(reply, key, rest);
    if (verdict == Upgrade::Accepted) break;
    if (verdict == Upgrade::Refused) return false;
    char piece[1024];
    const net::IoResult r = sock.receive(piece, sizeof piece);
    if (!r.ok() || r.bytes == 0) return false;
    reply.append(piece, r.bytes);
  }

  sock.setReceiveTimeout(kReceiveTimeoutMs);
  sock.setSendTimeout(kSendTimeoutMs);
  // Must be in place before exchangeKeys, which looks for the host's reply here before it reads
  // from the socket.
  receiveBuffer_ = std::move(rest);
  if (!exchangeKeys(sock, houseKey)) return false;

  {
    // Published under the send lock: a sender that finds the socket valid
    // also sees the channel's new keys.
    std::lock_guard<std::mutex> lock(sendMutex_);
    socket_ = std::move(sock);
  }
  // Both times are set before the thread starts; left over from an earlier connection, they could
  // look like a long silence and end the new one at once.
  const int64_t now = clock_.monotonicMs();
  lastReceiveMs_ = now;
  lastPingMs_ = now;
  connected_ = true;
  // Set before the thread exists, because ioLoop stops as soon as it finds running_ false.
  running_ = true;
  ioThread_ = std::thread([this] { ioLoop(); });
  return true;
}

bool WsClient::exchangeKeys(net::Socket& sock, const std::string& houseKey) {
  std::vector<uint8_t> hello;
  if (!makeMemberHello(channel_, hello)) return false;
  const std::vector<uint8_t> helloFrame = maskedFrame(kWsOpBinary, hello.data(), hello.size());
  if (helloFrame.empty() || !sock.sendAll(helloFrame.data(), helloFrame.size(), kSendPiece))
    return false;

  // Each receive waits at most 150 ms, so a silent host is noticed soon after the 3000 ms have
  // passed. A time-out by itself only leads to another round.
  const int64_t deadline = clock_.monotonicMs() + kHandshakeMs;
  for (;;) {
    WsFrame frame;
    if (tryDecodeWsFrame(receiveBuffer_, frame, kMaxPayload) == 1) {
      if (frame.opcode != kWsOpBinary || frame.payload.size() != kReplySize) return false;
      std::vector<uint8_t> proof;
      if (!channel_.finish(frame.payload, houseKey, proof)) {
        // A proof mismatch surfaces here, while network and framing failures return without
        // setting the flag.
        wrongKey_ = true;
        return false;
      }
      const std::vector<uint8_t> proofFrame = maskedFrame(kWsOpBinary, proof.data(), proof.size());
      return !proofFrame.empty() && sock.sendAll(proofFrame.data(), proofFrame.size(), kSendPiece);
    }
    // More bytes needed (a frame over the limit can never complete either).
    uint8_t piece[512];
    const net::IoResult r = sock.receive(piece, sizeof piece);
    if (r.status == net::Io::Ok && r.bytes > 0) {
      receiveBuffer_.insert(receiveBuffer_.end(), piece, piece + r.bytes);
    } else if (r.status != net::Io::Timeout) {
      return false;
    }
    if (clock_.monotonicMs() > deadline || receiveBuffer_.size() > kMaxHandshakeBuffer) return false;
  }
}

bool WsClient::send(uint8_t kind, const void* body, size_t length) {
  if (!connected_) return false;
  // Sealing and writing share one lock, so messages reach the wire in counter order. If two were
  // swapped, the receiver would try the wrong nonce and the tag would fail.
  std::lock_guard<std::mutex> lock(sendMutex_);
  if (!socket_.valid()) return false;
  std::vector<uint8_t> sealed;
  if (!channel_.seal(kind, static_cast<const uint8_t*>(body), length, sealed)) return false;
  const std::vector<uint8_t> frame = maskedFrame(kWsOpBinary, sealed.data(), sealed.size());
  // After a failed write part of a frame may already be out and the counter is spent, so the
  // stream cannot be continued.
  if (frame.empty() || !socket_.sendAll(frame.data(), frame.size(), kSendPiece)) {
    // The receive thread sees the end and reports it.
    socket_.shutdown();
    return false;
  }
  return true;
}

void WsClient::sendPong(const std::vector<uint8_t>& payload) {
  // Control frames are masked but not sealed, so they use no stream counter.
  const std::vector<uint8_t> frame = maskedFrame(kWsOpPong, payload.data(), payload.size());
  std::lock_guard<std::mutex> lock(sendMutex_);
  if (socket_.valid() && !frame.empty()) (void)socket_.sendAll(frame.data(), frame.size(), kSendPiece);
}

void WsClient::sendPing(int64_t now) {
  JsonValue ping;
  // This is a sealed JSON text message, not a WebSocket ping frame, so it takes a counter value
  // like any other message.
  ping["type"] = "PING";
  ping["ts"] = static_cast<double>(now);
  (void)sendText(ping.dump());
}

bool WsClient::handleFrames(std::vector<uint8_t>& buffer) {
  while (buffer.size() >= 2) {
    WsFrame frame;
    // Only the 64-bit length form can announce more than the limit.
    const int r = tryDecodeWsFrame(buffer, frame, kMaxPayload);
    if (r < 0) return false;
    // An incomplete frame stays in buffer, and the next read appends to it.
    if (r == 0) return true;
    // Any whole frame counts as a sign of life; a partial one does not.
    lastReceiveMs_ = clock_.monotonicMs();
    switch (frame.opcode) {
    case kWsOpClose:
      return false;
    case kWsOpPing:
      sendPong(frame.payload);
      break;
    case kWsOpBinary: {
      if (!channel_.ready) return false;
      uint8_t kind = 0;
      std::vector<uint8_t> body;
      // A message that fails to open leaves the receive counter where it was, so the following
      // ones could not open either. The connection ends instead of skipping it.
      if (!openStreamMessage(channel_, frame.payload.data(), frame.payload.size(), kind, body))
        return false;
      std::function<void(const std::string&)> onText;
      std::function<void(const std::vector<uint8_t>&)> onBinary;
      {
        // Copied under the lock and called outside it, so a callback can replace callbacks without
        // deadlocking.
        std::lock_guard<std::mutex> lock(callbacksMutex_);
        onText = onText_;
        onBinary = onBinary_;
      }
      if (kind == kKindText) {
        if (onText) onText(std::string(body.begin(), body.end()));
      } else if (kind == kKindBinary) {
        if (onBinary) onBinary(body);
      }
      // A callback may have disconnected us from this very thread.
      if (!running_) return true;
      break;
    }
    default:
      // Every other opcode ends the connection, including an unsealed text frame.
      return false;
    }
  }
  return true;
}

bool WsClient::onIoThread() const { return ioThreadId_.load() == std::this_thread::get_id(); }

void WsClient::ioLoop() {
  ioThreadId_ = std::this_thread::get_id();
  std::vector<uint8_t> buffer = std::move(receiveBuffer_);
  receiveBuffer_.clear();
  // Frames that came in behind the host's handshake reply are handled first; otherwise they would
  // wait until more bytes arrived.
  bool ended = !buffer.empty() && !handleFrames(buffer);
  while (!ended && running_ && socket_.valid()) {
    const int64_t now = clock_.monotonicMs();
    // With a ping due every 2500 ms, the 6000 ms limit leaves room for two of them before the host
    // counts as dead.
    if (now - lastReceiveMs_ > kSilenceMs) {
      ended = true;
      break;
    }
    if (now - lastPingMs_ > kPingEveryMs) {
      lastPingMs_ = now;
      sendPing(now);
    }
    uint8_t piece[4096];
    const net::IoResult r = socket_.receive(piece, sizeof piece);
    if (r.status == net::Io::Ok && r.bytes > 0) {
      buffer.insert(buffer.end(), piece, piece + r.bytes);
      if (!handleFrames(buffer)) ended = true;
    } else if (r.status != net::Io::Timeout) {
      ended = true;
    }
    if (!running_) break;
  }

  connected_ = false;
  if (ended) {
    // Senders check socket_.valid() under this lock, so the socket is not closed in the middle of
    // a write.
    std::lock_guard<std::mutex> lock(sendMutex_);
    socket_.close();
  }
  // Stopped by disconnect(): it still sends its close frame on this socket,
  // then closes it.
  bool wasRunning = true;
  // Only the side that turns running_ from true to false acts on the end. If disconnect got there
  // first, the exchange fails and onClosed_ stays silent.
  if (ended && running_.compare_exchange_strong(wasRunning, false)) {
    std::function<void()> onClosed;
    {
      std::lock_guard<std::mutex> lock(callbacksMutex_);
      onClosed = onClosed_;
    }
    if (onClosed) onClosed();
  }
}

void WsClient::disconnect() {
  // The exchange lets just one caller send the close frame; a repeated call goes on to the join
  // and close, which then find little or nothing to do.
  const bool wasRunning = running_.exchange(false);
  connected_ = false;
  if (wasRunning) {
    const std::vector<uint8_t> close = maskedFrame(kWsOpClose, nullptr, 0);
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (socket_.valid()) {
      if (!close.empty()) (void)socket_.sendAll(close.data(), close.size(), kSendPiece);
      socket_.shutdown();
    }
  }
  // On the receive thread itself the thread stays joinable until the owner's
  // next disconnect (or the destructor) joins it.
  if (!onIoThread() && ioThread_.joinable()) {
    // sendMutex_ must not be held here: the receive thread takes it for pings, pongs and closing,
    // and would never finish.
    ioThread_.join();
    // The system may give a finished thread's id to a new one, which onIoThread would then mistake
    // for the receive thread.
    ioThreadId_ = std::thread::id();
  }
  std::lock_guard<std::mutex> lock(sendMutex_);
  socket_.close();
}

} // namespace vl

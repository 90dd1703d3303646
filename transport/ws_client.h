#pragma once
// A member PC's one connection to the host of its house: TCP, the HTTP
// upgrade to WebSocket, the member's side of the key agreement, then sealed
// messages both ways. Any thread may send; the connection's own thread reads,
// answers pings, keeps the link alive with "PING" and notices a dead host.

#include "platform/clock.h"
#include "platform/net.h"
#include "transport/secure_channel.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vl {

class WsClient {
public:
  // Limits and times of the member's side.
  static constexpr size_t kMaxReplyHead = 16384;
  static constexpr uint64_t kMaxPayload = 2097152;
  static constexpr size_t kMaxHandshakeBuffer = 4096;
  static constexpr int64_t kHandshakeMs = 3000;
  static constexpr int kReceiveTimeoutMs = 150;
  static constexpr int kSendTimeoutMs = 2000;
  static constexpr int64_t kPingEveryMs = 2500;
  static constexpr int64_t kSilenceMs = 6000;

  explicit WsClient(Clock clock = realClock());
  ~WsClient();
  WsClient(const WsClient&) = delete;
  WsClient& operator=(const WsClient&) = delete;

  // Set before the first connect; called on the connection's thread, outside
  // every lock. A callback may send; it must not expect disconnect() to join
  // the thread it runs on.
  void setOnText(std::function<void(const std::string&)> fn);
  void setOnBinary(std::function<void(const std::vector<uint8_t>&)> fn);
  // The connection ended by itself (never after disconnect()).
  void setOnClosed(std::function<void()> fn);

  // Upgrades, agrees the keys and starts the receive thread. False leaves the
  // client idle; wrongKey() then tells a wrong house key from the rest.
  bool connect(const std::string& host, uint16_t port, int timeoutMs, const std::string& houseKey);
  // Seals kind (1 JSON text, 2 binary) and body and writes one frame.
  bool send(uint8_t kind, const void* body, size_t length);
  bool sendText(std::string_view text) { return send(kKindText, text.data(), text.size()); }
  // Ends the current connection, if any, without calling onClosed.
  void disconnect();

  bool isConnected() const { return connected_.load(); }
  bool wrongKey() const { return wrongKey_.load(); }
  // The connection's keys; the client session seals and opens its voice
  // datagrams with them.
  SecureChannel& channel() { return channel_; }

  // How the host's reply to the upgrade request stands.
  enum class Upgrade { NeedMore, Refused, Accepted };
  // Judges everything received so far of the reply to a request made with
  // key. Accepted puts the bytes behind the head into rest.
  static Upgrade checkUpgradeReply(const std::string& received, std::string_view key,
                                   std::vector<uint8_t>& rest);

private:
  bool exchangeKeys(net::Socket& socket, const std::string& houseKey);
  void ioLoop();
  // Takes every whole frame off buffer; false when the connection must end.
  bool handleFrames(std::vector<uint8_t>& buffer);
  void sendPong(const std::vector<uint8_t>& payload);
  void sendPing(int64_t now);
  bool onIoThread() const;

  Clock clock_;
  net::Socket socket_;
  std::atomic<bool> running_{false};
  std::atomic<bool> connected_{false};
  std::atomic<int64_t> lastReceiveMs_{0};
  std::atomic<int64_t> lastPingMs_{0};
  std::atomic<bool> wrongKey_{false};
  SecureChannel channel_;
  std::vector<uint8_t> receiveBuffer_;
  std::mutex sendMutex_;
  std::thread ioThread_;
  // Set by the receive thread itself, so it can tell it is the caller
  // without reading ioThread_, which its starter may still be writing.
  std::atomic<std::thread::id> ioThreadId_{};
  std::mutex callbacksMutex_;
  std::function<void(const std::string&)> onText_;
  std::function<void(const std::vector<uint8_t>&)> onBinary_;
  std::function<void()> onClosed_;
};

} // namespace vl

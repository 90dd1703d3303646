#pragma once
// WebSocket framing (RFC 6455 base framing) and the upgrade helpers that the
// member's client and the host's connections share.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// Opcodes that occur on the wire.
inline constexpr uint8_t kWsOpBinary = 0x2;
inline constexpr uint8_t kWsOpClose = 0x8;
inline constexpr uint8_t kWsOpPing = 0x9;
inline constexpr uint8_t kWsOpPong = 0xA;

// The largest piece handed to one send call.
inline constexpr size_t kSendPiece = 16384;

struct WsFrame {
  uint8_t opcode = 0;
  uint8_t fin = 0; // recorded only: fragmented messages are never reassembled
  std::vector<uint8_t> payload;
};

// One whole frame, FIN set, never fragmented. A masked frame takes its mask
// from the system's generator; when that fails the result is empty (a real
// frame is never shorter than 2 bytes).
std::vector<uint8_t> encodeWsFrame(uint8_t opcode, const uint8_t* payload, uint64_t length,
                                   bool masked);

// Takes one frame off the front of buffer. 0: more bytes needed; -1: the
// announced payload length exceeds limit (decided from the header alone, the
// buffer is left as it is); 1: frame filled and removed from the buffer.
// Never allocates more than what is already buffered.
int tryDecodeWsFrame(std::vector<uint8_t>& buffer, WsFrame& frame, uint64_t limit);

// Sec-WebSocket-Accept for a key; empty when hashing fails.
std::string computeWebSocketAccept(std::string_view key);

// The trimmed value of the first header whose trimmed, lower-cased name is
// name (callers pass lower-case names); empty when there is none.
std::string extractHttpHeader(std::string_view head, std::string_view name);

// Writes the whole buffer to a blocking socket in pieces of at most
// kSendPiece bytes, without SIGPIPE. False at the first piece that does not
// go out (an error, or the send time-out); part may have been sent by then.
bool sendAll(int socket, const void* data, uint64_t length);

// One receive of up to capacity bytes. Returns the count received (> 0),
// kRecvClosed when the peer closed, kRecvTimeout when the receive time-out
// passed, kRecvError for any other failure. Interrupted calls are retried.
inline constexpr long kRecvClosed = 0;
inline constexpr long kRecvTimeout = -1;
inline constexpr long kRecvError = -2;
long recvSome(int socket, void* out, size_t capacity);

} // namespace vl

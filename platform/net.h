#pragma once
// A small IPv4 socket layer: TCP with connect time-outs, listeners, UDP,
// peer addresses and the machine's own addresses.
//
// Rules every user relies on:
// - Sends never raise SIGPIPE; a receive or send time-out is reported as
//   Io::Timeout, interrupted calls are retried.
// - A Socket closes its descriptor only in its destructor or close(). Linux
//   hands a closed descriptor number to the next socket at once, so a thread
//   that does not own the socket must call shutdown() only, and the owner
//   closes when the last reference to its connection goes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl::net {

// An IPv4 address and port; ip in host byte order (127.0.0.1 is 0x7F000001).
struct Endpoint {
  uint32_t ip = 0;
  uint16_t port = 0;
  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// Dotted text of an address in host byte order.
std::string ipv4ToText(uint32_t ip);
// Strict dotted-quad text ("a.b.c.d", each 0..255) to an address.
std::optional<uint32_t> parseIpv4(std::string_view text);
// True for dotted text inside 127.0.0.0/8.
bool isLoopback(std::string_view address);
// This PC's IPv4 addresses on interfaces that are up, loopback left out;
// {"127.0.0.1"} when there are none.
std::vector<std::string> localIpv4Addresses();
// Resolves an IPv4 address or host name (IPv4 results only).
std::optional<uint32_t> resolveIpv4(const std::string& host);

enum class Io { Ok, Closed, Timeout, Error };

struct IoResult {
  Io status = Io::Error;
  size_t bytes = 0;
  bool ok() const { return status == Io::Ok; }
};

enum class Wait { Ready, Timeout, Error };

// An owning socket handle. Move-only; closes in its destructor.
class Socket {
public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket();
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool valid() const { return fd_.load() >= 0; }
  int fd() const { return fd_.load(); }
  // Closes the descriptor; only the owner may call it.
  void close();
  // Ends both directions; wakes a thread blocked on this socket. Safe from
  // any thread while the owner keeps the socket alive.
  void shutdown() const;

  bool setReceiveTimeout(int ms);
  bool setSendTimeout(int ms);
  bool setNoDelay(bool on);
  bool setSendBuffer(int bytes);
  bool setBroadcast(bool on);

  std::optional<Endpoint> localEndpoint() const;
  std::optional<Endpoint> peerEndpoint() const;

  // Waits until the socket is readable (or writable) for at most ms.
  Wait waitReadable(int ms) const;
  Wait waitWritable(int ms) const;

  // Stream I/O. A receive of 0 bytes on a stream reports Io::Closed.
  IoResult send(const void* data, size_t len);
  IoResult receive(void* data, size_t cap);
  // Sends everything in pieces of at most `piece` bytes; false at the first
  // piece that fails or times out.
  bool sendAll(const void* data, size_t len, size_t piece = 16384);
  bool sendAll(std::string_view text, size_t piece = 16384) {
    return sendAll(text.data(), text.size(), piece);
  }

  // Accepts one waiting connection (blocking unless the caller polled first).
  Socket accept(Endpoint* peer = nullptr);

  // Datagram I/O. An empty datagram is Io::Ok with 0 bytes.
  IoResult sendTo(const void* data, size_t len, const Endpoint& to);
  IoResult receiveFrom(void* data, size_t cap, Endpoint& from);
  // Fixes the peer of a datagram socket (no traffic is sent).
  bool connectDatagram(const Endpoint& to);

private:
  std::atomic<int> fd_{-1};
};

// TCP connection with a time-out for the connect; blocking afterwards.
Socket connectTcp(const Endpoint& to, int timeoutMs);
// Resolves host (IPv4 only) and connects to its first address.
Socket connectTcp(const std::string& host, uint16_t port, int timeoutMs);
// A listening TCP socket with SO_REUSEADDR; port 0 picks a free one (read it
// back with localEndpoint()).
Socket listenTcp(const std::string& bindIp, uint16_t port, int backlog = 64);
// A UDP socket bound to bindIp:port (port 0 picks one); reuseAddress sets
// SO_REUSEADDR before the bind.
Socket openUdp(const std::string& bindIp = "0.0.0.0", uint16_t port = 0,
               bool reuseAddress = false);

// This PC's address on the interface that reaches `to`, as dotted text;
// empty when there is none. Sends nothing.
std::string localAddressToward(const Endpoint& to);

} // namespace vl::net

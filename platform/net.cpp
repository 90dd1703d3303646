#include "platform/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace vl::net {
namespace {

sockaddr_in toSockaddr(const Endpoint& e) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(e.ip);
  sa.sin_port = htons(e.port);
  return sa;
}

Endpoint fromSockaddr(const sockaddr_in& sa) {
  return Endpoint{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

// A time-out or an empty non-blocking queue look the same to callers.
Io errnoStatus(int err) {
  return (err == EAGAIN || err == EWOULDBLOCK) ? Io::Timeout : Io::Error;
}

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Wait pollFor(int fd, short events, int ms) {
  if (fd < 0) return Wait::Error;
  const int64_t deadline = nowMs() + (ms < 0 ? 0 : ms);
  for (;;) {
    pollfd p{fd, events, 0};
    const int64_t left = deadline - nowMs();
    const int r = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (r > 0) {
      // A hang-up or error is "ready": the next call reports what happened.
      return Wait::Ready;
    }
    if (r == 0) return Wait::Timeout;
    if (errno != EINTR) return Wait::Error;
  }
}

bool setTimeout(int fd, int option, int ms) {
  timeval tv{};
  if (ms > 0) {
    tv.tv_sec = ms / 1000;
    tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  }
  return ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

bool setIntOption(int fd, int level, int option, int value) {
  return ::setsockopt(fd, level, option, &value, sizeof value) == 0;
}

bool setNonBlocking(int fd, bool on) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  return ::fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) == 0;
}

int newSocket(int type) { return ::socket(AF_INET, type | SOCK_CLOEXEC, 0); }

} // namespace

std::string ipv4ToText(uint32_t ip) {
  in_addr a{};
  a.s_addr = htonl(ip);
  char buf[INET_ADDRSTRLEN] = {};
  if (!::inet_ntop(AF_INET, &a, buf, sizeof buf)) return {};
  return buf;
}

std::optional<uint32_t> parseIpv4(std::string_view text) {
  if (text.empty() || text.size() >= INET_ADDRSTRLEN) return std::nullopt;
  char buf[INET_ADDRSTRLEN] = {};
  std::memcpy(buf, text.data(), text.size());
  in_addr a{};
  // inet_pton takes only the four-part decimal form (no octal, no shorthand).
  if (::inet_pton(AF_INET, buf, &a) != 1) return std::nullopt;
  return ntohl(a.s_addr);
}

bool isLoopback(std::string_view address) {
  auto ip = parseIpv4(address);
  return ip && (*ip >> 24) == 127;
}

std::vector<std::string> localIpv4Addresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
      if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
      sockaddr_in sa{};
      std::memcpy(&sa, i->ifa_addr, sizeof sa);
      const uint32_t ip = ntohl(sa.sin_addr.s_addr);
      if ((ip >> 24) == 127) continue;
      std::string text = ipv4ToText(ip);
      bool seen = false;
      for (const auto& s : out) seen = seen || s == text;
      if (!seen && !text.empty()) out.push_back(std::move(text));
    }
    ::freeifaddrs(list);
  }
  if (out.empty()) out.push_back("127.0.0.1");
  return out;
}

std::optional<uint32_t> resolveIpv4(const std::string& host) {
  if (auto ip = parseIpv4(host)) return ip;
  if (host.empty()) return std::nullopt;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* res = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return std::nullopt;
  std::optional<uint32_t> ip;
  for (addrinfo* r = res; r && !ip; r = r->ai_next) {
    if (r->ai_family == AF_INET && r->ai_addrlen >= sizeof(sockaddr_in)) {
      sockaddr_in sa{};
      std::memcpy(&sa, r->ai_addr, sizeof sa);
      ip = ntohl(sa.sin_addr.s_addr);
    }
  }
  ::freeaddrinfo(res);
  return ip;
}

Socket::~Socket() { close(); }

Socket::Socket(Socket&& other) noexcept : fd_(other.fd_.exchange(-1)) {}

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    close();
    fd_.store(other.fd_.exchange(-1));
  }
  return *this;
}

void Socket::close() {
  const int fd = fd_.exchange(-1);
  if (fd >= 0) ::close(fd);
}

void Socket::shutdown() const {
  const int fd = fd_.load();
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

bool Socket::setReceiveTimeout(int ms) { return valid() && setTimeout(fd(), SO_RCVTIMEO, ms); }
bool Socket::setSendTimeout(int ms) { return valid() && setTimeout(fd(), SO_SNDTIMEO, ms); }
bool Socket::setNoDelay(bool on) { return valid() && setIntOption(fd(), IPPROTO_TCP, TCP_NODELAY, on); }
bool Socket::setSendBuffer(int bytes) { return valid() && setIntOption(fd(), SOL_SOCKET, SO_SNDBUF, bytes); }
bool Socket::setBroadcast(bool on) { return valid() && setIntOption(fd(), SOL_SOCKET, SO_BROADCAST, on); }

std::optional<Endpoint> Socket::localEndpoint() const {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (!valid() || ::getsockname(fd(), reinterpret_cast<sockaddr*>(&sa), &len) != 0 ||
      sa.sin_family != AF_INET)
    return std::nullopt;
  return fromSockaddr(sa);
}

std::optional<Endpoint> Socket::peerEndpoint() const {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (!valid() || ::getpeername(fd(), reinterpret_cast<sockaddr*>(&sa), &len) != 0 ||
      sa.sin_family != AF_INET)
    return std::nullopt;
  return fromSockaddr(sa);
}

Wait Socket::waitReadable(int ms) const { return pollFor(fd(), POLLIN, ms); }
Wait Socket::waitWritable(int ms) const { return pollFor(fd(), POLLOUT, ms); }

IoResult Socket::send(const void* data, size_t len) {
  for (;;) {
    const ssize_t n = ::send(fd(), data, len, MSG_NOSIGNAL);
    if (n >= 0) return {Io::Ok, static_cast<size_t>(n)};
    if (errno != EINTR) return {errnoStatus(errno), 0};
  }
}

IoResult Socket::receive(void* data, size_t cap) {
  for (;;) {
    const ssize_t n = ::recv(fd(), data, cap, 0);
    if (n > 0) return {Io::Ok, static_cast<size_t>(n)};
    if (n == 0) return {cap == 0 ? Io::Ok : Io::Closed, 0};
    if (errno != EINTR) return {errnoStatus(errno), 0};
  }
}

bool Socket::sendAll(const void* data, size_t len, size_t piece) {
  const auto* p = static_cast<const uint8_t*>(data);
  if (piece == 0) piece = len;
  while (len > 0) {
    IoResult r = send(p, len < piece ? len : piece);
    if (!r.ok() || r.bytes == 0) return false;
    p += r.bytes;
    len -= r.bytes;
  }
  return true;
}

Socket Socket::accept(Endpoint* peer) {
  for (;;) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    const int fd = ::accept4(this->fd(), reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    if (fd >= 0) {
      if (peer) *peer = fromSockaddr(sa);
      return Socket(fd);
    }
    if (errno != EINTR) return Socket();
  }
}

IoResult Socket::sendTo(const void* data, size_t len, const Endpoint& to) {
  const sockaddr_in sa = toSockaddr(to);
  for (;;) {
    const ssize_t n = ::sendto(fd(), data, len, MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n >= 0) return {Io::Ok, static_cast<size_t>(n)};
    if (errno != EINTR) return {errnoStatus(errno), 0};
  }
}

IoResult Socket::receiveFrom(void* data, size_t cap, Endpoint& from) {
  for (;;) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    const ssize_t n = ::recvfrom(fd(), data, cap, 0, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n >= 0) {
      from = fromSockaddr(sa);
      return {Io::Ok, static_cast<size_t>(n)};
    }
    if (errno != EINTR) return {errnoStatus(errno), 0};
  }
}

bool Socket::connectDatagram(const Endpoint& to) {
  const sockaddr_in sa = toSockaddr(to);
  for (;;) {
    if (::connect(fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return true;
    if (errno != EINTR) return false;
  }
}

Socket connectTcp(const Endpoint& to, int timeoutMs) {
  Socket s(newSocket(SOCK_STREAM));
  if (!s.valid() || !setNonBlocking(s.fd(), true)) return Socket();
  const sockaddr_in sa = toSockaddr(to);
  if (::connect(s.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    // EINTR on a non-blocking connect leaves it in progress, like EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR) return Socket();
    if (s.waitWritable(timeoutMs) != Wait::Ready) return Socket();
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return Socket();
  }
  if (!setNonBlocking(s.fd(), false)) return Socket();
  return s;
}

Socket connectTcp(const std::string& host, uint16_t port, int timeoutMs) {
  auto ip = resolveIpv4(host);
  if (!ip) return Socket();
  return connectTcp(Endpoint{*ip, port}, timeoutMs);
}

Socket listenTcp(const std::string& bindIp, uint16_t port, int backlog) {
  auto ip = parseIpv4(bindIp);
  if (!ip) return Socket();
  Socket s(newSocket(SOCK_STREAM));
  if (!s.valid() || !setIntOption(s.fd(), SOL_SOCKET, SO_REUSEADDR, 1)) return Socket();
  const sockaddr_in sa = toSockaddr(Endpoint{*ip, port});
  if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return Socket();
  if (::listen(s.fd(), backlog) != 0) return Socket();
  return s;
}

Socket openUdp(const std::string& bindIp, uint16_t port, bool reuseAddress) {
  auto ip = parseIpv4(bindIp);
  if (!ip) return Socket();
  Socket s(newSocket(SOCK_DGRAM));
  if (!s.valid()) return Socket();
  if (reuseAddress) {
    const int one = 1;
    if (::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) return Socket();
  }
  const sockaddr_in sa = toSockaddr(Endpoint{*ip, port});
  if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return Socket();
  return s;
}

std::string localAddressToward(const Endpoint& to) {
  Socket s(newSocket(SOCK_DGRAM));
  if (!s.valid() || !s.connectDatagram(to)) return {};
  auto own = s.localEndpoint();
  if (!own || own->ip == 0) return {};
  return ipv4ToText(own->ip);
}

} // namespace vl::net

#include "platform/net.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <vector>

namespace vl::net {
namespace {

constexpr uint32_t kLoopback = 0x7F000001;

int64_t msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
      .count();
}

// A listener on 127.0.0.1 with a connected pair.
struct TcpPair {
  Socket listener = listenTcp("127.0.0.1", 0);
  Socket client;
  Socket server;
  Endpoint serverPeer;
  TcpPair() {
    auto ep = listener.localEndpoint();
    if (!ep) return;
    client = connectTcp(*ep, 2000);
    if (listener.waitReadable(2000) == Wait::Ready) server = listener.accept(&serverPeer);
  }
};

TEST(Net, AddressTextRoundTripsAndRejectsLooseForms) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t ip;
  };
  const Case cases[] = {
      {"127.0.0.1", true, 0x7F000001}, {"0.0.0.0", true, 0},
      {"255.255.255.255", true, 0xFFFFFFFF}, {"192.168.1.20", true, 0xC0A80114},
      {"", false, 0}, {"1.2.3", false, 0}, {"1.2.3.4.5", false, 0}, {"256.1.1.1", false, 0},
      {"1.2.3.4 ", false, 0}, {"-1.2.3.4", false, 0}, {"0x7f.0.0.1", false, 0},
      {"localhost", false, 0}, {"1.2.3.4567890123456789", false, 0},
  };
  for (const auto& c : cases) {
    auto ip = parseIpv4(c.text);
    EXPECT_EQ(ip.has_value(), c.ok) << c.text;
    if (c.ok && ip) {
      EXPECT_EQ(*ip, c.ip) << c.text;
      EXPECT_EQ(ipv4ToText(*ip), c.text);
    }
  }
  EXPECT_TRUE(isLoopback("127.0.0.1"));
  EXPECT_TRUE(isLoopback("127.255.3.4"));
  EXPECT_FALSE(isLoopback("128.0.0.1"));
  EXPECT_FALSE(isLoopback("126.255.255.255"));
  EXPECT_FALSE(isLoopback("127.0.0"));
}

TEST(Net, LocalAddressesSkipLoopbackOrFallBackToIt) {
  auto list = localIpv4Addresses();
  ASSERT_FALSE(list.empty());
  if (list.size() == 1 && list[0] == "127.0.0.1") return; // no other interface is up
  for (const auto& a : list) {
    EXPECT_TRUE(parseIpv4(a).has_value()) << a;
    EXPECT_FALSE(isLoopback(a)) << a;
  }
}

TEST(Net, TcpExchangeWithPeerAddressesAndCleanEnd) {
  TcpPair p;
  ASSERT_TRUE(p.client.valid());
  ASSERT_TRUE(p.server.valid());
  auto listenEp = p.listener.localEndpoint();
  ASSERT_TRUE(listenEp);
  EXPECT_NE(listenEp->port, 0);
  EXPECT_EQ(p.client.peerEndpoint(), *listenEp);
  EXPECT_EQ(p.server.peerEndpoint(), p.client.localEndpoint());
  EXPECT_EQ(p.serverPeer.ip, kLoopback);

  // A large write in small pieces arrives whole and in order.
  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  std::thread writer([&] { EXPECT_TRUE(p.client.sendAll(big, 1000)); });
  std::string got;
  char buf[4096];
  while (got.size() < big.size()) {
    IoResult r = p.server.receive(buf, sizeof buf);
    ASSERT_TRUE(r.ok());
    got.append(buf, r.bytes);
  }
  writer.join();
  EXPECT_EQ(got, big);

  // A quiet peer is a time-out, not an end; a closed peer is an end.
  ASSERT_TRUE(p.server.setReceiveTimeout(100));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(p.server.receive(buf, sizeof buf).status, Io::Timeout);
  EXPECT_GE(msSince(t0), 80);
  p.client.close();
  EXPECT_EQ(p.server.receive(buf, sizeof buf).status, Io::Closed);
  // Writing to the closed peer fails instead of raising SIGPIPE.
  bool failed = false;
  for (int i = 0; i < 50 && !failed; ++i) failed = !p.server.sendAll("x");
  EXPECT_TRUE(failed);
}

TEST(Net, ShutdownFromAnotherThreadWakesABlockedReader) {
  TcpPair p;
  ASSERT_TRUE(p.server.valid());
  Io status = Io::Ok;
  std::thread reader([&] {
    char buf[16];
    status = p.server.receive(buf, sizeof buf).status; // no time-out: blocks
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  p.server.shutdown();
  reader.join();
  EXPECT_EQ(status, Io::Closed);
  // Shut down, not closed: the descriptor is still ours until the owner drops it.
  EXPECT_TRUE(p.server.valid());
  EXPECT_NE(::fcntl(p.server.fd(), F_GETFD), -1);
}

TEST(Net, ConnectFailsFastWhenRefusedAndWithinTheTimeOutWhenUnanswered) {
  Endpoint closed;
  {
    Socket l = listenTcp("127.0.0.1", 0);
    ASSERT_TRUE(l.valid());
    closed = *l.localEndpoint();
  }
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(connectTcp(closed, 2000).valid());
  EXPECT_LT(msSince(t0), 1000);

  // A listener that never accepts: once its queue is full the kernel drops
  // further handshakes, so a connect can only end by its time-out.
  Socket l = listenTcp("127.0.0.1", 0, 0);
  ASSERT_TRUE(l.valid());
  std::vector<Socket> held;
  bool timedOut = false;
  for (int i = 0; i < 16 && !timedOut; ++i) {
    t0 = std::chrono::steady_clock::now();
    Socket s = connectTcp(*l.localEndpoint(), 300);
    if (s.valid()) {
      held.push_back(std::move(s));
      continue;
    }
    timedOut = true;
    int64_t took = msSince(t0);
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 1500);
  }
  EXPECT_TRUE(timedOut);
}

TEST(Net, ListenerReusesItsPortWhileOldConnectionsLinger) {
  uint16_t port;
  {
    TcpPair p;
    ASSERT_TRUE(p.server.valid());
    port = p.listener.localEndpoint()->port;
    // The server side closes first, so its end of the connection lingers.
    p.server.close();
    char c;
    EXPECT_EQ(p.client.receive(&c, 1).status, Io::Closed);
    // A second live listener on the same port is still refused.
    EXPECT_FALSE(listenTcp("127.0.0.1", port).valid());
  }
  EXPECT_TRUE(listenTcp("127.0.0.1", port).valid());
}

TEST(Net, UdpCarriesDatagramsWithTheirSender) {
  Socket a = openUdp("127.0.0.1", 0);
  Socket b = openUdp("127.0.0.1", 0);
  ASSERT_TRUE(a.valid());
  ASSERT_TRUE(b.valid());
  EXPECT_TRUE(a.setBroadcast(true));
  const Endpoint ea = *a.localEndpoint(), eb = *b.localEndpoint();
  EXPECT_NE(ea.port, 0);

  ASSERT_TRUE(a.sendTo("hello", 5, eb).ok());
  ASSERT_TRUE(a.sendTo("", 0, eb).ok());
  ASSERT_TRUE(b.setReceiveTimeout(1000));
  char buf[3];
  Endpoint from;
  IoResult r = b.receiveFrom(buf, sizeof buf, from);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.bytes, 3u); // the rest of a datagram too large for the buffer is lost
  EXPECT_EQ(std::string(buf, 3), "hel");
  EXPECT_EQ(from, ea);
  r = b.receiveFrom(buf, sizeof buf, from);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.bytes, 0u);

  ASSERT_TRUE(b.setReceiveTimeout(50));
  EXPECT_EQ(b.receiveFrom(buf, sizeof buf, from).status, Io::Timeout);
  EXPECT_EQ(b.waitReadable(30), Wait::Timeout);
  EXPECT_EQ(localAddressToward(eb), "127.0.0.1");
  EXPECT_TRUE(resolveIpv4("localhost").has_value());
}

TEST(Net, SocketOwnershipMovesAndClosesOnce) {
  Socket a = openUdp("127.0.0.1", 0);
  const int fd = a.fd();
  ASSERT_GE(fd, 0);
  Socket b(std::move(a));
  EXPECT_FALSE(a.valid());
  EXPECT_EQ(b.fd(), fd);
  Socket c;
  c = std::move(b);
  EXPECT_EQ(c.fd(), fd);
  c = Socket();
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  // Invalid sockets fail quietly.
  Socket none;
  char x;
  Endpoint from;
  EXPECT_EQ(none.receive(&x, 1).status, Io::Error);
  EXPECT_EQ(none.receiveFrom(&x, 1, from).status, Io::Error);
  EXPECT_EQ(none.waitReadable(0), Wait::Error);
  none.shutdown();
}

} // namespace
} // namespace vl::net

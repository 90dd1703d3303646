// Sealed messages per second, member to host and back, on loopback: 16
// clients each send a message, the host's message seam echoes it sealed, the
// client waits for the echo and sends the next. Next to it, in the same run,
// a plain TCP echo of the same sizes with the same pattern. Sizes stay
// under the 64 KiB frame limit of a connection that has not been welcomed.
//
//   secure_link_bench [seconds-per-size]

#include "host/ws_server.h"
#include "platform/net.h"
#include "transport/ws_client.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kClients = 16;
const std::string kKey = "clave-del-banco";

double secondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// One member that sends, waits for the echo, and sends again.
struct EchoMember {
  vl::WsClient client;
  std::mutex m;
  std::condition_variable cv;
  uint64_t echoes = 0;

  EchoMember() {
    client.setOnText([this](const std::string&) {
      std::lock_guard<std::mutex> l(m);
      ++echoes;
      cv.notify_one();
    });
  }
};

double sealedRate(uint16_t port, size_t size, double seconds) {
  std::vector<std::unique_ptr<EchoMember>> members;
  for (int i = 0; i < kClients; ++i) {
    members.push_back(std::make_unique<EchoMember>());
    if (!members.back()->client.connect("127.0.0.1", port, 3000, kKey)) {
      std::fprintf(stderr, "connect failed\n");
      std::exit(1);
    }
  }
  const std::string body(size, 'm');
  std::atomic<uint64_t> total{0};
  std::atomic<bool> go{true};
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (auto& member : members) {
    threads.emplace_back([&, mem = member.get()] {
      uint64_t sent = 0;
      while (go) {
        if (!mem->client.sendText(body)) break;
        ++sent;
        std::unique_lock<std::mutex> l(mem->m);
        if (!mem->cv.wait_for(l, std::chrono::seconds(5), [&] { return mem->echoes >= sent; })) break;
      }
      total += sent;
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  go = false;
  for (auto& t : threads) t.join();
  const double rate = static_cast<double>(total) / secondsSince(start);
  for (auto& member : members) member->client.disconnect();
  return rate;
}

// A plain TCP echo: a thread per connection returns every length-prefixed
// message as it came.
double plainRate(size_t size, double seconds) {
  vl::net::Socket listener = vl::net::listenTcp("127.0.0.1", 0, 64);
  const uint16_t port = listener.localEndpoint()->port;
  std::vector<std::thread> servers;
  std::vector<std::unique_ptr<vl::net::Socket>> serverSocks;
  std::vector<vl::net::Socket> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(vl::net::connectTcp("127.0.0.1", port, 3000));
    clients.back().setNoDelay(true);
    serverSocks.push_back(std::make_unique<vl::net::Socket>(listener.accept()));
    serverSocks.back()->setNoDelay(true);
  }
  for (auto& s : serverSocks) {
    servers.emplace_back([sock = s.get()] {
      std::vector<uint8_t> buf(1 << 20);
      for (;;) {
        vl::net::IoResult r = sock->receive(buf.data(), buf.size());
        if (!r.ok()) return;
        if (!sock->sendAll(buf.data(), r.bytes)) return;
      }
    });
  }
  const std::vector<uint8_t> msg(size + 4, 'm');
  std::atomic<uint64_t> total{0};
  std::atomic<bool> go{true};
  std::vector<std::thread> threads;
  const auto start = Clock::now();
  for (auto& c : clients) {
    threads.emplace_back([&, sock = &c] {
      std::vector<uint8_t> in(msg.size());
      uint64_t done = 0;
      while (go) {
        if (!sock->sendAll(msg.data(), msg.size())) break;
        size_t got = 0;
        while (got < msg.size()) {
          vl::net::IoResult r = sock->receive(in.data() + got, in.size() - got);
          if (!r.ok()) return;
          got += r.bytes;
        }
        ++done;
      }
      total += done;
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  go = false;
  for (auto& t : threads) t.join();
  const double rate = static_cast<double>(total) / secondsSince(start);
  for (auto& c : clients) c.shutdown();
  for (auto& t : servers) t.join();
  return rate;
}

} // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  vl::WsServer server;
  server.handlers.text = [](vl::WsServer& s, const vl::WsServer::ConnPtr& c, const std::string& t) {
    s.sendSealed(c, vl::WsServer::Message::text(t));
  };
  if (!server.start(0, 0, nullptr, "", 0, "", kKey)) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  std::printf("%d clients, round trips per second (send, echo, receive)\n", kClients);
  std::printf("%8s %14s %14s %8s\n", "bytes", "sealed/s", "plain TCP/s", "ratio");
  for (const size_t size : {64, 1024, 16384, 60000}) {
    const double sealed = sealedRate(server.port, size, seconds);
    const double plain = plainRate(size, seconds);
    std::printf("%8zu %14.0f %14.0f %8.2f\n", size, sealed, plain, sealed / plain);
  }
  server.stop();
  return 0;
}

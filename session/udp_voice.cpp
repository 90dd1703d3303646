// UDP voice towards the host: a sealed hello keeps the host told where this
// PC is, and the voice packets that arrive go to the shell.

#include "session/host_manager.h"

#include <cstring>

namespace vl {
namespace {

// Runs one background thread for the voice link. startUdpVoice resolves the address, opens a
// socket and starts the loop; stopUdpVoice ends the loop and closes the socket. The loop repeats
// its hello until the host confirms, then slows down, and hands opened voice packets to onVoice.
// udpControlMutex serialises start and stop, while udpSocketMutex is held to replace, close or
// send on the socket.
constexpr int64_t kHelloUnconfirmedMs = 350;
constexpr int64_t kHelloConfirmedMs = 8000;
constexpr int kReceiveWaitMs = 100;
constexpr size_t kMinDatagram = 30;

} // namespace

void HostManager::startUdpVoice(const std::string& address, uint16_t port) {
  // Called before udpControlMutex is taken, since stopUdpVoice locks it too and the mutex is not
  // recursive.
  stopUdpVoice();
  std::lock_guard<std::mutex> control(udpControlMutex);
  if (!running) return;
  const std::optional<uint32_t> ip = net::resolveIpv4(address);
  if (!ip) return;
  net::Socket sock = net::openUdp("0.0.0.0", 0);
  if (!sock.valid()) return;
  {
    std::lock_guard<std::mutex> lock(udpSocketMutex);
    udpActive = true;
    udpHostAddr = net::Endpoint{*ip, port};
    udpSocket = std::move(sock);
  }
  udpConfirmed = false;
  udpRun = true;
  udpThread = std::thread([this] { udpVoiceLoop(); });
}

void HostManager::stopUdpVoice() {
  std::lock_guard<std::mutex> control(udpControlMutex);
  // The flag goes first so the loop can end, then the join, and only then udpSocketMutex: the loop
  // locks it to send, so holding it during the join could deadlock. The join may last a receive
  // wait of 100 ms. This must not run on the voice thread itself, which includes onVoice callbacks
  // made from the loop.
  udpRun = false;
  udpConfirmed = false;
  if (udpThread.joinable()) udpThread.join();
  std::lock_guard<std::mutex> lock(udpSocketMutex);
  udpSocket.close();
  udpActive = false;
}

void HostManager::udpVoiceLoop() {
  bool helloSent = false;
  int64_t lastHello = 0;
  while (running && udpRun) {
    const uint32_t session = sessionId.load();
    if (session != 0) {
      const int64_t now = clock.monotonicMs();
      // The first hello goes out at once. One sent at 1000 is due again at 1350 while unconfirmed,
      // or at 9000 once confirmed.
      const int64_t interval = udpConfirmed ? kHelloConfirmedMs : kHelloUnconfirmedMs;
      if (!helloSent || now - lastHello >= interval) {
        static constexpr uint8_t kHello[] = {'V', 'L', 'V', '1'};
        const std::vector<uint8_t> datagram =
            client.channel().sealDatagram(session, kHello, sizeof kHello);
        {
          std::lock_guard<std::mutex> lock(udpSocketMutex);
          if (!datagram.empty() && udpSocket.valid() && udpActive)
            (void)udpSocket.sendTo(datagram.data(), datagram.size(), udpHostAddr);
        }
        // Set even if nothing could be sealed or sent, so retries keep the same pace.
        helloSent = true;
        lastHello = now;
      }
    }

    // Closed only after this thread is joined, so reading it here is safe.
    if (!udpSocket.valid()) return;
    if (udpSocket.waitReadable(kReceiveWaitMs) != net::Wait::Ready) continue;
    uint8_t buffer[512];
    std::memset(buffer, 0, sizeof buffer);
    net::Endpoint from;
    const net::IoResult r = udpSocket.receiveFrom(buffer, sizeof buffer, from);
    if (!r.ok() || r.bytes == 0) continue;
    if (r.bytes < kMinDatagram || buffer[0] != 'S') continue;
    std::vector<uint8_t> plain;
    if (!client.channel().openDatagram(buffer, r.bytes, plain)) continue;

    if (plain.size() == 6 && std::memcmp(plain.data(), "VLV_OK", 6) == 0) {
      // The exchange returns the old value, so repeated confirmations do not notify again.
      if (!udpConfirmed.exchange(true)) notifyStateChanged();
      continue;
    }
    VoicePacket packet;
    if (VoicePacket::deserialize(plain.data(), plain.size(), packet)) {
      std::function<void(const VoicePacket&)> fn;
      {
        std::lock_guard<std::mutex> lock(callbacksMutex);
        fn = onVoice;
      }
      if (fn) fn(packet);
    }
  }
}

} // namespace vl

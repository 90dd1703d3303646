// LAN discovery answers and the voice relay: voice datagrams come in on the
// voice port (or over a member's connection) and go out to every member who
// should hear them, by UDP where the host knows the member's address.

#include "host/ws_server.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vl {
namespace {

// Two polling loops and a relay share the server's sockets and client table. The discovery loop
// answers a datagram that starts with the discovery word, either with the port or with a Standing
// that parse can read back. The voice loop finds the member by session number, decrypts with that
// connection's channel, remembers the sender's address and hands the packet to relayVoicePacket.
// The relay picks hearers under stateMutex, splits them under voiceMutex and collects stream
// connections under clientsMutex, one lock after another and not nested, and sends after releasing
// them.
constexpr std::string_view kDiscover = "VL_DISCOVER";
constexpr std::string_view kKeepAlive = "VLV1";
constexpr std::string_view kKeepAliveOk = "VLV_OK";
constexpr int kDiscoveryWaitMs = 200;
constexpr int kVoiceWaitMs = 150;
// With at least 5 bytes required, the tag and the four session bytes read from the buffer were
// really received.
constexpr size_t kMinVoiceDatagram = 30;
constexpr float kOpenRoomHearing2 = 57600.0f; // 240 world units, squared

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

// More members win, then the earlier start, then the smaller id, so both sides of a comparison
// agree. With 3 members each and starts 1000 and 2000, the one started at 1000 outranks. Equal
// standings outrank neither way.
bool WsServer::Standing::outranks(const Standing& other) const {
  if (members != other.members) return members > other.members;
  if (startedAtMs != other.startedAtMs) return startedAtMs < other.startedAtMs;
  return hostId < other.hostId;
}

std::string WsServer::Standing::reply(uint16_t tcpPort) const {
  return "VL_HOST:" + std::to_string(tcpPort) + " " + std::to_string(members) + " " +
         std::to_string(startedAtMs) + " " + hostId;
}

// Reads what reply writes. The port must be present but is not kept; whatever follows the third
// space is the id, and an empty id is refused.
std::optional<WsServer::Standing> WsServer::Standing::parse(std::string_view d) {
  constexpr std::string_view kPrefix = "VL_HOST:";
  if (!d.starts_with(kPrefix)) return std::nullopt;
  d.remove_prefix(kPrefix.size());
  // Three runs of digits, each ended by one space, then the id.
  uint64_t numbers[3] = {};
  for (uint64_t& n : numbers) {
    // Nineteen digits fit in 64 unsigned bits, so n cannot wrap. A twentieth digit stands where
    // the space should be and the text is refused.
    size_t i = 0;
    while (i < d.size() && i < 19 && d[i] >= '0' && d[i] <= '9') n = n * 10 + static_cast<uint64_t>(d[i++] - '0');
    if (i == 0 || i >= d.size() || d[i] != ' ') return std::nullopt;
    d.remove_prefix(i + 1);
  }
  // Checked before the casts below, which would otherwise cut a large member count or turn a large
  // start time negative.
  if (d.empty() || numbers[1] > 0xFFFFFFFFu || numbers[2] > static_cast<uint64_t>(INT64_MAX))
    return std::nullopt;
  return Standing{static_cast<uint32_t>(numbers[1]), static_cast<int64_t>(numbers[2]), std::string(d)};
}

WsServer::Standing WsServer::standing() {
  Standing s;
  s.startedAtMs = startedAtMs;
  s.hostId = hostId;
  std::lock_guard<std::mutex> lock(clientsMutex);
  for (const auto& [session, conn] : clients)
    if (conn->open && conn->welcomed) ++s.members;
  return s;
}

void WsServer::udpDiscoveryLoop() {
  const std::string reply = "VL_HOST:" + std::to_string(port);
  while (running) {
    if (!discoverySocket.valid()) return;
    // The short wait bounds how long the loop takes to notice that running was cleared.
    if (discoverySocket.waitReadable(kDiscoveryWaitMs) != net::Wait::Ready) continue;
    std::array<uint8_t, 127> buf{};
    net::Endpoint from;
    const net::IoResult r = discoverySocket.receiveFrom(buf.data(), buf.size(), from);
    if (!r.ok() || r.bytes == 0) continue;
    // A prefix match, so a request with more text after the word is answered too.
    if (r.bytes < kDiscover.size() || std::memcmp(buf.data(), kDiscover.data(), kDiscover.size()) != 0)
      continue;
    // Only the house's own request learns the standing; any other gets the
    // plain answer, as it always has.
    if (std::string_view(reinterpret_cast<const char*>(buf.data()), r.bytes) == kStandingRequest) {
      const std::string full = standing().reply(port);
      (void)discoverySocket.sendTo(full.data(), full.size(), from);
      continue;
    }
    (void)discoverySocket.sendTo(reply.data(), reply.size(), from);
  }
}

void WsServer::voiceUdpLoop() {
  while (running) {
    if (!voiceSocket.valid()) return;
    if (voiceSocket.waitReadable(kVoiceWaitMs) != net::Wait::Ready) continue;
    std::array<uint8_t, 512> buf{};
    net::Endpoint from;
    const net::IoResult r = voiceSocket.receiveFrom(buf.data(), buf.size(), from);
    if (!r.ok() || r.bytes < kMinVoiceDatagram || buf[0] != 'S') continue;
    const uint32_t session = le32(&buf[1]);
    ConnPtr conn = findClient(session);
    // Nothing is decrypted for a session that has not been welcomed.
    if (!conn || !conn->open || !conn->welcomed) continue;
    std::vector<uint8_t> plain;
    if (!conn->channel.openDatagram(buf.data(), r.bytes, plain)) continue;
    {
      // Stored after openDatagram accepted the datagram, so one that merely names a session cannot
      // move that member's address. A later datagram from a new address replaces the old one.
      std::lock_guard<std::mutex> lock(voiceMutex);
      voiceEndpoints[session] = from;
    }
    // A keep-alive registers the address without any speech; it is answered and not relayed.
    if (plain.size() == kKeepAlive.size() &&
        std::memcmp(plain.data(), kKeepAlive.data(), kKeepAlive.size()) == 0) {
      const std::vector<uint8_t> ok = conn->channel.sealDatagram(
          session, reinterpret_cast<const uint8_t*>(kKeepAliveOk.data()), kKeepAliveOk.size());
      if (!ok.empty()) (void)voiceSocket.sendTo(ok.data(), ok.size(), from);
      continue;
    }
    VoicePacket packet;
    if (VoicePacket::deserialize(plain.data(), plain.size(), packet))
      relayVoicePacket(session, packet);
  }
}

void WsServer::relayVoicePacket(uint32_t session, const VoicePacket& packet) {
  std::vector<uint32_t> hearers;
  RoomId room = RoomId::Living;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    const UserState* speaker = nullptr;
    for (const auto& [id, u] : state.users)
      if (u.sessionId == session) {
        speaker = &u;
        break;
      }
    if (!speaker) return;
    // Copied out because speaker points into state.users and must not be used once stateMutex is
    // released.
    room = speaker->room;
    const bool megaphone = (packet.flags & VoicePacket::kMegaphone) != 0;
    const bool open = room == RoomId::Balcony || room == RoomId::Hall;
    for (const auto& [id, u] : state.users) {
      if (u.sessionId == session || u.sessionId == 0 || u.deafened) continue;
      if (!megaphone) {
        if (u.room != room) continue;
        if (open) {
          const float dx = u.x - speaker->x;
          const float dy = u.y - speaker->y;
          // A hearer 144 across and 192 down gives 20736 + 36864 = 57600, exactly the limit, and
          // still hears.
          if (dx * dx + dy * dy > kOpenRoomHearing2) continue;
        }
      }
      hearers.push_back(u.sessionId);
    }
  }
  if (hearers.empty()) return;

  // The host says who speaks and from where, whatever the speaker wrote.
  VoicePacket out = packet;
  out.sender = session;
  out.room = static_cast<uint8_t>(room);
  const std::array<uint8_t, VoicePacket::kSize> bytes = out.serialize();

  std::vector<uint32_t> byStream;
  if (voiceSocket.valid()) {
    std::vector<std::pair<uint32_t, net::Endpoint>> byUdp;
    {
      std::lock_guard<std::mutex> lock(voiceMutex);
      for (uint32_t s : hearers) {
        auto it = voiceEndpoints.find(s);
        if (it != voiceEndpoints.end())
          byUdp.emplace_back(s, it->second);
        else
          byStream.push_back(s);
      }
    }
    for (const auto& [s, to] : byUdp) {
      // Sealed once per hearer, with the channel of that hearer's connection. A connection gone
      // since the hearers were picked is skipped, and an empty seal is dropped rather than retried
      // by stream.
      ConnPtr conn = findClient(s);
      if (!conn) continue;
      const std::vector<uint8_t> d = conn->channel.sealDatagram(s, bytes.data(), bytes.size());
      if (!d.empty()) (void)voiceSocket.sendTo(d.data(), d.size(), to);
    }
  } else {
    // hearers is moved from here and must not be read below.
    byStream = std::move(hearers);
  }
  if (byStream.empty()) return;
  std::vector<ConnPtr> conns;
  {
    std::lock_guard<std::mutex> lock(clientsMutex);
    for (uint32_t s : byStream) {
      auto it = clients.find(s);
      // The copied ConnPtr lets the loop below send without holding clientsMutex.
      if (it != clients.end() && it->second->open) conns.push_back(it->second);
    }
  }
  const Message message = Message::binary(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  for (const ConnPtr& conn : conns) sendSealed(conn, message);
}

} // namespace vl

// The manager thread: keeps the PC in its house. While the connection is up
// it only saves the replica; otherwise it runs a round: candidates, the
// election among the PCs that may host, the embedded server.

#include "session/host_manager.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

namespace vl {
namespace {

constexpr auto kPassMs = std::chrono::milliseconds(300);
constexpr int64_t kFailurePauseMs = 800;
constexpr int64_t kElectionStepMs = 280;
// A hosting PC looks for another host of its house this often: one small
// datagram to the LAN and one per known address.
constexpr int64_t kLookEveryMs = 3000;
constexpr int kLookAnswerMs = 180;
constexpr size_t kLookTargets = 16;
constexpr size_t kForeignHostsKept = 64;

bool othersInLocked(const HouseState& house, const std::string& self) {
  for (const auto& [id, u] : house.users)
    if (id != self && !u.bot) return true;
  return false;
}

} // namespace

std::string HostManager::selfAddress() const {
  return config.ownAddress.empty() ? std::string("127.0.0.1") : config.ownAddress;
}

bool HostManager::pauseUnlessStopped(int64_t ms) {
  std::unique_lock<std::mutex> lock(wakeMutex);
  wakeCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running; });
  return running;
}

void HostManager::managerLoop() {
  foreignHosts.clear();
  nextLookMs = 0;
  while (running) {
    {
      std::unique_lock<std::mutex> lock(wakeMutex);
      wakeCv.wait_until(lock, std::chrono::steady_clock::now() + kPassMs,
                        [this] { return !running || wakeRequested; });
      if (!running) return;
      if (!wakeRequested && client.isConnected()) {
        lock.unlock();
        saveReplica(false);
        if (hosting) {
          // The others went silent (this PC's link is down, most likely):
          // it goes on hosting the house alone until they are back.
          const uint64_t silent = server.membersFellSilent;
          std::lock_guard<std::mutex> state(stateMutex);
          if (othersInLocked(replica, config.userId)) {
            silentSeen = silent;
            alone = false;
          } else if (silent != silentSeen) {
            alone = true;
          }
        } else {
          alone = false;
        }
        if (hosting && config.role == RoomRole::Lan && config.autoHost &&
            clock.monotonicMs() >= nextLookMs) {
          nextLookMs = clock.monotonicMs() + kLookEveryMs;
          (void)lookForOtherHost();
        }
        continue;
      }
      wakeRequested = false;
    }

    bool hadOthers = false;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      hadOthers = othersInLocked(replica, config.userId);
    }
    if (handoffSeen.exchange(false)) hadOthers = false;
    alone = false;

    connected = false;
    stopUdpVoice();
    client.disconnect();
    if (hosting) {
      portMapper.stop();
      server.stop();
      hosting = false;
    }
    {
      std::lock_guard<std::mutex> lock(wakeMutex);
      wakeRequested = false;
    }
    if (!running) return;

    bool joined = false;
    auto tryList = [this, &joined](const std::vector<std::string>& list) {
      for (const std::string& address : list) {
        if (!running) return;
        if (tryConnectAsClient(address)) {
          joined = true;
          return;
        }
      }
    };

    if (config.role != RoomRole::Owner) {
      const std::vector<std::string> candidates = discoverCandidates();
      authFailed = false;
      tryList(candidates);
    } else {
      authFailed = false;
    }
    if (joined) continue;

    const bool mayHost = running && config.autoHost && config.role != RoomRole::Guest && !authFailed;
    if (mayHost && config.role == RoomRole::Lan) {
      int rank = 0;
      {
        std::lock_guard<std::mutex> lock(stateMutex);
        const auto& order = replica.hostOrder;
        auto end = std::find(order.begin(), order.end(), config.userId);
        for (auto it = order.begin(); it != end; ++it) {
          auto u = replica.users.find(*it);
          if (u == replica.users.end() || !u->second.isHost) ++rank;
        }
      }
      if (rank > 0) {
        if (!pauseUnlessStopped(rank * kElectionStepMs)) return;
        tryList(discoverCandidates());
        if (joined) continue;
      }
    }

    if (mayHost && running && hostHere()) {
      // A house with others in it, and nobody of it answered.
      alone = hadOthers;
      silentSeen = server.membersFellSilent;
      nextLookMs = clock.monotonicMs() + kLookEveryMs;
      continue;
    }

    // Nobody answered and hosting was not allowed or failed. A wake request
    // does not cut this pause short; only stop() does.
    if (running) {
      if (!pauseUnlessStopped(kFailurePauseMs)) return;
      std::lock_guard<std::mutex> lock(wakeMutex);
      wakeRequested = true;
    }
  }
}

bool HostManager::hostHere() {
  std::optional<HouseState> initial;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!replica.fridgeNotes.empty() || !replica.props.empty() || replica.stateVersion > 1)
      initial = replica;
  }
  server.ignoreHouseOffers = config.role == RoomRole::Owner;
  server.bindAddress = config.ownAddress.empty() ? std::string("0.0.0.0") : config.ownAddress;
  server.handoffTo.clear();
  const uint16_t voice = config.effectiveVoicePort();
  if (server.start(config.port, config.discoveryPort, initial ? &*initial : nullptr,
                   config.statePath, voice, config.userId, houseKey())) {
    hosting = true;
    portBusy = false;
    if (!tryConnectAsClient(selfAddress())) {
      stopUdpVoice();
      server.stop();
      hosting = false;
      return false;
    }
    if (config.role == RoomRole::Owner && config.internet && !houseKey().empty())
      portMapper.start(config.port, voice, [this] { notifyStateChanged(); }, "239.255.255.250",
                       1900);
    return true;
  }
  portBusy = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return tryConnectAsClient(selfAddress());
}

bool HostManager::lookForOtherHost() {
  if (config.discoveryPort == 0) return false;
  std::vector<net::Endpoint> targets;
  auto add = [&](const std::string& address) {
    const std::optional<uint32_t> ip = net::parseIpv4(address);
    if (!ip || targets.size() >= kLookTargets) return;
    const net::Endpoint e{*ip, config.discoveryPort};
    if (std::find(targets.begin(), targets.end(), e) == targets.end()) targets.push_back(e);
  };
  add(config.discoveryAddress);
  for (const std::string& p : getPeersCopy()) add(p);
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    for (const auto& [id, u] : replica.users) add(u.hostAddr);
  }

  net::Socket sock = net::openUdp("0.0.0.0", 0);
  if (!sock.valid()) return false;
  sock.setBroadcast(true);
  const std::string_view request = WsServer::kStandingRequest;
  for (const net::Endpoint& e : targets) (void)sock.sendTo(request.data(), request.size(), e);

  // The best host that answers within the wait, other than this one.
  std::optional<WsServer::Standing> best;
  std::string bestAddress;
  const int64_t until = clock.monotonicMs() + kLookAnswerMs;
  for (int64_t left = kLookAnswerMs; left > 0; left = until - clock.monotonicMs()) {
    if (sock.waitReadable(static_cast<int>(left)) != net::Wait::Ready) break;
    char reply[160];
    net::Endpoint from;
    const net::IoResult r = sock.receiveFrom(reply, sizeof reply, from);
    if (!r.ok()) continue;
    std::optional<WsServer::Standing> other = WsServer::Standing::parse(std::string_view(reply, r.bytes));
    if (!other || other->hostId == config.userId ||
        std::find(foreignHosts.begin(), foreignHosts.end(), other->hostId) != foreignHosts.end())
      continue;
    if (!best || other->outranks(*best)) {
      best = std::move(other);
      bestAddress = net::ipv4ToText(from.ip);
    }
  }
  if (!best || !best->outranks(server.standing()) || !running) return false;

  // Only a host that takes our key is of this house; asked before anything
  // of ours is let go.
  {
    WsClient check;
    if (!check.connect(bestAddress, config.port, 500, houseKey())) {
      if (check.wrongKey() && foreignHosts.size() < kForeignHostsKept) foreignHosts.push_back(best->hostId);
      return false;
    }
    check.disconnect();
  }

  // Hand over as a clean exit does, naming the winner to the members, and
  // bring what this PC kept meanwhile to it as an offer to merge (taken once
  // the server is stopped, so a member's last edit is in it).
  connected = false;
  stopUdpVoice();
  server.handoffTo = bestAddress;
  server.stop();
  JsonValue kept;
  {
    std::lock_guard<std::mutex> lock(server.stateMutex);
    kept = server.state.savedJson();
  }
  client.disconnect();
  hosting = false;
  alone = false;
  {
    std::lock_guard<std::mutex> lock(wakeMutex);
    wakeRequested = false;
  }
  {
    std::lock_guard<std::mutex> lock(statusMutex);
    handoffTo.clear();
  }
  handoffSeen = false;
  savedFile = std::move(kept);
  offerToMerge = true;
  if (tryConnectAsClient(bestAddress)) return true;
  offerToMerge = false;
  savedFile = JsonValue();
  requestWake();
  return false;
}

bool HostManager::tryConnectAsClient(const std::string& address) {
  const std::string key = houseKey();
  ++linkGeneration;
  const int timeoutMs =
      config.role == RoomRole::Guest && PortMapper::isPublic(address) ? 2000 : 500;
  if (!client.connect(address, config.port, timeoutMs, key)) {
    if (client.wrongKey()) {
      {
        std::lock_guard<std::mutex> lock(statusMutex);
        statusText = "clave incorrecta";
      }
      authFailed = true;
      notifyStateChanged();
    }
    return false;
  }
  authFailed = false;

  JsonValue hello;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    const UserState& u = localUser;
    hello["type"] = "HELLO";
    hello["id"] = config.userId;
    hello["name"] = u.name;
    hello["color"] = u.color;
    hello["avatarIdx"] = u.avatarIdx;
    hello["look"] = u.look;
    hello["pet"] = u.pet;
    hello["bio"] = u.bio;
    hello["banner"] = u.banner;
    hello["game"] = u.game;
    hello["gameSince"] = static_cast<double>(u.gameSince);
    if (u.x > 0) {
      hello["x"] = u.x;
      hello["y"] = u.y;
    }
    hello["label"] = u.label;
    hello["manual"] = u.manual;
    hello["muted"] = u.muted;
    hello["deafened"] = u.deafened;
    hello["nowPlaying"] = u.nowPlaying;
    hello["status"] = statusToString(u.status);
  }
  const std::string text = hello.dump();
  if (!client.send(kKindText, text.data(), text.size())) {
    client.disconnect();
    return false;
  }
  // A host that keeps refusing us before its welcome stays named as such,
  // not as the address we are trying again.
  {
    std::lock_guard<std::mutex> lock(statusMutex);
    linkText = (hosting ? std::string("LOCALHOST") : address) + ":" + std::to_string(config.port);
    if (!refusalTold) statusText = linkText;
  }
  lastHost = address;
  connected = true;
  if (const uint16_t voice = config.effectiveVoicePort(); voice != 0) startUdpVoice(address, voice);
  notifyStateChanged();
  return true;
}

} // namespace vl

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

} // namespace

bool HostManager::pauseUnlessStopped(int64_t ms) {
  std::unique_lock<std::mutex> lock(wakeMutex);
  wakeCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !running; });
  return running;
}

void HostManager::managerLoop() {
  while (running) {
    {
      std::unique_lock<std::mutex> lock(wakeMutex);
      wakeCv.wait_until(lock, std::chrono::steady_clock::now() + kPassMs,
                        [this] { return !running || wakeRequested; });
      if (!running) return;
      if (!wakeRequested && client.isConnected()) {
        lock.unlock();
        saveReplica(false);
        continue;
      }
      wakeRequested = false;
    }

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

    if (mayHost && running && hostHere()) continue;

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
  const uint16_t voice = config.effectiveVoicePort();
  if (server.start(config.port, config.discoveryPort, initial ? &*initial : nullptr,
                   config.statePath, voice, config.userId, houseKey())) {
    hosting = true;
    portBusy = false;
    if (!tryConnectAsClient("127.0.0.1")) {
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
  return tryConnectAsClient("127.0.0.1");
}

bool HostManager::tryConnectAsClient(const std::string& address) {
  const std::string key = houseKey();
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
  {
    std::lock_guard<std::mutex> lock(statusMutex);
    statusText = (hosting ? std::string("LOCALHOST") : address) + ":" + std::to_string(config.port);
  }
  lastHost = address;
  connected = true;
  if (const uint16_t voice = config.effectiveVoicePort(); voice != 0) startUdpVoice(address, voice);
  notifyStateChanged();
  return true;
}

} // namespace vl

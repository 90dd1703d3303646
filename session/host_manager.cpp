// The session's settings, lifecycle, accessors and host discovery.

#include "session/host_manager.h"

#include "model/text.h"

#include <algorithm>

namespace vl {

// Sets up, runs and tears down the session, hands out locked copies of its data and lists the
// addresses where a host may answer. start calls prepare, which stops an earlier run before
// resetting the records, so one manager can be started repeatedly. managerThread then runs
// managerLoop until stop clears running, wakes it and joins it. The voice port computed here is
// the configured one, or port + 2 when that is negative, so 7744 gives 7746; 0 stands for no UDP
// voice and also covers results above 65535.
uint16_t HostConfig::effectiveVoicePort() const {
  if (voicePort > 0) return voicePort <= 65535 ? static_cast<uint16_t>(voicePort) : 0;
  if (voicePort == 0) return 0;
  return port <= 65533 ? static_cast<uint16_t>(port + 2) : 0;
}

HostManager::HostManager(Clock c) : clock(std::move(c)) {}

HostManager::~HostManager() { stop(); }

void HostManager::prepare(const HostConfig& settings) {
  stop();
  config = settings;
  // The id is the key of the own record, so it has to exist before the replica is filled below.
  if (config.userId.empty()) config.userId = newUserId();

  historyPath.clear();
  if (!config.statePath.empty()) {
    const std::filesystem::path folder = std::filesystem::path(config.statePath).parent_path();
    historyPath = (folder / (config.role == RoomRole::Guest ? "invitado.db" : "house.db")).string();
  }
  // Cleared only after historyPath was derived from it: a guest still gets a history file in that
  // folder, but start then reads no house file.
  if (config.role == RoomRole::Guest) config.statePath.clear();

  // No session thread runs here, so nobody reads the folder meanwhile.
  fileStore.setFolder(WsServer::filesDirFor(config.statePath));

  // The replica and localUser restart from the same record. Requests and verdicts go too, since
  // they describe files in the folder used before.
  std::lock_guard<std::mutex> lock(stateMutex);
  replica = HouseState();
  UserState own;
  own.id = config.userId;
  own.name = config.name;
  own.color = config.color;
  own.avatarIdx = config.avatarIdx;
  own.look = config.look;
  own.pet = config.pet;
  own.bio = config.bio;
  own.banner = config.banner;
  own.label = "En casa";
  replica.users[own.id] = own;
  localUser = own;
  fileRequests.clear();
  fileVerdicts.clear();
}

void HostManager::start(const HostConfig& settings) {
  prepare(settings);

  savedFile = JsonValue();
  localFileKept = false;
  replicaBlocked = false;
  if (!config.statePath.empty()) {
    std::string text;
    JsonValue doc;
    // A file that cannot be read or parsed leaves savedFile as the empty value set above.
    if (readWholeFile(config.statePath, text) == FileRead::Read && JsonValue::parse(text, doc))
      savedFile = std::move(doc);
  }

  if (!historyPath.empty()) history.open(historyPath);

  // The handlers are in place before the manager thread starts, so its first connection already
  // finds them.
  client.setOnText([this](const std::string& text) { onWsText(text); });
  client.setOnBinary([this](const std::vector<uint8_t>& bytes) { onWsBinary(bytes); });
  client.setOnClosed([this] { onConnectionClosed(); });

  running = true;
  {
    std::lock_guard<std::mutex> lock(wakeMutex);
    wakeRequested = true;
  }
  managerThread = std::thread([this] { managerLoop(); });
}

// Also called by prepare and the destructor, so it has to work when no session was started; hence
// the joinable check.
void HostManager::stop() {
  running = false;
  {
    std::lock_guard<std::mutex> lock(wakeMutex);
    wakeRequested = false;
  }
  wakeCv.notify_all();
  // The join comes before the teardown below, so the manager thread cannot connect again
  // meanwhile, and its own fields such as lastHost may be touched here.
  if (managerThread.joinable()) managerThread.join();
  stopUdpVoice();
  client.disconnect();
  saveReplica(true);
  changeStampMs = 0;
  portMapper.stop();
  server.stop();
  hosting = false;
  connected = false;
  lastHost.clear();
}

HouseState HostManager::getStateCopy() {
  std::lock_guard<std::mutex> lock(stateMutex);
  return replica;
}

void HostManager::notifyStateChanged() {
  std::function<void()> fn;
  {
    std::lock_guard<std::mutex> lock(callbacksMutex);
    // Copied under the lock and called after it, so the callback may take callbacksMutex itself.
    // Callers must not hold stateMutex either, or a callback that uses getStateCopy would
    // deadlock.
    fn = onStateChanged;
  }
  if (fn) fn();
}

std::vector<std::string> HostManager::takeNotices() {
  // The embedded server tells about the house file both when it hosts and
  // when the member's copy is about to replace it.
  std::vector<std::string> out = server.takeNotices();
  std::lock_guard<std::mutex> lock(statusMutex);
  for (std::string& n : notices) out.push_back(std::move(n));
  // The strings were moved out above; clearing the list makes sure each notice is handed over
  // once.
  notices.clear();
  return out;
}

std::vector<std::string> HostManager::getPeersCopy() const {
  std::lock_guard<std::mutex> lock(statusMutex);
  return config.peers;
}

std::string HostManager::houseKey() const {
  std::lock_guard<std::mutex> lock(statusMutex);
  return config.houseKey;
}

void HostManager::requestWake() {
  {
    std::lock_guard<std::mutex> lock(wakeMutex);
    wakeRequested = true;
  }
  wakeCv.notify_all();
}

// A close after a welcome only resets welcomed, and refusalTold is then not touched. Without a
// welcome, the first close sets refusalTold and adds the notice; later ones stay quiet until
// handleWelcomeOrSnapshot resets it.
void HostManager::onConnectionClosed() {
  connected = false;
  // A host that ends the connection before its welcome gives no reason; the
  // member must not sit there without a word (said once until a welcome).
  if (!welcomed.exchange(false) && !refusalTold.exchange(true)) {
    std::lock_guard<std::mutex> lock(statusMutex);
    statusText = "el anfitrión no te recibió";
    notices.push_back("El anfitrión cerró la conexión antes de recibirte; sigo intentando");
  }
  requestWake();
  notifyStateChanged();
}

// The order of the result is the order of preference, and a repeated address keeps its first
// place: last host A with peers B and A gives A, B. A guest gets neither the house's known hosts
// nor this PC.
std::vector<std::string> HostManager::discoverCandidates() {
  std::vector<std::string> out;
  auto add = [&out](const std::string& a) {
    if (!a.empty() && std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
  };
  {
    // A host that handed over named its successor: that one first.
    std::lock_guard<std::mutex> lock(statusMutex);
    add(handoffTo);
    // The successor is used for one list only; later lists start with lastHost.
    handoffTo.clear();
  }
  add(lastHost);
  const bool guest = config.role == RoomRole::Guest;
  if (!guest) {
    std::lock_guard<std::mutex> lock(stateMutex);
    for (const std::string& id : replica.hostOrder) {
      auto it = replica.users.find(id);
      if (it != replica.users.end()) add(it->second.hostAddr);
    }
  }
  for (const std::string& p : getPeersCopy()) add(p);

  const std::optional<uint32_t> target = net::parseIpv4(config.discoveryAddress);
  if (config.discoveryPort != 0 && target) {
    net::Socket sock = net::openUdp("0.0.0.0", 0);
    if (sock.valid()) {
      sock.setBroadcast(true);
      static constexpr char kRequest[] = "VL_DISCOVER";
      (void)sock.sendTo(kRequest, sizeof kRequest - 1, net::Endpoint{*target, config.discoveryPort});
      sock.setReceiveTimeout(180);
      char reply[63];
      net::Endpoint from;
      // Reads a single reply, within the timeout. The length check comes first because a shorter
      // reply leaves part of the buffer unset, and the address is taken from the sender, not from
      // the text.
      const net::IoResult r = sock.receiveFrom(reply, sizeof reply, from);
      if (r.ok() && r.bytes >= 8 && std::string_view(reply, 8) == "VL_HOST:")
        add(net::ipv4ToText(from.ip));
    }
  }
  // Goes last, so every other candidate stands ahead of this PC.
  if (!guest) add(selfAddress());
  return out;
}

std::vector<std::string> HostManager::getLocalIpAddresses() {
  // The interfaces, not the host name: on Debian the name resolves to
  // 127.0.1.1, which would put a loopback address into invitations.
  std::vector<std::string> out = net::localIpv4Addresses();
  std::erase_if(out, [](const std::string& a) { return a.empty() || net::isLoopback(a); });
  if (out.empty()) out.push_back("127.0.0.1");
  return out;
}

void HostManager::setPeersAndReconnect(const std::vector<std::string>& peers) {
  {
    std::lock_guard<std::mutex> lock(statusMutex);
    config.peers = peers;
    if (config.peers.empty()) config.peers.push_back("127.0.0.1");
  }
  // Cleared before the wake, so the woken manager thread already sees the session as unconnected.
  connected = false;
  requestWake();
  notifyStateChanged();
}

} // namespace vl

#pragma once
// The client session every member PC runs: it finds the host of its house or
// hosts it itself, keeps the connection up, mirrors the house in `replica`,
// sends every action of the user, carries voice over UDP and keeps its own
// copy of the house file and the chat history.
//
// Locks, each taken alone except udpControlMutex before udpSocketMutex:
// stateMutex (replica, localUser, fileRequests), statusMutex (statusText,
// config.peers, config.houseKey), callbacksMutex, wakeMutex, udpControlMutex,
// udpSocketMutex, streamMutex, matchesMutex. No callback runs under any of
// them, and none is held across a connection attempt.

#include "host/match.h"
#include "host/ws_server.h"
#include "model/database.h"
#include "model/file_store.h"
#include "model/house_state.h"
#include "model/json.h"
#include "model/records.h"
#include "model/user_state.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "transport/port_mapper.h"
#include "transport/voice_packet.h"
#include "transport/ws_client.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vl {

enum class RoomRole : int32_t { Lan = 0, Owner = 1, Guest = 2 };

struct HostConfig {
  std::string userId;
  std::string name = "Jugador";
  std::string color = "#4EA8DE";
  int32_t avatarIdx = -1;
  uint16_t port = 7744;
  uint16_t discoveryPort = 7745; // 0: no broadcast
  // Where the discovery request goes: the LAN broadcast, or a single address
  // (tests and the smoke test keep their traffic on this machine).
  std::string discoveryAddress = "255.255.255.255";
  std::vector<std::string> peers{"127.0.0.1"};
  bool autoHost = true;
  std::string statePath = "house_state.json"; // "": no house file
  int32_t voicePort = -1; // negative: port + 2; 0: no UDP voice
  std::string look;
  std::string pet;
  std::string bio;
  std::string banner;
  std::string houseKey;
  RoomRole role = RoomRole::Lan;
  bool internet = false;
  // The one address this PC's server listens on and is reached at; empty:
  // every address, and 127.0.0.1 for itself (several PCs on one machine in
  // the tests each take an address of their own).
  std::string ownAddress;

  // The UDP voice port in use; 0 when there is none.
  uint16_t effectiveVoicePort() const;
};

class HostManager {
public:
  // The clock drives every time the session itself keeps (throttles, marks,
  // hello spacing); the connection and the embedded server keep the real one.
  explicit HostManager(Clock clock = realClock());
  ~HostManager();
  HostManager(const HostManager&) = delete;
  HostManager& operator=(const HostManager&) = delete;

  // Lifecycle (shell thread only).
  void prepare(const HostConfig& settings);
  void start(const HostConfig& settings);
  void stop();

  HouseState getStateCopy();
  void notifyStateChanged();
  std::vector<std::string> getPeersCopy() const;
  std::string houseKey() const;
  // What the window should say about the house file since the last call.
  std::vector<std::string> takeNotices();

  // Discovery.
  std::vector<std::string> discoverCandidates();
  // This PC's IPv4 addresses from its interfaces (loopback left out).
  static std::vector<std::string> getLocalIpAddresses();
  void setPeersAndReconnect(const std::vector<std::string>& peers);

  // Manager thread.
  void managerLoop();
  bool tryConnectAsClient(const std::string& address);
  // While this PC hosts in the electing role: asks the LAN and the known
  // addresses for another host of the house, and hands over to one that
  // outranks this one. True when this PC is a member of that host now.
  bool lookForOtherHost();
  std::string selfAddress() const;

  // UDP voice.
  void startUdpVoice(const std::string& address, uint16_t port);
  void stopUdpVoice();
  void udpVoiceLoop();

  // Replica file and house offer.
  void saveReplica(bool force);
  void offerMyCopy(int64_t hostSavedAt);

  // Intake (the connection's receive thread).
  void onWsText(const std::string& text);
  bool onPlayText(const std::string& type, const JsonValue& msg);
  void onWsBinary(const std::vector<uint8_t>& bytes);
  void applyEmote(const std::string& userId, const std::string& emote);
  std::string localLabel();

  // Outgoing house actions.
  void sendBubble(const std::string& text);
  void sendSimple(std::string_view type, std::string_view key, const std::string& value);
  void sendStatus(UserStatus status);
  void sendTyping(int32_t channel);
  void editMessage(uint64_t id, const std::string& text);
  void sendCommand(const std::string& text);
  void sendPresence(const std::string& label, bool manual, bool muted, bool deafened,
                    bool speaking);
  void addFridgeNote(const std::string& text);
  void setWallPoster(const std::string& slotId, const std::string& title,
                     const std::string& subtitle, int32_t presetIdx);
  void setProfile(const std::string& name, const std::string& color, const std::string& bio,
                  const std::string& banner);
  void setPet(const std::string& pet);
  void setLook(const std::string& look);
  void sendGame(const std::string& game, int64_t since);
  void removeFridgeNote(const std::string& noteId);
  // A chat line stays pending until the host's echo settles it: one lost on
  // the way (no connection, or a host that went away first) goes out again
  // after the next welcome, and one still unsettled after kChatGiveBackMs
  // comes back through takeUnsentChats for the composer.
  void sendChat(const std::string& channel, const std::string& text);
  std::vector<std::string> takeUnsentChats();
  void placeProp(const std::string& kind, float x, float y, bool flip, const std::string& propId);
  void sendNudge(const std::string& targetId, const std::string& kind);

  // Changes the own records with fn and sends the whole profile.
  template <typename Fn>
  void updateProfile(Fn&& fn) {
    JsonValue msg;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      fn(localUser);
      auto it = replica.users.find(config.userId);
      if (it != replica.users.end()) fn(it->second);
      msg = profileDeltaLocked();
    }
    sendJson(msg);
    notifyStateChanged();
  }

  // Movement, files, screen share and matches.
  void walkTo(float x, float y);
  void walkToRoom(RoomId room);
  void teleport(float x, float y);
  void streamPosition(bool force);
  void createMatch(const std::string& kind, int32_t size);
  void matchAction(const std::string& type, int32_t id, const char* key, int32_t value);
  void sendKeys(int32_t keys, float ax, float ay);
  std::string shareFile(SharedFile file, const std::vector<uint8_t>& bytes);
  std::filesystem::path sharedFile(const std::string& hash);
  void shareScreen(const std::string& title);

  // Members, in declaration order; the shell reads several directly under
  // the lock named beside them.
  Clock clock;
  HostConfig config; // peers and houseKey under statusMutex
  WsServer server;
  WsClient client;
  std::atomic<bool> running{false};
  std::atomic<bool> hosting{false};
  std::atomic<bool> connected{false};
  // This PC lost the others of its house and hosts it on its own meanwhile.
  std::atomic<bool> alone{false};
  std::atomic<uint32_t> sessionId{0};
  // This connection got its "WELCOME"; the member was told of a connection
  // the host closed before one.
  std::atomic<bool> welcomed{false};
  std::atomic<bool> refusalTold{false};
  std::string linkText; // the host being tried, shown once it welcomes us (statusMutex)
  std::mutex udpControlMutex;
  std::mutex udpSocketMutex;
  net::Socket udpSocket;   // udpSocketMutex
  net::Endpoint udpHostAddr; // udpSocketMutex
  bool udpActive = false;  // udpSocketMutex
  std::atomic<bool> udpRun{false};
  std::atomic<bool> udpConfirmed{false};
  std::thread udpThread; // udpControlMutex
  std::mutex wakeMutex;
  std::condition_variable wakeCv;
  bool wakeRequested = false; // wakeMutex
  std::thread managerThread;
  std::mutex stateMutex;
  HouseState replica;  // stateMutex
  UserState localUser; // stateMutex
  int64_t lastPosMs = 0;
  int64_t lastTypingMs = 0;
  PortMapper portMapper;
  std::atomic<bool> portBusy{false};
  std::string lastHost; // manager thread
  int64_t nextLookMs = 0; // manager thread: when a hosting PC looks for another host next
  uint64_t silentSeen = 0; // manager thread: the server's silent members while others were here
  std::vector<std::string> foreignHosts; // manager thread: hosts whose key is not ours
  std::string handoffTo; // statusMutex: where the last host sent its members
  std::atomic<bool> handoffSeen{false}; // the host left cleanly: nobody was lost
  // The next house offer goes out whatever its time: it carries what this PC
  // kept while it hosted on its own, for the host to merge.
  std::atomic<bool> offerToMerge{false};
  std::string historyPath;
  std::atomic<bool> authFailed{false};
  float lastSentX = -1;
  float lastSentY = -1;
  bool lastSentMoving = false;
  uint8_t lastSentFacing = 0;
  mutable std::mutex statusMutex;
  std::string statusText = "Buscando..."; // statusMutex
  std::mutex callbacksMutex;
  std::function<void(const VoicePacket&)> onVoice;
  std::function<void(const NudgeEvent&)> onNudge;
  std::function<void()> onStateChanged;
  std::function<void(const ChatMessage&)> onChat;
  std::function<void(const std::string& from, const std::string& id)> onSound;
  std::function<void(const std::vector<uint8_t>&)> onStreamPacket;
  FileStore fileStore{std::filesystem::path("files")};
  Database history;
  std::map<std::string, uint64_t> fileRequests; // stateMutex
  JsonValue savedFile;
  // The local house file was looked at before the first replica write, and
  // whether that found it must not be written this run (manager thread).
  bool localFileKept = false;
  bool replicaBlocked = false;
  std::vector<std::string> notices; // statusMutex
  std::atomic<int64_t> changeStampMs{0};
  int64_t lastSaveMs = 0; // manager thread
  std::atomic<int32_t> pingMs{-1};
  std::mutex streamMutex;
  std::string streamTitle;                 // streamMutex
  std::vector<std::string> streamViewers;  // streamMutex
  std::deque<uint64_t> inFlightSizes;      // streamMutex
  uint64_t inFlightBytes = 0;              // streamMutex
  int64_t lastStreamNextMs = 0;            // streamMutex
  std::atomic<bool> streamKeyRequested{false};
  std::atomic<int32_t> streamSlowLevel{0};
  std::mutex matchesMutex;
  std::vector<Match> matches; // matchesMutex
  Match currentMatch;         // matchesMutex
  Match previousMatch;        // matchesMutex
  int64_t currentMatchMs = 0; // matchesMutex
  int64_t previousMatchMs = 0; // matchesMutex

  struct PendingChat {
    std::string channel;
    std::string text;     // as typed
    std::string expected; // as the host stores it
    int64_t typedMs = 0;  // monotonic
    uint64_t sentOn = 0;  // the link it went out on; 0: not sent
    uint64_t tag = 0;     // tells this line from an equal one typed again
  };
  static constexpr int64_t kChatGiveBackMs = 5000;
  std::vector<PendingChat> pendingChats; // stateMutex
  uint64_t chatTags = 0;                 // stateMutex
  // Held around a line's send and around the resend after a welcome, never
  // under stateMutex.
  std::mutex chatSendMutex;
  int64_t lastOwnChatTs = 0;             // stateMutex: host time of the newest own line seen
  // Counts connection attempts, so a line is sent at most once per link.
  std::atomic<uint64_t> linkGeneration{0};

  // What a stored shared file was last found to be: its bytes hash to its id
  // and pass the store's checks. Keyed by id; stateMutex.
  struct FileVerdict {
    std::filesystem::file_time_type time{};
    bool good = false;
  };
  std::map<std::string, FileVerdict> fileVerdicts;

private:
  void sendJson(const JsonValue& msg);
  JsonValue profileDeltaLocked() const;
  void onConnectionClosed();
  void requestWake();
  // Waits on wakeCv for ms unless stop() ends the session; false when it did.
  bool pauseUnlessStopped(int64_t ms);
  bool hostHere();
  void planPathLocked(UserState& own, Vec2 to);
  // True when the stored file of id is sound; a file that is not gets removed.
  bool storedFileGood(const std::string& id);
  void handleWelcomeOrSnapshot(const std::string& type, const JsonValue& msg);
  void resendPendingChats(const JsonValue& snapshot);
  // Under stateMutex: an own line of the host settles the pending one it echoes.
  void settleOwnChatLocked(const ChatMessage& line);
};

} // namespace vl

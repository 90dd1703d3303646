#pragma once
// The house server that exactly one PC runs: it accepts the members'
// connections, proves and seals each one with the house key, owns the
// authoritative house and saves it after every change of its content.
//
// Locks, in the order they may nest: a connection's sendMutex first (the
// welcome of a member holds it while it takes stateMutex, then
// clientsMutex); stateMutex, clientsMutex and voiceMutex are never held
// together, and nothing is sent while any of them is held.

#include "model/house_state.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "transport/secure_channel.h"
#include "transport/voice_packet.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vl {

// The six callables through which the play server reaches the members and
// the house, in this order.
struct PlayHooks {
  std::function<void(uint32_t session, const std::string& text)> sendTo;
  std::function<void(uint32_t session, const std::vector<uint8_t>& bytes)> sendBinaryTo;
  std::function<void(const std::string& text)> broadcast;
  std::function<void(const std::string& userId)> userChanged;
  // Runs the function under the state lock; true from it raises the version
  // and saves. The function must not send and must not call another hook.
  std::function<void(const std::function<bool(HouseState&)>& edit)> editHouse;
  std::function<void(const std::string& userId, const std::string& channel,
                     const std::string& text)>
      postChat;
};

class WsServer {
public:
  // Limits and times of the host's side.
  static constexpr size_t kMaxConnections = 64;
  static constexpr int kAcceptWaitMs = 150;
  static constexpr int kSendTimeoutMs = 2000;
  static constexpr int kSendBufferBytes = 1048576;
  static constexpr int kRequestTimeoutMs = 2500;
  static constexpr size_t kMaxRequestHead = 16384;
  static constexpr int kReceiveTimeoutMs = 200;
  static constexpr uint64_t kPayloadBeforeWelcome = 65536;
  static constexpr uint64_t kPayloadWelcomed = 1048576;
  static constexpr int64_t kReadyWithinMs = 6000;
  static constexpr size_t kMinBinaryBody = 11;
  static constexpr size_t kMaxBinaryBody = 1024000;

  // One accepted member connection, shared by the table, its own thread and
  // whoever is writing to it. Its socket is closed only when the last
  // reference goes; other threads shut it down.
  struct ClientConn {
    uint32_t session = 0;
    std::string userId; // set by the welcome; written only by the connection's thread
    std::string peerIp;
    net::Socket socket;
    std::atomic<bool> open{true};
    std::atomic<bool> welcomed{false};
    std::atomic<bool> finished{false};
    std::mutex sendMutex; // held from sealing to the last byte of every frame
    SecureChannel channel;
    bool replySent = false; // only the connection's thread touches it
    std::thread thread;
  };
  using ConnPtr = std::shared_ptr<ClientConn>;

  // One outgoing message before sealing.
  struct Message {
    uint8_t kind = kKindText; // 1 JSON text, 2 binary
    std::vector<uint8_t> bytes;
    static Message text(std::string_view text);
    static Message binary(std::vector<uint8_t> bytes);
  };

  // What the later parts of the host plug in: the house message rules, the
  // screen and voice relays, LAN discovery, the play server and the chat
  // rules. Each is called with no server lock held; while one is empty, what
  // would reach it is simply not handled.
  struct Handlers {
    // Every opened JSON text of a connection, on that connection's thread.
    std::function<void(WsServer&, const ConnPtr&, const std::string&)> text;
    // A screen-stream body that passed the intake checks.
    std::function<void(WsServer&, uint32_t session, const std::vector<uint8_t>& body)> screenFrame;
    // A voice packet that arrived over a connection.
    std::function<void(WsServer&, uint32_t session, const VoicePacket& packet)> voicePacket;
    // Bodies of the discovery and voice threads; each returns once running
    // is false. A thread runs only when its loop is set and its socket opened.
    std::function<void(WsServer&)> discoveryLoop;
    std::function<void(WsServer&)> voiceLoop;
    // The play server: started by start() with the hooks, the shared-files
    // folder and a seed; playStop clears its running flag and joins its thread.
    std::function<void(WsServer&, PlayHooks, const std::filesystem::path&, uint32_t seed)> playStart;
    std::function<void(WsServer&)> playStop;
    // A welcomed member's connection ended while the server runs: the play
    // server forgets the member and sends what follows from that.
    std::function<void(WsServer&, const ConnPtr&, const std::string& userId)> memberLeft;
    // A chat text posted in a member's or bot's name (the postChat hook).
    std::function<void(WsServer&, const std::string& userId, const std::string& channel,
                       const std::string& text)>
        say;
  };

  WsServer();
  explicit WsServer(Clock clock);
  ~WsServer();
  WsServer(const WsServer&) = delete;
  WsServer& operator=(const WsServer&) = delete;

  // Loads or takes over the house and opens the listener (port 0 picks a
  // free port, kept in `port`); a discovery or voice port of 0 turns that
  // service off. True when the listener is open and the server runs.
  bool start(uint16_t tcpPort, uint16_t discovery, const HouseState* initial,
             const std::string& savePath, uint16_t voice, const std::string& host,
             const std::string& key);
  // Idempotent: stops the threads, says "HOST_HANDOFF" to every welcomed
  // member when it was running, closes every connection.
  void stop();

  // The caller holds stateMutex and has raised state.stateVersion.
  void saveLocked();
  // Under stateMutex, after the house was loaded or adopted: each chat
  // channel keeps its newest messages up to the live cap, and nextChatId
  // never goes below the largest id present plus one.
  void trimChatLocked();
  // The shared-files folder that belongs to a save path.
  static std::filesystem::path filesDirFor(const std::string& savePath);

  void broadcastText(const std::string& text, uint32_t except);
  void broadcastProp(const HouseProp& prop);
  void broadcastFridgeSync();
  void broadcastPosterSync();
  void broadcastRoomOwners();
  void broadcastUserUpdate(const UserState& user);

  // The sealed send to one connection; call with no server lock held.
  // False when nothing was written.
  bool sendSealed(const ConnPtr& conn, const Message& message);
  // The same for a caller that already holds conn.sendMutex.
  bool sendSealedHeld(ClientConn& conn, const Message& message);

  // The hooks' behaviour, also callable directly.
  void sendTo(uint32_t session, const std::string& text);
  void sendBinaryTo(uint32_t session, const std::vector<uint8_t>& bytes);
  void userChanged(const std::string& userId);
  bool editHouse(const std::function<bool(HouseState&)>& edit);
  PlayHooks makeHooks();
  // The connection of a session still in the table, or null.
  ConnPtr findClient(uint32_t session);

  // The connection side: the tear-down run by a connection's own thread at
  // its end; the frames of a buffer after the upgrade (what the socket loop
  // feeds, and what a test can feed without a socket); one binary payload
  // (false: the connection must end); one opened JSON text.
  void disconnectClient(const ConnPtr& conn);
  void takeFrames(const ConnPtr& conn, std::vector<uint8_t>& buffer);
  bool receive(const ConnPtr& conn, const std::vector<uint8_t>& payload);
  void handleTextMessage(const ConnPtr& conn, const std::string& text);

  // Fields (the client session sets ignoreHouseOffers and idleTimeoutMs
  // before start). `port` holds the bound port once started.
  uint16_t port = 7744;
  uint16_t discoveryPort = 7745;
  uint16_t voicePort = 0;
  std::string statePath;
  std::string hostId;
  bool ignoreHouseOffers = false;
  std::string houseKey;
  int64_t idleTimeoutMs = 15000;
  std::atomic<bool> running{false};
  net::Socket listenSocket;
  net::Socket discoverySocket;
  net::Socket voiceSocket;
  std::thread acceptThread;
  std::thread discoveryThread;
  std::thread voiceThread;
  std::mutex clientsMutex;
  std::map<uint32_t, ConnPtr> clients;
  std::mutex voiceMutex;
  std::map<uint32_t, net::Endpoint> voiceEndpoints;
  std::mutex stateMutex;
  HouseState state;
  std::string pptUserId;
  std::string pptName;
  int32_t pptChoice = -1;
  int64_t pptAtMs = 0;
  uint32_t nextSession = 1;
  uint64_t nextNoteId = 1;
  uint64_t nextPropId = 1;
  uint64_t nextChatId = 1;
  // The save file exists but could not be read: this run never writes it.
  bool saveBlocked = false; // guarded by stateMutex
  Clock clock;
  Handlers handlers;

private:
  void loadHouseLocked(const HouseState* initial);
  void acceptLoop();
  void clientLoop(const ConnPtr& conn);
  void serveClient(const ConnPtr& conn);
  void intakeBinary(const ConnPtr& conn, const std::vector<uint8_t>& body);
};

} // namespace vl

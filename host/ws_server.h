#pragma once
// The house server that exactly one PC runs: it accepts the members'
// connections, proves and seals each one with the house key, owns the
// authoritative house and saves it after every change of its content.
//
// Sending never waits on a member: every connection has an outgoing queue
// that its own writer thread drains, sealing in queue order. Saving never
// holds up the house either: a change only marks the house for the save
// writer, which copies it under stateMutex and writes outside it.
//
// Locks: stateMutex, clientsMutex and voiceMutex are never held together,
// and nothing waits on a socket while any of them is held. A connection's
// queue lock is taken last and nothing is taken inside it.

#include "host/house_limits.h"
#include "host/play_server.h"
#include "model/house_state.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "transport/secure_channel.h"
#include "transport/voice_packet.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vl {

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
  // A welcomed member may send what a member takes from the host: the
  // largest house offered back must fit.
  static constexpr uint64_t kPayloadWelcomed = kMaxFrameBytes;
  // Bytes a connection may have waiting in its queue: the largest message
  // plus 1 MiB. Past it the member is a slow reader and its connection ends.
  static constexpr uint64_t kMaxQueuedBytes = kMaxFrameBytes + 1048576;
  // How long stop() lets the queues drain before it closes every connection.
  static constexpr int kDrainOnStopMs = 1000;
  static constexpr int64_t kReadyWithinMs = 6000;
  static constexpr size_t kMinBinaryBody = 11;
  static constexpr size_t kMaxBinaryBody = 1024000;
  // A chat line is stored trimmed and cut to this many bytes.
  static constexpr size_t kChatMaxBytes = 500;
  // A typed line as the host stores it: cleaned as every member's text is,
  // trimmed and cut.
  static std::string chatLine(const std::string& text);

  // One item of a connection's queue: a message to seal (kind 1 JSON text,
  // 2 binary) or, with kind 0, a frame that goes out as it is (the key
  // exchange's reply, a pong). A broadcast's items share one text.
  struct Outgoing {
    uint8_t kind = 0;
    std::shared_ptr<const std::string> bytes;
  };

  // A connection's outgoing queue, under its own lock.
  struct Outbox {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Outgoing> items;
    uint64_t bytes = 0; // of the items still queued
    // While a welcome is being built, the writer takes only the first
    // `beforeWelcome` items; the welcome goes in right behind them.
    bool holding = false;
    size_t beforeWelcome = 0;
    bool drain = false; // write what is queued, then end the connection
    bool stop = false;  // write nothing more
    bool done = false;  // the writer has returned
  };

  // One accepted member connection, shared by the table, its own threads and
  // whoever queues for it. Its socket is closed only when the last reference
  // goes; other threads shut it down.
  struct ClientConn {
    uint32_t session = 0;
    std::string userId; // set by the welcome; written only by the connection's thread
    std::string peerIp;
    net::Socket socket;
    std::atomic<bool> open{true};
    std::atomic<bool> welcomed{false};
    std::atomic<bool> finished{false};
    SecureChannel channel;  // sealed only by the writer, opened only by the reader
    bool replySent = false; // only the connection's thread touches it
    std::thread thread;     // reads and handles; starts and joins the writer
    std::thread writer;     // drains the outbox
    Outbox outbox;
  };
  using ConnPtr = std::shared_ptr<ClientConn>;

  // One outgoing message before sealing; copies of it share its bytes.
  struct Message {
    uint8_t kind = kKindText; // 1 JSON text, 2 binary
    std::shared_ptr<const std::string> bytes;
    static Message text(std::string text);
    static Message binary(const std::vector<uint8_t>& bytes);
  };

  // The seams of the server. The constructor fills text, voicePacket,
  // discoveryLoop, voiceLoop and say with the house's own rules (a scripted
  // host in a test may replace them); the play server fills the others. Each
  // is called with no server lock held unless its comment says otherwise;
  // while one is empty, what would reach it is simply not handled.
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
    // A new connection, before its thread starts (a test may set peerIp).
    std::function<void(WsServer&, ClientConn&)> accepted;
    // A play-server message of a welcomed connection: "EMOTE", "SOUND" and
    // the types beginning "FILE_", "MATCH_", "STREAM", "BOT_SET", "BOT_DEL".
    std::function<void(WsServer&, const ConnPtr&, const std::string& type, const JsonValue& msg)>
        playMessage;
    // The "MATCHES" text a new member receives at its welcome.
    std::function<std::string(WsServer&)> matchesText;
    // A member who is not a bot arrived for the first time (the greeting).
    std::function<void(WsServer&, const std::string& userId, const std::string& name)> memberJoined;
    // A chat message was stored and sent; a bot may answer a "!" command.
    std::function<void(WsServer&, const std::string& userId, const std::string& channel,
                       const std::string& text)>
        chatPosted;
    // Creates or refreshes a bot's member record; runs under stateMutex.
    std::function<void(HouseState&, const HouseBot&)> spawnBotLocked;
  };

  // What a host tells about itself to the request kStandingRequest, so two
  // hosts of one house that find each other agree on which of them stays.
  struct Standing {
    uint32_t members = 0;   // welcomed connections, its own included
    int64_t startedAtMs = 0; // Unix ms
    std::string hostId;
    // The one that stays: more members, then the older start, then the lower id.
    bool outranks(const Standing& other) const;
    // "VL_HOST:" port, members, start and id, separated by spaces.
    std::string reply(uint16_t port) const;
    // Null for a plain reply or anything else.
    static std::optional<Standing> parse(std::string_view datagram);
  };
  static constexpr std::string_view kStandingRequest = "VL_DISCOVER:2";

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
  // member when it was running (with "to": handoffTo when that is set),
  // closes every connection.
  void stop();
  Standing standing();

  // The caller holds stateMutex and has raised state.stateVersion: stamps
  // savedAt and marks the house for the save writer.
  void saveLocked();
  // The same mark without stamping savedAt (an adopted house keeps its own).
  void writeSaveLocked();
  // Returns once every change marked before the call is on disk (or could
  // not be written). Call with no server lock held.
  void flushSave();
  // Under stateMutex, after the house was loaded or adopted: each chat
  // channel keeps its newest messages up to the live cap, and nextChatId
  // never goes below the largest id present plus one.
  void trimChatLocked();
  // The shared-files folder that belongs to a save path.
  static std::filesystem::path filesDirFor(const std::string& savePath);
  // Whether a saved house loads without losing anything it holds.
  static bool loadsWhole(const JsonValue& doc);
  // Before the house file at path is replaced by another house: a file
  // that does not load whole is copied aside first. False when nothing may
  // be written there this run (it cannot be read, or no copy could be made).
  bool keepBeforeReplacing(const std::string& path);
  // What the window should say about the house file since the last call.
  std::vector<std::string> takeNotices();

  void broadcastText(const std::string& text, uint32_t except);
  void broadcastProp(const HouseProp& prop);
  void broadcastFridgeSync();
  void broadcastPosterSync();
  void broadcastRoomOwners();
  void broadcastUserUpdate(const UserState& user);

  // Queues a message for one connection, to be sealed and written by its
  // writer; never waits on the socket. False when it was not queued (the
  // connection is closed, or has no socket, or just became a slow reader).
  bool sendSealed(const ConnPtr& conn, const Message& message);
  // The welcome of a member: from beginWelcome on, whatever is queued waits
  // behind the message that finishWelcome puts in, so that it is the first
  // house message the member gets.
  void beginWelcome(ClientConn& conn);
  void finishWelcome(ClientConn& conn, const Message& welcome);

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
  bool receive(const ConnPtr& conn, std::vector<uint8_t> payload);
  void handleTextMessage(const ConnPtr& conn, const std::string& text);

  // The house message rules (what the text seam runs by default). Each is
  // called with no server lock held, except the *Locked ones, whose caller
  // holds stateMutex.
  void dispatchMessage(const ConnPtr& conn, const std::string& text);
  // Chat and slash commands.
  void say(const std::string& userId, const std::string& channel, const std::string& text);
  void handleCommand(const ConnPtr& conn, const std::string& text);
  // House edits.
  void placePropInternal(const std::string& userId, const std::string& kind, float x, float y,
                         bool flip, const std::string& propId);
  void removePropInternal(const std::string& userId, const std::string& propId);
  void interactPropInternal(const std::string& propId);
  bool assignBedroomLocked(const UserState& user);
  void addFridgeNoteInternal(const std::string& userId, const std::string& text);
  void removeFridgeNoteInternal(const std::string& noteId);
  void setWallPosterInternal(const std::string& userId, const std::string& slotId,
                             const std::string& title, const std::string& subtitle,
                             int32_t presetIdx);
  void styleRoom(const std::string& userId, RoomId room, RoomStyle style);
  // (-1, -1) when nothing fits within six rings of the member.
  Vec2 nearestFitLocked(const UserState& user, const FurnitureDef& def) const;
  // Profile, position and an offered house.
  static void applyProfile(UserState& user, const JsonValue& msg);
  void handlePosition(const ConnPtr& conn, const JsonValue& msg);
  void adoptHouse(const std::string& userId, const JsonValue& house);
  // LAN discovery and voice.
  void udpDiscoveryLoop();
  void voiceUdpLoop();
  void relayVoicePacket(uint32_t session, const VoicePacket& packet);

  // Fields (the client session sets ignoreHouseOffers and idleTimeoutMs
  // before start). `port` holds the bound port once started.
  uint16_t port = 7744;
  uint16_t discoveryPort = 7745;
  // Where the sockets listen; one address lets several hosts share a machine.
  std::string bindAddress = "0.0.0.0";
  // Where the members go when this host hands over to another one.
  std::string handoffTo;
  std::atomic<int64_t> startedAtMs{0};
  // Welcomed members whose connection went silent until the idle time-out
  // (a link that went down, not a member who left).
  std::atomic<uint64_t> membersFellSilent{0};
  uint16_t voicePort = 0;
  std::string statePath;
  std::string hostId;
  // Game thread, bots, screen relay, shared files, sounds and emotes.
  PlayServer play;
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
  // The save writer's state, guarded by stateMutex: changes marked, marks
  // covered by finished writes, and whether a write is under way.
  std::condition_variable saveWake;
  uint64_t saveMarks = 0;
  uint64_t saveWritten = 0;
  bool saveBusy = false;
  bool saveStop = false;
  bool saveWriterRunning = false;
  std::thread saveThread;
  // Files written and their bytes, for the benchmarks and tests.
  std::atomic<uint64_t> saveWrites{0};
  std::atomic<uint64_t> saveBytes{0};
  Clock clock;
  // The die and the coin of the slash commands; crypto::randomBytes unless
  // a test injects another source.
  std::function<bool(void*, size_t)> randomSource;
  Handlers handlers;

private:
  // The save writer's text, used by whoever holds saveBusy.
  std::string saveText;
  void loadHouseLocked(const HouseState* initial);
  void loadFileLocked(JsonValue doc);
  void finishLoadLocked();
  // One line on stderr and the same news for the window.
  void tell(const std::string& line, std::string windowText);
  void tellUnreadable(const std::string& path);
  // Copies a house file that would not load whole (or, damaged, not at
  // all); false when the house must not be written there this run.
  bool keepLossyFile(const std::string& path, std::string_view bytes, bool damaged);
  std::mutex noticeMutex;
  std::vector<std::string> notices; // noticeMutex
  void acceptLoop();
  void clientLoop(const ConnPtr& conn);
  void serveClient(const ConnPtr& conn);
  void writerLoop(ClientConn& conn);
  bool enqueue(ClientConn& conn, Outgoing item);
  void saveLoop();
  void writePending(std::unique_lock<std::mutex>& lock);
  void stopSaveWriter();
  bool receiveFrame(const ConnPtr& conn, const uint8_t* payload, size_t length);
  void handleOpened(const ConnPtr& conn, uint8_t kind, std::string& body);
  void intakeBinary(const ConnPtr& conn, const std::vector<uint8_t>& body);
  void installOwnRules();
  void installPlay();
  void handlePing(const ConnPtr& conn, const JsonValue& msg);
  void handleHello(const ConnPtr& conn, const JsonValue& msg);
  void handlePresence(const ConnPtr& conn, const JsonValue& msg);
  void handleChatEdit(const ConnPtr& conn, const JsonValue& msg);
  void handleTyping(const ConnPtr& conn, const JsonValue& msg);
  void handleNudge(const ConnPtr& conn, const JsonValue& msg);
  void commandPpt(const std::string& sender, const std::string& args);
  void commandPoster(const std::string& sender, const std::string& args);
  void commandObject(const std::string& sender, const std::string& args);
  void commandMate(const std::string& sender, const std::string& args);
};

} // namespace vl

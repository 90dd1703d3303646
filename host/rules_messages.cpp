// The house message rules: the dispatcher of every JSON message a member
// sends, the welcome of a member and the small messages it decides itself
// (ping, presence, chat edits, typing marks and nudges).

#include "host/ws_server.h"

#include "model/convert.h"
#include "model/json.h"
#include "model/text.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vl {
namespace {

// Parses a member's text, cleans it and routes it by its type to one handler. installOwnRules ties
// these rules to the server's handlers, and dispatchMessage compares the types in order. A
// connection gets its member id in handleHello; handlers that work on the house look that id up in
// state.users under stateMutex and drop the message when there is no record. They change the state
// under the lock, take a copy or build the reply there, and send after the release.
uint64_t bump(uint64_t v) { return v == std::numeric_limits<uint64_t>::max() ? v : v + 1; }

std::string cutString(const JsonValue& msg, std::string_view key, std::string_view def,
                      uint64_t limit) {
  return truncateUtf8(readString(msg, key, def), limit);
}

// The integer part of a number member, or def.
int32_t intOr(const JsonValue& msg, std::string_view key, int32_t def) {
  return readInt32(msg, key, def);
}

// substr stops at the end of a short text, so a text shorter than the prefix compares unequal and
// nothing is thrown.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// STREAM is matched without an underscore because it is a message type of its own, besides
// STREAM_WATCH and STREAM_ACK.
bool isPlayType(std::string_view type) {
  return type == "EMOTE" || type == "SOUND" || startsWith(type, "FILE_") ||
         startsWith(type, "MATCH_") || startsWith(type, "STREAM") || type == "BOT_SET" ||
         type == "BOT_DEL";
}

} // namespace

// The lambdas capture nothing and get the server as an argument. Handlers not set here, such as
// playMessage and memberJoined, are tested before each call in these rules.
void WsServer::installOwnRules() {
  handlers.text = [](WsServer& s, const ConnPtr& conn, const std::string& text) {
    s.dispatchMessage(conn, text);
  };
  handlers.voicePacket = [](WsServer& s, uint32_t session, const VoicePacket& packet) {
    s.relayVoicePacket(session, packet);
  };
  handlers.discoveryLoop = [](WsServer& s) { s.udpDiscoveryLoop(); };
  handlers.voiceLoop = [](WsServer& s) { s.voiceUdpLoop(); };
  handlers.say = [](WsServer& s, const std::string& userId, const std::string& channel,
                    const std::string& text) { s.say(userId, channel, text); };
}

void WsServer::dispatchMessage(const ConnPtr& conn, const std::string& text) {
  JsonValue msg;
  // Broken JSON, or JSON that is not an object, is dropped without an answer.
  if (!JsonValue::parse(text, msg) || !msg.isObject()) return;
  // The one point of intake: no rule ever sees a control byte or broken
  // UTF-8 from a member, so nothing it stores can grow sixfold when written.
  cleanPeerJson(msg);
  const std::string type = readString(msg, "type");

  // PING and HELLO come first because they have to work while the connection has no user id yet.
  if (type == "PING") return handlePing(conn, msg);
  if (type == "HELLO") return handleHello(conn, msg);
  // Before HELLO a play message skips this branch, matches none of the types below and so has no
  // effect.
  if (!conn->userId.empty() && isPlayType(type)) {
    if (handlers.playMessage) handlers.playMessage(*this, conn, type, msg);
    return;
  }
  if (type == "HOUSE_OFFER") {
    if (!ignoreHouseOffers) adoptHouse(conn->userId, msg.get("house"));
    return;
  }
  if (type == "POS") return handlePosition(conn, msg);
  if (type == "PRESENCE_DELTA") return handlePresence(conn, msg);
  if (type == "CHAT_BUBBLE") return say(conn->userId, "general", readString(msg, "text"));
  if (type == "CHAT_EDIT") return handleChatEdit(conn, msg);
  if (type == "TYPING") return handleTyping(conn, msg);
  if (type == "ROOM_STYLE") {
    // A missing number becomes -1, the same value styleRoom uses for one out of range.
    const RoomStyle style{intOr(msg, "floor", -1), intOr(msg, "wall", -1)};
    return styleRoom(conn->userId, roomFromString(readString(msg, "room")), style);
  }
  if (type == "CHAT_SEND")
    return say(conn->userId, readString(msg, "channel"), readString(msg, "text"));
  if (type == "NUDGE") return handleNudge(conn, msg);
  if (type == "FRIDGE_ADD") return addFridgeNoteInternal(conn->userId, readString(msg, "text"));
  if (type == "FRIDGE_REMOVE") return removeFridgeNoteInternal(readString(msg, "noteId"));
  if (type == "POSTER_SET")
    return setWallPosterInternal(conn->userId, readString(msg, "slotId", "gaming"),
                                 readString(msg, "title"), readString(msg, "subtitle"),
                                 intOr(msg, "presetIdx", 0));
  if (type == "PROP_PLACE")
    return placePropInternal(conn->userId, readString(msg, "kind", "planta"),
                             readFloat(msg, "x", 0), readFloat(msg, "y", 0),
                             readBool(msg, "flip", false), readString(msg, "propId"));
  if (type == "PROP_REMOVE") return removePropInternal(conn->userId, readString(msg, "propId"));
  if (type == "PROP_INTERACT") return interactPropInternal(readString(msg, "propId"));
  // A type that matches nothing in the whole chain ends here without a reply.
  if (type == "COMMAND") return handleCommand(conn, readString(msg, "command"));
}

void WsServer::handlePing(const ConnPtr& conn, const JsonValue& msg) {
  JsonValue reply;
  reply["type"] = "PONG";
  // Members send a number; nothing else is echoed back.
  const JsonValue& ts = msg.get("ts");
  reply["ts"] = ts.isNumber() ? ts : JsonValue();
  sendSealed(conn, Message::text(reply.dump()));
}

void WsServer::handleHello(const ConnPtr& conn, const JsonValue& msg) {
  UserState user;
  user.id = cutString(msg, "id", "", 64);
  // The session number keeps fallback ids of different connections apart, and a repeated HELLO
  // without an id gets the same one again.
  if (user.id.empty()) user.id = "peer_" + std::to_string(conn->session);
  // A connection keeps the id of its first accepted HELLO; a later HELLO with that id renews the
  // record.
  if (!conn->userId.empty() && conn->userId != user.id) return;
  // Host rights follow the connection: only the hosting PC's own session
  // comes from a loopback address. Nobody else may claim the host's id.
  const bool local = net::isLoopback(conn->peerIp);
  if (!local && !hostId.empty() && user.id == hostId) return;

  user.sessionId = conn->session;
  user.name = cutString(msg, "name", "Jugador", 32);
  user.color = cutString(msg, "color", "#4EA8DE", 9);
  user.avatarIdx = intOr(msg, "avatarIdx", -1);
  user.label = cutString(msg, "label", "En casa", 64);
  user.manual = readBool(msg, "manual", false);
  user.muted = readBool(msg, "muted", false);
  user.deafened = readBool(msg, "deafened", false);
  user.speaking = false;
  // Without a hostId the host is the local connection with session 1; with one it is the local
  // connection that gives this id.
  user.isHost = local && (hostId.empty() ? conn->session == 1 : user.id == hostId);
  user.hostAddr = conn->peerIp;
  user.nowPlaying = cutString(msg, "nowPlaying", "", 48);
  user.status = statusFromString(readString(msg, "status", "available"));
  applyProfile(user, msg);
  user.bot = readBool(msg, "bot", false);

  std::optional<uint32_t> oldSession;
  bool arrival = false;
  bool ownersChanged = false;
  UserState copy;
  HouseState house;
  // Nothing reaches this member before its "WELCOME": whatever is queued
  // for it from here on waits behind it.
  beginWelcome(*conn);
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    conn->welcomed = true;
    conn->userId = user.id;
    // Has to be read before the record is overwritten below, or the earlier session and the fact
    // of a first arrival would be lost.
    auto existing = state.users.find(user.id);
    arrival = existing == state.users.end();
    if (!arrival && existing->second.sessionId != conn->session)
      oldSession = existing->second.sessionId;

    const std::optional<float> x = finiteFloat(msg.get("x"));
    const std::optional<float> y = finiteFloat(msg.get("y"));
    // Missing or non-finite coordinates become -1, and a point that is not walkable gives way to a
    // free spot in the living room.
    Vec2 at{x.value_or(-1.0f), y.value_or(-1.0f)};
    if (!state.navGrid->isPointWalkable(at.x, at.y))
      at = state.freeSpot(static_cast<int>(RoomId::Living), user.id);
    user.x = at.x;
    user.y = at.y;
    user.room = MapGrid::instance().roomAt(at.x, at.y);

    // A bot gets neither a bedroom nor, below, a place in hostOrder.
    if (!user.bot) ownersChanged = assignBedroomLocked(user);
    // Replaces the whole record, so a field that HELLO does not set goes back to its UserState
    // default.
    state.users[user.id] = user;
    // The id is added only once, so a returning member keeps the earlier place in the order.
    if (!user.bot && std::find(state.hostOrder.begin(), state.hostOrder.end(), user.id) ==
                         state.hostOrder.end())
      state.hostOrder.push_back(user.id);
    state.stateVersion = bump(state.stateVersion);
    copy = user;
    // The welcome is built from a copy, outside the lock.
    house = state;
  }
  // The same id on a second connection closes the older one, so the record belongs to one live
  // session. This happens after stateMutex is released.
  if (oldSession) {
    if (ConnPtr old = findClient(*oldSession)) {
      old->open = false;
      old->socket.shutdown();
    }
  }
  {
    JsonValue w;
    w["type"] = "WELCOME";
    w["sessionId"] = conn->session;
    w["snapshot"] = house.toSnapshotJson();
    // Lets go of the copied house before the message is written out, so the copy and the finished
    // text are not in memory together.
    house = HouseState();
    finishWelcome(*conn, Message::text(w.dump()));
  }

  broadcastUserUpdate(copy);
  if (ownersChanged) broadcastRoomOwners();
  if (handlers.matchesText) {
    const std::string matches = handlers.matchesText(*this);
    if (!matches.empty()) sendTo(conn->session, matches);
  }
  // Not called when the id already had a record, so a repeated HELLO or a taken-over session does
  // not count as joining.
  if (arrival && !copy.bot && handlers.memberJoined) handlers.memberJoined(*this, copy.id, copy.name);
}

// Changes only what the message names; an absent key leaves its field alone, whereas HELLO fills
// in defaults. The version rises and the record is sent in any case, but nothing is saved here
// unless the bedroom's name changes.
void WsServer::handlePresence(const ConnPtr& conn, const JsonValue& msg) {
  UserState copy;
  bool ownersChanged = false;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = conn->userId.empty() ? state.users.end() : state.users.find(conn->userId);
    if (it == state.users.end()) return;
    UserState& u = it->second;
    if (msg.has("label")) u.label = cutString(msg, "label", "", 64);
    if (msg.has("manual")) u.manual = readBool(msg, "manual", false);
    if (msg.has("muted")) u.muted = readBool(msg, "muted", false);
    if (msg.has("deafened")) u.deafened = readBool(msg, "deafened", false);
    if (msg.has("speaking")) u.speaking = readBool(msg, "speaking", false);
    if (msg.has("avatarIdx")) u.avatarIdx = intOr(msg, "avatarIdx", -1);
    if (msg.has("nowPlaying")) u.nowPlaying = cutString(msg, "nowPlaying", "", 48);
    applyProfile(u, msg);
    // Comes after applyProfile so that the owner's stored name is compared with the updated
    // record. The bedroomOf test matters because assignBedroomLocked would otherwise give a free
    // room to a member who has none, for example after /liberar.
    if (msg.has("name") && state.bedroomOf(u.id) >= 0) ownersChanged = assignBedroomLocked(u);
    if (msg.has("status")) u.status = statusFromString(readString(msg, "status", "available"));
    state.stateVersion = bump(state.stateVersion);
    copy = u;
  }
  broadcastUserUpdate(copy);
  if (ownersChanged) broadcastRoomOwners();
}

// An empty text asks for removal. The author may edit or remove a line, while the host may remove
// another member's line but not reword it. All other cases return before the version is raised, so
// nothing is saved or sent.
void WsServer::handleChatEdit(const ConnPtr& conn, const JsonValue& msg) {
  const std::string text = truncateUtf8(trimAscii(readString(msg, "text")), 500);
  const uint64_t id = readUint64(msg, "id", 0);
  JsonValue reply;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto sender = conn->userId.empty() ? state.users.end() : state.users.find(conn->userId);
    if (sender == state.users.end()) return;
    auto it = std::find_if(state.chat.begin(), state.chat.end(),
                           [&](const ChatMessage& m) { return m.id == id; });
    if (it == state.chat.end()) return;
    const bool author = it->authorId == conn->userId;
    if (author && !text.empty()) {
      it->text = text;
      it->edited = true;
      reply["type"] = "CHAT_EDIT";
      // Built while the lock is held, because the iterator points into state.chat.
      reply["message"] = it->toJson();
    } else if (text.empty() && (author || sender->second.isHost)) {
      state.chat.erase(it);
      reply["type"] = "CHAT_DEL";
      reply["id"] = id;
    } else {
      return;
    }
    state.stateVersion = bump(state.stateVersion);
    saveLocked();
  }
  broadcastText(reply.dump(), 0);
}

void WsServer::handleTyping(const ConnPtr& conn, const JsonValue& msg) {
  int32_t channel = 0;
  // A number is held within 0 to 3, so 7 becomes 3 and -2 becomes 0; a channel given as text
  // counts as 0. Typing marks touch no house state, so no lock is needed.
  if (msg.get("channel").isNumber()) channel = std::clamp(readInt32(msg, "channel", 0), 0, 3);
  JsonValue reply;
  reply["type"] = "TYPING";
  reply["id"] = conn->userId;
  reply["channel"] = channel;
  broadcastText(reply.dump(), conn->session);
}

// Sends the same NUDGE message as /mate, but takes the target id as given and does not search for
// a member. The name comes from the sender's record and not from the message.
void WsServer::handleNudge(const ConnPtr& conn, const JsonValue& msg) {
  const std::string target = cutString(msg, "targetId", "", 64);
  const std::string kind = cutString(msg, "kind", "mate", 16);
  std::string name;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = conn->userId.empty() ? state.users.end() : state.users.find(conn->userId);
    if (it == state.users.end()) return;
    name = it->second.name;
  }
  JsonValue reply;
  reply["type"] = "NUDGE";
  reply["fromId"] = conn->userId;
  reply["fromName"] = name;
  reply["toId"] = target;
  reply["kind"] = kind;
  broadcastText(reply.dump(), 0);
}

} // namespace vl

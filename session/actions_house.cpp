// The user's house, chat and presence actions, each one JSON message to the
// host. A few also change the own records at once.

#include "session/host_manager.h"

#include "model/text.h"

#include <algorithm>
#include <map>

namespace vl {
namespace {

constexpr int64_t kTypingEveryMs = 2000;

// The table is created on first use and never destroyed, so it stays valid while other statics are
// torn down at exit. Keys must be lower case with their slash, because sendCommand looks up the
// lowered word.
const std::map<std::string, RoomId, std::less<>>& kWalkCommands() {
  static const auto& table = *new std::map<std::string, RoomId, std::less<>>{
      {"/gaming", RoomId::Gaming},   {"/juegos", RoomId::Gaming}, {"/cocina", RoomId::Kitchen},
      {"/kitchen", RoomId::Kitchen}, {"/estudio", RoomId::Study}, {"/study", RoomId::Study},
      {"/living", RoomId::Living},   {"/patio", RoomId::Balcony}, {"/brb", RoomId::Balcony},
      {"/balcon", RoomId::Balcony}};
  return table;
}

JsonValue message(std::string_view type) {
  JsonValue msg;
  msg["type"] = type;
  return msg;
}

JsonValue chatSend(const std::string& channel, const std::string& text) {
  JsonValue msg = message("CHAT_SEND");
  msg["channel"] = channel;
  msg["text"] = text;
  return msg;
}

} // namespace

// A failed send is dropped without a word, so what goes through here is not tried again; chat
// lines keep their own list for that. The send can wait for the socket, so callers leave
// stateMutex first.
void HostManager::sendJson(const JsonValue& msg) {
  const std::string text = msg.dump();
  (void)client.send(kKindText, text.data(), text.size());
}

// The caller must hold stateMutex, since this reads localUser field by field and a change in
// between would mix two profiles.
JsonValue HostManager::profileDeltaLocked() const {
  JsonValue msg = message("PRESENCE_DELTA");
  msg["look"] = localUser.look;
  msg["pet"] = localUser.pet;
  msg["bio"] = localUser.bio;
  msg["banner"] = localUser.banner;
  msg["name"] = localUser.name;
  msg["color"] = localUser.color;
  msg["game"] = localUser.game;
  // JSON numbers are stored as double, which holds whole numbers exactly up to 2^53.
  msg["gameSince"] = static_cast<double>(localUser.gameSince);
  return msg;
}

void HostManager::sendBubble(const std::string& text) {
  if (text.empty()) return;
  JsonValue msg = message("CHAT_BUBBLE");
  msg["text"] = text;
  sendJson(msg);
}

void HostManager::sendSimple(std::string_view type, std::string_view key, const std::string& value) {
  JsonValue msg = message(type);
  msg[key] = value;
  sendJson(msg);
}

// The own status lives in two places, localUser and the replica's entry for this user, and both
// change under one lock so that the screen need not wait for the host. The replica may not have
// that entry yet. Sending and notifying follow once the lock is free.
void HostManager::sendStatus(UserStatus status) {
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    localUser.status = status;
    auto it = replica.users.find(config.userId);
    if (it != replica.users.end()) it->second.status = status;
  }
  JsonValue msg = message("PRESENCE_DELTA");
  msg["status"] = statusToString(status);
  sendJson(msg);
  notifyStateChanged();
}

void HostManager::sendTyping(int32_t channel) {
  const int64_t now = clock.monotonicMs();
  // Zero means nothing was sent so far. After a message at 5000 ms, one at 6500 is dropped and one
  // at 7000 goes out. The timer is shared by the channels, so a switch within two seconds sends
  // nothing for the new one.
  if (lastTypingMs != 0 && now - lastTypingMs < kTypingEveryMs) return;
  lastTypingMs = now;
  JsonValue msg = message("TYPING");
  msg["channel"] = channel;
  sendJson(msg);
}

void HostManager::editMessage(uint64_t id, const std::string& text) {
  JsonValue msg = message("CHAT_EDIT");
  // The id travels as a double, so it arrives exact up to 2^53.
  msg["id"] = static_cast<double>(id);
  msg["text"] = text;
  sendJson(msg);
}

void HostManager::sendCommand(const std::string& text) {
  if (text.empty()) return;
  // Without a space, find returns npos and substr takes the whole text. "/Cocina ya" becomes
  // "/cocina", and the words after a walk command are ignored.
  const std::string word = toLowerAscii(text.substr(0, text.find(' ')));
  const auto& walks = kWalkCommands();
  if (auto it = walks.find(word); it != walks.end()) {
    walkToRoom(it->second);
    return;
  }
  if (word == "/cuarto") {
    int32_t room = -1;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      room = replica.bedroomOf(config.userId);
    }
    // A user without a bedroom stays put, and the command is not passed on to the host either.
    if (room < 0) return;
    Vec2 spot;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      spot = replica.freeSpot(room, config.userId);
    }
    // Called after the lock's scope has closed; spot is a copy, so nothing of the replica is used
    // here.
    walkTo(spot.x, spot.y);
    return;
  }
  JsonValue msg = message("COMMAND");
  // The host gets the text as typed, with its capitals and arguments; the lowered word served the
  // lookup alone.
  msg["command"] = text;
  sendJson(msg);
}

// The same values go into localUser and the replica's entry through one lambda, so the two cannot
// drift apart. Fields that are not parameters are copied into the message while the lock is held,
// and the send comes after it.
void HostManager::sendPresence(const std::string& label, bool manual, bool muted, bool deafened,
                               bool speaking) {
  JsonValue msg = message("PRESENCE_DELTA");
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto apply = [&](UserState& u) {
      u.label = label;
      u.manual = manual;
      u.muted = muted;
      u.deafened = deafened;
      u.speaking = speaking;
    };
    apply(localUser);
    auto it = replica.users.find(config.userId);
    if (it != replica.users.end()) apply(it->second);
    msg["avatarIdx"] = localUser.avatarIdx;
    msg["nowPlaying"] = localUser.nowPlaying;
    msg["status"] = statusToString(localUser.status);
  }
  msg["label"] = label;
  msg["manual"] = manual;
  msg["muted"] = muted;
  msg["deafened"] = deafened;
  msg["speaking"] = speaking;
  sendJson(msg);
}

void HostManager::addFridgeNote(const std::string& text) {
  if (text.empty()) return;
  JsonValue msg = message("FRIDGE_ADD");
  msg["text"] = text;
  sendJson(msg);
}

void HostManager::setWallPoster(const std::string& slotId, const std::string& title,
                                const std::string& subtitle, int32_t presetIdx) {
  JsonValue msg = message("POSTER_SET");
  msg["slotId"] = slotId;
  msg["title"] = title;
  msg["subtitle"] = subtitle;
  msg["presetIdx"] = presetIdx;
  sendJson(msg);
}

void HostManager::setProfile(const std::string& name, const std::string& color,
                             const std::string& bio, const std::string& banner) {
  // The lambda captures the parameters by reference, so it may run during this call but must not
  // be stored for later.
  updateProfile([&](UserState& u) {
    u.name = name;
    u.color = color;
    u.bio = bio;
    u.banner = banner;
  });
}

void HostManager::setPet(const std::string& pet) {
  updateProfile([&](UserState& u) { u.pet = pet; });
}

void HostManager::setLook(const std::string& look) {
  updateProfile([&](UserState& u) { u.look = look; });
}

void HostManager::sendGame(const std::string& game, int64_t since) {
  updateProfile([&](UserState& u) {
    u.game = game;
    u.gameSince = since;
  });
}

void HostManager::removeFridgeNote(const std::string& noteId) {
  if (noteId.empty()) return;
  sendSimple("FRIDGE_REMOVE", "noteId", noteId);
}

void HostManager::sendChat(const std::string& channel, const std::string& text) {
  const std::string wire = chatSend(channel, text).dump();
  // The link is read before the send: a send that raced a new connection
  // counts as the old link's and goes out once more after the welcome.
  // The send itself waits for the socket, so it runs outside the state lock
  // (the window's frame and every message take it); chatSendMutex keeps a
  // resend after a welcome from running in between.
  std::lock_guard<std::mutex> sending(chatSendMutex);
  const uint64_t link = linkGeneration.load();
  uint64_t tag = 0;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    tag = ++chatTags;
    // Queued before the send, so an echo that arrives while the send is still running finds its
    // entry. sentOn starts at 0, and a failed send leaves it so, which lets resendPendingChats
    // pick the line up after the next welcome.
    pendingChats.push_back(PendingChat{channel, text, WsServer::chatLine(text), clock.monotonicMs(), 0, tag});
  }
  if (!client.send(kKindText, wire.data(), wire.size())) return;
  std::lock_guard<std::mutex> lock(stateMutex);
  // Settled already when the echo came first.
  auto it = std::find_if(pendingChats.begin(), pendingChats.end(), [tag](const PendingChat& p) { return p.tag == tag; });
  if (it != pendingChats.end()) it->sentOn = link;
}

// The caller holds stateMutex. One echo settles one entry, the oldest with the same channel and
// expected text, so a line typed twice needs two echoes. The timestamp moves forward even when no
// entry matches.
void HostManager::settleOwnChatLocked(const ChatMessage& line) {
  if (line.authorId != config.userId) return;
  lastOwnChatTs = std::max(lastOwnChatTs, line.ts);
  auto it = std::find_if(pendingChats.begin(), pendingChats.end(), [&line](const PendingChat& p) {
    return p.channel == line.channel && p.expected == line.text;
  });
  if (it != pendingChats.end()) pendingChats.erase(it);
}

void HostManager::resendPendingChats(const JsonValue& snapshot) {
  // Taken before stateMutex, the same order as in sendChat; the opposite order in either place
  // could deadlock.
  std::lock_guard<std::mutex> sending(chatSendMutex);
  std::vector<std::string> out;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    // Own lines newer than the last echo seen reached a host whose echo was
    // lost; the first welcome has nothing to compare with.
    const int64_t seen = lastOwnChatTs;
    for (const JsonValue& v : snapshot.get("chat").asArray()) {
      const ChatMessage line = ChatMessage::fromJson(v);
      if (seen != 0 && line.ts > seen) settleOwnChatLocked(line);
      else if (line.authorId == config.userId) lastOwnChatTs = std::max(lastOwnChatTs, line.ts);
    }
    const uint64_t link = linkGeneration.load();
    for (PendingChat& p : pendingChats) {
      // A line sent on link 3 goes out again once the link is 4, while one already sent on link 4
      // is skipped.
      if (p.sentOn == link) continue;
      p.sentOn = link;
      // The messages are built under the lock and sent after it, in the order the lines were
      // typed.
      out.push_back(chatSend(p.channel, p.text).dump());
    }
  }
  for (const std::string& wire : out) (void)client.send(kKindText, wire.data(), wire.size());
}

// Hands back lines that waited kChatGiveBackMs or longer without an echo and forgets them, so they
// are not sent again. Whether a line was ever sent makes no difference. The result holds the text
// as typed, without its channel.
std::vector<std::string> HostManager::takeUnsentChats() {
  std::vector<std::string> out;
  const int64_t now = clock.monotonicMs();
  std::lock_guard<std::mutex> lock(stateMutex);
  std::erase_if(pendingChats, [&](const PendingChat& p) {
    if (now - p.typedMs < kChatGiveBackMs) return false;
    out.push_back(p.text);
    return true;
  });
  return out;
}

void HostManager::placeProp(const std::string& kind, float x, float y, bool flip,
                            const std::string& propId) {
  JsonValue msg = message("PROP_PLACE");
  msg["kind"] = kind;
  msg["x"] = x;
  msg["y"] = y;
  msg["flip"] = flip;
  // An empty propId leaves the key out of the message instead of sending an empty string.
  if (!propId.empty()) msg["propId"] = propId;
  sendJson(msg);
}

void HostManager::sendNudge(const std::string& targetId, const std::string& kind) {
  if (targetId.empty()) return;
  JsonValue msg = message("NUDGE");
  msg["targetId"] = targetId;
  msg["kind"] = kind;
  sendJson(msg);
}

} // namespace vl

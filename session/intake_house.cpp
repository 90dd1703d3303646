// The host's house messages applied to the replica. Everything is read
// leniently: a missing or mistyped field takes its default.

#include "session/host_manager.h"

#include "model/convert.h"

#include <algorithm>
#include <cmath>

namespace vl {
namespace {

// Applies the host's text messages to the replica and tells the window about them. onWsText drops
// what is not a JSON object, passes welcomes and snapshots to handleWelcomeOrSnapshot, lets
// onPlayText claim its types, and compares the rest with the types below; an unknown type is
// ignored. Branches that change the replica do so under stateMutex and call notifyStateChanged
// after releasing it, because the callback may lock it again. Outside welcomes and snapshots, the
// own avatar's position is kept from this PC rather than taken from the host.
constexpr int64_t kTypingMarkMs = 4000;
constexpr float kNudgeReach = 130.0f;

} // namespace

void HostManager::handleWelcomeOrSnapshot(const std::string& type, const JsonValue& msg) {
  const bool welcome = type == "WELCOME";
  // A welcome leaves the stamp alone, so it still holds its earlier value when offerMyCopy runs
  // below.
  if (!welcome) changeStampMs.exchange(clock.unixMs());

  const JsonValue& snapshot = msg.get("snapshot");
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    replica.applySnapshotJson(snapshot);
    // Looked up only after the snapshot is applied, since applying it may replace the records.
    auto it = replica.users.find(config.userId);
    if (it != replica.users.end()) {
      UserState& own = it->second;
      localUser.x = own.x;
      localUser.y = own.y;
      // Here the host's position wins, unlike in "USER_UPDATE". The drawn position jumps along and
      // the path goes, because it was planned from the old place.
      own.drawX = own.x;
      own.drawY = own.y;
      own.drawValid = true;
      own.path.clear();
      localUser.label = own.label;
      localUser.manual = own.manual;
    }
  }
  if (config.role != RoomRole::Guest) {
    // The database works on a copy, so stateMutex is not held during the write. A guest's chat is
    // not saved here.
    const HouseState copy = getStateCopy();
    history.saveMessages(copy.chat);
  }
  if (welcome) {
    offerMyCopy(readInt64(snapshot, "savedAt", 0));
    resendPendingChats(snapshot);
    std::string title;
    {
      // The title is copied out because shareScreen locks streamMutex itself. The viewers belonged
      // to the previous connection, so the list starts empty.
      std::lock_guard<std::mutex> lock(streamMutex);
      title = streamTitle;
      streamViewers.clear();
    }
    if (!title.empty()) shareScreen(title);
    // Set last: a session id means the welcome is wholly handled, so a share
    // started from then on is never undone by the re-share above.
    sessionId.exchange(readUint32(msg, "sessionId", 0));
    // From here on, a closed connection no longer counts as a refusal in onConnectionClosed.
    welcomed = true;
    // The status text is replaced only if a refusal had been shown; this puts the text of the
    // current link in its place.
    if (refusalTold.exchange(false)) {
      std::lock_guard<std::mutex> lock(statusMutex);
      statusText = linkText;
    }
  }
  notifyStateChanged();
}

void HostManager::onWsText(const std::string& text) {
  JsonValue msg;
  if (!JsonValue::parse(text, msg) || !msg.isObject()) return;
  const std::string type = readString(msg, "type");

  if (type == "WELCOME" || type == "SNAPSHOT") {
    handleWelcomeOrSnapshot(type, msg);
    return;
  }
  // The ping is read by the next frame; waking the window for it every
  // few seconds would keep an untouched window from ever idling.
  if (type == "PONG") {
    const int64_t now = clock.monotonicMs();
    if (msg.get("ts").isNumber()) {
      const int64_t t = readInt64(msg, "ts", 0);
      // The difference is taken only for a time between 1 and now, so it cannot be negative: ts
      // 5000 read at 5042 gives 42 ms. Anything else keeps the last ping.
      if (t >= 1 && t <= now) pingMs.exchange(saturateInt32(static_cast<double>(now - t)));
    }
    return;
  }
  if (onPlayText(type, msg)) {
    notifyStateChanged();
    return;
  }

  if (type == "USER_UPDATE") {
    UserState user = UserState::fromJson(msg.get("user"));
    // A record without an id would create a nameless entry in the map, so it is dropped.
    if (user.id.empty()) return;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      const bool own = user.id == config.userId;
      auto it = replica.users.find(user.id);
      if (it != replica.users.end()) {
        const UserState& old = it->second;
        // The whole record is replaced below, so whatever has to outlive the update is copied from
        // the old one first.
        user.keepAnimationFrom(old);
        if (own) {
          // The own avatar's position is decided on this PC.
          user.x = old.x;
          user.y = old.y;
          user.room = old.room;
          user.facing = old.facing;
          user.moving = old.moving;
        }
      }
      // Each id is appended once, in order of arrival, and bots are left out. discoverCandidates
      // walks this list to find addresses that may host.
      if (!user.bot &&
          std::find(replica.hostOrder.begin(), replica.hostOrder.end(), user.id) ==
              replica.hostOrder.end())
        replica.hostOrder.push_back(user.id);
      if (own) {
        localUser.label = user.label;
        localUser.manual = user.manual;
        localUser.muted = user.muted;
        localUser.deafened = user.deafened;
        localUser.avatarIdx = user.avatarIdx;
        // The music is only ever this PC's own word: an echo of an older
        // message must not undo a newer one that the next presence carries.
        localUser.status = user.status;
      }
      // Copied out first, because user is moved in the call that also needs its id as the key.
      const std::string id = user.id;
      replica.users.insert_or_assign(id, std::move(user));
    }
    notifyStateChanged();
    return;
  }

  if (type == "USER_REMOVE") {
    const std::string id = readString(msg, "id");
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      // The id leaves both the map and the host order; an unknown id changes nothing.
      replica.users.erase(id);
      std::erase(replica.hostOrder, id);
    }
    notifyStateChanged();
    return;
  }

  if (type == "FRIDGE_SYNC" || type == "POSTER_SYNC") {
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      // A message without a numeric version still replaces the list but leaves the known version
      // as it was.
      if (msg.get("stateVersion").isNumber())
        replica.stateVersion = readUint64(msg, "stateVersion", replica.stateVersion);
      if (type == "FRIDGE_SYNC") {
        // The message carries the full list, so the old one is emptied first; a missing list
        // therefore leaves no notes. Entries without an id are skipped.
        replica.fridgeNotes.clear();
        for (const JsonValue& e : msg.get("fridgeNotes").asArray()) {
          FridgeNote note = FridgeNote::fromJson(e);
          if (!note.id.empty()) replica.fridgeNotes.push_back(std::move(note));
        }
      } else {
        replica.posters.clear();
        for (const JsonValue& e : msg.get("posters").asArray()) {
          WallPoster poster = WallPoster::fromJson(e);
          if (!poster.slotId.empty()) replica.posters.push_back(std::move(poster));
        }
        // Runs on the finished list, after the host's posters are in, so that it sees which ones
        // came.
        replica.ensureDefaultPosters();
      }
    }
    notifyStateChanged();
    return;
  }

  if (type == "POS") {
    const std::string id = readString(msg, "id");
    bool applied = false;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      auto it = replica.users.find(id);
      // An own "POS" is skipped, since an echo of an older position would pull the avatar back.
      if (it != replica.users.end() && id != config.userId) {
        UserState& u = it->second;
        // A missing coordinate keeps its old value, whereas a missing facing becomes 0 and a
        // missing moving becomes false.
        u.x = readFloat(msg, "x", u.x);
        u.y = readFloat(msg, "y", u.y);
        // The mask keeps the value within 0 to 3: 5 becomes 1 and -1 becomes 3.
        u.facing = static_cast<uint8_t>(readInt64(msg, "facing", 0) & 3);
        u.moving = readBool(msg, "moving", false);
        applied = true;
      }
    }
    if (applied) notifyStateChanged();
    return;
  }

  if (type == "PROP_SET" || type == "PROP_DEL") {
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      HouseProp prop = HouseProp::fromJson(msg.get("prop"));
      // A deletion names its prop in "propId", a change by the id inside the prop itself. A known
      // id is replaced in place, a new one is appended, and a new prop without an id is ignored.
      const std::string key = type == "PROP_DEL" ? readString(msg, "propId") : prop.id;
      auto it = std::find_if(replica.props.begin(), replica.props.end(),
                             [&key](const HouseProp& p) { return p.id == key; });
      if (type == "PROP_DEL") {
        if (it != replica.props.end()) replica.props.erase(it);
      } else if (it != replica.props.end()) {
        *it = std::move(prop);
      } else if (!key.empty()) {
        replica.props.push_back(std::move(prop));
      }
      // Done under the same lock as the change, so planPathLocked cannot plan on a grid that no
      // longer matches the props.
      replica.rebuildNav();
    }
    notifyStateChanged();
    return;
  }

  if (type == "CHAT_MSG") {
    ChatMessage message = ChatMessage::fromJson(msg.get("message"));
    std::function<void(const ChatMessage&)> fn;
    {
      std::lock_guard<std::mutex> lock(callbacksMutex);
      // Copied under its own lock, so that the call further down runs with no lock held.
      fn = onChat;
    }
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      replica.addChat(message);
      // Added and settled under one lock, so no other thread sees the line in the chat while its
      // pending entry still waits.
      settleOwnChatLocked(message);
      auto it = replica.users.find(message.authorId);
      // The arrived line ends the author's typing mark early instead of letting it run out.
      if (it != replica.users.end()) it->second.typingUntilMs = 0;
    }
    // The callback hears only about other people's lines; own ones merely refresh the window.
    if (fn && message.authorId != config.userId) fn(message);
    notifyStateChanged();
    return;
  }

  if (type == "CHAT_EDIT") {
    ChatMessage message = ChatMessage::fromJson(msg.get("message"));
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      auto it = std::find_if(replica.chat.begin(), replica.chat.end(),
                             [&message](const ChatMessage& m) { return m.id == message.id; });
      // An edit of a line the replica does not hold is dropped, not appended.
      if (it != replica.chat.end()) *it = std::move(message);
    }
    notifyStateChanged();
    return;
  }

  if (type == "CHAT_DEL") {
    const uint64_t id = readUint64(msg, "id", 0);
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      auto it = std::find_if(replica.chat.begin(), replica.chat.end(),
                             [id](const ChatMessage& m) { return m.id == id; });
      if (it != replica.chat.end()) replica.chat.erase(it);
    }
    notifyStateChanged();
    return;
  }

  if (type == "TYPING") {
    const std::string id = readString(msg, "id");
    int32_t channel = readInt32(msg, "channel", 0);
    // The interface indexes the channel list with it.
    if (channel < 0 || channel >= static_cast<int32_t>(kChatChannels().size())) channel = 0;
    bool applied = false;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      auto it = replica.users.find(id);
      if (it != replica.users.end()) {
        // Measured on this PC's clock, and each further message extends it: one received at 10000
        // ms marks the user until 14000.
        it->second.typingUntilMs = clock.monotonicMs() + kTypingMarkMs;
        it->second.typingChannel = channel;
        applied = true;
      }
    }
    if (applied) notifyStateChanged();
    return;
  }

  if (type == "ROOM_STYLES" || type == "ROOM_OWNERS") {
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      if (type == "ROOM_STYLES") replica.applyRoomStylesJson(msg.get("roomStyles"));
      else replica.applyRoomOwnersJson(msg.get("roomOwners"));
    }
    notifyStateChanged();
    return;
  }

  if (type == "NUDGE") {
    NudgeEvent event;
    event.fromId = readString(msg, "fromId");
    event.toId = readString(msg, "toId");
    event.fromName = readString(msg, "fromName");
    event.kind = readString(msg, "kind", "mate");
    event.receivedMs = clock.monotonicMs();
    const GestureDef* gesture = findGesture(event.kind);
    // An unknown kind has no gesture and sets off no reaction, but the event still reaches
    // onNudge.
    if (gesture && !gesture->reaction.empty()) {
      bool near = false;
      {
        std::lock_guard<std::mutex> lock(stateMutex);
        auto a = replica.users.find(event.fromId);
        auto b = replica.users.find(event.toId);
        // Both users must be in the replica. The limit itself is excluded: offsets of 120 and 50
        // give a distance of 130, which is not near.
        if (a != replica.users.end() && b != replica.users.end())
          near = std::hypot(a->second.x - b->second.x, a->second.y - b->second.y) < kNudgeReach;
      }
      if (near) {
        // The result was carried out of the locked scope, so applyEmote runs without stateMutex
        // held.
        const std::string reaction(gesture->reaction);
        applyEmote(event.fromId, reaction);
        applyEmote(event.toId, reaction);
      }
    }
    std::function<void(const NudgeEvent&)> fn;
    {
      std::lock_guard<std::mutex> lock(callbacksMutex);
      fn = onNudge;
    }
    if (fn) fn(event);
    return;
  }

  if (type == "HOST_HANDOFF") {
    {
      std::lock_guard<std::mutex> lock(statusMutex);
      // Stored before the wake below, so the woken manager thread finds the successor, which
      // discoverCandidates puts first.
      handoffTo = readString(msg, "to");
    }
    handoffSeen = true;
    connected.exchange(false);
    requestWake();
    return;
  }
}

} // namespace vl

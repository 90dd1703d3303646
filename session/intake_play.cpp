// The host's play, file, stream and match messages, and its binary messages
// (voice and screen streams).

#include "session/host_manager.h"

#include "model/convert.h"
#include "model/text.h"

#include <array>
#include <string_view>

namespace vl {
namespace {

// Dispatches the host's text messages by type and screens its binary ones. onPlayText returns true
// when a message is finished here and false when it is left to the caller, as with chat, where
// only the history is updated here. Replica, stream and match state each sit behind their own
// mutex; callbacks are copied under callbacksMutex and called after it is released.
constexpr size_t kMaxFileBytes = 524288;
constexpr size_t kMinBinary = 11;
constexpr size_t kMaxBinary = 1024000;

bool changesHouseFile(std::string_view type) {
  static constexpr std::array<std::string_view, 12> kTypes{
      "FRIDGE_SYNC", "POSTER_SYNC", "ROOM_STYLES", "ROOM_OWNERS", "PROP_SET", "PROP_DEL",
      "CHAT_MSG",    "CHAT_EDIT",   "CHAT_DEL",    "LIBRARY",     "BOTS",     "STATS"};
  for (std::string_view t : kTypes)
    if (t == type) return true;
  return false;
}

// Low byte first: 0x80 0x07 gives 128 + 7 * 256 = 1920.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

} // namespace

bool HostManager::onPlayText(const std::string& type, const JsonValue& msg) {
  // A nonzero stamp tells saveReplica there is something to write. It is wall-clock time because
  // it ends up as savedAt, which offerMyCopy compares with the host's.
  if (changesHouseFile(type)) changeStampMs.exchange(clock.unixMs());
  const bool guest = config.role == RoomRole::Guest;

  if (type == "EMOTE") {
    const std::string id = readString(msg, "id");
    if (id != config.userId) applyEmote(id, readString(msg, "emote"));
    return true;
  }
  if (type == "SOUND") {
    std::function<void(const std::string&, const std::string&)> fn;
    {
      std::lock_guard<std::mutex> lock(callbacksMutex);
      fn = onSound;
    }
    if (fn) fn(readString(msg, "from"), readString(msg, "id"));
    return true;
  }
  if (type == "CHAT_MSG") {
    if (!guest) history.saveMessages({ChatMessage::fromJson(msg.get("message"))});
    return false;
  }
  if (type == "CHAT_EDIT") {
    if (msg.get("message").isObject() && !guest)
      history.saveMessages({ChatMessage::fromJson(msg.get("message"))});
    return false;
  }
  if (type == "CHAT_DEL") {
    const uint64_t id = readUint64(msg, "id", 0);
    // Whole messages are copied because removeMessage takes the message, not its id. An id the
    // replica does not hold removes nothing from history.
    std::vector<ChatMessage> doomed;
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      for (const ChatMessage& m : replica.chat)
        if (m.id == id) doomed.push_back(m);
    }
    // The database write runs without the lock every paint takes.
    for (const ChatMessage& m : doomed) history.removeMessage(m);
    return false;
  }
  if (type == "LIBRARY" || type == "BOTS" || type == "STATS") {
    std::lock_guard<std::mutex> lock(stateMutex);
    if (type == "LIBRARY") replica.applyLibraryJson(msg.get("library"));
    else if (type == "BOTS") replica.applyBotsJson(msg.get("bots"));
    else replica.applyStatsJson(msg.get("stats"));
    return true;
  }
  if (type == "FILE_DATA") {
    const std::vector<uint8_t> bytes = base64Decode(readString(msg, "data"));
    // A dropped file still returns true, as the message is finished either way. The limit applies
    // to the decoded bytes, and exactly 524288 still passes.
    if (bytes.size() > kMaxFileBytes) return true;
    if (!FileStore::isValid("sound", bytes) && !FileStore::isValid("image", bytes)) return true;
    const std::string hash = readString(msg, "hash");
    // The hash is worked out from the bytes received, so content that differs from what was
    // announced is not written.
    if (FileStore::hashOf(bytes) != hash) return true;
    (void)fileStore.write(bytes);
    return true;
  }
  if (type == "FILE_WANT") {
    const std::string hash = readString(msg, "hash");
    if (fileStore.has(hash) && storedFileGood(hash)) {
      const std::vector<uint8_t> bytes = fileStore.read(hash);
      JsonValue have;
      have["type"] = "FILE_HAVE";
      have["hash"] = hash;
      have["data"] = base64Encode(bytes.data(), bytes.size());
      sendJson(have);
    }
    return true;
  }
  if (type == "FILE_READY") {
    const std::string hash = readString(msg, "hash");
    {
      std::lock_guard<std::mutex> lock(stateMutex);
      fileRequests.erase(hash);
    }
    (void)sharedFile(hash);
    return true;
  }
  if (type == "STREAM_VIEWERS") {
    std::vector<std::string> ids;
    for (const JsonValue& e : msg.get("ids").asArray()) ids.push_back(e.stringOr(""));
    std::lock_guard<std::mutex> lock(streamMutex);
    streamViewers = std::move(ids);
    return true;
  }
  if (type == "STREAM_NEXT") {
    const int64_t now = clock.monotonicMs();
    std::lock_guard<std::mutex> lock(streamMutex);
    lastStreamNextMs = now;
    // Each STREAM_NEXT settles the oldest entry in flight: with sizes 3000 and 2000 and 5000 bytes
    // counted, 2000 remain. The comparison keeps the unsigned subtraction from wrapping below
    // zero. With an empty queue only the time is updated.
    if (!inFlightSizes.empty()) {
      const uint64_t front = inFlightSizes.front();
      inFlightBytes = inFlightBytes >= front ? inFlightBytes - front : 0;
      inFlightSizes.pop_front();
    }
    return true;
  }
  if (type == "STREAM_KEY") {
    streamKeyRequested.exchange(true);
    return true;
  }
  if (type == "STREAM_SLOW") {
    // Without a "most" field the level is 1.
    streamSlowLevel.exchange(readBool(msg, "most", false) ? 2 : 1);
    return true;
  }
  if (type == "MATCHES") {
    std::vector<Match> list;
    for (const JsonValue& e : msg.get("matches").asArray()) list.push_back(Match::fromJson(e));
    std::lock_guard<std::mutex> lock(matchesMutex);
    matches = std::move(list);
    return true;
  }
  if (type == "MATCH") {
    Match next = Match::fromJson(msg.get("match"));
    const int64_t now = clock.monotonicMs();
    std::lock_guard<std::mutex> lock(matchesMutex);
    // The shift must come before currentMatch is overwritten. If A arrived at 1000 and B comes at
    // 1050, previous becomes A at 1000 and current B at 1050. Both are local arrival times.
    previousMatch = std::move(currentMatch);
    previousMatchMs = currentMatchMs;
    currentMatch = std::move(next);
    currentMatchMs = now;
    return true;
  }
  return false;
}

void HostManager::onWsBinary(const std::vector<uint8_t>& bytes) {
  // The lower limit also keeps the fixed reads below, up to byte 9, inside the buffer.
  if (bytes.size() < kMinBinary || bytes.size() > kMaxBinary) return;
  if (bytes[0] == 'S') {
    const uint8_t kind = bytes[5];
    if (kind > 3) return;
    // Kinds 0 to 2 carry width in bytes 6 and 7 and height in 8 and 9: 1920 by 1080 passes, a
    // width of 2561 is dropped. Kind 3 has no size check.
    if (kind < 3) {
      const uint16_t w = le16(&bytes[6]);
      const uint16_t h = le16(&bytes[8]);
      if (w < 16 || w > 2560 || h < 16 || h > 1440) return;
    }
    std::function<void(const std::vector<uint8_t>&)> fn;
    {
      std::lock_guard<std::mutex> lock(callbacksMutex);
      fn = onStreamPacket;
    }
    if (fn) fn(bytes);
    return;
  }
  VoicePacket packet;
  if (!VoicePacket::deserialize(bytes.data(), bytes.size(), packet)) return;
  std::function<void(const VoicePacket&)> fn;
  {
    std::lock_guard<std::mutex> lock(callbacksMutex);
    fn = onVoice;
  }
  if (fn) fn(packet);
}

// A user the replica does not hold is ignored rather than created. It takes stateMutex itself, so
// callers must not hold it.
void HostManager::applyEmote(const std::string& userId, const std::string& emote) {
  std::lock_guard<std::mutex> lock(stateMutex);
  auto it = replica.users.find(userId);
  if (it == replica.users.end()) return;
  it->second.emote = emote;
  it->second.emoteStartMs = clock.monotonicMs();
}

// Falls back to the local user's own label while the replica has no entry for this PC. Call it
// without stateMutex held.
std::string HostManager::localLabel() {
  std::lock_guard<std::mutex> lock(stateMutex);
  auto it = replica.users.find(config.userId);
  return it != replica.users.end() ? it->second.label : localUser.label;
}

} // namespace vl

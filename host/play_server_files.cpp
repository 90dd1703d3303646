// The shared-file library with its four file messages, the sound clips
// played to everybody and the emotes.

#include "host/play_server.h"

#include "model/catalog.h"
#include "model/convert.h"
#include "model/text.h"

#include <algorithm>
#include <string_view>

namespace vl {

namespace {

std::string hashMessage(std::string_view type, const std::string& hash) {
  JsonValue msg;
  msg["type"] = type;
  msg["hash"] = hash;
  return msg.dump();
}

// A picture furniture made from this file: "u", w, "x", h, "f" or "w", ":"
// and the 32-character id.
bool propUsesFile(const HouseProp& prop, const std::string& hash) {
  return prop.kind.size() == 38 && std::string_view(prop.kind).substr(6) == hash;
}

// Whether anything in the house still needs the stored bytes.
bool fileInUse(const HouseState& house, const std::string& hash) {
  for (const SharedFile& f : house.library)
    if (f.hash == hash) return true;
  for (const HouseProp& p : house.props)
    if (propUsesFile(p, hash)) return true;
  return false;
}

bool isSharedKind(const std::string& kind) {
  return kind == "sound" || kind == "prop" || kind == "image";
}

} // namespace

std::string PlayServer::libraryJson(const HouseState& house) {
  JsonValue msg;
  msg["type"] = "LIBRARY";
  JsonValue::Array& list = msg["library"].asArrayMut();
  list.reserve(house.library.size());
  for (const SharedFile& f : house.library) list.push_back(f.toJson());
  return msg.dump();
}

void PlayServer::onFile(uint32_t session, const std::string& userId, const std::string& type,
                        const JsonValue& msg) {
  const std::string hash = readString(msg, "hash");

  if (type == "FILE_GET") {
    if (!FileStore::isValidId(hash)) return;
    // A stored file is never empty, so empty bytes mean the host lacks it.
    const std::vector<uint8_t> bytes = files.read(hash);
    if (!bytes.empty()) {
      JsonValue reply;
      reply["type"] = "FILE_DATA";
      reply["hash"] = hash;
      reply["data"] = base64Encode(bytes.data(), bytes.size());
      hooks.sendTo(session, reply.dump());
    } else {
      // A member that has the bytes can answer with FILE_HAVE, which ends in FILE_READY for
      // everybody.
      hooks.broadcast(hashMessage("FILE_WANT", hash));
    }
    return;
  }

  if (type == "FILE_HAVE") {
    const std::vector<uint8_t> bytes = base64Decode(readString(msg, "data"));
    bool wanted = false;
    hooks.editHouse([&](HouseState& house) {
      for (const SharedFile& f : house.library) {
        if (f.hash != hash) continue;
        // The listed entry's kind decides which check applies, and an id not in the library leaves
        // wanted false, so unlisted content is not stored.
        wanted = bytes.size() <= kMaxFileBytes && FileStore::isValid(f.kind, bytes);
        break;
      }
      return false;
    });
    if (!wanted || files.has(hash)) return;
    // The bytes must hash to the id they were sent under, or FILE_READY would name a file other
    // than the one stored.
    if (FileStore::hashOf(bytes) != hash) return;
    if (!files.write(bytes).empty()) hooks.broadcast(hashMessage("FILE_READY", hash));
    return;
  }

  if (type == "FILE_PUT") {
    SharedFile file = SharedFile::fromJson(msg);
    if (!isSharedKind(file.kind)) return;
    const std::vector<uint8_t> bytes = base64Decode(readString(msg, "data"));
    if (bytes.size() > kMaxFileBytes || !FileStore::isValid(file.kind, bytes)) return;
    bool created = false;
    // created tells whether this call made the stored file, so that a refusal below removes only
    // bytes this upload added.
    file.hash = files.write(bytes, &created);
    file.by = userId;
    file.name = truncateUtf8(trimAscii(file.name), kMaxFileName);
    if (file.name.empty()) file.name = "Sin nombre";
    if (file.hash.empty()) return;

    std::vector<std::string> texts;
    hooks.editHouse([&](HouseState& house) {
      // Counted before anything is removed, so a refusal leaves the library
      // as it was.
      const size_t sameKind = static_cast<size_t>(
          std::count_if(house.library.begin(), house.library.end(), [&](const SharedFile& f) {
            // An entry with the same content is left out because it is about to be replaced: with
            // 120 sounds listed, sending one of them again counts 119 and passes, while a new one
            // counts 120 and is refused.
            return f.kind == file.kind && f.hash != file.hash;
          }));
      if (sameKind >= kMaxFilesPerKind) {
        // Bytes nobody can reach would only fill the disk.
        if (created && !fileInUse(house, file.hash)) files.remove(file.hash);
        return false;
      }
      // A refused upload of the same content may have removed the bytes
      // between this upload's write and this edit.
      if (!files.has(file.hash) && files.write(bytes).empty()) return false;
      // The new entry goes to the end and takes its name, kind and sender from this upload.
      std::erase_if(house.library, [&](const SharedFile& f) { return f.hash == file.hash; });
      house.library.push_back(file);
      texts.push_back(libraryJson(house));
      return true;
    });
    for (const std::string& t : texts) hooks.broadcast(t);
    return;
  }

  if (type == "FILE_DEL") {
    std::vector<std::string> texts;
    hooks.editHouse([&](HouseState& house) {
      auto entry = std::find_if(house.library.begin(), house.library.end(),
                                [&](const SharedFile& f) { return f.hash == hash; });
      if (entry == house.library.end()) return false;
      auto sender = house.users.find(userId);
      if (sender == house.users.end()) return false;
      if (entry->by != userId && !sender->second.isHost) return false;
      std::erase_if(house.library, [&](const SharedFile& f) { return f.hash == hash; });
      // Furniture made from the picture goes too. Its messages are built before the erase, while
      // the prop ids can still be read.
      for (const HouseProp& p : house.props) {
        if (!propUsesFile(p, hash)) continue;
        JsonValue del;
        del["type"] = "PROP_DEL";
        del["propId"] = p.id;
        texts.push_back(del.dump());
      }
      std::erase_if(house.props, [&](const HouseProp& p) { return propUsesFile(p, hash); });
      house.rebuildNav();
      // Tested after both erases; earlier, the entry itself would still count as a use and the
      // bytes would stay.
      if (!fileInUse(house, hash)) files.remove(hash);
      texts.push_back(libraryJson(house));
      return true;
    });
    for (const std::string& t : texts) hooks.broadcast(t);
  }
}

void PlayServer::onSound(const std::string& userId, const JsonValue& msg) {
  const std::string id = readString(msg, "id");
  const bool builtIn = findSound(id) != nullptr;
  const int64_t now = clock.monotonicMs();
  {
    // The time is taken before the id is judged, so an unknown sound also uses up the 800 ms. The
    // block ends before the edit because matchMutex must be free when a hook is called.
    std::lock_guard<std::mutex> lock(matchMutex);
    int64_t& last = soundTimes[userId];
    if (now - last < kSoundEveryMs) return;
    last = now;
  }
  bool libraryClip = false;
  hooks.editHouse([&](HouseState& house) {
    for (const SharedFile& f : house.library) {
      if (f.hash != id) continue;
      // A library entry of another kind, such as an image, is not played even though its id
      // exists.
      libraryClip = f.kind == "sound";
      break;
    }
    return false;
  });
  if (!builtIn && !libraryClip) return;
  JsonValue out;
  out["type"] = "SOUND";
  out["from"] = userId;
  out["id"] = id;
  hooks.broadcast(out.dump());
}

void PlayServer::onEmote(const std::string& userId, const JsonValue& msg) {
  const std::string emote = readString(msg, "emote");
  // An empty emote passes and is broadcast as it is; other names must be in the catalog.
  if (!emote.empty() && findEmote(emote) == nullptr) return;
  JsonValue out;
  out["type"] = "EMOTE";
  out["id"] = userId;
  out["emote"] = emote;
  hooks.broadcast(out.dump());
}

} // namespace vl

// The house server's lifecycle, the save rule and its writer, the queued
// senders, the fixed broadcasts, the play server's hooks and the tear-down
// of a connection.

#include "host/ws_server.h"

#include "model/convert.h"
#include "model/json.h"
#include "model/text.h"
#include "platform/crypto.h"
#include "platform/paths.h"
#include "transport/ws_frame.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

namespace vl {
namespace fs = std::filesystem;

namespace {

enum class SaveFile { Missing, Unreadable, Read };

// Only a file that is not there may start an empty house; one that is there
// but cannot be read (a folder, a pipe, no permission) must never be
// overwritten.
SaveFile readSaveFile(const std::string& path, std::string& out) {
  switch (readWholeFile(path, out)) {
  case FileRead::Missing:
    return SaveFile::Missing;
  case FileRead::Read:
    return SaveFile::Read;
  default:
    return SaveFile::Unreadable;
  }
}

// Whether the house as loaded, in its saved form, still holds all the file
// held: every member with the same value (members the loader adds are fine)
// and every list element for element. The house keeps its numbers as floats,
// so numbers compare at that precision.
bool holdsAll(const JsonValue& loaded, const JsonValue& file) {
  switch (file.kind()) {
  case JsonValue::Kind::Object:
    if (!loaded.isObject()) return false;
    for (const auto& [key, value] : file.asObject())
      if (!loaded.has(key) || !holdsAll(loaded.get(key), value)) return false;
    return true;
  case JsonValue::Kind::Array: {
    const JsonValue::Array& a = loaded.asArray();
    const JsonValue::Array& b = file.asArray();
    if (!loaded.isArray() || a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!holdsAll(a[i], b[i])) return false;
    return true;
  }
  case JsonValue::Kind::Number: {
    if (!loaded.isNumber()) return false;
    const double a = loaded.numberOr(0), b = file.numberOr(0);
    const float fa = static_cast<float>(a);
    return a == b || (std::isfinite(fa) && fa == static_cast<float>(b));
  }
  default:
    return loaded == file;
  }
}

std::string typeOnly(std::string_view type) {
  JsonValue msg;
  msg["type"] = type;
  return msg.dump();
}

constexpr int kListenBacklog = 4096;

// Members' frames and the replies to them come and go in blocks of up to
// 2 MiB on a hundred threads. glibc's sliding threshold moves such blocks
// into per-thread heaps that stay resident long after they are freed (a
// flood raised a host past half a gigabyte that way); a fixed threshold
// maps them and gives them back on free.
void keepLargeBlocksMapped() {
#if defined(__GLIBC__)
  static std::once_flag once;
  std::call_once(once, [] { (void)mallopt(M_MMAP_THRESHOLD, 1 << 20); });
#endif
}

uint64_t plusOne(uint64_t v) { return v == std::numeric_limits<uint64_t>::max() ? v : v + 1; }

} // namespace

WsServer::Message WsServer::Message::text(std::string text) {
  Message m;
  m.kind = kKindText;
  m.bytes = std::make_shared<const std::string>(std::move(text));
  return m;
}

WsServer::Message WsServer::Message::binary(const std::vector<uint8_t>& bytes) {
  Message m;
  m.kind = kKindBinary;
  m.bytes = std::make_shared<const std::string>(bytes.begin(), bytes.end());
  return m;
}

WsServer::WsServer() : WsServer(realClock()) {}

WsServer::WsServer(Clock c) : clock(std::move(c)) {
  randomSource = [](void* out, size_t n) { return crypto::randomBytes(out, n); };
  installOwnRules();
  installPlay();
}

WsServer::~WsServer() { stop(); }

void WsServer::trimChatLocked() {
  uint64_t largest = 0;
  for (const ChatMessage& m : state.chat) largest = std::max(largest, m.id);
  if (!state.chat.empty()) nextChatId = std::max(nextChatId, plusOne(largest));

  // Newest first: a channel's first kChatCapPerChannel messages seen stay.
  std::map<std::string, size_t, std::less<>> seen;
  std::vector<bool> keep(state.chat.size(), false);
  for (size_t i = state.chat.size(); i-- > 0;)
    keep[i] = ++seen[state.chat[i].channel] <= HouseState::kChatCapPerChannel;
  std::vector<ChatMessage> kept;
  kept.reserve(state.chat.size());
  for (size_t i = 0; i < state.chat.size(); ++i)
    if (keep[i]) kept.push_back(std::move(state.chat[i]));
  state.chat = std::move(kept);
}

void WsServer::loadFileLocked(JsonValue doc) {
  // A house saved before its texts were cleaned at intake is cleaned now, so
  // that it can be sent to members again.
  cleanPeerJson(doc);
  state.stateVersion = std::max(state.stateVersion, readUint64(doc, "stateVersion", 1));
  state.applySavedJson(doc);
}

void WsServer::finishLoadLocked() {
  clampToLiveLimits(state);
  state.ensureDefaultPosters();
  pptUserId.clear();
  pptName.clear();
  pptChoice = -1;
  pptAtMs = 0;
  nextSession = 1;
  nextNoteId = state.repairNoteIds();
  if (!state.mapCurrent) state.furnishDefault();
  state.rebuildNav();
  trimChatLocked();
}

bool WsServer::loadsWhole(const JsonValue& doc) {
  WsServer scratch;
  std::lock_guard<std::mutex> lock(scratch.stateMutex);
  scratch.loadFileLocked(doc);
  scratch.finishLoadLocked();
  return holdsAll(scratch.state.savedJson(), doc);
}

void WsServer::tell(const std::string& line, std::string windowText) {
  std::fprintf(stderr, "velmora: %s\n", line.c_str());
  std::lock_guard<std::mutex> lock(noticeMutex);
  notices.push_back(std::move(windowText));
}

std::vector<std::string> WsServer::takeNotices() {
  std::lock_guard<std::mutex> lock(noticeMutex);
  return std::exchange(notices, {});
}

bool WsServer::keepLossyFile(const std::string& path, std::string_view bytes, bool damaged) {
  AsideCopy how = AsideCopy::Failed;
  const fs::path kept = copyFileAside(path, bytes, &how);
  const std::string name = kept.filename().string();
  const std::string line = path + (damaged ? " no se pudo leer" : " no se cargó entero");
  const std::string said = damaged ? "La casa guardada estaba dañada" : "La casa guardada no se cargó entera";
  switch (how) {
  case AsideCopy::Made:
    tell(line + "; quedó una copia en " + kept.string(), said + ": guardé una copia en " + name);
    return true;
  case AsideCopy::Same:
    tell(line + "; su copia sigue en " + kept.string(), said + ": su copia sigue en " + name);
    return true;
  case AsideCopy::NoName:
    // Every copy name is taken: the copies stay, and the house goes on
    // saving rather than losing every change from now on.
    tell(line + " y no queda nombre para otra copia; la casa se guarda igual",
         said + " y no queda lugar para otra copia: se guarda igual");
    return true;
  case AsideCopy::Failed:
    break;
  }
  tell(line + " y no se pudo copiar; esta vez la casa no se guarda ahí",
       said + " y no pude copiarla: esta vez no se guarda");
  return false;
}

void WsServer::tellUnreadable(const std::string& path) {
  tell("no pude leer " + path + "; esta vez la casa no se guarda ahí",
       "No pude leer la casa guardada (" + fs::path(path).filename().string() +
           "): esta vez no se guarda");
}

bool WsServer::keepBeforeReplacing(const std::string& path) {
  std::string text;
  switch (readSaveFile(path, text)) {
  case SaveFile::Missing:
    return true;
  case SaveFile::Unreadable:
    tellUnreadable(path);
    return false;
  case SaveFile::Read:
    break;
  }
  JsonValue doc;
  const bool parsed = JsonValue::parse(text, doc) && doc.isObject();
  if (parsed && loadsWhole(doc)) return true;
  return keepLossyFile(path, text, !parsed);
}

void WsServer::loadHouseLocked(const HouseState* initial) {
  state = HouseState();
  saveBlocked = false;
  std::string fileText;
  JsonValue fileDoc;
  bool fileParsed = false;
  if (initial) {
    // The replica's content, through the same cleaning as a file's.
    JsonValue doc = initial->savedJson();
    cleanPeerJson(doc);
    state.applySavedJson(doc);
    state.stateVersion = plusOne(initial->stateVersion);
    state.mapCurrent = true;
    for (const std::string& id : initial->hostOrder) {
      auto it = initial->users.find(id);
      if (it != initial->users.end() && !it->second.isHost) state.hostOrder.push_back(id);
    }
    // The file this house will be saved over is the one of this PC; what
    // it held that the copy does not is kept first.
    if (!statePath.empty()) saveBlocked = !keepBeforeReplacing(statePath);
  } else if (!statePath.empty()) {
    switch (readSaveFile(statePath, fileText)) {
    case SaveFile::Missing:
      break;
    case SaveFile::Unreadable:
      saveBlocked = true;
      tellUnreadable(statePath);
      break;
    case SaveFile::Read: {
      JsonValue doc;
      if (JsonValue::parse(fileText, doc) && doc.isObject()) {
        fileDoc = doc;
        loadFileLocked(std::move(doc));
        fileParsed = true;
      } else {
        // Moved under a name that never replaces an earlier copy.
        const fs::path kept = setFileAside(statePath);
        if (kept.empty()) {
          // The unreadable house stays where it is: writing over it would lose it.
          saveBlocked = true;
          tell(statePath + " no se pudo leer ni apartar; esta vez la casa no se guarda ahí",
               "La casa guardada estaba dañada y no pude apartarla: esta vez no se guarda");
        } else {
          tell(statePath + " no se pudo leer; quedó apartada en " + kept.string(),
               "La casa guardada estaba dañada: la aparté en " + kept.filename().string());
        }
        state = HouseState();
      }
      break;
    }
    }
  }

  finishLoadLocked();

  // A file that lost something on the way in (a part of the wrong kind, a
  // skipped element, a clamped value) is kept as it was before the first
  // save writes over it.
  if (fileParsed && !holdsAll(state.savedJson(), fileDoc)) saveBlocked = !keepLossyFile(statePath, fileText, false);
}

bool WsServer::start(uint16_t tcpPort, uint16_t discovery, const HouseState* initial,
                     const std::string& savePath, uint16_t voice, const std::string& host,
                     const std::string& key) {
  stop();
  keepLargeBlocksMapped();
  port = tcpPort;
  discoveryPort = discovery;
  voicePort = voice;
  hostId = host;
  houseKey = key;
  // Fills the stretch cache before the first member connects.
  (void)crypto::stretch(houseKey);
  statePath = savePath;

  {
    std::lock_guard<std::mutex> lock(stateMutex);
    loadHouseLocked(initial);
  }
  {
    std::lock_guard<std::mutex> lock(voiceMutex);
    voiceEndpoints.clear();
  }

  // The largest backlog; the kernel trims it to its own limit.
  listenSocket = net::listenTcp(bindAddress, port, kListenBacklog);
  if (!listenSocket.valid()) return false;
  if (auto bound = listenSocket.localEndpoint()) port = bound->port;

  if (discoveryPort != 0) discoverySocket = net::openUdp(bindAddress, discoveryPort, true);
  if (voicePort != 0) voiceSocket = net::openUdp(bindAddress, voicePort, true);
  startedAtMs = clock.unixMs();

  {
    std::lock_guard<std::mutex> lock(stateMutex);
    saveStop = false;
    saveWriterRunning = true;
  }
  saveThread = std::thread([this] { saveLoop(); });
  running = true;

  if (handlers.playStart) {
    uint32_t seed = 0;
    (void)crypto::randomBytes(&seed, sizeof seed);
    handlers.playStart(*this, makeHooks(), filesDirFor(statePath), seed);
  }

  acceptThread = std::thread([this] { acceptLoop(); });
  if (discoverySocket.valid() && handlers.discoveryLoop)
    discoveryThread = std::thread([this] { handlers.discoveryLoop(*this); });
  if (voiceSocket.valid() && handlers.voiceLoop)
    voiceThread = std::thread([this] { handlers.voiceLoop(*this); });
  return true;
}

void WsServer::stop() {
  const bool wasRunning = running.exchange(false);
  if (handlers.playStop) handlers.playStop(*this);
  if (acceptThread.joinable()) acceptThread.join();
  if (discoveryThread.joinable()) discoveryThread.join();
  if (voiceThread.joinable()) voiceThread.join();
  listenSocket.close();
  discoverySocket.close();
  {
    std::lock_guard<std::mutex> lock(voiceMutex);
    voiceEndpoints.clear();
  }
  if (wasRunning) {
    std::string handoff = typeOnly("HOST_HANDOFF");
    if (!handoffTo.empty()) {
      JsonValue named;
      named["type"] = "HOST_HANDOFF";
      named["to"] = handoffTo;
      handoff = named.dump();
    }
    broadcastText(handoff, 0);
  }

  std::map<uint32_t, ConnPtr> all;
  {
    std::lock_guard<std::mutex> lock(clientsMutex);
    all.swap(clients);
  }
  // The writers send what is queued (the hand-off last), then close; a
  // member that does not read is not waited for long.
  for (auto& [session, conn] : all) {
    std::lock_guard<std::mutex> lock(conn->outbox.mutex);
    conn->outbox.drain = true;
    conn->outbox.wake.notify_all();
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrainOnStopMs);
  for (auto& entry : all) {
    Outbox& box = entry.second->outbox;
    std::unique_lock<std::mutex> lock(box.mutex);
    box.wake.wait_until(lock, deadline, [&box] { return box.done; });
  }
  for (auto& [session, conn] : all) {
    conn->open = false;
    conn->socket.shutdown();
  }
  // Each thread ends its loop and runs the tear-down, which announces nothing
  // now; the sockets close as the last references go.
  for (auto& [session, conn] : all)
    if (conn->thread.joinable()) conn->thread.join();
  // Closed only now: the connections' threads relay voice through it until
  // they are joined.
  voiceSocket.close();
  // Nothing can change the house any more: the last state goes to disk.
  stopSaveWriter();
}

void WsServer::saveLocked() {
  state.savedAt = clock.unixMs();
  writeSaveLocked();
}

void WsServer::writeSaveLocked() {
  if (statePath.empty() || saveBlocked) return;
  ++saveMarks;
  saveWake.notify_all();
}

void WsServer::writePending(std::unique_lock<std::mutex>& lock) {
  saveWake.wait(lock, [&] { return !saveBusy; });
  if (saveWritten >= saveMarks) return;
  const uint64_t upto = saveMarks;
  const bool write = !statePath.empty() && !saveBlocked;
  std::string path;
  HouseState copy;
  if (write) {
    // What the saved file holds; the members are not saved.
    path = statePath;
    copy.fridgeNotes = state.fridgeNotes;
    copy.posters = state.posters;
    copy.props = state.props;
    copy.chat = state.chat;
    copy.roomStyles = state.roomStyles;
    copy.roomOwners = state.roomOwners;
    copy.library = state.library;
    copy.bots = state.bots;
    copy.stats = state.stats;
    copy.savedAt = state.savedAt;
    copy.stateVersion = state.stateVersion;
  }
  saveBusy = true;
  lock.unlock();
  if (write) {
    // The text is built in the same buffer every time: a large house is
    // not allocated anew for each write.
    saveText.clear();
    copy.savedJson().dumpInto(saveText, true, 0);
    if (writeFileAtomic(path, saveText)) {
      ++saveWrites;
      saveBytes += saveText.size();
    }
    // Freed here, not under the lock.
    copy = HouseState();
  }
  lock.lock();
  saveBusy = false;
  saveWritten = std::max(saveWritten, upto);
  saveWake.notify_all();
}

void WsServer::saveLoop() {
  std::unique_lock<std::mutex> lock(stateMutex);
  for (;;) {
    saveWake.wait(lock, [&] { return saveStop || saveWritten < saveMarks; });
    if (saveWritten < saveMarks) {
      writePending(lock);
      continue;
    }
    if (saveStop) return;
  }
}

void WsServer::flushSave() {
  std::unique_lock<std::mutex> lock(stateMutex);
  const uint64_t target = saveMarks;
  while (saveWritten < target) {
    if (saveWriterRunning || saveBusy)
      saveWake.wait(lock);
    else
      writePending(lock);
  }
}

void WsServer::stopSaveWriter() {
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    saveStop = true;
    saveWake.notify_all();
  }
  if (saveThread.joinable()) saveThread.join();
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    saveWriterRunning = false;
    saveWake.notify_all();
  }
  // Whatever was marked while no writer ran.
  flushSave();
}

fs::path WsServer::filesDirFor(const std::string& savePath) {
  if (!savePath.empty()) return fs::path(savePath).parent_path() / "files";
  return userCacheDir("velmora-files");
}

bool WsServer::sendSealed(const ConnPtr& conn, const Message& message) {
  if (!conn || !message.bytes) return false;
  return enqueue(*conn, Outgoing{message.kind, message.bytes});
}

void WsServer::broadcastText(const std::string& text, uint32_t except) {
  const Message message = Message::text(text);
  std::vector<ConnPtr> targets;
  {
    std::lock_guard<std::mutex> lock(clientsMutex);
    for (const auto& [session, conn] : clients)
      if (session != except && conn->open && conn->welcomed) targets.push_back(conn);
  }
  for (const ConnPtr& conn : targets) sendSealed(conn, message);
}

void WsServer::broadcastProp(const HouseProp& prop) {
  JsonValue msg;
  msg["type"] = "PROP_SET";
  msg["prop"] = prop.toJson();
  broadcastText(msg.dump(), 0);
}

void WsServer::broadcastFridgeSync() {
  JsonValue msg;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    msg["type"] = "FRIDGE_SYNC";
    msg["stateVersion"] = state.stateVersion;
    JsonValue& notes = msg["fridgeNotes"];
    notes.asArrayMut();
    for (const FridgeNote& n : state.fridgeNotes) notes.push(n.toJson());
  }
  broadcastText(msg.dump(), 0);
}

void WsServer::broadcastPosterSync() {
  JsonValue msg;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    msg["type"] = "POSTER_SYNC";
    msg["stateVersion"] = state.stateVersion;
    JsonValue& posters = msg["posters"];
    posters.asArrayMut();
    for (const WallPoster& p : state.posters) posters.push(p.toJson());
  }
  broadcastText(msg.dump(), 0);
}

void WsServer::broadcastRoomOwners() {
  JsonValue msg;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    msg["type"] = "ROOM_OWNERS";
    msg["roomOwners"] = state.roomOwnersJson();
  }
  broadcastText(msg.dump(), 0);
}

void WsServer::broadcastUserUpdate(const UserState& user) {
  JsonValue msg;
  msg["type"] = "USER_UPDATE";
  msg["user"] = user.toJson();
  broadcastText(msg.dump(), 0);
}

WsServer::ConnPtr WsServer::findClient(uint32_t session) {
  std::lock_guard<std::mutex> lock(clientsMutex);
  auto it = clients.find(session);
  return it == clients.end() ? nullptr : it->second;
}

void WsServer::sendTo(uint32_t session, const std::string& text) {
  if (ConnPtr conn = findClient(session)) sendSealed(conn, Message::text(text));
}

void WsServer::sendBinaryTo(uint32_t session, const std::vector<uint8_t>& bytes) {
  if (ConnPtr conn = findClient(session)) sendSealed(conn, Message::binary(bytes));
}

void WsServer::userChanged(const std::string& userId) {
  UserState copy;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = state.users.find(userId);
    if (it == state.users.end()) return;
    copy = it->second;
  }
  broadcastUserUpdate(copy);
}

bool WsServer::editHouse(const std::function<bool(HouseState&)>& edit) {
  std::lock_guard<std::mutex> lock(stateMutex);
  if (!edit || !edit(state)) return false;
  state.stateVersion = plusOne(state.stateVersion);
  saveLocked();
  return true;
}

PlayHooks WsServer::makeHooks() {
  PlayHooks h;
  h.sendTo = [this](uint32_t session, const std::string& text) { sendTo(session, text); };
  h.sendBinaryTo = [this](uint32_t session, const std::vector<uint8_t>& bytes) {
    sendBinaryTo(session, bytes);
  };
  h.broadcast = [this](const std::string& text) { broadcastText(text, 0); };
  h.userChanged = [this](const std::string& userId) { userChanged(userId); };
  h.editHouse = [this](const std::function<bool(HouseState&)>& edit) { (void)editHouse(edit); };
  h.postChat = [this](const std::string& userId, const std::string& channel,
                      const std::string& text) {
    if (handlers.say) handlers.say(*this, userId, channel, text);
  };
  return h;
}

void WsServer::disconnectClient(const ConnPtr& conn) {
  conn->open = false;
  conn->socket.shutdown();
  {
    std::lock_guard<std::mutex> lock(voiceMutex);
    voiceEndpoints.erase(conn->session);
  }
  std::string id = conn->userId;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = id.empty() ? state.users.end() : state.users.find(id);
    if (it != state.users.end() && it->second.sessionId == conn->session) {
      state.users.erase(it);
      std::erase(state.hostOrder, id);
      state.stateVersion = plusOne(state.stateVersion);
    } else {
      // Never welcomed, or a newer connection of the same member took over.
      id.clear();
    }
  }
  if (id.empty() || !running) return;
  if (handlers.memberLeft) handlers.memberLeft(*this, conn, id);
  JsonValue msg;
  msg["type"] = "USER_REMOVE";
  msg["id"] = id;
  broadcastText(msg.dump(), conn->session);
}

} // namespace vl

// Movement of the own avatar, shared files, the own screen share and the
// match actions.

#include "session/host_manager.h"

#include "model/text.h"

#include <cmath>
#include <system_error>

namespace vl {
namespace {

// Moves the own avatar inside the local replica and sends the host its position, match actions,
// shared files and screen share. Walking only plans a path on the own record; streamPosition later
// compares that record with what was last sent and decides whether a "POS" goes out, while
// teleport sets the position and calls it at once. Replica work stays in short stateMutex scopes,
// and sending follows after the lock is released. Shared files go through fileStore under their
// content hash, so sharedFile returns a checked local copy or asks the host for the bytes.
constexpr int64_t kPosEveryMs = 100;
constexpr int64_t kFileGetEveryMs = 4000;
constexpr size_t kMaxFileBytes = 524288;

// Scales in double and rounds halves away from zero: 0.125 becomes 12.5, then 13, and goes out as
// 0.13.
double twoDecimals(float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; }

} // namespace

// The caller holds stateMutex, because own is a record inside the replica. The path starts where
// the avatar is drawn, and an empty one leaves it standing still.
void HostManager::planPathLocked(UserState& own, Vec2 to) {
  const MapGrid& grid = replica.navGrid ? *replica.navGrid : MapGrid::instance();
  own.path = grid.findPath(Vec2{own.drawX, own.drawY}, to);
  own.moving = !own.path.empty();
}

void HostManager::walkTo(float x, float y) {
  std::lock_guard<std::mutex> lock(stateMutex);
  auto it = replica.users.find(config.userId);
  if (it != replica.users.end()) planPathLocked(it->second, Vec2{x, y});
}

void HostManager::walkToRoom(RoomId room) {
  Vec2 spot;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    spot = replica.freeSpot(static_cast<int>(room), config.userId);
  }
  std::lock_guard<std::mutex> lock(stateMutex);
  // The lock was released after the spot was chosen, so the own record is looked up afresh and may
  // be gone.
  auto it = replica.users.find(config.userId);
  if (it != replica.users.end()) planPathLocked(it->second, spot);
}

void HostManager::teleport(float x, float y) {
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = replica.users.find(config.userId);
    if (it == replica.users.end()) return;
    UserState& own = it->second;
    // The old path starts from the place being left, so it is dropped along with the moving mark.
    own.path.clear();
    own.moving = false;
    // Drawn and logical positions change together; walkTo plans from the drawn one and would
    // otherwise start at the old place.
    own.drawX = own.x = x;
    own.drawY = own.y = y;
    own.drawValid = true;
    const TileCoord t = MapGrid::worldToTile(x, y);
    own.room = static_cast<RoomId>(MapGrid::instance().roomOfTile(t.x, t.y));
  }
  // Runs after the scope above because streamPosition locks stateMutex itself, and a std::mutex
  // cannot be locked twice by one thread.
  streamPosition(true);
}

void HostManager::streamPosition(bool force) {
  JsonValue msg;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = replica.users.find(config.userId);
    if (it == replica.users.end()) return;
    const UserState& own = it->second;
    // A coordinate that is not a number never compares equal: it counts as changed.
    const bool changed = !(own.x == lastSentX) || !(own.y == lastSentY) ||
                         own.moving != lastSentMoving || own.facing != lastSentFacing;
    const int64_t now = clock.monotonicMs();
    // Without a change only force sends. A change goes out at once when forced or standing still,
    // so a stop is not held back; while walking, a send at 1000 ms makes a change at 1060 wait
    // until 1100.
    const bool send = changed ? (force || !own.moving || now - lastPosMs >= kPosEveryMs) : force;
    if (!send) return;
    lastPosMs = now;
    lastSentX = localUser.x = own.x;
    lastSentY = localUser.y = own.y;
    lastSentMoving = own.moving;
    lastSentFacing = own.facing;
    msg["type"] = "POS";
    msg["x"] = own.x;
    msg["y"] = own.y;
    msg["facing"] = static_cast<int>(own.facing);
    msg["moving"] = own.moving;
  }
  sendJson(msg);
}

void HostManager::createMatch(const std::string& kind, int32_t size) {
  JsonValue msg;
  msg["type"] = "MATCH_NEW";
  msg["kind"] = kind;
  msg["size"] = size;
  sendJson(msg);
}

void HostManager::matchAction(const std::string& type, int32_t id, const char* key, int32_t value) {
  JsonValue msg;
  msg["type"] = type;
  msg["id"] = id;
  // A null key leaves value out, and the message carries type and id alone.
  if (key) msg[key] = value;
  sendJson(msg);
}

void HostManager::sendKeys(int32_t keys, float ax, float ay) {
  JsonValue msg;
  msg["type"] = "MATCH_KEYS";
  msg["keys"] = keys;
  msg["ax"] = twoDecimals(ax);
  msg["ay"] = twoDecimals(ay);
  sendJson(msg);
}

// Returns the content id, or an empty string when the bytes are too many, fail the check, or
// cannot be stored or sent. A failed send leaves the stored copy in place.
std::string HostManager::shareFile(SharedFile file, const std::vector<uint8_t>& bytes) {
  if (bytes.size() > kMaxFileBytes) return {};
  if (!FileStore::isValid(file.kind, bytes)) return {};
  const std::string id = fileStore.write(bytes);
  if (id.empty()) return {};
  file.hash = id;
  JsonValue msg = file.toJson();
  msg["type"] = "FILE_PUT";
  msg["data"] = base64Encode(bytes.data(), bytes.size());
  const std::string text = msg.dump();
  return client.send(kKindText, text.data(), text.size()) ? id : std::string();
}

bool HostManager::storedFileGood(const std::string& id) {
  const std::filesystem::path path = fileStore.pathOf(id);
  if (path.empty()) return false;
  std::error_code ec;
  // Taken before the bytes are read: if the file is rewritten in between, its newer time will not
  // match the remembered verdict and the next call hashes it again.
  const auto time = std::filesystem::last_write_time(path, ec);
  if (ec) return false;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    auto it = fileVerdicts.find(id);
    if (it != fileVerdicts.end() && it->second.time == time) return it->second.good;
  }
  // Hashing up to 512 KiB happens outside the lock every paint takes.
  const std::vector<uint8_t> bytes = fileStore.read(id);
  const bool good = FileStore::hashOf(bytes) == id &&
                    (FileStore::isValid("sound", bytes) || FileStore::isValid("image", bytes));
  if (!good) {
    // Gone, so that the next "FILE_DATA" can store the real bytes.
    std::filesystem::remove(path, ec);
    std::lock_guard<std::mutex> lock(stateMutex);
    fileVerdicts.erase(id);
    return false;
  }
  std::lock_guard<std::mutex> lock(stateMutex);
  fileVerdicts[id] = FileVerdict{time, true};
  return true;
}

std::filesystem::path HostManager::sharedFile(const std::string& hash) {
  if (!FileStore::isValidId(hash)) return {};
  const std::filesystem::path path = fileStore.pathOf(hash);
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && storedFileGood(hash)) return path;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    uint64_t& last = fileRequests[hash];
    const int64_t now = clock.monotonicMs();
    // An entry of 0 means this hash was not asked for yet. After a request at 10000 ms, a call at
    // 13000 returns empty without sending, and one at 14000 asks again.
    if (last != 0 && now - static_cast<int64_t>(last) < kFileGetEveryMs) return {};
    last = static_cast<uint64_t>(now);
  }
  sendSimple("FILE_GET", "hash", hash);
  return {};
}

void HostManager::shareScreen(const std::string& title) {
  {
    std::lock_guard<std::mutex> lock(streamMutex);
    // An empty title ends the share and drops its viewers; a new title keeps them. The in-flight
    // count restarts in both cases.
    if (title.empty()) streamViewers.clear();
    streamTitle = title;
    inFlightSizes.clear();
    inFlightBytes = 0;
  }
  sendSimple("STREAM", "title", title);
}

} // namespace vl

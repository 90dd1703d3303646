// The member's own copy of the house file, and the one-time offer of the copy
// read at start to a host whose house is older.

#include "session/host_manager.h"

#include "model/convert.h"
#include "model/text.h"

namespace vl {
namespace {

constexpr int64_t kSaveEveryMs = 10000;

} // namespace

void HostManager::saveReplica(bool force) {
  if (hosting || config.statePath.empty() || replicaBlocked) return;
  if (changeStampMs.load() == 0) return;
  const int64_t now = clock.monotonicMs();
  if (!force && now - lastSaveMs < kSaveEveryMs) return;
  lastSaveMs = now;

  int64_t stamp = 0;
  JsonValue doc;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    stamp = changeStampMs.exchange(0);
    if (stamp == 0) return;
    replica.savedAt = stamp;
    doc = replica.savedJson();
  }
  if (!localFileKept) {
    // The file there is this PC's own house until now: what could not be
    // read, or would not load whole, is kept before the copy replaces it.
    localFileKept = true;
    replicaBlocked = !server.keepBeforeReplacing(config.statePath);
    if (replicaBlocked) return;
  }
  if (!writeFileAtomic(config.statePath, doc.dump(true))) {
    // Put the change back for the next allowed save (or the one at stop);
    // a newer change that arrived meanwhile is never lowered.
    int64_t expected = 0;
    changeStampMs.compare_exchange_strong(expected, stamp);
  }
}

void HostManager::offerMyCopy(int64_t hostSavedAt) {
  changeStampMs = hostSavedAt;
  const bool merge = offerToMerge.exchange(false);
  if (!hosting && savedFile.isObject()) {
    const int64_t mine = readInt64(savedFile, "savedAt", 0);
    if (hostSavedAt < mine || merge) {
      JsonValue offer;
      offer["type"] = "HOUSE_OFFER";
      offer["house"] = savedFile;
      sendJson(offer);
    }
  }
  savedFile = JsonValue();
}

} // namespace vl

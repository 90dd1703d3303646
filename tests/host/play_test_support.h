/*
 * Lets tests call a PlayServer directly and read back what it did. start() passes in callbacks
 * that append to vectors guarded by m, while editHouse applies changes to house under stateMutex.
 * A test adds members, calls the server, then reads with take() or ofType(). Broken lock rules are
 * only counted, so a test that cares must compare violations with 0.
 */
#pragma once
// A play server on fake hooks: what it sends is recorded, the house lives
// under a test mutex, and every hook call checks the lock rules (no hook
// while the match lock is held, nothing sent from inside a house edit).

#include "host/play_server.h"

#include "model/json.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace vl::test {

struct Sent {
  uint32_t session = 0; // 0: broadcast
  std::string text;
  // Parses afresh on every call; bad JSON marks the test as failed but does not stop it.
  JsonValue json() const {
    JsonValue v;
    EXPECT_TRUE(JsonValue::parse(text, v)) << text;
    return v;
  }
  std::string type() const { return json().get("type").str(); }
};

struct PlayRig {
  ManualClock manual;
  TempDir dir;
  std::mutex stateMutex;
  HouseState house;
  int saves = 0;
  // Built from manual's clock, so manual has to be declared before it.
  PlayServer play{manual.clock()};

  std::mutex m;
  std::vector<Sent> sent;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> binary;
  std::vector<std::string> changed;
  std::vector<std::tuple<std::string, std::string, std::string>> chats;
  std::atomic<int> violations{0};
  // try_lock cannot tell which thread holds the lock, so another thread's hold would count as
  // well; false switches the check off.
  bool checkLocks = true;

  // One flag per thread: a send on another thread during an edit is no violation.
  static bool& inEdit() {
    thread_local bool v = false;
    return v;
  }

  PlayRig() { play.threaded = false; }
  // The recording vectors are declared after play and so are destroyed before it; stopping here
  // ends the server's work while they still exist.
  ~PlayRig() { play.stop(); }

  void start(uint32_t seed = 1) { play.start(hooks(), dir.path() / "files", seed); }

  // From another thread, so a lock held by the caller shows as taken.
  bool matchLockFree() {
    if (!checkLocks) return true;
    bool ok = false;
    std::thread t([&] {
      if (play.matchMutex.try_lock()) {
        ok = true;
        play.matchMutex.unlock();
      }
    });
    t.join();
    return ok;
  }
  void checkSend() {
    if (inEdit() || !matchLockFree()) ++violations;
  }

  PlayHooks hooks() {
    PlayHooks h;
    h.sendTo = [this](uint32_t s, const std::string& t) {
      checkSend();
      std::lock_guard<std::mutex> l(m);
      sent.push_back({s, t});
    };
    h.sendBinaryTo = [this](uint32_t s, const std::vector<uint8_t>& b) {
      checkSend();
      std::lock_guard<std::mutex> l(m);
      binary.emplace_back(s, b);
    };
    h.broadcast = [this](const std::string& t) {
      checkSend();
      std::lock_guard<std::mutex> l(m);
      sent.push_back({0, t});
    };
    h.userChanged = [this](const std::string& id) {
      checkSend();
      std::lock_guard<std::mutex> l(m);
      changed.push_back(id);
    };
    h.editHouse = [this](const std::function<bool(HouseState&)>& edit) {
      if (inEdit() || !matchLockFree()) ++violations;
      std::lock_guard<std::mutex> l(stateMutex);
      // Raised only around the edit itself, so a hook called from inside it is noticed by
      // checkSend().
      inEdit() = true;
      const bool changedHouse = edit(house);
      inEdit() = false;
      // An edit that returns false counts neither as a version nor as a save, so saves == 0 means
      // that no edit reported a change.
      if (changedHouse) {
        ++house.stateVersion;
        ++saves;
      }
    };
    h.postChat = [this](const std::string& id, const std::string& channel, const std::string& text) {
      checkSend();
      std::lock_guard<std::mutex> l(m);
      chats.emplace_back(id, channel, text);
    };
    return h;
  }

  // Writes the house directly, past editHouse, so it adds nothing to saves. An existing id is
  // overwritten in place.
  UserState& addMember(const std::string& id, const std::string& name, uint32_t session,
                       bool isHost = false) {
    std::lock_guard<std::mutex> l(stateMutex);
    UserState& u = house.users[id];
    u.id = id;
    u.name = name;
    u.sessionId = session;
    u.isHost = isHost;
    return u;
  }

  std::vector<Sent> take() {
    std::lock_guard<std::mutex> l(m);
    std::vector<Sent> out;
    out.swap(sent);
    return out;
  }
  // Unlike take(), leaves the records where they are, so it can be asked repeatedly.
  std::vector<Sent> ofType(const std::string& type) {
    std::lock_guard<std::mutex> l(m);
    std::vector<Sent> out;
    for (const Sent& s : sent)
      if (s.type() == type) out.push_back(s);
    return out;
  }
  void clear() {
    std::lock_guard<std::mutex> l(m);
    sent.clear();
    binary.clear();
    changed.clear();
    chats.clear();
  }

  static JsonValue msg(const std::string& text) {
    JsonValue v;
    EXPECT_TRUE(JsonValue::parse(text, v)) << text;
    return v;
  }
};

} // namespace vl::test

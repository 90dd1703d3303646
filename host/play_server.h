#pragma once
// The part of the house server that is not the house itself: the mini-game
// matches and their game thread, the house bots, the screen-share relay, the
// shared files, sound clips and emotes. It reaches the members and the
// authoritative house only through six hooks the server hands it at start.
//
// Locks: matchMutex guards the matches, watchers, screens and the sound and
// greeting times; rngMutex guards the random state and is taken inside
// matchMutex or inside the house's state lock, never the reverse. matchMutex
// and the state lock are never held together, and no hook is called while
// matchMutex is held.

#include "host/match.h"
#include "model/file_store.h"
#include "model/house_state.h"
#include "model/json.h"
#include "platform/clock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vl {

// The six callables through which the play server reaches the members and
// the house, in this order.
struct PlayHooks {
  // Each hook starts as a no-op, so a play server that was never started (or
  // given only some hooks) does nothing instead of calling an empty function.
  std::function<void(uint32_t session, const std::string& text)> sendTo =
      [](uint32_t, const std::string&) {};
  std::function<void(uint32_t session, const std::vector<uint8_t>& bytes)> sendBinaryTo =
      [](uint32_t, const std::vector<uint8_t>&) {};
  std::function<void(const std::string& text)> broadcast = [](const std::string&) {};
  std::function<void(const std::string& userId)> userChanged = [](const std::string&) {};
  // Runs the function under the state lock; true from it raises the version
  // and saves. The function must not send and must not call another hook.
  std::function<void(const std::function<bool(HouseState&)>& edit)> editHouse =
      [](const std::function<bool(HouseState&)>&) {};
  std::function<void(const std::string& userId, const std::string& channel,
                     const std::string& text)>
      postChat = [](const std::string&, const std::string&, const std::string&) {};
};

class PlayServer {
public:
  using Hooks = PlayHooks;

  // Shared files.
  static constexpr size_t kMaxFileBytes = 524288;
  static constexpr size_t kMaxFilesPerKind = 120;
  static constexpr size_t kMaxFileName = 32;
  static constexpr int64_t kSoundEveryMs = 800;
  static constexpr int64_t kGreetEveryMs = 600000;

  // Screen relay back-pressure.
  static constexpr uint64_t kMaxInFlightBytes = 716800;
  static constexpr size_t kMaxInFlightFrames = 89;
  static constexpr uint64_t kMaxAudioInFlight = 358399;
  static constexpr int64_t kSlowEveryMs = 1000;
  static constexpr size_t kMaxTitle = 60;

  // Bots.
  static constexpr size_t kMaxBots = 6;
  static constexpr size_t kMaxBotName = 24;
  static constexpr size_t kMaxGreeting = 200;
  static constexpr size_t kMaxReplies = 30;
  static constexpr size_t kMaxTrigger = 24;
  static constexpr size_t kMaxReply = 400;
  static constexpr float kBotSpeed = 95.0f;

  // Matches and the loop.
  static constexpr size_t kMaxMatches = 6;
  static constexpr float kStep = 1.0f / 60.0f;
  static constexpr float kMaxBacklog = 0.25f;
  static constexpr int kActiveSleepMs = 5;
  static constexpr int kIdleSleepMs = 50;

  // One connection that watches a screen.
  struct Viewer {
    std::string userId;
    std::deque<uint64_t> sizes; // frames relayed and not yet acknowledged, oldest first
    uint64_t inFlightBytes = 0;
    bool needKey = true;
    bool keyRequested = false;
    bool slow = false;
  };

  // One screen share, keyed in `screens` by the sharer's user id.
  struct Screen {
    uint32_t sharer = 0;
    std::map<uint32_t, Viewer> viewers;
    int64_t lastSlowMs = 0;
  };

  // A message made under matchMutex and sent after it: session 0 is everybody.
  struct Out {
    uint32_t session = 0;
    std::string json;
  };

  // A house bot's walking state.
  struct Brain {
    std::vector<Vec2> path;
    int64_t nextMs = 0;
    bool walking = false;
  };

  PlayServer();
  explicit PlayServer(Clock clock);
  ~PlayServer();
  PlayServer(const PlayServer&) = delete;
  PlayServer& operator=(const PlayServer&) = delete;

  // Takes the hooks, sets the files folder, seeds the generator, clears what
  // belongs to one hosting, stands the saved bots in the house again and,
  // when `threaded`, starts the game thread.
  void start(Hooks hooks, const std::filesystem::path& folder, uint32_t seed);
  // The owner's stop: clears running and joins the game thread.
  void stop();

  // A random number below n (0 when n is 0 or 1); the state always advances.
  uint32_t random(uint32_t n);
  // The bots greet a member who arrives, at most once per ten minutes.
  void onJoin(const std::string& userId, const std::string& name);

  // The game thread's body, and one pass of it at the steady time nowMs
  // (true when some match counts down or plays).
  void loop();
  bool pass(int64_t nowMs);

  // Shared files, sounds and emotes.
  void onFile(uint32_t session, const std::string& userId, const std::string& type,
              const JsonValue& msg);
  static std::string libraryJson(const HouseState& house);
  void onSound(const std::string& userId, const JsonValue& msg);
  void onEmote(const std::string& userId, const JsonValue& msg);

  // Screen-share relay.
  void onScreen(uint32_t session, const std::string& userId, const std::string& type,
                const JsonValue& msg);
  void onScreenFrame(uint32_t session, const std::vector<uint8_t>& packet);
  // The caller holds matchMutex.
  static Out viewersOf(const Screen& screen);

  // House bots.
  void onBot(const std::string& userId, const std::string& type, const JsonValue& msg);
  static void spawnBot(HouseState& house, const HouseBot& bot);
  // A definition as the house keeps it: trimmed and cut texts, a canonical
  // look, a known pet or none, at most kMaxReplies well-formed triggers.
  static HouseBot cleanBot(const HouseBot& given);
  std::vector<std::string> moveBots(float dt);
  // Called under the state lock; draws random numbers.
  std::string builtIn(const HouseState& house, const UserState& author, const std::string& word,
                      const std::string& args);
  void onChat(const std::string& userId, const std::string& channel, const std::string& text);

  // Matches.
  void onMatch(uint32_t session, const std::string& userId, const std::string& type,
               const JsonValue& msg);
  // Takes matchMutex itself.
  std::string matchesJson();
  // The caller holds matchMutex.
  void dropEmptyMatches();
  std::string recordResult(const Match& match);

  // The owner's tear-down of a welcomed member's connection: the member
  // leaves every match, stops watching and sharing; the sharers that lost a
  // viewer and everybody (the match list) are told.
  void onLeave(uint32_t session, const std::string& userId);

  Hooks hooks;
  FileStore files;
  std::atomic<bool> running{false};
  std::thread thread;
  std::mutex matchMutex;
  std::map<int32_t, Match> matches;
  std::map<uint32_t, int32_t> watchers;
  // Copies of matches that ended outside the loop's step (a member's winning
  // or board-filling drop), finished by the next pass like those ending in it.
  std::vector<Match> endedOutside;
  std::map<std::string, Screen> screens;
  std::map<std::string, int64_t> soundTimes;
  std::map<std::string, int64_t> greetTimes;
  int32_t nextMatchId = 1;
  std::map<std::string, Brain> brains; // used only inside house edits
  std::mutex rngMutex;
  uint32_t rngState = 1;

  // Steady time for the rate limits and the loop, system time for bot ids.
  Clock clock;
  // Cleared by tests that run the passes themselves.
  bool threaded = true;

  // Every "{nombre}" of text replaced by the name, searching on after each
  // inserted name.
  static std::string fillName(const std::string& text, const std::string& name);

private:
  void send(const std::vector<Out>& outs);
  uint32_t nextRandomLocked();

  // The loop's own state, touched only by the thread that runs the passes.
  float accumulator_ = 0;
  int64_t last_ = 0;
  int64_t passes_ = 0;
  int64_t lastBots_ = 0;
};

} // namespace vl

// The play server's start and stop, its random numbers, the greeting of a
// member who arrives, the tear-down of a member's connection and the game
// thread with its passes.

#include "host/play_server.h"

#include <chrono>
#include <map>
#include <string_view>
#include <utility>

namespace vl {

// Drives the matches, the house bots and the screen viewers behind a set of hooks. start clears
// the state, spawns the bots and, if threaded, launches the thread that calls pass and sleeps;
// pass steps the matches in fixed slices of time, queues what watchers must see and then reports
// results. Matches, watchers, screens and greeting times are guarded by matchMutex, and messages
// are collected under it but sent after it is released. stop must come before another start, since
// assigning over a joinable thread ends the program.
PlayServer::PlayServer() : clock(realClock()) {}

PlayServer::PlayServer(Clock c) : clock(std::move(c)) {}

PlayServer::~PlayServer() { stop(); }

void PlayServer::start(Hooks h, const std::filesystem::path& folder, uint32_t seed) {
  // An empty hook keeps its no-op.
  if (h.sendTo) hooks.sendTo = std::move(h.sendTo);
  if (h.sendBinaryTo) hooks.sendBinaryTo = std::move(h.sendBinaryTo);
  if (h.broadcast) hooks.broadcast = std::move(h.broadcast);
  if (h.userChanged) hooks.userChanged = std::move(h.userChanged);
  if (h.editHouse) hooks.editHouse = std::move(h.editHouse);
  if (h.postChat) hooks.postChat = std::move(h.postChat);
  files.setFolder(folder);
  {
    std::lock_guard<std::mutex> lock(rngMutex);
    // A state of 0 would make nextRandomLocked return 0 for ever.
    rngState = seed | 1u;
  }
  {
    std::lock_guard<std::mutex> lock(matchMutex);
    matches.clear();
    endedOutside.clear();
    screens.clear();
    watchers.clear();
  }
  // No game thread exists yet, so the bots' brains are free to clear.
  brains.clear();
  hooks.editHouse([](HouseState& house) {
    for (const HouseBot& bot : house.bots) spawnBot(house, bot);
    return false;
  });

  accumulator_ = 0;
  passes_ = 0;
  // Counting begins now, so the first pass does not include the time before start.
  last_ = clock.monotonicMs();
  lastBots_ = last_;
  // Must be set before the thread exists, or loop could see false and leave at once.
  running = true;
  if (threaded) thread = std::thread([this] { loop(); });
}

void PlayServer::stop() {
  running = false;
  // Waits for the current pass and perhaps its sleep. A hook running on the game thread must not
  // call stop, as the thread would join itself.
  if (thread.joinable()) thread.join();
}

// The caller must hold rngMutex.
uint32_t PlayServer::nextRandomLocked() {
  uint32_t x = rngState;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  rngState = x;
  return x;
}

uint32_t PlayServer::random(uint32_t n) {
  std::lock_guard<std::mutex> lock(rngMutex);
  const uint32_t x = nextRandomLocked();
  // The state advances for n == 0 as well; otherwise the result lies in 0 to n - 1.
  return n == 0 ? 0 : x % n;
}

void PlayServer::send(const std::vector<Out>& outs) {
  for (const Out& o : outs) {
    if (o.session != 0)
      hooks.sendTo(o.session, o.json);
    else
      hooks.broadcast(o.json);
  }
}

std::string PlayServer::fillName(const std::string& text, const std::string& name) {
  static constexpr std::string_view kMark = "{nombre}";
  std::string out;
  size_t from = 0;
  for (;;) {
    // Searches the original text, not the result, so a mark inside the name is copied as it stands
    // and not filled again.
    const size_t at = text.find(kMark, from);
    if (at == std::string::npos) break;
    out.append(text, from, at - from);
    out += name;
    from = at + kMark.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

void PlayServer::onJoin(const std::string& userId, const std::string& name) {
  std::vector<std::pair<std::string, std::string>> greetings;
  hooks.editHouse([&](HouseState& house) {
    for (const HouseBot& bot : house.bots)
      if (!bot.greeting.empty()) greetings.emplace_back(bot.id, fillName(bot.greeting, name));
    return false;
  });
  const int64_t now = clock.monotonicMs();
  {
    std::lock_guard<std::mutex> lock(matchMutex);
    // A new entry starts at 0, which counts as not greeted yet. A return within kGreetEveryMs
    // leaves the time alone, so repeated joins do not put the next greeting off.
    int64_t& last = greetTimes[userId];
    if (last != 0 && now - last < kGreetEveryMs) return;
    last = now;
  }
  for (const auto& [botId, text] : greetings) hooks.postChat(botId, "general", text);
}

void PlayServer::onLeave(uint32_t session, const std::string& userId) {
  std::vector<Out> outs;
  {
    std::lock_guard<std::mutex> lock(matchMutex);
    for (auto& [id, m] : matches) m.leave(userId);
    watchers.erase(session);
    // The leaver's own screen goes first, so no viewer list is queued for it.
    screens.erase(userId);
    for (auto& [owner, screen] : screens)
      if (screen.viewers.erase(session) != 0) outs.push_back(viewersOf(screen));
    dropEmptyMatches();
  }
  send(outs);
  hooks.broadcast(matchesJson());
}

// ---- The game thread ----

void PlayServer::loop() {
  while (running) {
    const bool active = pass(clock.monotonicMs());
    // Checked again so that stop need not wait for one more sleep.
    if (!running) break;
    // sleep_for resumes after an interruption by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(active ? kActiveSleepMs : kIdleSleepMs));
  }
}

bool PlayServer::pass(int64_t now) {
  // Subtracted as integers first, since a large millisecond count would lose precision as a float.
  accumulator_ += static_cast<float>(now - last_) / 1000.0f;
  std::vector<Match> ended;
  std::vector<Out> outs;
  bool active = false;
  {
    std::lock_guard<std::mutex> lock(matchMutex);
    // What ended since the last pass is finished first, in the order it ended.
    ended.swap(endedOutside);
    // After a long stall the excess time is dropped instead of being caught up in one burst.
    if (accumulator_ >= kMaxBacklog) accumulator_ = kMaxBacklog;
    bool stepped = false;
    bool idle = false;
    if (accumulator_ < kStep) {
      idle = matches.empty() && ended.empty();
    } else {
      stepped = true;
      // With steps of 1/60 s, 40 ms gives two steps and leaves about 6.7 ms for the next pass.
      while (accumulator_ >= kStep) {
        for (auto& [id, m] : matches)
          if (m.step(kStep)) ended.push_back(m);
        accumulator_ -= kStep;
      }
    }
    if (!idle) {
      for (const auto& [id, m] : matches)
        if (m.phase == Match::kCountdown || m.phase == Match::kPlaying) active = true;
      if (stepped) ++passes_;
      if ((stepped && passes_ % 3 == 0) || !ended.empty()) {
        // An ended match goes out once, as it stood when it ended: by now its
        // owner may have started it again or everybody may have left it.
        std::map<int32_t, const Match*> endedById;
        // These pointers hold because ended is not changed again in this pass.
        for (const Match& m : ended) endedById[m.id] = &m;
        std::map<int32_t, std::string> texts;
        for (const auto& [session, matchId] : watchers) {
          const Match* m = nullptr;
          if (auto e = endedById.find(matchId); e != endedById.end()) {
            m = e->second;
          } else {
            auto it = matches.find(matchId);
            if (it == matches.end()) continue;
            m = &it->second;
            if (m->phase == Match::kLobby || m->phase == Match::kOver) continue;
          }
          // Each match is turned into text once, however many sessions watch it.
          auto cached = texts.find(matchId);
          if (cached == texts.end()) {
            JsonValue msg;
            msg["type"] = "MATCH";
            msg["match"] = m->toJson();
            cached = texts.emplace(matchId, msg.dump()).first;
          }
          outs.push_back({session, cached->second});
        }
      }
    }
  }
  send(outs);

  for (const Match& m : ended) {
    bool human[2] = {false, false};
    for (const Match::Player& p : m.players)
      if (!p.bot && (p.team == 0 || p.team == 1)) human[p.team] = true;
    // A draw is not recorded, nor is a win where one side has only bots at the end; a seat its
    // player left counts as a bot.
    if ((m.winner == 0 || m.winner == 1) && human[0] && human[1]) {
      const std::string stats = recordResult(m);
      if (!stats.empty()) hooks.broadcast(stats);
    }
    hooks.broadcast(matchesJson());
  }

  // House bots move at most once per 100 ms, whether or not a match is running.
  if (now - lastBots_ > 99) {
    for (const std::string& pos : moveBots(static_cast<float>(now - lastBots_) / 1000.0f))
      hooks.broadcast(pos);
    lastBots_ = now;
  }
  // Set to the time pass was given, so the time spent in this pass counts toward the next one.
  last_ = now;
  return active;
}

} // namespace vl

#include "shell/win_watcher.h"

#include "model/json.h"
#include "model/text.h"

#include <array>
#include <system_error>

namespace vl {

namespace fs = std::filesystem;

namespace {

// Rule files are the user's own and small; anything larger is not read.
constexpr uintmax_t kMaxRulesFile = 4u << 20;
constexpr size_t kGameBytes = 48;
constexpr size_t kLabelBytes = 64;

// Whether every rule of a rules file is taken as it is written: "rules" a
// list (or absent) of objects, each naming its program.
bool rulesLoadWhole(const JsonValue& doc) {
  if (!doc.isObject()) return false;
  if (!doc.has("rules")) return true;
  const JsonValue& list = doc.get("rules");
  if (!list.isArray()) return false;
  for (const JsonValue& r : list.asArray())
    if (!r.isObject() || !r.get("process").isString() || withoutExe(toLowerAscii(r.get("process").str())).empty())
      return false;
  return true;
}

std::string textOr(const JsonValue& rule, std::string_view key, std::string_view def) {
  return rule.get(key).stringOr(def);
}

// The four music players whose window titles say what is on.
struct Player {
  std::string_view exe;
  std::array<std::string_view, 4> idleTitles; // nothing is playing
  std::string_view suffix;
  std::string_view name;  // a result equal to it means nothing too
  bool needsDash = false; // "artist - title"
};

const std::array<Player, 4>& players() {
  static const std::array<Player, 4> kPlayers{{
      {"spotify", {"Spotify", "Spotify Free", "Spotify Premium", "AngleHiddenWindow"}, " - Spotify",
       "", true},
      {"vlc", {"VLC media player"}, " - VLC media player", "VLC media player", false},
      {"foobar2000", {"foobar2000"}, " [foobar2000]", "foobar2000", false},
      {"musicbee", {"MusicBee"}, " - MusicBee", "MusicBee", false},
  }};
  return kPlayers;
}

// The now-playing text of a player's window title; "" when nothing plays.
std::string playingText(const Player& p, std::string title) {
  for (std::string_view idle : p.idleTitles)
    if (!idle.empty() && title == idle) return {};
  if (title.size() >= p.suffix.size() &&
      title.compare(title.size() - p.suffix.size(), p.suffix.size(), p.suffix) == 0) {
    title.resize(title.size() - p.suffix.size());
    title = trimAscii(std::move(title));
  }
  if (p.needsDash) return title.find(" - ") == std::string::npos ? std::string() : title;
  if (title.empty() || title == p.name) return {};
  return title;
}

} // namespace

std::string_view withoutExe(std::string_view name) {
  constexpr std::string_view kExe = ".exe";
  if (name.size() >= kExe.size() && name.substr(name.size() - kExe.size()) == kExe)
    name.remove_suffix(kExe.size());
  return name;
}

std::string cutMusicTitle(std::string text) {
  if (text.size() <= 42) return text;
  return truncateUtf8(std::move(text), 39) + "...";
}

fs::path gamesPathFor(const fs::path& rulesPath) { return rulesPath.parent_path() / "games.json"; }

void WinWatcher::loadRules(const std::string& path) {
  std::string text;
  JsonValue doc;
  if (readWholeFile(fs::path(path), text, kMaxRulesFile) != FileRead::Read || !JsonValue::parse(text, doc))
    return;
  for (const JsonValue& r : doc.get("rules").asArray()) {
    if (!r.isObject()) continue;
    const std::string process = toLowerAscii(textOr(r, "process", ""));
    const std::string key(withoutExe(process));
    if (key.empty()) continue;
    Rule rule;
    rule.room = roomFromString(textOr(r, "room", "living"));
    // At most what a host keeps of them, so a hello always fits.
    rule.game = truncateUtf8(textOr(r, "game", ""), kGameBytes);
    rule.label = truncateUtf8(textOr(r, "label", rule.game.empty() ? "Activo" : "Jugando " + rule.game),
                              kLabelBytes);
    rules[key] = std::move(rule);
  }
}

const WinWatcher::Rule* WinWatcher::ruleFor(std::string_view process) const {
  const std::string_view key = withoutExe(process);
  if (key.empty()) return nullptr;
  auto it = rules.find(std::string(key));
  return it == rules.end() ? nullptr : &it->second;
}

std::string WinWatcher::runningGame(const std::string& foreground) const {
  if (const Rule* r = ruleFor(foreground); r && !r->game.empty()) return r->game;
  if (rules.empty() || !desktop.processes) return {};
  for (int32_t pid : desktop.processes())
    if (const Rule* r = ruleFor(getProcessBasenameLower(pid)); r && !r->game.empty()) return r->game;
  return {};
}

bool WinWatcher::enumMusicWindowsProc(const DesktopWindow& window, std::string* out) const {
  // Every listed window counts as visible: minimised ones stay listed.
  if (window.title.empty()) return true;
  const std::string exe = getProcessBasenameLower(window.pid);
  const std::string_view name = withoutExe(exe);
  for (const Player& p : players()) {
    if (name != p.exe) continue;
    std::string text = playingText(p, trimAscii(window.title));
    if (text.empty()) return true;
    *out = cutMusicTitle(std::move(text));
    return false;
  }
  return true;
}

std::string WinWatcher::nowPlaying(const std::vector<DesktopWindow>& windows) const {
  std::string music;
  for (const DesktopWindow& w : windows)
    if (!enumMusicWindowsProc(w, &music)) break;
  return music;
}

std::string WinWatcher::getProcessBasenameLower(int32_t pid) const {
  if (pid <= 0 || !desktop.exeName) return {};
  return toLowerAscii(desktop.exeName(pid));
}

PresenceDetection WinWatcher::detect(const PresenceSettings& s, std::string& foregroundProgram) const {
  PresenceDetection d;
  if (s.deafened) {
    d.label = "Sin audio / Cocina";
  } else {
    const DesktopPresence now = desktop.presence ? desktop.presence() : DesktopPresence{};
    d.music = nowPlaying(now.windows);
    const uint64_t idle = now.idleMs;
    if (s.afkSeconds <= 0 || idle >= static_cast<uint64_t>(s.afkSeconds) * 1000) {
      d.label = "AFK en el sillón";
      d.afk = true;
    } else {
      const int32_t pid = now.activePid;
      const std::string f = getProcessBasenameLower(pid);
      if (!f.empty() && withoutExe(f) != "explorer" && pid != desktop.ownPid) foregroundProgram = f;
      d.game = runningGame(f);
      if (const Rule* r = ruleFor(f))
        d.label = r->label;
      else
        d.label = d.game.empty() ? "En casa" : "Jugando " + d.game;
    }
  }
  if (!s.shareGame) {
    d.game.clear();
    if (!d.afk) d.label = "En casa";
  }
  if (!s.shareMusic) d.music.clear();
  return d;
}

bool WinWatcher::addGame(const std::string& exe, const std::string& name, const fs::path& gamesPath,
                         fs::path* kept) {
  if (const std::string key(withoutExe(exe)); !key.empty())
    rules[key] = Rule{RoomId::Gaming, truncateUtf8("Jugando " + name, kLabelBytes),
                      truncateUtf8(name, kGameBytes)};

  std::string text;
  JsonValue doc = JsonValue::Object{};
  switch (readWholeFile(gamesPath, text, kMaxRulesFile)) {
  case FileRead::Missing:
    break;
  case FileRead::Read:
    if (trimAscii(text).empty()) break;
    if (!JsonValue::parse(text, doc) || !doc.isObject()) return false;
    if (!rulesLoadWhole(doc)) {
      // The user's own rules that the watcher could not take are kept as
      // they were before the file is written over.
      const fs::path copy = copyFileAside(gamesPath, text);
      if (copy.empty()) return false;
      if (kept) *kept = copy;
      if (!doc.get("rules").isArray()) doc["rules"] = JsonValue::Array{};
    }
    break;
  default:
    return false;
  }
  JsonValue entry = JsonValue::Object{};
  entry["process"] = exe;
  entry["room"] = "gaming";
  entry["game"] = name;
  doc["rules"].push(std::move(entry));
  return writeFileAtomic(gamesPath, doc.dump(true));
}

bool playMinuteDue(int64_t& stampMs, int64_t nowMs) {
  if (nowMs - stampMs < 60000) return false;
  const bool first = stampMs == 0;
  stampMs = nowMs;
  return !first;
}

void bookPlayMinute(Database& history, const HouseState& house, int64_t unixMs) {
  constexpr int64_t kDayMs = 86'400'000;
  const int64_t day = unixMs >= 0 ? unixMs / kDayMs : (unixMs - kDayMs + 1) / kDayMs;
  for (const auto& [id, member] : house.users) {
    if (member.game.empty()) continue;
    std::lock_guard<std::recursive_mutex> lock(history.mutex());
    history.run(Database::kPlayedMinute, {id, member.name, member.game, day, int64_t{1}});
  }
}

} // namespace vl

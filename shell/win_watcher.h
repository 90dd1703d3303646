#pragma once
// What this PC's user is doing, found without asking: the foreground
// program, the running processes, the titles of four music players and the
// time since the last input. Only programs named in the user's rule files
// (rules.json, games.json) and the now-playing titles ever leave the PC.
//
// Process names are compared without one trailing ".exe" on either side, so
// rules written for Windows names ("juego.exe") match the Linux program
// ("juego"). Everything here runs on the window thread.

#include "model/catalog.h"
#include "model/database.h"
#include "model/house_state.h"
#include "platform/desktop.h"
#include "shell/presence_detection.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vl {

// What a detection reads besides the desktop.
struct PresenceSettings {
  bool deafened = false;
  int32_t afkSeconds = 300;
  bool shareGame = true;
  bool shareMusic = true;
};

// The process name as rules compare it: one trailing ".exe" dropped.
std::string_view withoutExe(std::string_view lowerName);

// A now-playing text of more than 42 bytes as its first 39 (fewer when a
// character would be split) and "...".
std::string cutMusicTitle(std::string text);

// games.json beside the rules file.
std::filesystem::path gamesPathFor(const std::filesystem::path& rulesPath);

class WinWatcher {
public:
  struct Rule {
    // Named by the rule; nothing moves the avatar or is sent by it.
    RoomId room = RoomId::Living;
    std::string label;
    std::string game; // empty: not a game
  };

  // No desktop: no windows, no processes, never idle.
  WinWatcher() = default;
  explicit WinWatcher(Desktop desktop) : desktop(std::move(desktop)) {}

  // Adds the rules of a rules file (a later file replaces an earlier rule
  // for the same program); a missing or broken file adds nothing.
  void loadRules(const std::string& path);
  // The rule for a process name (lower case, ".exe" or not); null for the
  // empty name and programs without a rule.
  const Rule* ruleFor(std::string_view process) const;
  // The foreground program's game, else the first game among the running
  // processes in the order the system lists them; "" when none.
  std::string runningGame(const std::string& foreground) const;
  // One window of the enumeration: false (stop) once it stored a music
  // player's now-playing text in *out.
  bool enumMusicWindowsProc(const DesktopWindow& window, std::string* out) const;
  // The first now-playing text among the windows (top first); "" when none.
  std::string nowPlaying(const std::vector<DesktopWindow>& windows) const;
  // The lower-case base name of the process's executable; "" when unknown.
  std::string getProcessBasenameLower(int32_t pid) const;

  // One detection. foregroundProgram takes the foreground program's name
  // (as read) unless it is empty, the desktop shell or this program.
  PresenceDetection detect(const PresenceSettings& settings, std::string& foregroundProgram) const;

  // Makes exe's rule the game name for this run and appends it to the games
  // file. False when that file exists but cannot be read, is not a JSON
  // object or cannot be replaced: then the file is left as it was. A file
  // some of whose rules could not be taken is copied aside first (*kept
  // names the copy); without a copy nothing is written.
  bool addGame(const std::string& exe, const std::string& name,
               const std::filesystem::path& gamesPath, std::filesystem::path* kept = nullptr);

  // Keyed by the lower-case process name without ".exe".
  std::unordered_map<std::string, Rule> rules;
  Desktop desktop;
};

// True when a play-time booking is due at nowMs: a minute since the last
// one. The first call only stamps (a stamp of 0 means none yet).
bool playMinuteDue(int64_t& stampMs, int64_t nowMs);

// Books one minute for every playing member of the house, in member id
// order, on the UTC day of unixMs; each statement under the database's lock.
void bookPlayMinute(Database& history, const HouseState& house, int64_t unixMs);

} // namespace vl

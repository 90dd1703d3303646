#pragma once
// Everything the main window and the client session start with: built-in
// defaults, then config/profile.json, then the room role, then a new user
// id when none is stored. The command-line overrides come after (see
// shell/command_line.h) and never reach the profile.

#include "media/screen_share.h"
#include "session/host_manager.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace vl {

// The session's settings first, under the same names, then the shell's own.
struct AppLaunchOptions : HostConfig {
  int32_t afkSeconds = 300;
  int32_t vadThreshold = 900;
  int32_t pttVk = 86;
  bool startInChat = false;
  std::string pttKey = "V";
  std::string theme;
  std::string backgroundUrl;
  bool shareGame = true;
  bool shareMusic = true;
  bool sounds = true;
  bool showSetup = false;
  bool setupDone = false;
  std::u16string inputDevice;  // empty: the system's default
  std::u16string outputDevice; // empty: the system's default
  float micGain = 1.0f;
  float outputVolume = 1.0f;
  float soundsVolume = 0.7f;
  bool autoSensitivity = true;
  bool noiseReduction = true;
  ShareOptions share;
  float streamVolume = 1.0f;
  std::string joinCode; // plain text, never the protected form
  std::string homeKey;
  uint16_t homePort = 7744;
  uint16_t homeDiscoveryPort = 7745;
  std::map<std::string, float> volumes; // per member, by user id
  std::string rulesPath = "config/rules.json";
  std::string profilePath = "config/profile.json";
  // Said on the start wizard's first step: what became of a damaged profile.
  std::string profileNotice;
};

// The folder of the running executable, as UTF-8 text.
std::string getExeDir();

// path itself when something exists there (relative to the current folder),
// else path inside the executable's folder when that exists, or when only
// its folder exists there and not here, else path.
std::string resolveConfigPath(std::string_view path);
// The same with the executable's folder given.
std::string resolveConfigPathIn(std::string_view path, std::string_view exeDir);

// Reads the profile's keys from a parsed top-level object into o (which holds
// the defaults); the room role is not applied here.
void readProfileObject(const JsonValue& profile, AppLaunchOptions& o);

// Sets the house key, the ports and the peers from the room role.
void applyRoom(AppLaunchOptions& o);

// Defaults, the profile at profilePath, the room role, and a new user id
// written straight into the profile when none is stored. Without a usable
// profile the start is a first one: the keys read as missing, so the wizard
// shows. A profile that does not parse is first moved aside, so the new id
// is kept from then on.
AppLaunchOptions buildLaunchOptions(const std::string& profilePath);

} // namespace vl

#include "shell/launch_options.h"

#include "model/convert.h"
#include "host/ws_server.h"
#include "model/text.h"
#include "platform/paths.h"
#include "shell/ptt_keys.h"
#include "transport/invite.h"

#include <filesystem>
#include <system_error>

namespace vl {
namespace {

namespace fs = std::filesystem;

bool existsQuietly(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

// Ports from the profile: a number outside the usable range falls back to
// the default instead of wrapping (7744 + 65536 * k must not become port 0).
uint16_t profilePort(const JsonValue& profile, std::string_view key, uint16_t def, bool zeroOk) {
  const auto d = finiteNumber(profile.get(key));
  if (!d) return def;
  const int64_t p = saturateInt64(*d);
  if (zeroOk ? (p >= 0 && p <= 65535) : (p >= 1 && p <= 65534)) return static_cast<uint16_t>(p);
  return def;
}

ShareOptions readShare(const JsonValue& s) {
  ShareOptions o;
  const int32_t h = readInt32(s, "height", 1080);
  o.height = h == 720 || h == 1440 ? h : h == 0 ? 1440 : 1080;
  const int32_t fps = readInt32(s, "fps", 30);
  o.fps = fps == 15 || fps == 60 || fps == 120 ? fps : 30;
  o.text = readBool(s, "text", false);
  o.audio = readBool(s, "audio", true);
  o.hardware = readBool(s, "hardware", true);
  return o;
}

// The profile texts a member's hello carries, cut as the host cuts them (so
// the hello always fits what a host takes before its welcome). The file
// keeps the full texts until the user saves.
void cutToWhatTheHostKeeps(AppLaunchOptions& o) {
  o.userId = truncateUtf8(std::move(o.userId), 64);
  JsonValue texts;
  texts["name"] = o.name;
  texts["color"] = o.color;
  texts["bio"] = o.bio;
  texts["banner"] = o.banner;
  texts["look"] = o.look;
  texts["pet"] = o.pet;
  UserState kept;
  WsServer::applyProfile(kept, texts);
  o.name = kept.name;
  o.color = kept.color;
  o.bio = kept.bio;
  o.banner = kept.banner;
  o.look = kept.look;
  o.pet = kept.pet;
}

} // namespace

int32_t pttKeyCode(std::string_view name) {
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= '0' && c <= '9') return c;
    if (c >= 'A' && c <= 'Z') return c;
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
  }
  for (const NamedKey& k : kNamedKeys)
    if (k.name == name) return k.code;
  if (name.size() >= 2 && name[0] == 'F' && name[1] >= '0' && name[1] <= '9') {
    const long n = parseLong(name.substr(1));
    if (n >= 1 && n <= 24) return static_cast<int32_t>(111 + n);
  }
  return kDefaultPttVk;
}

std::string getExeDir() {
  const fs::path exe = executablePath();
  return exe.empty() ? std::string() : exe.parent_path().string();
}

std::string resolveConfigPathIn(std::string_view path, std::string_view exeDir) {
  if (path.empty()) return {};
  const fs::path given{std::string(path)};
  if (existsQuietly(given)) return std::string(path);
  if (exeDir.empty()) return std::string(path);
  const fs::path joined = fs::path(std::string(exeDir)) / given;
  if (existsQuietly(joined)) return joined.string();
  // Nothing there yet (a first start): the file goes where its folder is,
  // so a program started from another folder still keeps its profile
  // beside its own configuration.
  std::error_code ec;
  if (given.has_parent_path() && !existsQuietly(given.parent_path()) &&
      fs::is_directory(joined.parent_path(), ec))
    return joined.string();
  return std::string(path);
}

std::string resolveConfigPath(std::string_view path) {
  return resolveConfigPathIn(path, getExeDir());
}

void readProfileObject(const JsonValue& p, AppLaunchOptions& o) {
  o.userId = readString(p, "userId", "");
  o.name = readString(p, "name", "Jugador");
  o.color = readString(p, "color", "#4EA8DE");
  o.avatarIdx = readInt32(p, "avatarIdx", -1);
  o.port = profilePort(p, "port", 7744, false);
  o.discoveryPort = profilePort(p, "discoveryPort", 7745, true);
  o.homePort = o.port;
  o.homeDiscoveryPort = o.discoveryPort;
  o.autoHost = readBool(p, "autoHost", true);
  o.afkSeconds = readInt32(p, "afkSeconds", 300);
  o.pttKey = readString(p, "pttKey", "V");
  o.pttVk = pttKeyCode(o.pttKey);
  o.theme = readString(p, "theme", "");
  o.backgroundUrl = readString(p, "backgroundUrl", readString(p, "url_background", ""));
  o.shareGame = readBool(p, "shareGame", true);
  o.shareMusic = readBool(p, "shareMusic", true);
  o.sounds = readBool(p, "sounds", true);
  o.look = readString(p, "look", "");
  o.pet = readString(p, "pet", "");
  o.bio = readString(p, "bio", "");
  o.banner = readString(p, "banner", "");
  o.inputDevice = utf8ToWide(readString(p, "inputDevice", ""));
  o.outputDevice = utf8ToWide(readString(p, "outputDevice", ""));
  o.micGain = readFloat(p, "micGain", 1.0f);
  o.outputVolume = readFloat(p, "outputVolume", 1.0f);
  o.soundsVolume = readFloat(p, "soundsVolume", 0.7f);
  o.streamVolume = readFloat(p, "streamVolume", 1.0f);
  if (const JsonValue& s = p.get("share"); s.isObject()) o.share = readShare(s);
  o.autoSensitivity = readBool(p, "autoSensitivity", true);
  o.noiseReduction = readBool(p, "noiseReduction", true);
  o.setupDone = readBool(p, "setupDone", false);
  o.houseKey = unprotectText(readString(p, "houseKey", ""));
  o.homeKey = o.houseKey;
  o.volumes.clear();
  for (const auto& [id, v] : p.get("volumes").asObject()) o.volumes[id] = finiteFloat(v).value_or(1.0f);
  o.joinCode = unprotectText(readString(p, "joinCode", ""));
  o.internet = readBool(p, "internet", true);
  const std::string role = readString(p, "role", "");
  o.role = role == "owner" ? RoomRole::Owner : role == "guest" ? RoomRole::Guest : RoomRole::Lan;
  o.startInChat = readString(p, "view", "") == "chat";
  o.vadThreshold = readInt32(p, "vadThreshold", 900);
  if (const JsonValue& peers = p.get("peers"); peers.isArray()) {
    o.peers.clear();
    for (const JsonValue& e : peers.asArray())
      if (e.isString() && !e.str().empty()) o.peers.push_back(e.str());
  }
  o.showSetup = !o.setupDone || role.empty();
}

void applyRoom(AppLaunchOptions& o) {
  switch (o.role) {
  case RoomRole::Owner:
    o.houseKey = o.homeKey;
    o.port = o.homePort;
    o.discoveryPort = o.homeDiscoveryPort;
    o.peers = {"127.0.0.1"};
    break;
  case RoomRole::Guest: {
    Invite invite;
    invite.port = 7744;
    if (Invite::decode(o.joinCode, invite)) {
      o.houseKey = invite.key;
      o.port = invite.port;
      o.discoveryPort = static_cast<uint16_t>(invite.port + 1);
      o.peers = invite.addresses;
    }
    break;
  }
  case RoomRole::Lan:
    break;
  }
}

AppLaunchOptions buildLaunchOptions(const std::string& profilePath) {
  AppLaunchOptions o;
  o.rulesPath = resolveConfigPath("config/rules.json");
  o.profilePath = profilePath;
  const std::string exeDir = getExeDir();
  o.statePath = exeDir.empty() ? std::string("house_state.json")
                               : (fs::path(exeDir) / "house_state.json").string();

  std::string text;
  JsonValue profile;
  const FileRead status = readWholeFile(profilePath, text);
  const bool read = status == FileRead::Read;
  if (read && JsonValue::parse(text, profile) && profile.isObject()) {
    readProfileObject(profile, o);
    cutToWhatTheHostKeeps(o);
    applyRoom(o);
  } else {
    if (status != FileRead::Read && status != FileRead::Missing) {
      // A folder, a pipe or a file without permission: left as it is, and
      // every write to it fails.
      o.profileNotice = "No pude leer tu perfil (" + fs::path(profilePath).filename().string() +
                        "): no se guardan los cambios";
    } else if (read) {
      // Left in place it would make a new member at every start; its bytes
      // are kept for whoever wants to mend it.
      const fs::path aside = setFileAside(fs::path(profilePath));
      o.profileNotice = aside.empty()
                            ? "Tu perfil está dañado y no pude guardarlo aparte: no se guardan los cambios"
                            : "Tu perfil estaba dañado: lo guardé aparte como " + aside.filename().string();
    }
    readProfileObject(JsonValue(JsonValue::Object{}), o);
  }

  if (o.userId.empty()) {
    o.userId = newUserId();
    // Not checked: an unreadable profile, or a broken one that could not be
    // moved, stays as it is.
    (void)setProfileField(fs::path(profilePath), "userId", JsonValue(o.userId));
  }
  return o;
}

} // namespace vl

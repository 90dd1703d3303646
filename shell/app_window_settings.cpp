// Settings that take effect at once and are saved key by key: the profile
// page, the switches, the audio hand-over, the theme, the share options
// and the opening of the settings dialog.
#include "shell/app_window.h"

#include "model/text.h"
#include "shell/settings_values.h"

#include <algorithm>

namespace vl {

// Settings live in options, and a change is made there first, then handed to the session, the
// voice engine or the window, and written under its own profile key. The theme is the exception:
// its current values are held by themes. Fields of session.config are touched only under
// statusMutex, and calls into the session come after that lock is released. Opening the dialog
// refills its text fields from the current values, so text left uncommitted earlier is dropped.
void AppWindow::saveProfile() {
  const std::string name = trimAscii(vl::wideToUtf8(fields[Field::ProfileName].text));
  if (name.empty()) return; // a blank name changes nothing; the callers say so
  options.name = name;
  options.bio = trimAscii(vl::wideToUtf8(fields[Field::ProfileBio].text));
  {
    std::lock_guard<std::mutex> lock(session.statusMutex);
    session.config.name = name;
  }
  session.setProfile(options.name, options.color, options.bio, options.banner);
  saveProfileField("name", options.name);
  saveProfileField("bio", options.bio);
  if (port.setTitle) port.setTitle("Velmora \xC2\xB7 " + options.name);
  publishChatOptions();
}

void AppWindow::toggleOption(const std::string& id) {
  std::string_view key;
  // An id that names no switch flips and saves nothing, but the audio values and the forced
  // presence tick below still run.
  if (bool* field = switchField(options, id, &key)) {
    *field = !*field;
    saveProfileField(std::string(key), *field);
    // While the wizard is on there is nothing to reconnect; the flipped value reaches the session
    // when startStep calls session.start with the options.
    if (id == "internet" && !wizardOn) {
      // The session connects again, with or without the router's mapping.
      std::vector<std::string> peers;
      {
        std::lock_guard<std::mutex> lock(session.statusMutex);
        session.config.internet = options.internet;
        peers = session.config.peers;
      }
      session.setPeersAndReconnect(peers);
    }
    if (id == "sounds") publishChatOptions();
  }
  applyAudio();
  onPresenceTick(true);
}

void AppWindow::applyAudio() {
  // The values are stored one by one, so a reader on another thread may briefly see new ones
  // beside old ones.
  const EngineAudio a = engineAudio(options);
  voice.micGain.store(a.micGain);
  voice.outputVolume.store(a.outputVolume);
  voice.clipVolume.store(a.clipVolume);
  voice.vadThreshold.store(a.vadThreshold);
  voice.autoThreshold.store(a.autoThreshold);
  voice.noiseReduction.store(a.noiseReduction);
  voice.pttKey.store(a.pttKey);
}

void AppWindow::applyTheme(const std::string& theme, const std::string& backgroundUrl) {
  loadTheme(theme, backgroundUrl);
  saveProfileField("theme", theme);
  saveProfileField("backgroundUrl", backgroundUrl);
}

// Loads without writing the profile, which is why the presence tick can use it to reload edited
// theme files; applyTheme adds the saving.
void AppWindow::loadTheme(const std::string& theme, const std::string& backgroundUrl) {
  if (themes) {
    themes->load(theme, backgroundUrl);
    renderer.sheet = &themes->sheet;
    renderer.clearBackgroundBitmaps();
  }
  if (port.invalidate) port.invalidate();
}

void AppWindow::saveShareOptions() { saveProfileField("share", shareJson(options.share)); }

void AppWindow::openSettings(int page) {
  // This must run before settingsPage is overwritten, since it needs the page being left: going
  // from page 3 to any other ends the microphone test.
  if (settingsPage == 3 && page != 3) voice.micTest = false;
  panel = PanelKind::None;
  fields[Field::ProfileName].set(utf8ToWide(options.name));
  fields[Field::ProfileBio].set(utf8ToWide(options.bio));
  modal = ModalKind::Settings;
  walkKeys = {};
  settingsPage = std::clamp(page, 0, 7);
  localAddresses = HostManager::getLocalIpAddresses();
  fields[Field::Background].set(utf8ToWide(themes ? themes->background : std::string()));
  std::string key;
  {
    std::lock_guard<std::mutex> lock(session.statusMutex);
    key = session.config.houseKey;
  }
  fields[Field::RoomKey].set(utf8ToWide(key));
  if (focus != Field::None) {
    focus = Field::None;
    walkKeys = {};
  }
}

} // namespace vl

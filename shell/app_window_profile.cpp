// Writing the profile key by key, the banner, and the copies of the options
// that the session's receiving thread may read.
#include "shell/app_window.h"

#include "model/text.h"

namespace vl {

bool AppWindow::saveProfileField(const std::string& key, const JsonValue& value) {
  if (setProfileField(options.profilePath, key, value)) return true;
  // The setting already changed in memory stays for this run.
  ++profileWriteFailures;
  setToast("profile.json tiene un error: no se guardó el cambio");
  return false;
}

bool AppWindow::saveProfileSecret(const std::string& key, const std::string& plain) {
  const std::string sealed = protectText(plain);
  if (sealed.empty() && !plain.empty()) {
    // Never in the clear: the stored secret stays, this one lives for the run.
    ++profileWriteFailures;
    setToast("profile.json tiene un error: no se guardó el cambio");
    return false;
  }
  return saveProfileField(key, JsonValue(sealed));
}

void AppWindow::setBanner(const std::string& banner) {
  options.banner = banner;
  {
    std::lock_guard<std::mutex> lock(session.statusMutex);
    session.config.name = options.name;
  }
  session.setProfile(options.name, options.color, options.bio, options.banner);
  saveProfileField("banner", JsonValue(options.banner));
}

void AppWindow::publishChatOptions() {
  {
    std::lock_guard<std::mutex> lock(chatOptionsMutex);
    chatOptionsName = options.name;
  }
  chatOptionsSounds.store(options.sounds);
}

std::string AppWindow::chatName() const {
  std::lock_guard<std::mutex> lock(chatOptionsMutex);
  return chatOptionsName;
}

} // namespace vl

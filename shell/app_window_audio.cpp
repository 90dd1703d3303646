// The page "Voz y audio": stepping the devices, the level sliders (live on
// every move, saved at the release) and taking the push-to-talk key.
#include "shell/app_window.h"

#include "model/text.h"
#include "shell/ptt_keys.h"
#include "shell/settings_values.h"

namespace vl {

void AppWindow::nextDevice(bool capture, int step) {
  std::vector<std::u16string> names;
  {
    std::lock_guard<std::mutex> lock(deviceNamesMutex);
    names = capture ? inputNames : outputNames;
  }
  // Nothing to choose from (no sound server): the saved choice stays.
  if (names.empty()) return;
  std::u16string& current = capture ? options.inputDevice : options.outputDevice;
  current = stepDevice(names, current, step);
  // A device that went away since it was listed opens the system's default.
  soundWork.post([this, input = options.inputDevice, output = options.outputDevice] {
    voice.setDevices(input, output);
  });
  saveProfileField(capture ? "inputDevice" : "outputDevice", vl::wideToUtf8(current));
}

void AppWindow::checkSoundServer() {
  takeSoundServer();
  // One look at a time: an unreachable server takes its time to say no.
  if (serverLookPosted.exchange(true)) return;
  soundWork.post([this] {
    lookForSoundServer();
    serverLookPosted = false;
  });
}

void AppWindow::lookForSoundServer() {
  const bool up = voice.soundServer();
  std::vector<std::u16string> inputs, outputs;
  if (up) {
    inputs = voice.inputDevices();
    outputs = voice.outputDevices();
  }
  {
    std::lock_guard<std::mutex> lock(deviceNamesMutex);
    inputNames = std::move(inputs);
    outputNames = std::move(outputs);
  }
  const bool was = serverSeen.exchange(up);
  if (was != up) serverNews = true;
  // The engine opened nothing without a server; now it opens the devices.
  if (up && !was && voice.running) {
    voice.stop();
    voice.start();
  }
}

void AppWindow::takeSoundServer() {
  const bool up = serverSeen;
  if (up == soundServer) return;
  soundServer = up;
  if (port.invalidate) port.invalidate();
}

void AppWindow::dragSlider() {
  const std::string id = "slider:" + draggedSlider;
  for (const HitArea& area : hits.actions) {
    if (area.id != id) continue;
    const float p = sliderPosition(mousePos.x, area.rect.x, area.rect.w);
    setSlider(draggedSlider, p, options, cardUserId);
    applyAudio();
  }
  if (port.invalidate) port.invalidate();
}

void AppWindow::dropSlider() {
  if (draggedSlider.empty()) return;
  // GTK ends its implicit pointer grab with the release itself.
  for (const auto& [key, value] : sliderProfileValues(draggedSlider, options)) saveProfileField(key, value);
  draggedSlider.clear();
}

bool AppWindow::captureKey(int32_t vk) {
  if (!capturingPttKey) return false;
  capturingPttKey = false;
  const std::string name = pttKeyName(vk);
  if (!name.empty()) {
    options.pttKey = name;
    options.pttVk = vk;
    voice.pttKey.store(vk);
    saveProfileField("pttKey", name);
  }
  return true; // the key is used up, named or not
}

} // namespace vl

// The main window's life: creation with its callbacks, the wake from worker
// threads, and the shutdown that joins every worker.
#include "shell/app_window.h"

#include "media/pulse_device.h"
#include "model/text.h"
#include "shell/voice_writer.h"

#include <cmath>

namespace vl {

AppWindow::AppWindow(Clock c) : AppWindow(std::move(c), pulseAudioSystem()) {}

AppWindow::AppWindow(Clock c, AudioSystem audio)
    : clock(std::move(c)), voice(clock, std::move(audio)), session(clock) {}

AppWindow::~AppWindow() {
  // A window that was created but never destroyed (a test, or a failed
  // start) still stops its workers before the members go.
  if (!shutDown_) {
    screenShare.stop();
    viewer.stop();
    soundWork.stop();
    voice.stop();
    session.stop();
  }
}

std::filesystem::path AppWindow::resolveAppIconPath() {
  const std::filesystem::path rel = std::filesystem::path("assets") / "icons" / "app_icon.ico";
  const std::string exe = getExeDir();
  if (!exe.empty()) {
    std::error_code ec;
    const std::filesystem::path beside = std::filesystem::path(exe) / rel;
    if (std::filesystem::is_regular_file(beside, ec)) return beside;
  }
  return rel;
}

bool AppWindow::create(const AppLaunchOptions& launch, WindowPort windowPort) {
  port = std::move(windowPort);
  options = launch;
  publishChatOptions();
  loadPresenceRules();

  // The text fields with their limits, empty.
  const auto& limits = kFieldMaxLengths();
  for (size_t i = 0; i < fields.size(); ++i) {
    fields[i] = TextField{};
    fields[i].maxLength = limits[i];
  }

  themes->folder = std::filesystem::path(options.rulesPath).parent_path();
  themes->load(options.theme, options.backgroundUrl);
  themes->images.setReady([this] { wakeUiThread(); });
  renderer.clock = clock;
  renderer.sheet = &themes->sheet;
  renderer.imageResolver = [this](std::string_view text) { return resolveImage(std::string(text)); };
  renderer.pictureResolver = [this](std::string_view hash) { return resolvePicture(std::string(hash)); };

  localAddresses = HostManager::getLocalIpAddresses();

  std::error_code ec;
  const std::filesystem::path icon = resolveAppIconPath();
  appIcon = std::filesystem::is_regular_file(icon, ec) ? icon : std::filesystem::path();

  WindowSpec spec;
  spec.title = "Velmora \xC2\xB7 " + options.name;
  spec.iconPath = appIcon.string();
  if (!port.create || !port.create(spec)) return false;
  windowUp = true;
  // The window's client size comes with its first allocation; until then
  // the target is made at the size asked for.
  const auto windowMetrics = [this, spec] {
    const int d = port.dpi ? port.dpi() : 96;
    const float scale = static_cast<float>(d > 0 ? d : 96) / 96.0f;
    const int w = clientWidth > 0 ? clientWidth : static_cast<int>(static_cast<float>(spec.widthDip) * scale);
    const int h = clientHeight > 0 ? clientHeight : static_cast<int>(static_cast<float>(spec.heightDip) * scale);
    return WindowMetrics{w, h, static_cast<float>(d > 0 ? d : 96)};
  };
  if (!renderer.init(windowMetrics)) return false;

  applyAudio();
  // The voice engine polls the push-to-talk key on its own thread; the key
  // state keeps its own display connection for that.
  pttKeys = std::make_shared<KeyState>();
  voice.setKeyState([keys = pttKeys](int32_t vk) { return keys->pressed(vk); });
  voice.setDevices(options.inputDevice, options.outputDevice);
  {
    std::lock_guard<std::mutex> lock(voice.sendMutex);
    voice.onPacket = [this](const VoicePacket& p) { onVoicePacket(p); };
  }
  // Opening the devices may wait on the sound server: never the window.
  soundWork.post([this] {
    voice.start();
    lookForSoundServer();
  });

  // Session callbacks: the state and voice wake the window; the others
  // belong to the chat, nudge, stream and sound handlers.
  {
    std::lock_guard<std::mutex> lock(session.callbacksMutex);
    session.onStateChanged = [this] { wakeUiThread(); };
    session.onNudge = [this](const NudgeEvent& e) { onNudge(e); };
    session.onVoice = [this](const VoicePacket& p) {
      voice.pushIncomingPacket(p);
      wakeUiThread();
    };
  }
  {
    std::lock_guard<std::mutex> lock(session.callbacksMutex);
    session.onChat = [this](const ChatMessage& m) { onChatMessage(m); };
  }
  {
    std::lock_guard<std::mutex> lock(session.callbacksMutex);
    session.onStreamPacket = [this](const std::vector<uint8_t>& b) { onStreamPacket(b); };
    session.onSound = [this](const std::string& from, const std::string& id) { onSound(from, id); };
  }

  view = options.startInChat ? MainView::Chat : MainView::House;
  wizardOn = options.showSetup;
  if (wizardOn && options.setupDone) wizardStep = 3;

  if (!(wizardOn && options.name == "Jugador"))
    fields[Field::ProfileName].set(utf8ToWide(options.name));
  fields[Field::ProfileBio].set(utf8ToWide(options.bio));

  const int32_t viewFocus = view == MainView::Chat ? Field::Chat : Field::None;
  if (wizardOn) {
    focus = wizardStep == 0 ? Field::ProfileName : viewFocus;
    if (options.look.empty()) options.look = randomLook().toString();
    session.prepare(options);
  } else {
    focus = viewFocus;
    session.start(options);
    // Without the wizard (a name given on the command line) the notice of a
    // damaged profile still reaches the user.
    if (!options.profileNotice.empty()) setToast(options.profileNotice);
  }

  if (port.addTray) port.addTray();
  trayAdded = true;
  if (port.watchSession) port.watchSession();
  if (port.registerHotkeys)
    port.registerHotkeys({{kHotkeyMute, 'A'}, {kHotkeyShow, 'M'}, {kHotkeyDnd, 'D'}});

  if (port.show) port.show();
  if (port.invalidate) port.invalidate();

  lastTickMs = lastActivityMs = clock.steadyNow();
  frameIntervalMs = 33;
  if (port.setTimer) {
    port.setTimer(kFrameTimer, 33);
    port.setTimer(kPresenceTimer, 2500);
  }
  return true;
}

WindowEvents AppWindow::events() {
  WindowEvents e;
  e.destroy = [this] { onDestroy(); };
  e.resize = [this](int w, int h) { onResize(w, h); };
  e.surfaceLost = [this] { onSurfaceLost(); };
  e.focusOut = [this] { onFocusOut(); };
  e.paint = [this](void* cr, int w, int h) { return onPaint(cr, w, h); };
  e.keyDown = [this](int32_t vk, bool ctrl, bool shift) { onKeyDown(vk, ctrl, shift); };
  e.keyUp = [this](int32_t vk) { onKeyUp(vk); };
  e.character = [this](char16_t u) { onChar(u); };
  e.timer = [this](int id) { onTimer(id); };
  e.mouseMove = [this](int x, int y) { onMouseMove(x, y); };
  e.buttonDown = [this](int b, int x, int y) { onButtonDown(b, x, y); };
  e.buttonUp = [this](int b, int x, int y) { onButtonUp(b, x, y); };
  e.wheel = [this](int d) { onMouseWheel(d); };
  e.dpiChanged = [this](int dpi) { onDpiChanged(dpi); };
  e.wake = [this] { onWake(); };
  e.trayActivate = [this] { restoreFromTray(); };
  e.trayMenu = [this] { return trayMenu(); };
  e.command = [this](int id) { onCommand(id); };
  e.hotkey = [this](int id) { onHotkey(id); };
  e.sessionLock = [this](bool locked) { onSessionLock(locked); };
  e.sleep = [this](bool suspending) { onSleep(suspending); };
  e.dropFiles = [this](const std::vector<std::string>& uris) { onDropFiles(uris); };
  return e;
}

void AppWindow::wakeUiThread() {
  if (!windowUp) return;
  if (wakePending.exchange(true)) return;
  if (!port.postWake || !port.postWake()) wakePending = false;
}

void AppWindow::onVoicePacket(const VoicePacket& packet) { (void)writeVoicePacket(session, packet); }

std::filesystem::path AppWindow::resolveImage(const std::string& text) {
  if (text.rfind("https://", 0) == 0 || text.rfind("http://", 0) == 0) {
    std::filesystem::path path;
    if (!themes || themes->images.get(text, path) == WebImages::kPending) return {};
    return path;
  }
  const std::filesystem::path p(text);
  if (p.is_absolute() || !themes) return p;
  return themes->folder / p;
}

std::filesystem::path AppWindow::resolvePicture(const std::string& hash) {
  return session.sharedFile(hash);
}

void AppWindow::onDestroy() {
  if (shutDown_) return;
  shutDown_ = true;
  windowUp = false;
  if (port.unregisterHotkeys) port.unregisterHotkeys();
  if (port.unwatchSession) port.unwatchSession();
  if (port.killTimer) {
    port.killTimer(kFrameTimer);
    port.killTimer(kPresenceTimer);
  }
  if (trayAdded && port.removeTray) port.removeTray();
  trayAdded = false;
  scout.stop();
  searcher.stop();
  screenShare.stop();
  viewer.stop();
  soundWork.stop();
  voice.stop();
  session.stop();
  renderer.sheet = nullptr;
  themes.reset();
}

float AppWindow::dpiScale() const {
  const int d = port.dpi ? port.dpi() : 0;
  return d > 0 ? static_cast<float>(d) / 96.0f : 1.0f;
}

} // namespace vl

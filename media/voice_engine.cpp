// Devices and the engine's life: opening and closing the capture and
// playback devices around the mixer thread.

#include "media/voice_engine.h"

#include "media/pulse_device.h"

namespace vl {

VoiceEngine::VoiceEngine(Clock c) : VoiceEngine(std::move(c), pulseAudioSystem()) {}

VoiceEngine::VoiceEngine(Clock c, AudioSystem a) : clock(std::move(c)), audio(std::move(a)) {}

VoiceEngine::~VoiceEngine() { stop(); }

std::vector<std::u16string> VoiceEngine::inputDevices() {
  return audio.inputs ? audio.inputs() : std::vector<std::u16string>{};
}

std::vector<std::u16string> VoiceEngine::outputDevices() {
  return audio.outputs ? audio.outputs() : std::vector<std::u16string>{};
}

bool VoiceEngine::soundServer() { return audio.serverUp ? audio.serverUp() : true; }

int32_t VoiceEngine::deviceNumber(const std::vector<std::u16string>& names,
                                  const std::u16string& name) {
  return vl::deviceNumber(names, name);
}

void VoiceEngine::setDevices(const std::u16string& input, const std::u16string& output) {
  inputDevice = input;
  outputDevice = output;
  if (!running) return;
  stop();
  start();
}

void VoiceEngine::start() {
  if (running.exchange(true)) return;
  const AudioFormat format{16000, 1};
  const std::vector<std::u16string> inputs = inputDevices();
  const std::vector<std::u16string> outputs = outputDevices();
  // Both opens wait for the sound server; side by side they wait once. The
  // playback one goes to a helper: the capture one is the slower to finish.
  std::thread playbackOpener;
  if (!outputs.empty() && audio.openPlayback) {
    const int32_t number = deviceNumber(outputs, outputDevice);
    playbackOpener = std::thread([this, number, format] {
      waveOut = audio.openPlayback(number, format, kPlaySlots, static_cast<int32_t>(kFrame));
    });
  }
  if (!inputs.empty() && audio.openCapture) {
    waveIn = audio.openCapture(deviceNumber(inputs, inputDevice), format, kBufferBytes,
                               [this](const int16_t* samples, size_t bytes) { onWaveInData(samples, bytes); });
    capturing = static_cast<bool>(waveIn);
  }
  if (playbackOpener.joinable()) playbackOpener.join();
  if (waveOut) {
    playBuffers = {};
    playIndex = 0;
    playing = true;
  }
  mixerWake.clear();
  mixer = std::thread([this] { mixerLoop(); });
}

void VoiceEngine::stop() {
  if (!running.exchange(false)) return;
  mixerWake.raise();
  // The mixer never touches the capture side, so that closes while it ends.
  if (waveIn) waveIn.close();
  waveIn = {};
  capturing = false;
  if (mixer.joinable()) mixer.join();
  if (waveOut && waveOut.close) waveOut.close();
  waveOut = {};
  playing = false;
}

void VoiceEngine::setKeyState(std::function<bool(int32_t)> pressed) {
  std::lock_guard<std::mutex> lock(sendMutex);
  keyState = std::move(pressed);
}

} // namespace vl

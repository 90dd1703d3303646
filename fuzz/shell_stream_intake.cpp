// Bytes from another member as the window takes them: a stream packet the
// session passed on (owner, kind, sizes and payload as any peer may send
// them) into the watched stream's intake, and the same bytes as a shared
// clip file. Neither may crash, queue without bound or decode a clip that
// breaks the file rule.
#include "model/file_store.h"
#include "shell/app_window.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vl::AppWindow* app = [] {
    auto* a = new vl::AppWindow(vl::realClock(), vl::AudioSystem{});
    a->viewer.ownerId = 0x01020304;
    a->viewer.running = true; // no decode thread: the queue only grows by the intake
    return a;
  }();
  const std::vector<uint8_t> bytes(data, data + size);
  app->viewer.volume = size % 2 == 0 ? 1.0f : 0.0f;
  app->onStreamPacket(bytes);
  {
    std::lock_guard<std::mutex> lock(app->viewer.mutex);
    if (app->viewer.packets.size() > vl::ScreenViewer::kMaxQueued) std::abort();
  }
  {
    std::lock_guard<std::mutex> lock(app->viewer.speaker.queueMutex);
    if (app->viewer.speaker.queue.size() > 15) std::abort();
  }
  std::vector<int16_t> samples;
  if (vl::decodeClip(bytes, samples) &&
      (!vl::FileStore::isValid("sound", bytes) || samples.size() != (size - 4) / 164 * 320))
    std::abort();
  return 0;
}

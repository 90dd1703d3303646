// A real drag and drop on the test's X server: a small GTK program offers a
// WAV file as a URI list, the pointer carries it onto the main window, and
// the window makes a shared clip of it.

#include "tests/shell/live_window.h"

#include "tests/media/media_test_support.h"

#include <gtest/gtest.h>

namespace vl::test {
namespace {

TEST(DropOnTheWindow, AWavDraggedFromAnotherProgramBecomesAClip) {
  ASSERT_TRUE(TestDesktop::shared().ok()) << "no Xvfb or session bus";
  TempDir dir;
  const std::filesystem::path wav = dir / "campana.wav";
  writeFile(wav, wavBytes(tone(880, 16000, 8000, 9000), 16000, 1));

  LiveWindow w;
  ASSERT_TRUE(w.open(ownHouseOptions(dir, "u-ana", "Ana", freeLoopbackPortRun(3))));
  ASSERT_TRUE(w.pumpUntil([&] { return w.mapped() && w.app.session.connected; }));

  // The source stands apart from the main window, which GTK put at the top left.
  ChildProcess source;
  std::string ready;
  ASSERT_TRUE(source.start({VL_DRAG_SOURCE, "Origen del arrastre", "1500", "700", "file://" + wav.string()}, {},
                           &ready));
  ASSERT_EQ(ready, "ready");
  ASSERT_EQ(w.runTool({"xdotool", "search", "--sync", "--name", "^Origen del arrastre$"}), 0);
  ASSERT_EQ(w.runTool({"xdotool", "search", "--sync", "--name", "^" + w.title + "$"}), 0);

  // Press on the source, then move onto the window in small steps.
  std::vector<std::string> drag{"xdotool", "mousemove", "1620", "780", "sleep", "0.1", "mousedown", "1"};
  for (int i = 1; i <= 40; ++i) {
    const int x = 1620 - i * 28;
    const int y = 780 - i * 12;
    drag.insert(drag.end(), {"sleep", "0.02", "mousemove", std::to_string(x), std::to_string(y)});
  }
  drag.insert(drag.end(), {"sleep", "0.1", "mouseup", "1"});
  ASSERT_EQ(w.runTool(drag), 0);

  auto clip = [&] {
    std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
    for (const SharedFile& f : w.app.session.replica.library)
      if (f.kind == "sound" && f.name == "campana") return true;
    return false;
  };
  ASSERT_TRUE(w.pumpUntil(clip));
  std::lock_guard<std::mutex> lock(w.app.toastMutex);
  EXPECT_EQ(w.app.toast, "Sonido agregado: campana");
}

} // namespace
} // namespace vl::test

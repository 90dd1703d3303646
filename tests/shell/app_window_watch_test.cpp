// Watching a member's share: the stream intake, the steps of watch with
// the host's viewers, acknowledgements and key requests in a real house,
// and a whole share on a private 1280 x 720 screen watched by the other
// member.

#include "shell/app_window.h"
#include "tests/shell/house_members.h"

#include "media/grabber.h"
#include "media/jpeg.h"
#include "media/stream_packet.h"
#include "tests/media/painter.h"
#include "tests/media/video_fixtures.h"
#include "tests/shell/x_look.h"
#include "tests/support/x_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace vl {
namespace {

using test::Offline;

constexpr std::chrono::milliseconds kDeadline{10000};

// A packet as the host relays it: the owner's session id in place.
std::vector<uint8_t> relayed(uint32_t owner, StreamKind kind, uint16_t w, uint16_t h,
                             std::vector<uint8_t> payload) {
  std::vector<uint8_t> p = makeStreamPacket(kind, w, h, payload.data(), payload.size());
  for (int i = 0; i < 4; ++i) p[1 + i] = static_cast<uint8_t>(owner >> (8 * i));
  return p;
}

std::vector<uint8_t> jpegOf(int w, int h) {
  Picture p;
  p.width = w;
  p.height = h;
  p.bytes.assign(static_cast<size_t>(w) * h * 4, 0x80);
  return jpeg::encode(p, 0.8f);
}

size_t queued(AppWindow& app) {
  std::lock_guard<std::mutex> lock(app.viewer.mutex);
  return app.viewer.packets.size();
}
size_t speakerQueue(AppWindow& app) {
  std::lock_guard<std::mutex> lock(app.viewer.speaker.queueMutex);
  return app.viewer.speaker.queue.size();
}
std::vector<std::string> viewersOf(AppWindow& app) {
  std::lock_guard<std::mutex> lock(app.session.streamMutex);
  return app.session.streamViewers;
}

// --- the intake ------------------------------------------------------------------

TEST(StreamIntake, OnlyTheWatchedOwnerPicturesQueuedAndSoundPlayedWhileAudible) {
  Offline w;
  // A viewer that takes packets with no decoder draining them, so the
  // queue shows what the intake put there.
  w.app.viewer.ownerId = 7;
  w.app.viewer.running = true;
  struct Case {
    const char* what;
    std::vector<uint8_t> packet;
    float volume;
    size_t pictures; // queued afterwards, in total
    size_t sounds;   // chunks for the speaker, in total
  };
  const std::vector<uint8_t> sound(984, 0x11);
  std::vector<uint8_t> longer = relayed(7, StreamKind::Audio, 0, 0, sound);
  longer.push_back(0);
  std::vector<uint8_t> shorter = relayed(7, StreamKind::Audio, 0, 0, sound);
  shorter.pop_back();
  const Case cases[] = {
      {"a picture of the watched owner", relayed(7, StreamKind::Jpeg, 32, 32, jpegOf(32, 32)), 1, 1, 0},
      {"a key frame of the watched owner", relayed(7, StreamKind::KeyFrame, 64, 64, {0, 0, 1}), 1, 2, 0},
      {"a picture of another owner", relayed(8, StreamKind::Jpeg, 32, 32, jpegOf(32, 32)), 1, 2, 0},
      {"994 bytes of sound", relayed(7, StreamKind::Audio, 0, 0, sound), 1, 2, 1},
      {"sound of another owner", relayed(8, StreamKind::Audio, 0, 0, sound), 1, 2, 1},
      {"995 bytes of sound", longer, 1, 2, 1},
      {"993 bytes of sound", shorter, 1, 2, 1},
      {"sound at volume 0 (deafened)", relayed(7, StreamKind::Audio, 0, 0, sound), 0, 2, 1},
      {"sound at a low volume", relayed(7, StreamKind::Audio, 0, 0, sound), 0.05f, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.app.viewer.volume = c.volume;
    w.app.onStreamPacket(c.packet);
    EXPECT_EQ(queued(w.app), c.pictures);
    EXPECT_EQ(speakerQueue(w.app), c.sounds);
  }
  {
    std::lock_guard<std::mutex> lock(w.app.viewer.speaker.queueMutex);
    EXPECT_EQ(w.app.viewer.speaker.queue.back().size(), 1920u);
  }
  // Once the viewing stopped, nothing of that owner enters.
  w.app.viewer.stop();
  w.app.onStreamPacket(relayed(7, StreamKind::Jpeg, 32, 32, jpegOf(32, 32)));
  EXPECT_EQ(queued(w.app), 0u);
}

// --- watching in a house -------------------------------------------------------------

struct Watching : test::House {
  Watching() {
    if (!ok) return;
    b.app.viewer.speaker.audio = test::noSound();
    a.app.session.shareScreen("Juego");
    ok = test::waitFor([&] { return b.user("aaaa").stream == "Juego"; }, kDeadline);
  }
};

TEST(Watch, StepsAndTheHostsViewers) {
  Watching h;
  ASSERT_TRUE(h.ok);
  AppWindow& b = h.b.app;
  b.modal = ModalKind::Settings;
  // A picture left from an earlier stream, already drawn.
  b.renderer.setStreamFrame(2, 2, std::vector<uint8_t>(16, 0xff));
  b.renderer.frameDirty = false;
  b.watch("aaaa");
  EXPECT_EQ(b.renderer.frameWidth, 0);
  EXPECT_EQ(b.renderer.frameHeight, 0);
  EXPECT_TRUE(b.renderer.framePixels.empty());
  EXPECT_TRUE(b.renderer.frameDirty);
  EXPECT_TRUE(b.viewer.running);
  EXPECT_EQ(b.viewer.ownerId.load(), h.a.app.session.sessionId.load());
  EXPECT_EQ(b.watchedId, "aaaa");
  EXPECT_EQ(b.modal, ModalKind::None);
  EXPECT_TRUE(test::waitFor([&] { return viewersOf(h.a.app) == std::vector<std::string>{"bbbb"}; }, kDeadline));
  // The host asks the sharer for a key frame for the new viewer.
  EXPECT_TRUE(test::waitFor([&] { return h.a.app.session.streamKeyRequested.load(); }, kDeadline));

  // From full screen the window is restored before the next stream.
  b.setFullScreen(true);
  ASSERT_EQ(b.streamSize, StreamSize::Full);
  h.b.fake.calls.clear();
  b.watch("aaaa");
  EXPECT_EQ(h.b.fake.callsStarting("fullscreen"), std::vector<std::string>{"fullscreen off"});
  EXPECT_EQ(b.streamSize, StreamSize::Docked);
  EXPECT_TRUE(b.viewer.running);

  // Nobody by that id: the viewing stops and the host stops relaying too.
  b.watch("nadie");
  EXPECT_FALSE(b.viewer.running);
  EXPECT_EQ(b.watchedId, "");
  EXPECT_TRUE(test::waitFor([&] { return viewersOf(h.a.app).empty(); }, kDeadline));

  b.watch("aaaa");
  ASSERT_TRUE(test::waitFor([&] { return viewersOf(h.a.app).size() == 1; }, kDeadline));
  b.watch("");
  EXPECT_FALSE(b.viewer.running);
  EXPECT_EQ(b.watchedId, "");
  EXPECT_TRUE(test::waitFor([&] { return viewersOf(h.a.app).empty(); }, kDeadline));
}

TEST(Watch, HandledPacketsAreAcknowledgedAndAFailedOneAsksForAKeyFrame) {
  Watching h;
  ASSERT_TRUE(h.ok);
  AppWindow& a = h.a.app;
  AppWindow& b = h.b.app;
  b.watch("aaaa");
  ASSERT_TRUE(test::waitFor([&] { return a.session.streamKeyRequested.exchange(false); }, kDeadline));
  auto unanswered = [&] {
    std::lock_guard<std::mutex> lock(a.session.server.play.matchMutex);
    auto it = a.session.server.play.screens.find("aaaa");
    if (it == a.session.server.play.screens.end() || it->second.viewers.empty()) return size_t{999};
    return it->second.viewers.begin()->second.sizes.size();
  };
  ScreenShare::Network n = a.shareNetwork();

  // A picture that decodes: relayed, shown, acknowledged; no key wanted.
  n.send(makeStreamPacket(StreamKind::Jpeg, 48, 32, jpegOf(48, 32).data(), jpegOf(48, 32).size()));
  ASSERT_TRUE(test::waitFor([&] {
    std::lock_guard<std::mutex> lock(b.viewer.mutex);
    return b.viewer.picture.width == 48;
  }, kDeadline));
  EXPECT_TRUE(test::waitFor([&] { return unanswered() == 0; }, kDeadline));

  // An H.264 packet that does not decode: acknowledged, then a key frame
  // asked of the sharer through the host.
  const std::vector<uint8_t> junk(200, 0x5A);
  n.send(makeStreamPacket(StreamKind::KeyFrame, 64, 64, junk.data(), junk.size()));
  EXPECT_TRUE(test::waitFor([&] { return a.session.streamKeyRequested.load(); }, kDeadline));
  EXPECT_TRUE(test::waitFor([&] { return unanswered() == 0; }, kDeadline));

  // Sound goes out uncounted and plays at the viewer, never acknowledged.
  const std::vector<uint8_t> sound(984, 0x22);
  n.send(makeStreamPacket(StreamKind::Audio, 0, 0, sound.data(), sound.size()));
  EXPECT_TRUE(test::waitFor([&] { return speakerQueue(b) == 1; }, kDeadline));
  EXPECT_EQ(unanswered(), 0u);
}

// --- a whole share on a private screen --------------------------------------------------

double psnrOfViewer(AppWindow& viewer, const Picture& source) {
  std::lock_guard<std::mutex> lock(viewer.viewer.mutex);
  const Picture& p = viewer.viewer.picture;
  if (p.width != source.width || p.height != source.height) return 0;
  return test::psnr(p, source);
}

Picture grabScreen(const std::string& display, const ShareSource& monitor) {
  Grabber g(display);
  g.open(monitor);
  PictureView view;
  Picture out;
  test::waitFor([&] {
    if (g.grab(view) != 1 || !view.data) return false;
    out.width = view.width;
    out.height = view.height;
    out.bytes.resize(static_cast<size_t>(view.width) * view.height * 4);
    for (int y = 0; y < view.height; ++y)
      std::copy_n(view.data + static_cast<ptrdiff_t>(y) * view.stride, view.width * 4,
                  out.bytes.data() + static_cast<size_t>(y) * view.width * 4);
    return true;
  }, kDeadline);
  return out;
}

TEST(WatchOnXvfb, AShareAtSeven20WatchedAcknowledgedMendedAndStopped) {
  test::XServer x({"-screen", "0", "1280x720x24"});
  ASSERT_TRUE(x.ok());
  test::ScopedEnv display("DISPLAY", x.display());
  // A known picture of gradients and a soft disc, which 4:2:0 colour keeps.
  auto look = std::make_unique<test::XLook>();
  const Picture shown = test::smoothPicture(1280, 720, 0);
  ASSERT_NE(look->showPicture(shown.width, shown.height, shown.bytes.data()), 0u);
  Watching h;
  ASSERT_TRUE(h.ok);
  AppWindow& a = h.a.app;
  AppWindow& b = h.b.app;

  a.options.share = {720, 30, false, false, false};
  a.openShare();
  ASSERT_TRUE(a.pickedSource);
  ASSERT_EQ(a.pickedSource->width, 1280);
  ASSERT_EQ(a.pickedSource->height, 720);
  const ShareSource monitor = *a.pickedSource;
  a.shareAction("go", 0);
  ASSERT_TRUE(a.screenShare.running);
  ASSERT_TRUE(test::waitFor([&] { return h.b.user("aaaa").stream == "Pantalla 1"; }, kDeadline));

  std::atomic<size_t> pictures{0};
  {
    std::lock_guard<std::mutex> lock(b.session.callbacksMutex);
    b.session.onStreamPacket = [&pictures, &b](const std::vector<uint8_t>& p) {
      if (p.size() > 5 && p[5] != 3) ++pictures;
      b.onStreamPacket(p);
    };
  }
  b.watch("aaaa");
  const Picture source = grabScreen(x.display(), monitor);
  ASSERT_EQ(source.width, 1280);
  double best = 0;
  EXPECT_TRUE(test::waitFor([&] { return (best = std::max(best, psnrOfViewer(b, source))) >= 30; }, kDeadline))
      << best << " dB";

  // Ten seconds of a changing screen: the host relays every picture to
  // Beto, so it never reports a slow viewer to Ana, whose pictures in
  // flight keep being answered.
  look.reset();
  test::Painter counter(x.display(), {"counter", "50"});
  ASSERT_TRUE(counter.ok());
  const size_t before = pictures;
  size_t mostInFlight = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  test::waitFor([&] {
    std::lock_guard<std::mutex> lock(a.session.streamMutex);
    mostInFlight = std::max(mostInFlight, a.session.inFlightSizes.size());
    return std::chrono::steady_clock::now() >= until;
  }, std::chrono::seconds(12));
  EXPECT_GT(pictures - before, 50u);
  EXPECT_LT(mostInFlight, 40u);
  {
    std::lock_guard<std::mutex> lock(a.session.server.play.matchMutex);
    const PlayServer::Screen& screen = a.session.server.play.screens.at("aaaa");
    EXPECT_EQ(screen.lastSlowMs, 0);
    ASSERT_EQ(screen.viewers.size(), 1u);
    EXPECT_FALSE(screen.viewers.begin()->second.needKey);
  }
  EXPECT_TRUE(test::waitFor([&] {
    std::lock_guard<std::mutex> lock(a.session.streamMutex);
    return a.session.inFlightSizes.empty();
  }, kDeadline));

  // Watching nobody ends Beto's place among Ana's viewers; her sender waits.
  b.watch("nadie");
  EXPECT_TRUE(test::waitFor([&] { return viewersOf(a).empty(); }, kDeadline));
  EXPECT_TRUE(test::waitFor([&] { return a.screenShare.currentStats().width == 0; }, kDeadline));
  EXPECT_TRUE(a.screenShare.running);

  // Ana stops: Beto's next frame stops watching, and the picture his
  // frames showed goes with it.
  b.watch("aaaa");
  ASSERT_TRUE(b.viewer.running);
  EXPECT_TRUE(test::waitFor([&] {
    b.buildModel();
    return b.renderer.frameWidth == 1280 && !b.renderer.framePixels.empty();
  }, kDeadline));
  a.shareAction("stop", 0);
  ASSERT_TRUE(test::waitFor([&] { return h.b.user("aaaa").stream.empty(); }, kDeadline));
  const RenderModel m = b.buildModel();
  EXPECT_EQ(m.watchedId, "");
  EXPECT_EQ(b.watchedId, "");
  EXPECT_FALSE(b.viewer.running);
  EXPECT_EQ(b.renderer.frameWidth, 0);
  EXPECT_TRUE(b.renderer.framePixels.empty());
  {
    std::lock_guard<std::mutex> lock(b.session.callbacksMutex);
    b.session.onStreamPacket = [&b](const std::vector<uint8_t>& p) { b.onStreamPacket(p); };
  }
}

} // namespace
} // namespace vl

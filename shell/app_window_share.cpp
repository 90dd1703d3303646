// Sharing a screen or a window: the picker with its source and options, the
// sender started with its network callbacks over the session's stream state
// (paced by the host's acknowledgements), restarted when an option changes
// and stopped, and what every frame shows of the picker and the share.
#include "shell/app_window.h"

#include "media/grabber.h"
#include "media/stream_packet.h"
#include "model/text.h"

#include <algorithm>
#include <charconv>

namespace vl {
namespace {

// The picker settles a source and options, and startShare hands them to the sender together with
// callbacks that work on the session's stream state. Video packets are counted as in flight under
// streamMutex, and that count tells the sender whether it may send more. When a share ends by
// itself, its callback only raises a flag and wakes the UI thread; the next fillShare does the
// stopping and tells the user why. Changing an option during a share restarts the sender with the
// same source and callbacks.
constexpr int64_t kGiveUpMs = 5000;
constexpr size_t kFewInFlight = 2;
constexpr size_t kMostInFlight = 40;
constexpr uint64_t kMostBytesInFlight = 614'400;
constexpr int32_t kLastPage = 50;

// Low byte first: the bytes 0x80 0x07 give 0x0780, which is 1920.
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One decimal, as "%.1f" writes it, whatever the locale.
std::string oneDecimal(double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
  return std::string(buf, r.ptr);
}

std::string sizeText(int32_t w, int32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

// The same words on the picker's tile and when a running share ends.
std::string unreadableText(const ShareSource& s, int32_t depth) {
  return std::string("No se puede transmitir ") + (s.window != 0 ? "esa ventana" : "esa pantalla") +
         ": usa colores de " + std::to_string(depth) + " bits";
}

} // namespace

void AppWindow::openShare() {
  if (!session.connected) return;
  modal = ModalKind::Share;
  panel = PanelKind::None;
  pickedSource.reset();
  const std::vector<ShareSource> monitors = Grabber::monitors();
  if (!monitors.empty()) pickedSource = monitors.front();
  sharePage = 0;
  shareTab = screenShare.running && screenShare.source.window != 0 ? 1 : 0;
  // A running share overrides the first monitor chosen above, so the picker opens on the source
  // being sent, with the tab to match.
  if (screenShare.running) pickedSource = screenShare.source;
  if (focus != Field::None) {
    focus = Field::None;
    walkKeys = {};
  }
  scout.start([this] { wakeUiThread(); });
}

void AppWindow::shareAction(const std::string& verb, int32_t value) {
  // Kept to see whether an option really changed. The verbs tab, page and pick leave the options
  // alone, and choosing the height already set changes nothing, so none of these saves or restarts
  // a share.
  const ShareOptions before = options.share;
  ShareOptions& o = options.share;
  if (verb == "tab") {
    sharePage = 0;
    shareTab = value == 1 ? 1 : 0;
  } else if (verb == "page") {
    sharePage = std::clamp(sharePage + value, 0, kLastPage);
  } else if (verb == "pick") {
    const std::vector<ShareScout::Found> list =
        scout.list(shareTab == 1 ? ShareScout::kWindows : ShareScout::kMonitors);
    // The index refers to the scout's list as it is now, which may differ from the tiles last
    // drawn; one past its end keeps the earlier pick.
    if (value >= 0 && static_cast<size_t>(value) < list.size()) pickedSource = list[static_cast<size_t>(value)].source;
  } else if (verb == "text") {
    // Switching the text mode also replaces height and fps, including values picked by hand: 1440
    // at 15 with text, 1080 at 30 without.
    o.text = value == 1;
    o.height = o.text ? 1440 : 1080;
    o.fps = o.text ? 15 : 30;
  } else if (verb == "height") {
    o.height = value;
  } else if (verb == "fps") {
    o.fps = value;
  } else if (verb == "audio") {
    o.audio = !o.audio;
  } else if (verb == "hardware") {
    o.hardware = !o.hardware;
  } else if (verb == "go") {
    startShare();
    return;
  } else if (verb == "stop") {
    stopShare("Dejaste de transmitir");
    return;
  } else {
    return;
  }
  const bool changed = o.height != before.height || o.fps != before.fps || o.text != before.text ||
                       o.audio != before.audio || o.hardware != before.hardware;
  if (!changed) return;
  saveShareOptions();
  if (screenShare.running) {
    // The same source and callbacks with the new options.
    const ShareSource source = screenShare.source;
    // The callbacks are copied out first, so that start is not given members of the very object it
    // is restarting.
    ScreenShare::Network network = screenShare.network;
    std::function<void()> stopped = screenShare.onStopped;
    screenShare.start(source, options.share, std::move(network), std::move(stopped));
  }
}

ScreenShare::Network AppWindow::shareNetwork() {
  // The callbacks hold a reference to the session and not to the window, so the session has to
  // outlive the share.
  HostManager& s = session;
  ScreenShare::Network n;
  n.watched = [&s] {
    std::lock_guard<std::mutex> lock(s.streamMutex);
    return s.connected && !s.streamViewers.empty();
  };
  n.canSend = [&s] {
    const int64_t now = s.clock.steadyNow();
    std::lock_guard<std::mutex> lock(s.streamMutex);
    // No acknowledgement for too long: what is in flight is taken as lost.
    if (!s.inFlightSizes.empty() && now - s.lastStreamNextMs > kGiveUpMs) {
      s.inFlightSizes.clear();
      s.inFlightBytes = 0;
    }
    const size_t inFlight = s.inFlightSizes.size();
    // With fewer than two packets in flight the answer is yes whatever their size, so a big packet
    // cannot block the stream by itself. Beyond that both limits hold: 39 packets totalling
    // 600,000 bytes let one more through, 40 packets do not. The test comes before the send, so
    // the total may pass the byte limit by one packet.
    return inFlight < kFewInFlight || (s.inFlightBytes < kMostBytesInFlight && inFlight < kMostInFlight);
  };
  // The exchange reads and clears in one step: each request is reported once, and one arriving
  // just afterwards is kept for the next call.
  n.keyRequested = [&s] { return s.streamKeyRequested.exchange(false); };
  n.slowCount = [&s] { return static_cast<int>(s.streamSlowLevel.exchange(0)); };
  n.send = [&s](const std::vector<uint8_t>& p) {
    // The size test stands first because the tests after it index into the packet.
    if (p.size() < kStreamHeaderSize + 1 || p.size() > kMaxStreamPacketSize || p[0] != kStreamTag) return;
    const uint8_t kind = p[5];
    if (kind > static_cast<uint8_t>(StreamKind::Audio)) return;
    // Audio skips this block: it has no picture size to check and is not counted as in flight, so
    // sound never uses up the room left for video.
    if (kind != static_cast<uint8_t>(StreamKind::Audio)) {
      const uint16_t w = le16(&p[6]);
      const uint16_t h = le16(&p[8]);
      if (w < 16 || w > 2560 || h < 16 || h > 1440) return;
      const int64_t now = s.clock.steadyNow();
      std::lock_guard<std::mutex> lock(s.streamMutex);
      // The wait for an acknowledgement starts with the first packet after an empty queue. After a
      // minute without packets, the old stamp would make the next canSend take this new packet for
      // lost at once.
      if (s.inFlightSizes.empty()) s.lastStreamNextMs = now;
      // Booked before the send, so an acknowledgement cannot arrive for a packet that is not yet
      // in the list.
      s.inFlightSizes.push_back(p.size());
      s.inFlightBytes += p.size();
    }
    // Outside the stream lock: the connection serialises its senders.
    s.client.send(kKindBinary, p.data(), p.size());
  };
  return n;
}

void AppWindow::startShare() {
  if (!pickedSource || !session.connected) return;
  // What the picker marked as unreadable is never started.
  if (pickedSource->unreadableDepth != 0) {
    setToast(unreadableText(*pickedSource, pickedSource->unreadableDepth));
    return;
  }
  // Reset before the sender starts. A flag left from an earlier share would end this one at the
  // next frame, and a reset after start could wipe out an end reported straight away.
  shareEnded = false;
  shareAudioWarned = false;
  // The house sees the program's name, never a window's own title.
  const std::string app = vl::wideToUtf8(pickedSource->app);
  session.shareScreen(app);
  screenShare.start(*pickedSource, options.share, shareNetwork(), [this] {
    shareEnded = true;
    wakeUiThread();
  });
  closeModal();
  setToast("Transmitiendo " + app);
}

void AppWindow::stopShare(const std::string& toastText) {
  screenShare.stop();
  session.shareScreen("");
  if (modal == ModalKind::Share) closeModal();
  setToast(toastText);
}

void AppWindow::fillShare(RenderModel& model) {
  // Handled before model.sharing is read, so the frame already shows the share as stopped. The
  // exchange makes each reported end count once, however many frames follow.
  if (shareEnded.exchange(false)) {
    // Never a silent empty stream: the sharer hears why it ended.
    const int32_t depth = screenShare.unreadableDepth;
    stopShare(depth == 0 ? std::string("Se cerró la ventana que transmitías")
                         : unreadableText(screenShare.source, depth));
  }
  model.sharing = screenShare.running;
  if (model.sharing) {
    std::vector<std::string> viewers;
    {
      std::lock_guard<std::mutex> lock(session.streamMutex);
      viewers = session.streamViewers;
    }
    for (const std::string& id : viewers) {
      // A viewer the house state does not know is left out, so viewerNames can be shorter than the
      // viewer list.
      auto it = model.house.users.find(id);
      if (it != model.house.users.end()) model.viewerNames.push_back(it->second.name);
    }
    // The flag limits this to one toast per started share; without it every frame would show it
    // again. A restart through an option change does not reset it.
    if (screenShare.audio.failed && !shareAudioWarned) {
      shareAudioWarned = true;
      setToast("Este sistema no permite transmitir el audio (hace falta PulseAudio o PipeWire)");
    }
  }
  // The scout is stopped here, by the first frame without the picker, so whatever closes the
  // dialog need not do it. Nothing below is filled in for such a frame.
  if (modal != ModalKind::Share) {
    scout.stop();
    return;
  }

  model.shareWindows = shareTab == 1;
  model.sharePage = sharePage;
  model.shareHeight = options.share.height;
  model.shareFps = options.share.fps;
  model.shareText = options.share.text;
  model.shareAudio = options.share.audio;
  model.shareHardware = options.share.hardware;
  const std::vector<ShareScout::Found> list =
      scout.list(shareTab == 1 ? ShareScout::kWindows : ShareScout::kMonitors);
  for (const ShareScout::Found& f : list) {
    // The tile is not yet added, so the current size is its index: with two tiles already in the
    // list, a match selects 2. A source picked on the other tab matches nothing here.
    if (pickedSource && sameSource(*pickedSource, f.source))
      model.shareSelected = static_cast<int32_t>(model.shareTiles.size());
    model.shareTiles.push_back(RenderModel::Tile{
        f.source.title, utf8ToWide(sizeText(f.source.width, f.source.height)), f.thumbnail,
        programUnknown(f.source),
        f.source.unreadableDepth ? utf8ToWide(unreadableText(f.source, f.source.unreadableDepth)) : u""});
  }
  model.sharePickedNoSound = pickedSource && programUnknown(*pickedSource);

  // The sender's ceiling for the picked size in the chosen box.
  const int32_t w = pickedSource ? pickedSource->width : 1920;
  const int32_t h = pickedSource ? pickedSource->height : 1080;
  const PictureSize box = shareBox(options.share.height);
  const PictureSize fit = fitInside(w, h, box.width, box.height);
  // Rated for the fitted picture rather than the whole box, in millions of bits: 12,340,000 bits
  // per second is shown as 12.3.
  const double mbps = shareMaxRate(fit.width, fit.height, options.share.fps) / 1'000'000.0;
  model.shareEstimate = utf8ToWide("Hasta " + oneDecimal(mbps) +
                                   " Mbps de subida por cada persona que mira, desde la PC que tiene la casa abierta");

  const ShareStats stats = screenShare.currentStats();
  // Without a picture size from the sender there are no figures to show, so the line names only
  // the program.
  if (stats.width < 1) {
    model.shareStats = u"Transmitiendo " + screenShare.source.app;
  } else {
    model.shareStats = utf8ToWide(sizeText(stats.width, stats.height) + " \xC2\xB7 " + std::to_string(stats.fps) +
                                  " cuadros \xC2\xB7 " + oneDecimal(stats.bitsPerSecond / 1'000'000.0) +
                                  " Mbps \xC2\xB7 " + (stats.hardware ? "placa de video" : "procesador"));
  }
}

} // namespace vl

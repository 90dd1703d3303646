// The frame tick (walking, animation, the adaptive period) and the paint
// (one model per frame from a copy of the replica). The session's state
// lock is held for one read, change or copy at a time, never while drawing
// or sending.
#include "shell/app_window.h"

#include "model/catalog.h"
#include "model/map_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vl {
namespace {

// walkStep multiplies this by the tick's length, so a 33 ms tick moves the character about 5
// units.
constexpr float kWalkSpeed = 150.0f; // world units per second
// About one over the square root of two. It scales each axis when two directions are held, 150 to
// about 106, so a diagonal covers the same ground per second as a straight walk.
constexpr float kDiagonal = 0.7071f;
constexpr int64_t kNudgeShowMs = 1800;
constexpr int64_t kIdleAfterMs = 1500;
constexpr int64_t kAloneToastEveryMs = 30000;

} // namespace

// Picks the timer period in milliseconds, and the first case that holds wins. With nothing going
// on, a mic level of exactly 0.04 and the last activity exactly 1500 ms ago, both strict
// comparisons fail and the result is 250 when the line is Offline, otherwise 200. An unknown power
// state therefore gets 200.
int framePeriod(const FramePace& p) {
  if (p.fast) return 15;
  if (p.busy) return 33;
  if (p.nudges || p.speaking || p.micLevel > 0.04f || p.sinceActivityMs < kIdleAfterMs) return 33;
  return p.ac == AcLine::Offline ? 250 : 200;
}

// Shortens the wait at once instead of leaving it to the next tick, which could be 250 ms away. It
// never slows the timer: a period of 200 becomes 33, while 15 stays. In the tray only the time is
// noted and the timer is left alone.
void AppWindow::bumpActivity() {
  lastActivityMs = clock.steadyNow();
  if (!hiddenInTray && frameIntervalMs > 33) {
    frameIntervalMs = 33;
    if (port.setTimer) port.setTimer(kFrameTimer, 33);
  }
}

void AppWindow::walkStep(float dt) {
  // Entries 3 and 1 drive x, entries 2 and 0 drive y. Opposite keys held together cancel to 0 and
  // count as no key on that axis.
  const int dx = int{walkKeys[3]} - int{walkKeys[1]};
  const int dy = int{walkKeys[2]} - int{walkKeys[0]};
  std::lock_guard<std::mutex> lock(session.stateMutex);
  auto it = session.replica.users.find(session.config.userId);
  if (it == session.replica.users.end()) return;
  UserState& own = it->second;
  if (dx == 0 && dy == 0) {
    // With no key held, a path still being followed keeps its moving flag, so this idle case
    // doesn't interrupt a walk started by a click.
    if (own.path.empty()) own.moving = false;
    return;
  }
  if (!own.drawValid) return;
  // The keys take over from a clicked walk. Left in place, the old path would compete with the
  // position written below.
  own.path.clear();
  float speed = kWalkSpeed * dt;
  if (dx != 0 && dy != 0) speed *= kDiagonal;
  const MapGrid& grid = session.replica.navGrid ? *session.replica.navGrid : MapGrid::instance();
  Vec2 start{own.drawX, own.drawY};
  // A character may stand where the grid no longer allows it. Starting from the nearest walkable
  // point keeps it from being stuck with every step refused.
  if (!grid.isFootprintWalkable(start.x, start.y, 3)) start = grid.clampToNearestWalkable(start.x, start.y);
  const float stepX = static_cast<float>(dx) * speed;
  const float stepY = static_cast<float>(dy) * speed;
  const Vec2 candidate{start.x + stepX, start.y + stepY};
  Vec2 chosen = start;
  // Tries the full step, then x alone, then y alone, so a diagonal walk slides along a wall. At dt
  // 0.033 a diagonal step is about 3.5 units on each axis; if the wall blocks x, only the 3.5 on y
  // is kept. If all three fail, the start point stands.
  if (grid.isFootprintWalkable(candidate.x, candidate.y, 4))
    chosen = candidate;
  else if (stepX != 0 && grid.isFootprintWalkable(candidate.x, start.y, 4))
    chosen = Vec2{candidate.x, start.y};
  else if (stepY != 0 && grid.isFootprintWalkable(start.x, candidate.y, 4))
    chosen = Vec2{start.x, candidate.y};
  // On a diagonal both magnitudes are 1, so the tie goes to the horizontal facing.
  if (std::abs(dx) >= std::abs(dy))
    own.facing = dx > 0 ? 2 : 1;
  else
    own.facing = dy < 0 ? 3 : 0;
  // Set even when the step was blocked, so pushing against a wall still counts as moving and keeps
  // the fast period.
  own.moving = true;
  // The real and the drawn position move together, leaving no gap for the animation to close.
  own.x = own.drawX = chosen.x;
  own.y = own.drawY = chosen.y;
}

// One timer tick. The walk comes before the animation update and the position stream, so both see
// this tick's position. The period for the next ticks is chosen last, from what the earlier steps
// found out.
void AppWindow::onAnimTick() {
  const int64_t now = clock.steadyNow();
  // Unsigned, so a clock that went back gives a huge step, then the cap.
  const uint64_t elapsed = static_cast<uint64_t>(now) - static_cast<uint64_t>(lastTickMs);
  // The cap bounds the walk after a stall: a 5 second pause counts as 0.1 s, so the character
  // moves 15 units and not 750.
  const float dt = std::min(static_cast<float>(static_cast<double>(elapsed) / 1000.0), 0.1f);
  // Updated before the tray check, so ticks spent hidden don't pile up into one long step when the
  // window returns.
  lastTickMs = now;
  if (hiddenInTray) return;

  showSessionNotices(now);
  walkStep(dt);
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    session.replica.updateAnimations(dt, clock.systemNow(), session.config.userId, clock);
  }
  session.streamPosition(false);

  bool nudgesShown = false;
  {
    std::lock_guard<std::mutex> lock(toastMutex);
    // onNudge appends to this list from the session's thread, hence the lock. A nudge aged exactly
    // 1800 ms still stays for this tick.
    std::erase_if(nudges, [&](const NudgeEvent& n) {
      return static_cast<uint64_t>(now) - static_cast<uint64_t>(n.receivedMs) >
             static_cast<uint64_t>(kNudgeShowMs);
    });
    nudgesShown = !nudges.empty();
  }

  if (std::vector<std::string> unsent = session.takeUnsentChats(); !unsent.empty())
    giveBackUnsent(unsent);
  if (!session.alone) {
    // Zero means no warning has been given in this spell. Clearing it here lets the next loss show
    // its toast at once, while a lasting one repeats it every 30 seconds.
    aloneToastMs = 0;
  } else if (aloneToastMs == 0 || now - aloneToastMs >= kAloneToastEveryMs) {
    aloneToastMs = now;
    setToast("Perdí a los demás: sigo con la casa en esta PC");
  }

  if (session.connected) {
    // Presence is announced once per connection. The flag falls when the connection does, so a
    // reconnect announces it again.
    if (!presenceSentOnConnect) {
      presenceSentOnConnect = true;
      onPresenceTick(true);
    }
  } else {
    presenceSentOnConnect = false;
  }

  // Needs both a focused field and a window known to be in front. Without the isForeground
  // callback it stays false.
  voice.typingInField = focus != Field::None && port.isForeground && port.isForeground();
  // A focused field counts as activity on every tick, which keeps the period from dropping to the
  // idle values while it has the focus.
  if (focus != Field::None) lastActivityMs = now;
  {
    // Living is the fallback until the own user appears in the replica.
    uint8_t room = static_cast<uint8_t>(RoomId::Living);
    {
      std::lock_guard<std::mutex> lock(session.stateMutex);
      auto it = session.replica.users.find(session.config.userId);
      if (it != session.replica.users.end()) room = static_cast<uint8_t>(it->second.room);
    }
    voice.senderId = session.sessionId.load();
    voice.room = room;
  }

  // Read once, so the comparison, the message and the frame pace below all use the same value.
  const bool speaking = voice.speaking;
  if (speaking != lastSentSpeaking) {
    lastSentSpeaking = speaking;
    std::string label;
    bool manual = false;
    {
      std::lock_guard<std::mutex> lock(session.stateMutex);
      auto it = session.replica.users.find(session.config.userId);
      // The reference is good only under the lock, so label and manual are copied out and the
      // sending happens after it is released. Before the replica holds the own user, localUser
      // supplies them.
      const UserState& own = it != session.replica.users.end() ? it->second : session.localUser;
      label = own.label;
      manual = own.manual;
    }
    session.sendPresence(label, manual, voice.muted, voice.deafened, speaking);
    bumpActivity();
  }

  sendMatchInput(false);

  bool fast = false;
  bool emote = false;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    for (const auto& [id, u] : session.replica.users) {
      // Any member counts, not just the own one. The gap is the sum of both axes: 0.6 and 0.6 give
      // 1.2 and ask for the fast period, 0.5 and 0.5 don't.
      if (u.moving || std::fabs(u.x - u.drawX) + std::fabs(u.y - u.drawY) > 1.0f) fast = true;
      if (!u.emote.empty()) emote = true;
    }
  }
  // An open match also runs at the fast period, unless a dialog is up.
  if (!fast) fast = view == MainView::Games && openMatchId != 0 && modal == ModalKind::None;

  FramePace pace;
  pace.fast = fast;
  pace.busy = wizardOn || panel == PanelKind::Emotes || !watchedId.empty() || voice.micTest ||
              modal == ModalKind::Settings || modal == ModalKind::Card || emote;
  pace.nudges = nudgesShown;
  pace.speaking = speaking;
  pace.micLevel = voice.level;
  // bumpActivity above may have stored a time later than now. The difference is signed, so it
  // turns slightly negative and still reads as recent activity.
  pace.sinceActivityMs = now - lastActivityMs;
  pace.ac = port.acLine ? port.acLine() : AcLine::Unknown;
  const int period = framePeriod(pace);
  // The timer is set again only when the period changes, not on every tick.
  if (period != frameIntervalMs && windowUp) {
    frameIntervalMs = period;
    if (port.setTimer) port.setTimer(kFrameTimer, period);
  }
  if (port.invalidate) port.invalidate();
}

// Marks speakers on the paint's copy, so the replica is not touched. The saved volumes do go to
// the voice side, translated from user id to the current session id.
void AppWindow::markVoices(HouseState& copy) {
  const int64_t now = clock.steadyNow();
  const std::string& me = session.config.userId;
  std::lock_guard<std::mutex> lock(voice.peersMutex);
  for (auto& [id, u] : copy.users) {
    if (id != me) {
      auto it = voice.peerStreams.find(u.sessionId);
      // A last packet 349 ms old still shows the member as speaking, one 350 ms old doesn't.
      if (it != voice.peerStreams.end() && now - it->second.lastPacketMs <= 349) u.speaking = true;
    }
    auto vol = options.volumes.find(id);
    if (vol != options.volumes.end()) voice.userVolumes[u.sessionId] = std::clamp(vol->second, 0.0f, 2.0f);
  }
}

// Recounts from the whole chat each time. With a read mark of 10 and messages 9, 11 and 12 in a
// channel, 11 being the own one, the result is 1. While disconnected the last counts stay as they
// were.
void AppWindow::countUnread(const HouseState& copy) {
  if (!session.connected || session.sessionId == 0) return;
  const uint64_t latest = copy.chat.empty() ? 0 : copy.chat.back().id;
  const std::string& me = session.config.userId;
  // The first time the own user is seen, everything already in the chat counts as read. Without
  // this mark the old history would show up as unread.
  if (!readMarksReady && copy.users.count(me)) {
    lastReadId.fill(latest);
    readMarksReady = true;
  }
  // Looking at a channel in the foreground window marks it read. The mark is the newest id of the
  // whole chat, which works because ids are compared before the channel.
  if (view == MainView::Chat && port.isForeground && port.isForeground() && channel >= 0 &&
      channel < 4)
    lastReadId[static_cast<size_t>(channel)] = latest;
  const auto& names = kChatChannels();
  for (size_t i = 0; i < names.size(); ++i) {
    int32_t n = 0;
    for (const ChatMessage& m : copy.chat)
      if (m.id > lastReadId[i] && m.channel == names[i] && m.authorId != me) ++n;
    // The read marks and the counts share the index order of kChatChannels, so a change to that
    // list must keep both arrays in step.
    unread[i] = n;
  }
}

// Gathers the frame's data, taking each lock in turn and releasing it before the next. It also has
// effects: it can end a watched stream, forget a closed match, clear the hover and hand a picture
// to the renderer.
RenderModel AppWindow::buildModel() {
  RenderModel m;
  {
    HouseState copy;
    {
      std::lock_guard<std::mutex> lock(session.stateMutex);
      copy = session.replica;
    }
    m.house = std::move(copy);
  }
  markVoices(m.house);
  countUnread(m.house);

  m.myId = session.config.userId;
  m.hosting = session.hosting;
  m.connected = session.connected;
  m.wrongKey = session.authFailed;
  m.portBusy = session.portBusy;
  m.voiceUdp = session.udpConfirmed;
  {
    std::lock_guard<std::mutex> lock(session.statusMutex);
    m.hasHouseKey = !session.config.houseKey.empty();
    m.sessionStatus = session.statusText;
    m.peers = session.config.peers;
  }
  m.role = static_cast<int32_t>(session.config.role);
  m.port = session.config.port;
  m.internet = options.internet;
  m.mapState = static_cast<int32_t>(session.portMapper.status());
  m.localIps = localAddresses;

  m.pinned = pinned;
  m.lightMode = lightMode;
  m.modal = modal;
  m.settingsPage = settingsPage;
  m.cardUserId = cardUserId;
  m.view = view;
  m.panel = panel;
  m.wizard = wizardOn;
  m.wizardJoin = wizardJoining;
  m.wizardStep = wizardStep;
  m.wizardNotice = options.profileNotice;
  m.channel = channel;
  m.chatScroll = chatScroll;
  m.sidebarScroll = sideScroll;
  m.unread = unread;
  m.editingId = editingMessageId;
  m.olderMessages = olderMessages;
  m.searchHits = searchResults;
  m.mostPlayed = played;
  m.botDraft = botDraft;
  m.teamSize = matchSize;
  m.pttKeyArmed = capturingPttKey;
  m.watchedId = watchedId;
  m.streamSize = streamSize;
  m.addItemPicture = itemPicture;
  m.addItemW = itemWidth;
  m.addItemH = itemHeight;
  m.addItemWall = itemWall;
  m.decorMode = decorMode;
  m.zoom = zoom;
  m.decorKind = decorKind;
  m.movingPropId = decorMoveId;
  m.ghostFlip = decorFlip;
  m.decorTab = decorTab;
  m.decorPage = decorPage;
  m.posterSlot = posterSlot;
  m.posterPreset = posterPreset;
  m.cursor = mousePos;
  m.fields = fields;
  m.focus = focus;
  m.muted = voice.muted;
  m.deafened = voice.deafened;
  m.pushToTalk = voice.pushToTalk;
  m.megaphone = voice.megaphone;
  m.micTest = voice.micTest;
  m.micLevel = voice.level;

  m.sounds = options.sounds;
  m.shareGame = options.shareGame;
  m.shareMusic = options.shareMusic;
  m.pttKey = options.pttKey;
  m.micGain = options.micGain;
  m.outputVolume = options.outputVolume;
  m.soundsVolume = options.soundsVolume;
  m.vadThreshold = options.vadThreshold;
  m.autoSensitivity = options.autoSensitivity;
  m.noiseReduction = options.noiseReduction;
  m.streamVolume = options.streamVolume;
  m.volumes = options.volumes;
  // The device names are filled only for the settings page that is open with number 3; otherwise
  // the model keeps its defaults.
  if (modal == ModalKind::Settings && settingsPage == 3) {
    m.inputDevice = options.inputDevice;
    m.outputDevice = options.outputDevice;
  }
  m.soundServer = soundServer;
  m.lastProgram = foregroundProgram;
  if (themes) {
    if (modal == ModalKind::Settings) m.themeNames = themes->names();
    m.theme = themes->theme;
    m.styleErrors = themes->sheet.errors();
  }
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    m.myStatus = session.localUser.status;
  }
  if (m.connected) {
    m.pingMs = session.pingMs;
    m.historyAvailable = session.history.isOpen();
  }
  {
    std::lock_guard<std::mutex> lock(session.matchesMutex);
    m.matches = session.matches;
  }
  // The controls stay for 2.5 seconds after the last mouse move, and for as long as a slider is
  // being dragged.
  m.streamControls =
      clock.steadyNow() - lastMouseMoveMs < 2500 || !draggedSlider.empty();
  {
    std::lock_guard<std::mutex> lock(toastMutex);
    m.toast = toast;
    m.toastUntil = toastUntilMs;
    m.nudges = nudges;
  }

  // The hovered action belonged to the areas of the previous dialog state, so it is dropped when
  // the dialog changes.
  if (modal != lastPaintedModal) hoverAction.clear();
  lastPaintedModal = modal;
  m.hoverId = hoverAction;
  m.hoverUser = hoverUser;
  m.hoverProp = hoverProp;

  if (openMatchId != 0) {
    m.match = currentMatch();
    // Id 0 means the match is gone. Resetting before the copy below lets this same frame show it
    // as closed.
    if (m.match.id == 0) openMatchId = 0;
  }
  m.openMatchId = openMatchId;

  if (!watchedId.empty()) {
    auto it = m.house.users.find(watchedId);
    // The watched member left or stopped streaming. Both model fields were copied earlier, before
    // watch changed them, so they are copied again.
    if (it == m.house.users.end() || it->second.stream.empty()) {
      watch("");
      m.watchedId = watchedId;
      m.streamSize = streamSize;
    }
    it = m.house.users.find(watchedId);
    if (it != m.house.users.end() && !it->second.stream.empty()) {
      // The newest decoded picture, moved (never copied) to the renderer.
      Picture newest;
      {
        std::lock_guard<std::mutex> lock(viewer.mutex);
        // Taking the picture and leaving an empty one means a frame without news uploads nothing.
        // The renderer is called after the lock is released, so the upload doesn't hold up whoever
        // fills the picture.
        if (!viewer.picture.bytes.empty()) newest = std::move(viewer.picture);
        viewer.picture = Picture{};
      }
      if (!newest.bytes.empty())
        renderer.setStreamFrame(newest.width, newest.height, std::move(newest.bytes));
    }
    // Deafening silences the stream too. The volume is taken from the options again on the next
    // paint after it ends.
    if (voice.deafened) {
      viewer.volume = 0;
      viewer.speaker.volume = 0;
    } else {
      viewer.volume = options.streamVolume;
      viewer.speaker.volume = std::clamp(options.streamVolume, 0.0f, 2.0f);
    }
  }
  m.noVideoDecoder = viewer.status == 2;

  fillShare(m);

  m.cursorOverWorld = overWorld(mousePos);
  // Checked against the model's own house, so the verdict matches the furniture in this same
  // frame.
  if (decorMode && !decorKind.empty()) m.placementError = placementErrorAt(m.house, mousePos);
  return m;
}

// The click areas are collected apart and replace the old ones after drawing, so hits matches the
// latest paint. If nothing could be drawn they become empty.
bool AppWindow::onPaint(void* cairoContext, int width, int height) {
  const float scale = dpiScale();
  RenderModel model = buildModel();
  UiHitAreas frameHits;
  const bool ok = drawFrame(model, cairoContext, width, height, scale, frameHits);
  hits = std::move(frameHits);
  return ok;
}

bool AppWindow::drawFrame(const RenderModel& model, void* cairoContext, int width, int height,
                          float scale, UiHitAreas& frameHits) {
  if (!cairoContext || !renderer.ensureDeviceResources()) return true; // nothing drawn
  CanvasTarget& target = *renderer.windowTarget;
  if (target.width != width || target.height != height) renderer.resizeWindowTarget(width, height);
  // The paint lends its context for this frame only.
  auto* cr = static_cast<cairo_t*>(cairoContext);
  // The extra reference is the one given up when target.cr is emptied below, so the caller's own
  // stays intact.
  gfx::retain(cr);
  target.cr = Ref<cairo_t>(cr);
  // The scene is laid out in unscaled units: 1800 pixels at scale 1.5 make a width of 1200.
  renderer.drawScene(target, renderer.sprites, model, static_cast<float>(width) / scale,
                     static_cast<float>(height) / scale, frameHits);
  // The state must be read before the context is let go. After a failure the device resources are
  // dropped, and the next frame asks for them again.
  const bool ok = targetOk(target);
  target.cr = {};
  if (!ok) renderer.discardDeviceResources();
  return ok;
}

} // namespace vl

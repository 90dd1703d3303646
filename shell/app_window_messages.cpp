// What the window does with each thing the desktop reports: clicks, the
// wheel, character input, timers, the tray, the hotkeys, locking and
// suspend, and the wake from worker threads.
#include "shell/app_window.h"

#include "model/catalog.h"

#include <algorithm>

namespace vl {
namespace {

// Carries desktop events into the window's state, the match input and the repaint. Keys and the
// left button share the bits of matchKeys: a press sets one, a release or loss of focus clears it,
// and each such change is sent to the host at once. The session's matches and user are read under
// their mutexes, and the lock is released before the window acts on what it read. onWake gathers
// what the worker threads have finished and completes a pending join of the user's own match.
bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The match key a released key lets go of; 0 for other keys.
int matchBitOf(int32_t vk) {
  // Must cover the same keys as matchBit, which sets the bits on a press.
  switch (vk) {
  case 32: return kMatchAction;          // Space
  case 37: case 'A': return kMatchLeft;  // Left, A
  case 38: case 'W': return kMatchUp;    // Up, W
  case 39: case 'D': return kMatchRight; // Right, D
  case 40: case 'S': return kMatchDown;  // Down, S
  default: return 0;
  }
}

} // namespace

void AppWindow::onResize(int width, int height) {
  // Windows reports a size of 0 by 0 for a minimised window; the target then keeps its last usable
  // size.
  if (width <= 0 || height <= 0) return;
  clientWidth = width;
  clientHeight = height;
  renderer.resizeWindowTarget(width, height);
}

void AppWindow::onSurfaceLost() { renderer.discardDeviceResources(); }

void AppWindow::onFocusOut() {
  // Once the focus is gone, key releases go to another window, so held keys are let go here.
  // Otherwise the walk and the match input would go on.
  walkKeys = {};
  if (matchKeys != 0) {
    matchKeys = 0;
    sendMatchInput(true);
  }
  voice.typingInField = false;
}

void AppWindow::onKeyUp(int32_t vk) {
  if (view == MainView::Games && openMatchId != 0 && modal == ModalKind::None) {
    const int bit = matchBitOf(vk);
    // Only a bit that is set is cleared and sent, so a key pressed before the match opened causes
    // no message.
    if (bit != 0 && (matchKeys & bit) != 0) {
      matchKeys &= ~bit;
      sendMatchInput(true);
    }
  }
  // Done in every view, because the walk may have begun before the view changed.
  setWalkKey(vk, false);
}

void AppWindow::onChar(char16_t unit) {
  const int32_t f = focus;
  // Enter submits the focused field. Without one it moves the wizard on, or puts the focus in the
  // chat field outside the games view and dialogs.
  if (unit == 13) {
    if (f != Field::None) {
      submit(f);
    } else if (wizardOn) {
      startStep(1);
    } else if (modal == ModalKind::None && view != MainView::Games) {
      focus = Field::Chat;
      walkKeys = {};
    }
    onTyped();
    return;
  }
  if (f == Field::None) return;
  TextField& field = fields[static_cast<size_t>(f)];
  if (unit == 8) {
    // Without a selection, the character before the caret is selected and erased, both units of it
    // if it is a surrogate pair.
    if (!field.eraseSelection() && field.caret > 0) {
      size_t back = 1;
      if (field.caret >= 2 && isLowSurrogate(field.text[field.caret - 1]) &&
          isHighSurrogate(field.text[field.caret - 2]))
        back = 2;
      field.anchor = field.caret - back;
      field.eraseSelection();
    }
    onTyped();
    return;
  }
  // Ctrl combinations also arrive as control characters, Ctrl+A as 1 and Ctrl+V as 22.
  // onEditingKey has handled those keys, so they must not be inserted as text.
  if (unit < 32 || unit == 127) return;
  field.insert(std::u16string(1, unit));
  onTyped();
}

void AppWindow::onTimer(int id) {
  if (id == kFrameTimer)
    onAnimTick();
  else if (id == kPresenceTimer)
    onPresenceTick(false);
}

void AppWindow::onButtonDown(int button, int x, int y) {
  switch (button) {
  case 1:
    onLeftClick(x, y);
    break;
  case 2:
    // Mouse buttons are passed on as their Windows key codes, 4 for the middle and 5 and 6 for the
    // side ones, so they can be captured like keys.
    captureKey(4);
    if (port.invalidate) port.invalidate();
    break;
  case 3:
    onRightClick(x, y);
    break;
  case 8:
  case 9:
    captureKey(button == 8 ? 5 : 6);
    if (port.invalidate) port.invalidate();
    break;
  default:
    break;
  }
}

void AppWindow::onButtonUp(int button, int, int) {
  if (button != 1) return;
  dropSlider();
  if (matchKeys & kMatchAction) {
    matchKeys &= ~kMatchAction;
    sendMatchInput(true);
  }
}

void AppWindow::onLeftClick(int x, int y) {
  if (port.focus) port.focus();
  const float scale = dpiScale();
  mousePos = Vec2{static_cast<float>(x) / scale, static_cast<float>(y) / scale};
  bumpActivity();

  const HitArea* hit = hits.actionAt(mousePos);
  // The id is copied, so it stays valid if the action it starts replaces the hit areas.
  const std::string id = hit ? hit->id : std::string();

  // A click outside a field's own area gives the focus back to the default, the chat field in the
  // chat view and none elsewhere. With position 0, rfind tests only the prefix.
  if (id.rfind("focus:", 0) != 0 && !wizardOn) {
    const int32_t wanted =
        view == MainView::Chat && modal == ModalKind::None ? Field::Chat : Field::None;
    if (wanted != focus) {
      focus = wanted;
      walkKeys = {};
    }
  }
  // An action area wins over the match and the house behind it.
  if (!id.empty()) {
    run(id);
  } else if (view == MainView::Games && openMatchId != 0 && modal == ModalKind::None) {
    if (!(matchKeys & kMatchAction)) {
      matchKeys |= kMatchAction;
      sendMatchInput(true);
    }
  } else if (view == MainView::House && !wizardOn) {
    onWorldClick(mousePos);
  }
  if (port.invalidate) port.invalidate();
}

void AppWindow::onMouseWheel(int d) {
  if (modal != ModalKind::None) return;
  // The wheel's direction; it hides the member of the same name that onSleep tests.
  const bool away = d > 0;
  // Both the sounds panel and the decor panel page through decorPage. Only the lower end is
  // limited here.
  auto turnPage = [&] { decorPage = std::max(0, decorPage + (away ? -1 : 1)); };
  if (panel == PanelKind::Sounds) {
    turnPage();
  } else if (view == MainView::Chat) {
    const bool overSide = hits.sidebarListRect.contains(mousePos.x, mousePos.y);
    // With a maximum of 1000, older messages are asked for once chatScroll is above 800, before
    // the end is reached.
    if (away && chatScroll > hits.chatMaxScroll - 200) loadOlder();
    // The max with 0 keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    if (overSide)
      sideScroll = std::clamp(sideScroll + (away ? -54.0f : 54.0f), 0.0f,
                              std::max(0.0f, hits.sidebarMaxScroll));
    else
      chatScroll = std::clamp(chatScroll + (away ? 64.0f : -64.0f), 0.0f,
                              std::max(0.0f, hits.chatMaxScroll));
  } else if (decorMode && hits.decorPanelRect.contains(mousePos.x, mousePos.y)) {
    turnPage();
  } else if (view == MainView::House && !wizardOn) {
    zoom = std::clamp(zoom + (away ? 1 : -1), 1, 5);
  }
  if (port.invalidate) port.invalidate();
}

void AppWindow::onDpiChanged(int) {
  // The target is made again at the new DPI by the next paint; the window
  // layer resizes the window.
  renderer.discardDeviceResources();
  if (port.invalidate) port.invalidate();
}

void AppWindow::onHotkey(int id) {
  switch (id) {
  case kHotkeyMute:
    toggleMute();
    break;
  case kHotkeyShow:
    // A window in the tray also needs its frame timer set again; a visible one is only brought
    // forward.
    if (hiddenInTray)
      restoreFromTray();
    else if (port.present)
      port.present();
    break;
  case kHotkeyDnd:
    toggleDndStatus();
    break;
  default:
    break;
  }
}

void AppWindow::onSessionLock(bool locked) {
  if (locked) {
    enterAway("PC bloqueada");
    sessionLocked = true;
  } else {
    if (away) leaveAway();
    sessionLocked = false;
  }
}

void AppWindow::onSleep(bool suspending) {
  if (suspending)
    enterAway("PC suspendida");
  else if (!sessionLocked && away)
    leaveAway();
}

// Built anew on each call, so the mute and DND labels show the current state. The room entries
// must stay in the order of RoomId, since onCommand turns their offset into one.
std::vector<TrayEntry> AppWindow::trayMenu() {
  bool dnd = false;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    dnd = session.localUser.status == UserStatus::Dnd;
  }
  const bool muted = voice.muted;
  return {
      {"Abrir Velmora", kTrayOpen},
      {"", 0},
      {"Modo Auto", kTrayAuto},
      {"Gaming Room", kTrayRoomFirst},
      {"Cocina", kTrayRoomFirst + 1},
      {"Estudio", kTrayRoomFirst + 2},
      {"Living", kTrayRoomFirst + 3},
      {"Patio", kTrayRoomFirst + 4},
      {"", 0},
      {muted ? "Desmutear Mic" : "Mutear Mic", kTrayMute},
      {dnd ? "Salir de No molestar" : "Activar No molestar (DND)", kTrayDnd},
      {"Salir", kTrayQuit},
  };
}

void AppWindow::onCommand(int id) {
  if (id == kTrayOpen) {
    restoreFromTray();
  } else if (id == kTrayAuto) {
    resumeAutoMode();
  } else if (id >= kTrayRoomFirst && id < kTrayRoomFirst + 5) {
    session.walkToRoom(static_cast<RoomId>(id - kTrayRoomFirst));
  } else if (id == kTrayMute) {
    toggleMute();
  } else if (id == kTrayDnd) {
    toggleDndStatus();
  } else if (id == kTrayQuit) {
    if (port.close) port.close();
  }
}

void AppWindow::restoreFromTray() {
  hiddenInTray = false;
  if (port.present) port.present();
  bumpActivity();
  // Must change together with the timer: setWalkKey compares it with 15 to decide whether the
  // timer needs setting.
  frameIntervalMs = 33;
  if (port.setTimer) port.setTimer(kFrameTimer, 33);
  if (port.invalidate) port.invalidate();
}

void AppWindow::setFullScreen(bool on) {
  if (watchedId.empty() || (streamSize == StreamSize::Full) == on) return;
  streamSize = on ? StreamSize::Full : StreamSize::Docked;
  if (port.setFullScreen) port.setFullScreen(on);
  lastMouseMoveMs = clock.steadyNow();
  if (port.invalidate) port.invalidate();
}

void AppWindow::joinOwnMatchSoon() {
  // Notes the matches the user already owns. Call it before asking for a new one, or the new match
  // could count as old and would not be joined.
  ownMatchesBefore.clear();
  {
    std::lock_guard<std::mutex> lock(session.matchesMutex);
    for (const Match& m : session.matches)
      if (m.owner == session.config.userId) ownMatchesBefore.insert(m.id);
  }
  joinOwnMatchPending = true;
}

void AppWindow::onWake() {
  // Cleared before the results are gathered, so the flag is not still set for one that arrives
  // meanwhile.
  wakePending = false;
  checkDownload();
  takeSearchAnswer();
  takeSoundServer();
  if (joinOwnMatchPending) {
    int32_t found = 0;
    {
      std::lock_guard<std::mutex> lock(session.matchesMutex);
      for (const Match& m : session.matches) {
        // If match 3 was noted before and the host now lists 3 and 7 as the user's, 7 is the new
        // one.
        if (m.owner == session.config.userId && !ownMatchesBefore.count(m.id)) {
          found = m.id;
          break;
        }
      }
    }
    // Until the host lists the new match, the next wake looks again.
    if (found != 0) {
      // Lowered once the match is found, so later wakes do not pull the user back into it.
      joinOwnMatchPending = false;
      ownMatchesBefore.clear();
      modal = ModalKind::None;
      openMatchId = found;
      walkKeys = {};
      matchKeys = 0;
      view = MainView::Games;
      panel = PanelKind::None;
      focus = Field::None;
      session.matchAction("MATCH_WATCH", found, nullptr, 0);
    }
  }
  bumpActivity();
  // Nothing is drawn while in the tray; restoreFromTray asks for the repaint.
  if (!hiddenInTray && port.invalidate) port.invalidate();
}

} // namespace vl

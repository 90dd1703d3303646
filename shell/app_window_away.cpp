// Away while the PC is locked or asleep, do not disturb, mute, deafen and
// handing the label back to the detection.
#include "shell/app_window.h"

namespace vl {

namespace {

// The own member's manual flag and label, from the replica or, before the
// first snapshot, from the local user: one read under the lock each.
bool ownManual(HostManager& s) {
  std::lock_guard<std::mutex> lock(s.stateMutex);
  auto it = s.replica.users.find(s.config.userId);
  return it != s.replica.users.end() ? it->second.manual : s.localUser.manual;
}

std::string ownLabel(HostManager& s) {
  std::lock_guard<std::mutex> lock(s.stateMutex);
  auto it = s.replica.users.find(s.config.userId);
  return it != s.replica.users.end() ? it->second.label : s.localUser.label;
}

} // namespace

void AppWindow::enterAway(const std::string& label) {
  if (away) return; // a suspend after a lock keeps what the lock saved
  away = true;
  preAwayMuted = voice.muted;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    preAwayStatus = session.localUser.status;
  }
  preAwayManual = ownManual(session);
  preAwayLabel = ownLabel(session);
  voice.muted = true;
  session.sendStatus(UserStatus::Away);
  session.sendPresence(label, false, true, voice.deafened, false);
  bumpActivity();
}

void AppWindow::leaveAway() {
  if (!away) return;
  away = false;
  voice.muted = preAwayMuted;
  session.sendStatus(preAwayStatus);
  if (preAwayManual) {
    session.sendPresence(preAwayLabel, true, voice.muted, voice.deafened, false);
    return;
  }
  // Game and music follow at the next tick.
  const PresenceDetection d = detectPresence();
  session.sendPresence(d.label, false, voice.muted, voice.deafened, voice.speaking);
  bumpActivity();
  if (port.invalidate) port.invalidate();
}

void AppWindow::resumeAutoMode() {
  const PresenceDetection d = detectPresence();
  session.sendPresence(d.label, false, voice.muted, voice.deafened, voice.speaking);
  bumpActivity();
  if (port.invalidate) port.invalidate();
}

void AppWindow::toggleDndStatus() {
  UserStatus status;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    status = session.localUser.status;
  }
  if (status == UserStatus::Dnd) {
    session.sendStatus(UserStatus::Available);
    setToast("Disponible");
  } else {
    session.sendStatus(UserStatus::Dnd);
    setToast("No molestar activado");
  }
  if (port.invalidate) port.invalidate();
}

void AppWindow::toggleMute() {
  voice.muted = !voice.muted;
  resendFlags();
}

void AppWindow::toggleDeaf() {
  // "Sin audio / Cocina" comes with the next presence tick.
  voice.deafened = !voice.deafened;
  resendFlags();
}

void AppWindow::resendFlags() {
  const bool manual = ownManual(session);
  session.sendPresence(ownLabel(session), manual, voice.muted, voice.deafened, false);
  bumpActivity();
  if (port.invalidate) port.invalidate();
}

} // namespace vl

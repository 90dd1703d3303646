// The start wizard, making the own house or joining one by code, switching
// the session to a room role, the invitation code and the peer list.
#include "shell/app_window.h"

#include "model/text.h"
#include "shell/room_rules.h"
#include "transport/invite.h"

#include <algorithm>

namespace vl {

namespace {

// The wizard moves through steps 0 to 3, and its last step makes or joins a room by the same
// routines that are used after setup. Both routines put the key or code into options and then call
// enterRoom, which applies the role and, outside the wizard, starts the session. Inside the wizard
// the start is left to startStep, so it happens once, after the room is settled. The role also
// decides how an invitation is built and where a changed peer list is stored.
std::string fieldText(const TextField& f) { return trimAscii(vl::wideToUtf8(f.text)); }

void selectAll(TextField& f) {
  f.anchor = 0;
  f.caret = f.text.size();
}

} // namespace

// Only a step forward is checked: leaving step 0 needs a name, and leaving step 3 needs a room.
// Going back is free.
void AppWindow::startStep(int delta) {
  if (delta > 0 && wizardStep == 0) {
    if (fieldText(fields[Field::ProfileName]).empty()) {
      setToast("Ponete un nombre");
      if (focus != Field::ProfileName) walkKeys = {};
      focus = Field::ProfileName;
      selectAll(fields[Field::ProfileName]);
      return;
    }
    saveProfile();
  } else if (delta > 0 && wizardStep == 3) {
    const bool joining = wizardJoining;
    const bool ok = joining ? joinRoom(fieldText(fields[Field::InviteCode])) : makeRoom();
    if (!ok) return; // the wizard stays on the house step; the routine said why
    // Cleared only after the room routine has returned, because enterRoom reads it to decide
    // whether to start the session itself.
    wizardOn = false;
    saveProfileField("setupDone", true);
    saveProfileField("look", options.look);
    session.start(options); // only prepared while the wizard was shown
    focus = view == MainView::Chat ? Field::Chat : Field::None;
    walkKeys = {};
    setToast(joining ? "Entrando a la sala..."
                     : "Tu sala está abierta. Invitá desde Ajustes > Sala y conexión");
    return;
  }
  // The sum is made in 64 bits so that a large delta cannot overflow before the clamp: step 0 with
  // -1 stays 0, step 2 with 5 ends at 3.
  wizardStep = static_cast<int32_t>(std::clamp<int64_t>(int64_t{wizardStep} + delta, 0, 3));
  if (wizardStep == 0) {
    if (focus != Field::ProfileName) {
      walkKeys = {};
      focus = Field::ProfileName;
      selectAll(fields[Field::ProfileName]);
    }
  } else {
    focus = Field::None;
    walkKeys = {};
  }
}

bool AppWindow::makeRoom() {
  if (options.homeKey.empty()) {
    // The key is made once; later only the room key field changes it.
    std::string key = makeHouseKey ? makeHouseKey() : randomHouseKey();
    if (key.empty()) {
      // No house without a key: nothing changes.
      setToast("No se pudo crear la clave de la sala");
      return false;
    }
    options.homeKey = std::move(key);
    // The result is not checked: if the write fails, the room still opens with the key held in
    // options for this run.
    saveProfileSecret("houseKey", options.homeKey);
  }
  enterRoom(RoomRole::Owner);
  return true;
}

bool AppWindow::joinRoom(const std::string& code) {
  Invite invite;
  invite.port = 7744;
  // Decoding serves only as a check here. The room is entered from the code's text, kept in
  // options.joinCode, which therefore has to be set before enterRoom.
  if (!Invite::decode(code, invite)) {
    setToast(code.empty() ? "Pegá el código que te pasó tu amigo" : "Ese código no está completo");
    return false;
  }
  options.joinCode = code;
  saveProfileSecret("joinCode", code);
  enterRoom(RoomRole::Guest);
  // Reached only on success, so a rejected code stays in the field to be corrected.
  fields[Field::InviteCode].clear();
  return true;
}

void AppWindow::enterRoom(RoomRole role) {
  // The share, the watched stream and the open match are left while the session still belongs to
  // the old house, before the role changes below.
  if (!wizardOn) {
    // Nothing of the old house comes along.
    if (screenShare.running) stopShare("Dejaste de transmitir");
    if (!watchedId.empty()) watch("");
    if (openMatchId != 0) {
      session.matchAction("MATCH_WATCH", 0, nullptr, 0);
      openMatchId = 0;
      matchKeys = 0;
    }
  }
  options.role = role;
  saveProfileField("role", role == RoomRole::Owner ? "owner" : "guest");
  applyRoom(options);
  if (!wizardOn) session.start(options);
}

std::string AppWindow::inviteCode() {
  const RoomRole role = session.config.role;
  // A guest passes on its own stored code; only an owner's code is put together from the session's
  // port, key and addresses.
  if (role == RoomRole::Guest) return options.joinCode;
  Invite invite;
  invite.port = session.config.port;
  std::vector<std::string> peers;
  {
    std::lock_guard<std::mutex> lock(session.statusMutex);
    // Key and peers are copied under one lock, so the code cannot mix values from before and after
    // a change.
    invite.key = session.config.houseKey;
    peers = session.config.peers;
  }
  const bool mapped = session.portMapper.status() == PortMapStatus::Mapped;
  const std::string external = mapped ? session.portMapper.externalAddress() : std::string();
  invite.addresses = inviteAddresses(HostManager::getLocalIpAddresses(), role, mapped, external, peers);
  return invite.encode();
}

void AppWindow::savePeers(const std::vector<std::string>& peers) {
  bool inCode = false;
  if (session.config.role == RoomRole::Guest) {
    // A guest's peers travel inside the code it passes on.
    std::string code = codeWithPeers(options.joinCode, peers);
    if (!code.empty()) {
      options.joinCode = std::move(code);
      saveProfileSecret("joinCode", options.joinCode);
      inCode = true;
    }
  }
  // Also taken by a guest whose code could not be rebuilt, so the list is still saved under its
  // own key.
  if (!inCode) {
    JsonValue list = JsonValue::Array{};
    for (const std::string& p : peers) list.push(p);
    saveProfileField("peers", list);
  }
  options.peers = peers;
  session.setPeersAndReconnect(peers);
}

void AppWindow::removePeer(int index) {
  std::vector<std::string> peers = session.getPeersCopy();
  if (index < 0 || static_cast<size_t>(index) >= peers.size()) return;
  peers.erase(peers.begin() + index);
  // Removing the last peer leaves the loopback address in its place, so an empty list is never
  // saved from here.
  if (peers.empty()) peers.push_back("127.0.0.1");
  savePeers(peers);
}

} // namespace vl

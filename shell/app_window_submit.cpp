// Enter in a text field (and the commit buttons that do the same), the chat
// composer, and the buttons of a chat message.
#include "shell/app_window.h"

#include "model/catalog.h"
#include "model/text.h"
#include "platform/net.h"

#include <algorithm>

namespace vl {
namespace {

std::string trimmed(const TextField& f) { return trimAscii(vl::wideToUtf8(f.text)); }

std::string channelName(int32_t channel) {
  return std::string(kChatChannels()[static_cast<size_t>(std::clamp(channel, 0, 3))]);
}

} // namespace

void AppWindow::submit(int32_t f) {
  if (f <= Field::None || f >= static_cast<int32_t>(Field::kCount)) return;
  TextField& field = fields[static_cast<size_t>(f)];
  const std::string t = trimmed(field);
  switch (f) {
  case Field::Chat:
    sendChatDraft(t);
    break;
  case Field::Note:
    session.addFridgeNote(t);
    field.clear();
    break;
  case Field::PeerAddress: {
    if (!net::parseIpv4(t)) {
      setToast("Eso no es una IP");
      break;
    }
    // A seventeenth address or a repeat is dropped without a word.
    if (auto peers = peersWith(session.getPeersCopy(), t)) savePeers(*peers);
    field.clear();
    break;
  }
  case Field::PosterTitle:
  case Field::PosterPhrase: {
    const std::string title = trimmed(fields[Field::PosterTitle]);
    if (title.empty()) break;
    session.setWallPoster(posterSlot, title, trimmed(fields[Field::PosterPhrase]), posterPreset);
    closeModal();
    break;
  }
  case Field::Background:
    applyTheme(themes ? themes->theme : std::string("oscuro"), t);
    break;
  case Field::RoomKey: {
    // A key that cannot be protected is not written; it still holds for
    // this run, and only a written key is reported as saved.
    const bool saved = saveProfileSecret("houseKey", t);
    options.houseKey = t;
    options.homeKey = t;
    {
      std::lock_guard<std::mutex> lock(session.statusMutex);
      session.config.houseKey = t;
    }
    session.setPeersAndReconnect(session.getPeersCopy());
    if (saved)
      setToast(t.empty() ? "La sala qued\xC3\xB3 sin clave"
                         : "Clave guardada. Pasales otra vez el c\xC3\xB3" "digo a tus amigos");
    break;
  }
  case Field::GameName:
    addGame(t);
    field.clear();
    break;
  case Field::ProfileName:
  case Field::ProfileBio:
    if (wizardOn)
      startStep(1);
    else
      commitProfile();
    break;
  case Field::BotName:
  case Field::BotGreeting:
    saveBot();
    break;
  case Field::BotTrigger:
  case Field::BotReply:
    addBotReply();
    break;
  case Field::SoundUrl:
    downloadSound();
    break;
  case Field::ItemName:
    saveItem();
    break;
  case Field::InviteCode:
    if (wizardOn)
      startStep(1);
    else if (joinRoom(t))
      setToast("Entrando a la sala...");
    break;
  case Field::Search:
    runFirstSearchRow();
    break;
  default: // the decor search filters while typing
    break;
  }
}

void AppWindow::commitProfile() {
  const bool named = !trimmed(fields[Field::ProfileName]).empty();
  const int failuresBefore = profileWriteFailures;
  saveProfile();
  // A blank name saves nothing; a write that failed keeps its error toast.
  if (!named)
    setToast("Ponete un nombre");
  else if (profileWriteFailures == failuresBefore)
    setToast("Perfil guardado");
}

void AppWindow::runFirstSearchRow() {
  RenderModel model;
  model.house = session.getStateCopy();
  model.myId = session.config.userId;
  model.fields = fields;
  const std::string id = firstSearchRowAction(model);
  if (!id.empty()) run(id);
}

std::string AppWindow::firstSearchRowAction(const RenderModel& model) const {
  // The rows the search box lists; a message hit carries no id.
  const std::vector<SearchRow> rows = renderer.searchRows(model);
  return rows.empty() ? std::string() : rows.front().id;
}

std::optional<std::vector<std::string>> AppWindow::peersWith(std::vector<std::string> peers,
                                                             const std::string& address) {
  if (peers.size() > 15 || std::find(peers.begin(), peers.end(), address) != peers.end())
    return std::nullopt;
  peers.push_back(address);
  return peers;
}

AppWindow::Draft AppWindow::readDraft(const std::string& t, bool editing, bool chatView) {
  // An edit in progress takes any text, commands included; an empty text
  // ends the edit and leaves the message as it was.
  if (editing) return {Draft::Edit, t};
  if (t.starts_with("/fondo")) return {Draft::Background, trimAscii(t.substr(6))};
  // "/tema" alone is the host's command.
  if (t.starts_with("/tema ")) return {Draft::Theme, trimAscii(t.substr(6))};
  if (t.empty()) return {Draft::Nothing, t};
  if (t[0] == '/') return {Draft::Command, t};
  return {chatView ? Draft::Chat : Draft::Bubble, t};
}

void AppWindow::sendChatDraft(const std::string& t) {
  const Draft d = readDraft(t, editingMessageId != 0, view == MainView::Chat);
  const std::string theme = themes ? themes->theme : std::string("oscuro");
  const std::string background = themes ? themes->background : std::string();
  switch (d.kind) {
  case Draft::Edit:
    if (!d.text.empty()) session.editMessage(editingMessageId, d.text);
    fields[Field::Chat].clear();
    editingMessageId = 0;
    return;
  case Draft::Background:
    applyTheme(theme, d.text);
    break;
  case Draft::Theme:
    applyTheme(d.text, background);
    break;
  case Draft::Nothing:
    break;
  case Draft::Command:
    session.sendCommand(d.text);
    break;
  case Draft::Chat:
    session.sendChat(channelName(channel), d.text);
    break;
  case Draft::Bubble:
    session.sendBubble(d.text);
    break;
  }
  if (d.kind != Draft::Nothing) lastSentText = t;
  fields[Field::Chat].clear();
  chatScroll = 0;
  // Enter in the house view's input line also leaves typing.
  if (view != MainView::Chat && focus != Field::None) {
    focus = Field::None;
    walkKeys = {};
  }
}

void AppWindow::giveBackUnsent(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  // Whatever is being typed now stays, after the lines given back.
  const std::string typing = trimmed(fields[Field::Chat]);
  if (!typing.empty()) text += " " + typing;
  fields[Field::Chat].set(utf8ToWide(text));
  setToast(lines.size() == 1 ? "Tu mensaje no se envió: volvió al cuadro de texto"
                             : "Tus mensajes no se enviaron: volvieron al cuadro de texto");
}

void AppWindow::editLastMessage() {
  const std::string ch = channelName(channel);
  std::optional<uint64_t> id;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    const std::vector<ChatMessage>& chat = session.replica.chat;
    auto it = std::find_if(chat.rbegin(), chat.rend(), [&](const ChatMessage& m) {
      return m.authorId == session.config.userId && m.channel == ch;
    });
    if (it != chat.rend()) id = it->id;
  }
  if (id) runMessageAction("msg-edit", *id);
}

void AppWindow::runMessageAction(const std::string& verb, uint64_t id) {
  std::optional<std::string> text;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    for (const ChatMessage& m : session.replica.chat)
      if (m.id == id) {
        text = m.text;
        break;
      }
  }
  if (text) {
    if (verb == "msg-del") {
      session.editMessage(id, "");
    } else if (verb == "msg-copy") {
      copyText(utf8ToWide(*text));
    } else if (verb == "msg-edit") {
      editingMessageId = id;
      fields[Field::Chat].set(utf8ToWide(*text));
    }
  }
  if (view == MainView::Chat && focus != Field::Chat) {
    focus = Field::Chat;
    walkKeys = {};
  }
}

} // namespace vl

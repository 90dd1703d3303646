// The dispatcher of the interface's action ids, and the view, channel and
// search changes that several ids and keys share.
#include "shell/app_window.h"

#include "model/catalog.h"
#include "model/text.h"
#include "shell/action_id.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace vl {
namespace {

using Row = void (*)(AppWindow&, const ActionId&);

// Gives the methods that take or keep a std::string their own copy, so that what is stored, such
// as draggedSlider or the pet, does not depend on how long the id lives.
std::string text(std::string_view s) { return std::string(s); }

// Forgets which walking keys are held. It is called where focus or view changes, so that a key
// still marked as held does not carry over into a text field or another view.
void releaseWalk(AppWindow& w) { w.walkKeys = {}; }

// Does nothing when no field has the focus, so a user who is walking keeps walking; the walking
// keys are let go only when a field really loses the focus.
void dropFocus(AppWindow& w) {
  if (w.focus == Field::None) return;
  w.focus = Field::None;
  releaseWalk(w);
}

// Focus on f with its whole text selected.
void focusWhole(AppWindow& w, int32_t f) {
  // Only a change of field lets go of the walking keys, but the text is selected again even when f
  // already has the focus.
  if (w.focus != f) {
    w.focus = f;
    releaseWalk(w);
  }
  TextField& field = w.fields[static_cast<size_t>(f)];
  // Caret at the end and anchor at 0 span the whole text; in an empty field both are 0 and nothing
  // is selected.
  field.caret = field.text.size();
  field.anchor = 0;
}

// The three fields belong together. A decorMoveId left behind would make onDecorClick send the
// next placement as a move of the old piece, and a leftover decorFlip would mirror a newly chosen
// one.
void dropDecorSelection(AppWindow& w) {
  w.decorKind.clear();
  w.decorMoveId.clear();
  w.decorFlip = false;
}

// Asking for the open panel closes it; asking for another replaces it in one step. The page
// returns to 0 in both cases.
void togglePanel(AppWindow& w, int32_t p) {
  w.panel = w.panel == p ? PanelKind::None : p;
  w.decorPage = 0;
}

void flip(std::atomic<bool>& flag) { flag.exchange(!flag.load()); }

// The rows of the dispatcher by exact verb.
const std::map<std::string_view, Row>& rows() {
  // Built once, on the first call. The keys are views of string literals, which last as long as
  // the program, and the lambdas capture nothing, so each converts to the plain function pointer
  // Row. Lookup is by the exact verb, which is why run handles the verbs matched by prefix before
  // it looks here.
  static const std::map<std::string_view, Row> table = {
      // Views, panels, focus and window.
      {"focus",
       [](AppWindow& w, const ActionId& a) {
         // The number comes from the id and later indexes fields, so negative values and kCount or
         // above are refused. A click on the field that already has the focus changes nothing,
         // which keeps its caret and selection.
         if (a.n < 0 || a.n >= static_cast<int32_t>(Field::kCount) || a.n == w.focus) return;
         w.focus = a.n;
         releaseWalk(w);
         // The chat field keeps its caret and draft, and None has no text to select. For the
         // others the focus is already set, so focusWhole only selects the text.
         if (a.n != Field::Chat && a.n != Field::None) focusWhole(w, a.n);
       }},
      {"type",
       [](AppWindow& w, const ActionId&) {
         if (w.focus == Field::Chat) return;
         w.focus = Field::Chat;
         releaseWalk(w);
       }},
      {"view",
       [](AppWindow& w, const ActionId& a) {
         // Any argument other than chat or games leads to the house.
         w.setView(a.arg == "chat" ? MainView::Chat : a.arg == "games" ? MainView::Games : MainView::House);
       }},
      {"search", [](AppWindow& w, const ActionId&) { w.openSearch(); }},
      {"panel",
       [](AppWindow& w, const ActionId& a) {
         // Sounds is written out apart from the other panels because opening it also takes the
         // focus from a text field, while closing it leaves the focus alone. An argument that
         // matches no name closes whatever panel is open.
         if (a.arg == "emotes") {
           togglePanel(w, PanelKind::Emotes);
         } else if (a.arg == "sounds") {
           if (w.panel == PanelKind::Sounds) {
             w.panel = PanelKind::None;
           } else {
             w.panel = PanelKind::Sounds;
             dropFocus(w);
           }
           w.decorPage = 0;
         } else if (a.arg == "rooms") {
           togglePanel(w, PanelKind::Rooms);
         } else if (a.arg == "status") {
           togglePanel(w, PanelKind::Status);
         } else {
           w.panel = PanelKind::None;
           w.decorPage = 0;
         }
       }},
      {"settings", [](AppWindow& w, const ActionId& a) { w.openSettings(a.n); }},
      {"close", [](AppWindow& w, const ActionId&) { w.closeModal(); }},
      // Areas that only keep a click from what lies under them.
      {"dock", [](AppWindow&, const ActionId&) {}},
      {"modal", [](AppWindow&, const ActionId&) {}},
      {"decor-panel", [](AppWindow&, const ActionId&) {}},
      {"channel", [](AppWindow& w, const ActionId& a) { w.openChannel(a.n); }},
      {"chat-end", [](AppWindow& w, const ActionId&) { w.chatScroll = 0; }},
      {"light", [](AppWindow& w, const ActionId& a) { w.lightMode = a.n; }},
      {"pin",
       [](AppWindow& w, const ActionId&) {
         // The port's functions may be unset, so each is tested before its call; pinned changes
         // even when the window system cannot keep the window above.
         w.pinned = !w.pinned;
         if (w.port.keepAbove) w.port.keepAbove(w.pinned);
       }},
      {"tray",
       [](AppWindow& w, const ActionId&) {
         // Hidden only where the tray icon or the show hotkey brings it
         // back; otherwise the window just goes to the task bar.
         const bool wayBack = (w.port.trayEmbedded && w.port.trayEmbedded()) ||
                              (w.port.hotkeyHeld && w.port.hotkeyHeld(kHotkeyShow));
         if (!wayBack) {
           if (w.port.iconify) w.port.iconify();
           return;
         }
         w.hiddenInTray = true;
         // The frame timer stops before the window hides, so it drives no frames while nothing can
         // be seen.
         if (w.port.killTimer) w.port.killTimer(kFrameTimer);
         if (w.port.hide) w.port.hide();
       }},
      {"start", [](AppWindow& w, const ActionId& a) { w.startStep(a.n); }},

      // Chat.
      {"link", [](AppWindow& w, const ActionId& a) { w.openLink(text(a.arg)); }},
      {"user", [](AppWindow& w, const ActionId& a) { w.openCard(text(a.arg)); }},
      {"voice",
       [](AppWindow& w, const ActionId& a) {
         Vec2 spot;
         {
           // The free spot is read from the replica under the lock, and teleport is called after
           // its release: stateMutex is not recursive, so a session method that takes it again on
           // this thread would deadlock.
           std::lock_guard<std::mutex> lock(w.session.stateMutex);
           spot = w.session.replica.freeSpot(a.n, w.session.config.userId);
         }
         w.session.teleport(spot.x, spot.y);
       }},
      {"watch", [](AppWindow& w, const ActionId& a) { w.watch(text(a.arg)); }},

      // House.
      {"mic", [](AppWindow& w, const ActionId&) { w.toggleMute(); }},
      {"deaf", [](AppWindow& w, const ActionId&) { w.toggleDeaf(); }},
      {"mega", [](AppWindow& w, const ActionId&) { flip(w.voice.megaphone); }},
      {"ptt", [](AppWindow& w, const ActionId&) { flip(w.voice.pushToTalk); }},
      {"status",
       [](AppWindow& w, const ActionId& a) {
         // The clamp keeps the cast inside the values 0 to 3; an id with 7 is sent as 3.
         w.session.sendStatus(static_cast<UserStatus>(std::clamp(a.n, 0, 3)));
         w.panel = PanelKind::None;
       }},
      {"go",
       [](AppWindow& w, const ActionId& a) {
         // setView also ends decor mode and drops a message being edited, so it runs only when the
         // house is not already showing. The modal and the panel are closed below for the case
         // where it is skipped.
         if (w.view != MainView::House || w.wizardOn) w.setView(MainView::House);
         w.modal = ModalKind::None;
         w.panel = PanelKind::None;
         if (a.arg == "mine")
           w.goToMyRoom();
         else
           w.session.walkToRoom(static_cast<RoomId>(std::clamp(a.n, 0, 15)));
       }},
      {"emote", [](AppWindow& w, const ActionId& a) { w.playEmote(text(a.arg)); }},
      {"decor",
       [](AppWindow& w, const ActionId&) {
         // Read before setView, which turns decor mode off. Read afterwards, it would be false
         // after each change of view, and the toggle could then only switch the mode on.
         const bool was = w.decorMode;
         if (w.view != MainView::House || w.wizardOn) w.setView(MainView::House);
         w.setDecorMode(!was);
       }},
      {"room",
       [](AppWindow& w, const ActionId& a) {
         // Outside the wizard this opens the room at once. Inside it the id only chooses between
         // joining and creating: joining puts the focus on the invite code, creating takes it from
         // any field.
         if (!w.wizardOn) {
           if (w.makeRoom()) w.setToast("Tu sala est\xC3\xA1 abierta");
           return;
         }
         w.wizardJoining = a.arg == "join";
         if (w.wizardJoining)
           focusWhole(w, Field::InviteCode);
         else
           dropFocus(w);
       }},

      // Sounds, pictures and shared files.
      {"sound", [](AppWindow& w, const ActionId& a) { w.session.sendSimple("SOUND", "id", text(a.arg)); }},
      {"sound-url", [](AppWindow& w, const ActionId&) { w.downloadSound(); }},
      {"sound-file",
       [](AppWindow& w, const ActionId&) {
         // An empty path means that no file was chosen, and nothing is added or reported.
         const std::filesystem::path p = w.pickFile("Audio");
         if (!p.empty()) w.addSound(p, AppWindow::stemOf(p));
       }},
      {"file-del",
       [](AppWindow& w, const ActionId& a) { w.session.sendSimple("FILE_DEL", "hash", text(a.arg)); }},
      {"add-item",
       [](AppWindow& w, const ActionId&) {
         const std::filesystem::path p = w.pickFile("Im\xC3\xA1genes");
         if (!p.empty()) w.addPicture(p);
       }},

      // Decor.
      {"tab",
       [](AppWindow& w, const ActionId& a) {
         // Page, search text and selected piece all refer to the tab being left, so they are reset
         // with it.
         w.decorTab = a.n;
         w.decorPage = 0;
         w.fields[Field::DecorSearch].clear();
         dropDecorSelection(w);
       }},
      {"page", [](AppWindow& w, const ActionId& a) {
         // The number is a step, negative to go back: on page 0 a step of -1 stays at 0, on page 2
         // it gives 1.
         w.decorPage = static_cast<int32_t>(std::max<int64_t>(0, int64_t{w.decorPage} + a.n));
       }},
      {"item",
       [](AppWindow& w, const ActionId& a) {
         // A second click on the new piece deselects it; on the piece being
         // moved it starts a new piece of that kind.
         const bool same = w.decorKind == a.arg;
         // Both flags must be taken before dropDecorSelection clears the fields they look at. With
         // a chair selected as a new piece, clicking chair gives same and not moving, so nothing
         // stays selected; while a chair is being moved, the same click selects chair again
         // without a decorMoveId.
         const bool moving = !w.decorMoveId.empty();
         dropDecorSelection(w);
         if (!same || moving) w.decorKind = text(a.arg);
       }},
      {"floor", [](AppWindow& w, const ActionId& a) { w.paintRoom(true, a.n); }},
      {"wall", [](AppWindow& w, const ActionId& a) { w.paintRoom(false, a.n); }},
      {"item-w", [](AppWindow& w, const ActionId& a) { w.itemWidth = std::clamp(a.n, 1, 4); }},
      {"item-h", [](AppWindow& w, const ActionId& a) { w.itemHeight = std::clamp(a.n, 1, 4); }},
      {"item-wall", [](AppWindow& w, const ActionId&) { w.itemWall = !w.itemWall; }},
      {"item-save", [](AppWindow& w, const ActionId&) { w.saveItem(); }},

      // Dialogs.
      {"note",
       [](AppWindow& w, const ActionId& a) {
         // The text after the four characters of "del:" is the note's id, so "del:12" removes note
         // "12". Other arguments are ignored.
         if (a.arg == "add")
           w.submit(Field::Note);
         else if (a.arg.starts_with("del:"))
           w.session.removeFridgeNote(text(a.arg.substr(4)));
       }},
      {"poster",
       [](AppWindow& w, const ActionId& a) {
         // The word save is reserved; every other argument is taken as the poster to open.
         if (a.arg == "save")
           w.submit(Field::PosterTitle);
         else
           w.openPoster(text(a.arg));
       }},
      {"preset", [](AppWindow& w, const ActionId& a) { w.posterPreset = a.n; }},
      {"gesture",
       [](AppWindow& w, const ActionId& a) {
         // The gesture goes to cardUserId, the member whose card openCard last showed.
         w.session.sendNudge(w.cardUserId, text(a.arg));
         w.closeModal();
       }},
      {"card", [](AppWindow& w, const ActionId& a) { w.runCardAction(text(a.arg)); }},

      // Share and the watched stream ("share" and the "share-" family are
      // matched before this table).
      {"screen-size",
       [](AppWindow& w, const ActionId&) {
         w.streamSize = w.streamSize == StreamSize::Docked ? StreamSize::Big : StreamSize::Docked;
       }},
      {"screen-full", [](AppWindow& w, const ActionId&) { w.setFullScreen(w.streamSize != StreamSize::Full); }},
      {"stream-mute",
       [](AppWindow& w, const ActionId&) { w.options.streamVolume = w.options.streamVolume > 0 ? 0.0f : 1.0f; }},

      // Settings and profile.
      {"profile", [](AppWindow& w, const ActionId&) { w.commitProfile(); }},
      {"pet",
       [](AppWindow& w, const ActionId& a) {
         w.options.pet = text(a.arg);
         w.session.setPet(w.options.pet);
         w.saveProfileField("pet", JsonValue(w.options.pet));
       }},
      {"look", [](AppWindow& w, const ActionId& a) { w.changeLook(text(a.arg)); }},
      {"banner",
       [](AppWindow& w, const ActionId& a) {
         if (a.arg == "file") {
           const std::filesystem::path p = w.pickFile("Im\xC3\xA1genes");
           if (!p.empty()) w.addBanner(p);
           return;
         }
         // Going through int64_t to an unsigned type before the remainder gives a valid index for
         // every a.n, where a signed remainder could be negative. In a list of six, 7 would pick
         // row 1. A negative number also lands inside the list, but not necessarily on the last
         // row.
         const uint64_t row = static_cast<uint64_t>(static_cast<int64_t>(a.n)) % kBanners().size();
         w.setBanner(text(kBanners()[row]));
       }},
      {"slider",
       [](AppWindow& w, const ActionId& a) {
         // The window system keeps the pointer while the button is held.
         w.draggedSlider = text(a.arg);
         // dragSlider finds the slider's area by draggedSlider, so the name is set first. Calling
         // it at the press means that a click without any movement already sets the value;
         // dropSlider saves it at the release.
         w.dragSlider();
       }},
      {"input", [](AppWindow& w, const ActionId& a) { w.nextDevice(true, a.n); }},
      {"output", [](AppWindow& w, const ActionId& a) { w.nextDevice(false, a.n); }},
      {"mic-test", [](AppWindow& w, const ActionId&) { flip(w.voice.micTest); }},
      {"ptt-key", [](AppWindow& w, const ActionId&) { w.capturingPttKey = true; }},
      {"toggle", [](AppWindow& w, const ActionId& a) { w.toggleOption(text(a.arg)); }},
      {"game", [](AppWindow& w, const ActionId&) { w.submit(Field::GameName); }},
      {"theme",
       [](AppWindow& w, const ActionId& a) {
         // A change of theme passes the present background along, so that the picture stays.
         w.applyTheme(text(a.arg), w.themes ? w.themes->background : std::string());
       }},
      {"background",
       [](AppWindow& w, const ActionId& a) {
         // Clearing is the same as submitting an empty field, so both take one path.
         if (a.arg == "clear") w.fields[Field::Background].clear();
         w.submit(Field::Background);
       }},
      {"css",
       [](AppWindow& w, const ActionId& a) {
         // Every argument except edit opens the guide. The user's own style file can be opened
         // only when themes exists.
         if (a.arg != "edit") return w.openCssGuide();
         if (w.themes) w.openInNotepad(w.themes->userFile());
       }},

      // Bots.
      {"bot",
       [](AppWindow& w, const ActionId& a) {
         // The search runs on a copy, so no lock is held while editBot fills the fields. If the
         // bot has gone since the frame was drawn, the editor keeps what it had.
         const HouseState copy = w.session.getStateCopy();
         for (const HouseBot& b : copy.bots)
           if (b.id == a.arg) {
             w.editBot(b);
             return;
           }
       }},
      {"bot-new", [](AppWindow& w, const ActionId&) { w.editBot(HouseBot{}); }},
      {"bot-look",
       [](AppWindow& w, const ActionId&) {
         // Only the draft changes here; the host receives the look with the rest of the bot in
         // saveBot.
         w.botDraft.look = w.randomLook().toString();
         w.setToast("Se ve al guardar");
       }},
      {"bot-wander", [](AppWindow& w, const ActionId&) { w.botDraft.wander = !w.botDraft.wander; }},
      {"bot-reply", [](AppWindow& w, const ActionId&) { w.addBotReply(); }},
      {"bot-unreply", [](AppWindow& w, const ActionId& a) { w.botDraft.replies.erase(text(a.arg)); }},
      {"bot-save", [](AppWindow& w, const ActionId&) { w.saveBot(); }},
      {"bot-del",
       [](AppWindow& w, const ActionId&) {
         // The id is sent before the draft is replaced, since the empty HouseBot that follows has
         // none. After that the editor stands ready for a new bot.
         w.session.sendSimple("BOT_DEL", "id", w.botDraft.id);
         w.editBot(HouseBot{});
       }},

      // Room and connection.
      {"reconnect",
       [](AppWindow& w, const ActionId&) {
         // Hands the session the list of peers it already has, so the connection starts over with
         // no change to the list.
         w.session.setPeersAndReconnect(w.session.getPeersCopy());
         w.setToast("Reconectando...");
       }},
      {"invite-copy",
       [](AppWindow& w, const ActionId&) {
         w.copyText(utf8ToWide(w.inviteCode()));
         w.setToast("C\xC3\xB3" "digo copiado");
       }},
      {"invite-use", [](AppWindow& w, const ActionId&) { w.submit(Field::InviteCode); }},
      {"key",
       [](AppWindow& w, const ActionId& a) {
         // Without new, the key now in the field is submitted. With new, a key is only made and
         // put in the field, and it still has to be submitted by this same verb.
         if (a.arg != "new") {
           w.submit(Field::RoomKey);
           return;
         }
         // makeHouseKey, when set, takes the place of the built-in generator.
         const std::string key = w.makeHouseKey ? w.makeHouseKey() : randomHouseKey();
         // An empty key means that none could be made; the field then keeps the key it had.
         if (key.empty()) {
           w.setToast("No se pudo crear la clave de la sala");
           return;
         }
         w.fields[Field::RoomKey].set(utf8ToWide(key));
         w.setToast("Clave nueva: guardala y pas\xC3\xA1 otra vez el c\xC3\xB3" "digo de invitaci\xC3\xB3n");
       }},
      {"peer",
       [](AppWindow& w, const ActionId& a) {
         // For "del:2" the number 2 after the prefix is what removePeer receives.
         if (a.arg == "add")
           w.submit(Field::PeerAddress);
         else if (a.arg.starts_with("del:"))
           w.removePeer(atoiLike(a.arg.substr(4)));
       }},

      // Games.
      {"size", [](AppWindow& w, const ActionId& a) { w.matchSize = std::clamp(a.n, 1, 4); }},
      {"new-match",
       [](AppWindow& w, const ActionId& a) {
         // Comes before createMatch, as it does in runCardAction, so that it is already in place
         // when the new match arrives.
         w.joinOwnMatchSoon();
         if (w.view != MainView::Games) w.setView(MainView::Games);
         w.session.createMatch(text(a.arg), w.matchSize);
       }},
      {"open-match",
       [](AppWindow& w, const ActionId& a) {
         // The view is set directly and not through setView, so the most played games are not
         // queried and nothing is saved to the profile.
         w.view = MainView::Games;
         w.panel = PanelKind::None;
         w.modal = ModalKind::None;
         w.openMatchId = a.n;
         releaseWalk(w);
         // Keys held in a match watched before must not count in this one.
         w.matchKeys = 0;
         w.focus = Field::None;
         // Tells the host which match this window watches; setView sends the same message with 0
         // when the user leaves the games.
         w.session.matchAction("MATCH_WATCH", a.n, nullptr, 0);
       }},
      {"join",
       [](AppWindow& w, const ActionId& a) { w.session.matchAction("MATCH_JOIN", w.openMatchId, "team", a.n); }},
      {"match-start",
       [](AppWindow& w, const ActionId&) { w.session.matchAction("MATCH_START", w.openMatchId, nullptr, 0); }},
      {"match-lobby",
       [](AppWindow& w, const ActionId&) { w.session.matchAction("MATCH_LOBBY", w.openMatchId, nullptr, 0); }},
      {"match-back",
       [](AppWindow& w, const ActionId&) {
         // A copy of the match, so the players can be searched without the state lock. Whether the
         // user is among them is what leaveMatchView needs to know.
         const Match m = w.currentMatch();
         const std::string& me = w.session.config.userId;
         const bool playing = std::any_of(m.players.begin(), m.players.end(),
                                          [&](const Match::Player& p) { return p.id == me; });
         w.leaveMatchView(playing);
       }},
      {"drop",
       [](AppWindow& w, const ActionId& a) { w.session.matchAction("MATCH_COL", w.openMatchId, "col", a.n); }},
  };
  return table;
}

} // namespace

// Splits the id into verb, argument and number and calls the matching handler. The order matters:
// share and the verbs that begin with "share-" or "msg" are taken first, so a table row whose verb
// began with "msg" would never be reached. An unknown verb does nothing.
void AppWindow::run(const std::string& id) {
  const ActionId a = splitAction(id);
  if (a.verb == "share") {
    openShare();
  } else if (a.verb.starts_with("share-")) {
    // The six characters of "share-" are cut off, so a verb "share-x" reaches shareAction as "x".
    shareAction(text(a.verb.substr(6)), a.n);
  } else if (a.verb.starts_with("msg")) {
    // Message ids have 64 bits, more than a.n holds, so the id is read again from the argument.
    runMessageAction(text(a.verb), leadingU64(a.arg));
  } else if (auto it = rows().find(a.verb); it != rows().end()) {
    it->second(*this, a);
  }
}

// Leaves nothing of the old view active: a message being edited, dialogs, panels and decor mode
// all end here, whatever view comes next, even the same one.
void AppWindow::setView(int32_t v) {
  // While a message is being edited the chat field holds its text, which would otherwise stay
  // behind as if it were a new draft. An ordinary draft is kept.
  if (editingMessageId != 0) {
    fields[Field::Chat].clear();
    editingMessageId = 0;
  }
  view = v;
  releaseWalk(*this);
  modal = ModalKind::None;
  panel = PanelKind::None;

  decorMode = false;
  dropDecorSelection(*this);
  fields[Field::DecorSearch].clear();
  if (focus == Field::DecorSearch) focus = Field::None;

  // Chat is the one view that starts with the focus in a field; in the others the keys stay free
  // for walking or playing.
  focus = v == MainView::Chat ? Field::Chat : Field::None;

  if (v == MainView::Games) {
    // The last seven days, today included, by the system clock.
    const int64_t today = clock.systemNow() / 86'400'000;
    // today is a count of whole days, so today - 6 is the first of seven: for day 20000 the range
    // starts at 19994. The history's mutex is held during the query, as in loadOlder.
    std::lock_guard<std::recursive_mutex> lock(session.history.mutex());
    played = session.history.mostPlayed(today - 6, 6);
  } else if (openMatchId != 0) {
    // Reached only when going to chat or house with a match open. The 0 ends the watching, and the
    // held match keys are forgotten with it.
    session.matchAction("MATCH_WATCH", 0, nullptr, 0);
    openMatchId = 0;
    matchKeys = 0;
  }
  // Only chat and house are ever saved; the games view is stored as "casa".
  saveProfileField("view", JsonValue(v == MainView::Chat ? "chat" : "casa"));
}

void AppWindow::openChannel(int n) {
  // 0 is the newest end of the list, the same place that chat-end goes to.
  chatScroll = 0;
  channel = std::clamp(n, 0, 3);
  // The older pages belong to one channel. loadOlder takes its time bound from the first of them,
  // so rows left from the previous channel would mix with the new one's and give a wrong starting
  // point.
  olderMessages.clear();
  if (editingMessageId != 0) {
    fields[Field::Chat].clear();
    editingMessageId = 0;
  }
}

void AppWindow::openSearch() {
  modal = ModalKind::Search;
  panel = PanelKind::None;
  releaseWalk(*this);
  fields[Field::Search].clear();
  searchResults.clear();
  // A search still under way was started for text that has just been cleared, so it is cancelled
  // and the dialog opens empty.
  searcher.cancel();
  focus = Field::Search;
}

} // namespace vl

// The presence tick every 2.5 s: play time once a minute, the theme files
// watched, then the game, the music and the label sent when they changed.
#include "shell/app_window.h"

#include "model/text.h"
#include "platform/x11_display.h"
#include "shell/win_watcher.h"

namespace vl {

// Each tick passes what the watcher detects through comparisons with the values last sent, so an
// unchanged game, song or label causes no traffic. Play time and the sound server are handled
// before the away check and so go on while the user is away; the rest waits. A forced tick sends
// the game again and, unless the label was set by hand, the label too. Adding a game ends in such
// a tick, so a new name shows at once.
void WinWatcherDrop::operator()(WinWatcher* w) const { delete w; }

void AppWindow::loadPresenceRules() {
  if (!watcher) watcher.reset(new WinWatcher(desktopOn(x11::Display::open())));
  watcher->loadRules(options.rulesPath);
  // A game added by hand replaces a rule of rules.json for the same program.
  watcher->loadRules(gamesPathFor(options.rulesPath).string());
}

PresenceDetection AppWindow::detectPresence() {
  PresenceSettings s;
  s.deafened = voice.deafened;
  s.afkSeconds = options.afkSeconds;
  s.shareGame = options.shareGame;
  s.shareMusic = options.shareMusic;
  return watcher ? watcher->detect(s, foregroundProgram) : PresenceDetection{};
}

void AppWindow::onPresenceTick(bool force) {
  if (playMinuteDue(minuteStampMs, clock.steadyNow()))
    bookPlayMinute(session.history, session.getStateCopy(), clock.systemNow());
  checkSoundServer();
  if (away) return; // the away label stays until the user is back

  if (themes && themes->stamp() != std::make_pair(themes->userStamp, themes->themeStamp)) {
    // Copied because loadTheme passes references on to themes->load, which would otherwise be
    // given its own members as arguments.
    const std::string theme = themes->theme, background = themes->background;
    loadTheme(theme, background);
  }

  const PresenceDetection d = detectPresence();

  // Force alone does not renew the start time: a forced tick in the middle of a game sends the old
  // gameStartMs again.
  if (d.game != sentGame) gameStartMs = clock.systemNow();
  if (force || d.game != sentGame) {
    sentGame = d.game;
    session.sendGame(d.game, d.game.empty() ? 0 : gameStartMs);
  }

  if (force || d.music != sentMusic) {
    sentMusic = d.music;
    const std::string playing = truncateUtf8(d.music, 48);
    bool changed = false;
    {
      std::lock_guard<std::mutex> lock(session.stateMutex);
      // sentMusic holds the uncut text, so a forced tick, or a title that differs only after the
      // cut, gets this far and still sends nothing.
      if (session.localUser.nowPlaying != playing) {
        changed = true;
        session.localUser.nowPlaying = playing;
        auto it = session.replica.users.find(session.config.userId);
        if (it != session.replica.users.end()) it->second.nowPlaying = playing;
      }
    }
    // Sending and notifying wait until stateMutex is released.
    if (changed) {
      JsonValue msg = JsonValue::Object{};
      msg["type"] = "PRESENCE_DELTA";
      msg["nowPlaying"] = playing;
      session.client.sendText(msg.dump());
      session.notifyStateChanged();
    }
    bumpActivity();
  }

  bool manual = false;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    auto it = session.replica.users.find(session.config.userId);
    // The replica's entry for this user decides; localUser counts only while the replica has none.
    manual = it != session.replica.users.end() ? it->second.manual : session.localUser.manual;
  }
  if (manual) return; // a label set by hand is never overwritten
  if (!force && d.label == session.localLabel()) return;
  session.sendPresence(d.label, false, voice.muted, voice.deafened, voice.speaking);
  bumpActivity();
}

void AppWindow::addGame(const std::string& name) {
  const std::string exe = foregroundProgram;
  if (exe.empty() || name.empty()) {
    setToast("Abrí el juego, volvé acá y ponele nombre");
    return;
  }
  if (!watcher) watcher.reset(new WinWatcher());
  std::filesystem::path kept;
  if (!watcher->addGame(exe, name, gamesPathFor(options.rulesPath), &kept))
    setToast("games.json tiene un error: no se guardó el cambio");
  else if (!kept.empty())
    setToast("games.json no se cargó entero: guardé una copia en " + kept.filename().string() +
             ". Listo: " + exe + " ahora es " + name);
  else
    setToast("Listo: " + exe + " ahora es " + name);
  onPresenceTick(true);
}

} // namespace vl

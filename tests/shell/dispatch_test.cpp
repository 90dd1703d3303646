// The dispatcher of action ids: what each row sends to a scripted host,
// what it leaves in the window, which profile keys it writes, and the rows
// that hand over to a dialog, the clipboard, the window or the desktop.

#include "tests/shell/window_fixtures.h"

#include "model/catalog.h"
#include "model/map_grid.h"

#include <gtest/gtest.h>

namespace vl::test {
namespace {

using Sent = std::vector<std::string>;

// Runs action ids through the window's dispatcher and compares what each leaves behind: messages
// at the scripted host, fields of the app, keys in the profile, and calls taken down by the fake
// port. Tests on HostedWindow read the host's side with sent(), which gives what came since its
// last call; tests on PreparedWindow look at the app, the profile and w.fake. An id is a verb,
// often with an argument after a colon, and an odd argument is clamped, read as zero or ignored
// depending on the verb. State carries over from one run to the next, so the order of calls within
// a test matters.
TEST(Dispatch, RowsThatSpeakToTheHost) {
  HostedWindow w;
  w.addMember("me", "Ana");
  // The one message added, and the member's own: "msg-del:5" finds it, while "msg-del:6" finds
  // nothing and sends nothing.
  w.addMessage(5, "general", "me", "borrable");
  // The gesture row names no target; it takes the member of the open card, so this becomes its
  // targetId. "bot-del" takes its id from botDraft in the same way.
  w.app.cardUserId = "u2";
  w.app.modal = ModalKind::Card;
  w.app.botDraft.id = "b1";

  // want holds the exact JSON text, keys in alphabetical order. An empty list means that the row
  // must send nothing.
  struct Step {
    const char* id;
    Sent want;
  };
  // In order: the match rows use the match opened before them.
  const Step steps[] = {
      {"status:9", {R"({"status":"away","type":"PRESENCE_DELTA"})"}},
      {"status:-4", {R"({"status":"available","type":"PRESENCE_DELTA"})"}},
      {"sound:bocina", {R"({"id":"bocina","type":"SOUND"})"}},
      {"file-del:0123abcd", {R"({"hash":"0123abcd","type":"FILE_DEL"})"}},
      {"note:del:n-1:x", {R"({"noteId":"n-1:x","type":"FRIDGE_REMOVE"})"}},
      {"note:7", {}},
      {"note:del:", {}},
      {"gesture:abrazo", {R"({"kind":"abrazo","targetId":"u2","type":"NUDGE"})"}},
      {"open-match:7", {R"({"id":7,"type":"MATCH_WATCH"})"}},
      {"join:1", {R"({"id":7,"team":1,"type":"MATCH_JOIN"})"}},
      {"match-start", {R"({"id":7,"type":"MATCH_START"})"}},
      {"match-lobby", {R"({"id":7,"type":"MATCH_LOBBY"})"}},
      {"drop:3x", {R"({"col":3,"id":7,"type":"MATCH_COL"})"}},
      // Leaving the games view stops watching, once.
      {"view:house", {R"({"id":0,"type":"MATCH_WATCH"})"}},
      {"view:chat", {}},
      {"size:9", {}},
      {"new-match:fulbo", {R"({"kind":"fulbo","size":4,"type":"MATCH_NEW"})"}},
      {"bot-del", {R"({"id":"b1","type":"BOT_DEL"})"}},
      {"msg-del:5", {R"({"id":5,"text":"","type":"CHAT_EDIT"})"}},
      {"msg-del:6", {}},
      {"msg-del:-5", {}},
      {"msg-edit:5", {}},
      {"mic-del:5", {}},
      // Verbs are compared exactly.
      {"STATUS:1", {}},
      {"status", {R"({"status":"available","type":"PRESENCE_DELTA"})"}},
      {"sounds:bocina", {}},
      {"share", {}},
      {"nope:1", {}},
  };
  // Arguments are read leniently: "status:9" ends at away and "status:-4" at available, "drop:3x"
  // stops at the x and gives column 3, and "note:del:n-1:x" keeps the later colon as part of the
  // note id. "size:9" sends nothing but leaves the 4 that "new-match:fulbo" then carries.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.id);
    w.app.run(s.id);
    // sent() starts afresh at each call, so a row is compared with its own messages and not with
    // those of the rows before it.
    EXPECT_EQ(w.sent(), s.want);
    // Checked inside the loop, because the later "share" row opens another modal and would hide a
    // card left open.
    if (std::string_view(s.id) == "gesture:abrazo") {
      EXPECT_EQ(w.app.modal, ModalKind::None); // the card closed
    }
  }
  // What the rows left in the window.
  EXPECT_EQ(w.app.modal, ModalKind::Share); // "share" opened the picker
  EXPECT_EQ(w.app.view, MainView::Games);  // the new match shows the games
  EXPECT_TRUE(w.app.joinOwnMatchPending);
  EXPECT_EQ(w.app.matchSize, 4);
  // Left by "msg-edit:5", which sends nothing by itself; the rows after it do not end the edit.
  EXPECT_EQ(w.app.editingMessageId, 5u);
}

// "voice:" puts the member in the room at once and tells the host, while "go:" only gives the
// member a path to walk.
TEST(Dispatch, TheVoiceJumpAndWalkingToRooms) {
  HostedWindow w;
  w.addMember("me", "Ana");
  Vec2 spot;
  {
    std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
    // The expected place is computed before the jump, from the replica as it stands then.
    spot = w.app.session.replica.freeSpot(1, "me");
  }
  w.app.run("voice:1");
  const Sent pos = w.sent();
  ASSERT_EQ(pos.size(), 1u);
  EXPECT_NE(pos[0].find(R"("type":"POS")"), std::string::npos);
  {
    // The state is copied inside the lambda, so the lock is released before the checks run.
    const UserState own = [&] {
      std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
      return w.app.session.replica.users["me"];
    }();
    EXPECT_EQ(own.x, spot.x);
    EXPECT_EQ(own.y, spot.y);
    // The empty path tells a jump from a walk: the member already stands on the spot.
    EXPECT_TRUE(own.path.empty());
  }

  // "go:" walks (a local path, nothing sent), clamped to the rooms there are,
  // and shows the house first.
  struct Case {
    const char* id;
    int room;
  };
  // 20 ends at the last room, 15, and -3 at the first, 0. The room is read from the last point of
  // the path, turned from world into tile coordinates.
  for (Case c : {Case{"go:20", 15}, Case{"go:-3", 0}, Case{"go:2", 2}}) {
    SCOPED_TRACE(c.id);
    // Set again in each round, since the run before has already shown the house and closed the
    // modal and the panel.
    w.app.view = MainView::Chat;
    w.app.modal = ModalKind::Settings;
    w.app.panel = PanelKind::Rooms;
    w.app.run(c.id);
    EXPECT_EQ(w.app.view, MainView::House);
    EXPECT_EQ(w.app.modal, ModalKind::None);
    EXPECT_EQ(w.app.panel, PanelKind::None);
    std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
    const UserState& own = w.app.session.replica.users["me"];
    // Fatal, because back() on an empty path is undefined.
    ASSERT_FALSE(own.path.empty());
    const TileCoord t = MapGrid::worldToTile(own.path.back().x, own.path.back().y);
    EXPECT_EQ(MapGrid::instance().roomOfTile(t.x, t.y), c.room);
  }
  // Read once after the three walks, so a message from any of them would show here.
  EXPECT_TRUE(w.sent().empty());
}

TEST(Dispatch, ThePetReachesTheHouseAndTheProfile) {
  HostedWindow w;
  w.app.run("pet:gato");
  EXPECT_EQ(w.app.options.pet, "gato");
  const Sent sent = w.sent();
  ASSERT_EQ(sent.size(), 1u);
  // Matched in parts, since the message may carry other fields besides these two.
  EXPECT_NE(sent[0].find(R"("pet":"gato")"), std::string::npos);
  EXPECT_NE(sent[0].find(R"("type":"PRESENCE_DELTA")"), std::string::npos);
  EXPECT_EQ(w.profile().get("pet").str(), "gato");
  w.app.run("pet:"); // no pet
  // The empty string has replaced the "gato" of the first run, so choosing no pet is written too
  // and not skipped.
  EXPECT_EQ(w.profile().get("pet").str(), "");
}

TEST(Dispatch, ReconnectKeepsThePeersAndSaysSo) {
  HostedWindow w;
  w.app.run("reconnect");
  EXPECT_EQ(w.toastText(), "Reconectando...");
  EXPECT_EQ(w.app.session.getPeersCopy(), std::vector<std::string>{"127.0.0.1"});
  // The connection is made again: a second hello.
  EXPECT_TRUE(w.host.waitForType("HELLO", 2, kWindowDeadline));
}

// Rows whose whole effect is on the window.
TEST(Dispatch, ViewsPanelsAndFocus) {
  PreparedWindow w;
  TextField& name = w.app.fields[Field::ProfileName];
  name.set(u"Ana");
  w.app.fields[Field::Chat].set(u"hola");
  // A caret inside the text shows whether a row moves it: selecting all of "hola" would put it at
  // 4.
  w.app.fields[Field::Chat].caret = 1;

  w.app.walkKeys = {1, 0, 0, 0};
  // Focusing this field selects its text, anchor 0 and caret 3 for "Ana", and lets go of the
  // walking keys.
  w.app.run("focus:10");
  EXPECT_EQ(w.app.focus, Field::ProfileName);
  EXPECT_EQ(name.caret, 3u);
  EXPECT_EQ(name.anchor, 0u);
  EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{}));
  // The selection is collapsed first, so selecting all a second time would show as an anchor of 0.
  name.caret = name.anchor = 1;
  w.app.run("focus:10"); // already focused: nothing changes
  EXPECT_EQ(name.anchor, 1u);
  w.app.run("focus:1"); // the composer keeps its caret
  EXPECT_EQ(w.app.focus, Field::Chat);
  EXPECT_EQ(w.app.fields[Field::Chat].caret, 1u);
  // 20 and -1 name no field and are ignored, unlike channel numbers, which are clamped.
  w.app.run("focus:20");
  w.app.run("focus:-1");
  EXPECT_EQ(w.app.focus, Field::Chat);
  w.app.run("focus:0");
  EXPECT_EQ(w.app.focus, Field::None);
  w.app.run("type");
  EXPECT_EQ(w.app.focus, Field::Chat);
  EXPECT_EQ(w.app.fields[Field::Chat].caret, 1u);

  // Panels: the sounds panel takes the keyboard from the field, the emotes
  // panel leaves it; a second click closes; each starts at its first page.
  w.app.decorPage = 3;
  w.app.run("panel:emotes");
  EXPECT_EQ(w.app.panel, PanelKind::Emotes);
  EXPECT_EQ(w.app.focus, Field::Chat);
  EXPECT_EQ(w.app.decorPage, 0);
  w.app.run("panel:emotes");
  EXPECT_EQ(w.app.panel, PanelKind::None);
  w.app.run("panel:sounds");
  EXPECT_EQ(w.app.panel, PanelKind::Sounds);
  EXPECT_EQ(w.app.focus, Field::None);
  w.app.run("panel:sounds");
  EXPECT_EQ(w.app.panel, PanelKind::None);
  for (const char* p : {"panel:rooms", "panel:status"}) {
    w.app.run(p);
    EXPECT_NE(w.app.panel, PanelKind::None) << p;
    // Set after the panel has opened, because opening puts the page back to 0 by itself.
    w.app.decorPage = 2;
    w.app.run("panel:close");
    EXPECT_EQ(w.app.panel, PanelKind::None) << p;
    EXPECT_EQ(w.app.decorPage, 0) << p;
  }

  // Channels: clamped; older pages and an edit do not survive a switch.
  w.app.olderMessages.push_back(ChatMessage{});
  w.app.editingMessageId = 8;
  w.app.chatScroll = 90;
  // 7 is cut to 3, the last channel. The composer still holds "hola", which counts as the text of
  // the edit set above and is emptied with it.
  w.app.run("channel:7");
  EXPECT_EQ(w.app.channel, 3);
  EXPECT_TRUE(w.app.olderMessages.empty());
  EXPECT_EQ(w.app.editingMessageId, 0u);
  EXPECT_TRUE(w.app.fields[Field::Chat].text.empty());
  EXPECT_EQ(w.app.chatScroll, 0.0f);
  w.app.run("channel:-1");
  EXPECT_EQ(w.app.channel, 0);
  w.app.chatScroll = 50;
  w.app.run("chat-end");
  EXPECT_EQ(w.app.chatScroll, 0.0f);

  // Areas that only hold a click.
  for (const char* id : {"dock", "modal", "decor-panel"}) {
    w.app.modal = ModalKind::Fridge;
    w.app.run(id);
    EXPECT_EQ(w.app.modal, ModalKind::Fridge) << id;
  }
  w.app.run("close");
  EXPECT_EQ(w.app.modal, ModalKind::None);
  w.app.run("search");
  EXPECT_EQ(w.app.modal, ModalKind::Search);
  EXPECT_EQ(w.app.focus, Field::Search);
}

TEST(Dispatch, ViewSwitchingStepsAndTheViewKey) {
  PreparedWindow w;
  // What a view switch has to end is set by hand first: an edit, the decorating state with its
  // search, a modal, a panel and a held walking key.
  w.app.editingMessageId = 3;
  w.app.fields[Field::Chat].set(u"a medias");
  w.app.decorMode = true;
  w.app.decorKind = "sofa";
  w.app.decorMoveId = "p1";
  w.app.decorFlip = true;
  w.app.fields[Field::DecorSearch].set(u"si");
  w.app.focus = Field::DecorSearch;
  w.app.modal = ModalKind::Poster;
  w.app.panel = PanelKind::Status;
  w.app.walkKeys = {0, 0, 1, 0};
  w.app.run("view:chat");
  EXPECT_EQ(w.app.view, MainView::Chat);
  EXPECT_EQ(w.app.editingMessageId, 0u);
  EXPECT_TRUE(w.app.fields[Field::Chat].text.empty());
  EXPECT_FALSE(w.app.decorMode);
  EXPECT_TRUE(w.app.decorKind.empty() && w.app.decorMoveId.empty() && !w.app.decorFlip);
  EXPECT_TRUE(w.app.fields[Field::DecorSearch].text.empty());
  EXPECT_EQ(w.app.focus, Field::Chat);
  EXPECT_EQ(w.app.modal, ModalKind::None);
  EXPECT_EQ(w.app.panel, PanelKind::None);
  EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{}));
  EXPECT_EQ(w.profile().get("view").str(), "chat");

  // saved is the profile's value for the view. Games is not stored as itself but as "casa", and an
  // unknown name such as "x" shows the house.
  struct Case {
    const char* id;
    int32_t view;
    const char* saved;
  };
  for (Case c : {Case{"view:games", MainView::Games, "casa"}, Case{"view:house", MainView::House, "casa"},
                 Case{"view:chat", MainView::Chat, "chat"}, Case{"view:x", MainView::House, "casa"}}) {
    SCOPED_TRACE(c.id);
    w.app.run(c.id);
    EXPECT_EQ(w.app.view, c.view);
    EXPECT_EQ(w.profile().get("view").str(), c.saved);
    // The chat view hands the keyboard to the composer; the other two leave no field focused.
    EXPECT_EQ(w.app.focus, c.view == MainView::Chat ? Field::Chat : Field::None);
  }

  // "decor" and "go:" show the house first, also over the wizard.
  w.app.run("view:chat");
  w.app.run("decor");
  EXPECT_EQ(w.app.view, MainView::House);
  w.app.wizardOn = true;
  w.app.modal = ModalKind::Settings;
  w.app.run("go:mine");
  EXPECT_EQ(w.app.modal, ModalKind::None);

  // "open-match:" opens the games without the rest of a view switch.
  w.app.wizardOn = false;
  w.app.focus = Field::Chat;
  w.app.matchKeys = 5;
  w.app.run("open-match:12");
  EXPECT_EQ(w.app.view, MainView::Games);
  EXPECT_EQ(w.app.openMatchId, 12);
  EXPECT_EQ(w.app.matchKeys, 0);
  EXPECT_EQ(w.app.focus, Field::None);
  EXPECT_EQ(w.profile().get("view").str(), "casa");
}

// Choosing a piece is a switch with three outcomes: a new kind is taken, the same kind again is
// dropped, and the kind of a piece being moved starts a new piece instead.
TEST(Dispatch, DecorAndItemRows) {
  PreparedWindow w;
  w.app.run("item:sofa");
  EXPECT_EQ(w.app.decorKind, "sofa");
  w.app.run("item:sofa"); // a second click on the new piece deselects it
  EXPECT_TRUE(w.app.decorKind.empty());
  w.app.decorKind = "sofa";
  w.app.decorMoveId = "p1";
  w.app.decorFlip = true;
  w.app.run("item:sofa"); // the moved piece becomes a new piece of its kind
  EXPECT_EQ(w.app.decorKind, "sofa");
  EXPECT_TRUE(w.app.decorMoveId.empty());
  EXPECT_FALSE(w.app.decorFlip);
  w.app.run("item:mesa");
  EXPECT_EQ(w.app.decorKind, "mesa");

  w.app.fields[Field::DecorSearch].set(u"x");
  w.app.decorPage = 4;
  w.app.run("tab:3");
  EXPECT_EQ(w.app.decorTab, 3);
  EXPECT_EQ(w.app.decorPage, 0);
  EXPECT_TRUE(w.app.decorKind.empty());
  EXPECT_TRUE(w.app.fields[Field::DecorSearch].text.empty());
  // The argument is a step and not a page number: 0 + 2 + 1 gives 3, and -9 from there stops at 0.
  w.app.run("page:2");
  w.app.run("page:1");
  EXPECT_EQ(w.app.decorPage, 3);
  w.app.run("page:-9");
  EXPECT_EQ(w.app.decorPage, 0);

  // member points to the field that the row sets, which lets rows with different fields share one
  // loop.
  struct Clamp {
    const char* id;
    int32_t AppWindow::*member;
    int32_t want;
  };
  // Values outside the range go to its nearest end, such as 9 to 4 for the width and -2 to 1 for
  // the height; a 3 passes unchanged.
  for (Clamp c : {Clamp{"item-w:9", &AppWindow::itemWidth, 4}, Clamp{"item-w:0", &AppWindow::itemWidth, 1},
                  Clamp{"item-h:3", &AppWindow::itemHeight, 3}, Clamp{"item-h:-2", &AppWindow::itemHeight, 1},
                  Clamp{"size:0", &AppWindow::matchSize, 1}, Clamp{"size:3", &AppWindow::matchSize, 3},
                  Clamp{"light:2", &AppWindow::lightMode, 2}, Clamp{"preset:4", &AppWindow::posterPreset, 4}}) {
    w.app.run(c.id);
    EXPECT_EQ(w.app.*(c.member), c.want) << c.id;
  }
  w.app.run("item-wall");
  EXPECT_TRUE(w.app.itemWall);
  w.app.run("item-wall");
  EXPECT_FALSE(w.app.itemWall);
}

TEST(Dispatch, StreamAndVoiceSwitches) {
  PreparedWindow w;
  struct Size {
    int32_t from, to;
  };
  // The switch reaches Big only from Docked; Full goes back to Docked like Big does.
  for (Size s : {Size{StreamSize::Docked, StreamSize::Big}, Size{StreamSize::Big, StreamSize::Docked},
                 Size{StreamSize::Full, StreamSize::Docked}}) {
    w.app.streamSize = s.from;
    w.app.run("screen-size");
    EXPECT_EQ(w.app.streamSize, s.to);
  }
  // Unmuting gives 1.0 and not 0.4: the volume before the mute is not remembered.
  w.app.options.streamVolume = 0.4f;
  w.app.run("stream-mute");
  EXPECT_EQ(w.app.options.streamVolume, 0.0f);
  w.app.run("stream-mute");
  EXPECT_EQ(w.app.options.streamVolume, 1.0f);
  EXPECT_TRUE(w.profile().get("streamVolume").isNull()); // not written

  w.app.watchedId = "u2";
  w.app.run("screen-full");
  EXPECT_EQ(w.app.streamSize, StreamSize::Full);
  w.app.run("screen-full"); // the same button leaves it
  EXPECT_EQ(w.app.streamSize, StreamSize::Docked);

  for (const char* id : {"mega", "ptt", "mic-test"}) {
    // A reference, since a std::atomic cannot be copied. Each row is run twice, so the flag is
    // seen on and then off again.
    std::atomic<bool>& flag = std::string(id) == "mega" ? w.app.voice.megaphone
                              : std::string(id) == "ptt" ? w.app.voice.pushToTalk
                                                         : w.app.voice.micTest;
    w.app.run(id);
    EXPECT_TRUE(flag) << id;
    w.app.run(id);
    EXPECT_FALSE(flag) << id;
  }
  w.app.run("ptt-key");
  EXPECT_TRUE(w.app.capturingPttKey);
  w.app.run("slider:mic");
  EXPECT_EQ(w.app.draggedSlider, "mic");
}

// The last decimal digit picks the row: 13 gives 3 and the unsigned form of -1 ends in 5. "x" has
// no digits and reads as 0.
TEST(Dispatch, BannersByRowModuloTen) {
  PreparedWindow w;
  struct Case {
    const char* id;
    size_t row;
  };
  // -1 read as an unsigned 64-bit number is 18446744073709551615.
  for (Case c : {Case{"banner:13", 3}, Case{"banner:0", 0}, Case{"banner:x", 0}, Case{"banner:-1", 5}}) {
    w.app.run(c.id);
    EXPECT_EQ(w.app.options.banner, kBanners()[c.row]) << c.id;
    EXPECT_EQ(w.profile().get("banner").str(), kBanners()[c.row]) << c.id;
  }
}

TEST(Dispatch, RoomKeyWizardAndBotRows) {
  PreparedWindow w;
  // A new key goes into the field only; nothing is saved yet.
  w.app.makeHouseKey = [] { return std::string("abcdefghjkmnpqrstuvwxyz2"); };
  w.app.run("key:new");
  EXPECT_EQ(w.app.fields[Field::RoomKey].text, u"abcdefghjkmnpqrstuvwxyz2");
  // The literal is split before "digo" because a hex escape takes in all the hex digits that
  // follow it, and d is one.
  EXPECT_EQ(w.toastText(), "Clave nueva: guardala y pas\xC3\xA1 otra vez el c\xC3\xB3" "digo de invitaci\xC3\xB3n");
  EXPECT_TRUE(w.profile().get("houseKey").isNull());
  // A generator that fails leaves the field as it was.
  w.app.makeHouseKey = [] { return std::string(); };
  // The key from the first run is still in the field, so an empty result must not overwrite it;
  // only the toast tells of the failure.
  w.app.run("key:new");
  EXPECT_EQ(w.app.fields[Field::RoomKey].text, u"abcdefghjkmnpqrstuvwxyz2");
  EXPECT_EQ(w.toastText(), "No se pudo crear la clave de la sala");

  w.app.makeHouseKey = {};
  w.app.run("room:make");
  EXPECT_EQ(w.toastText(), "Tu sala est\xC3\xA1 abierta");
  w.app.wizardOn = true;
  w.app.fields[Field::InviteCode].set(u"VL-abc");
  // Joining selects the whole code, anchor 0 and caret 6 for "VL-abc", so typing replaces it.
  w.app.run("room:join");
  EXPECT_TRUE(w.app.wizardJoining);
  EXPECT_EQ(w.app.focus, Field::InviteCode);
  EXPECT_EQ(w.app.fields[Field::InviteCode].anchor, 0u);
  EXPECT_EQ(w.app.fields[Field::InviteCode].caret, 6u);
  // Going back to making a room also takes the keyboard from the code field.
  w.app.run("room:make");
  EXPECT_FALSE(w.app.wizardJoining);
  EXPECT_EQ(w.app.focus, Field::None);

  w.app.botDraft.replies = {{"hola", "buenas"}, {"chau", "nos vemos"}};
  w.app.run("bot-unreply:hola");
  // No reply has this key, so the row changes nothing and "chau" is left as the only entry.
  w.app.run("bot-unreply:nada");
  EXPECT_EQ(w.app.botDraft.replies.size(), 1u);
  EXPECT_EQ(w.app.botDraft.replies.count("chau"), 1u);
  w.app.run("bot-wander");
  EXPECT_FALSE(w.app.botDraft.wander);
  w.app.run("bot-look");
  EXPECT_EQ(w.toastText(), "Se ve al guardar");
}

// With neither a tray icon nor the show hotkey, a hidden window could not be brought back, so the
// row minimizes it instead.
TEST(Dispatch, TheTrayHidesOnlyWithAWayBack) {
  struct Case {
    const char* name;
    bool embedded;
    bool hotkey;
    bool hidden;
  };
  for (Case c : {Case{"no tray, no hotkey", false, false, false}, Case{"a tray", true, false, true},
                 Case{"the show hotkey", false, true, true}}) {
    SCOPED_TRACE(c.name);
    // Made anew in each round, so a hotkey or a hidden state from the case before does not count
    // in this one.
    PreparedWindow w;
    w.fake.trayEmbedded = c.embedded;
    if (c.hotkey) w.fake.heldHotkeys.insert(kHotkeyShow);
    // Earlier calls on the port are dropped, so that want lists those of the "tray" row alone.
    w.fake.calls.clear();
    w.app.run("tray");
    EXPECT_EQ(w.app.hiddenInTray, c.hidden);
    // Compared in order: the frame timer, number 1, stops before the window is hidden. The
    // minimized window keeps its timer.
    const std::vector<std::string> want =
        c.hidden ? std::vector<std::string>{"killTimer 1", "hide"} : std::vector<std::string>{"iconify"};
    EXPECT_EQ(w.fake.calls, want);
  }
  PreparedWindow w;
  // Two runs switch pinning on and off again; callsStarting picks the matching calls out of the
  // rest.
  w.app.run("pin");
  w.app.run("pin");
  EXPECT_FALSE(w.app.pinned);
  EXPECT_EQ(w.fake.callsStarting("keepAbove"), (std::vector<std::string>{"keepAbove on", "keepAbove off"}));
}

TEST(Dispatch, FileDialogsClipboardAndTheStylesheetFiles) {
  PreparedWindow w;
  // The fake port records each dialog in place of showing it, in the order of the three ids.
  for (const char* id : {"sound-file", "add-item", "banner:file"}) w.app.run(id);
  ASSERT_EQ(w.fake.dialogs.size(), 3u);
  EXPECT_EQ(w.fake.dialogs[0].name, "Audio");
  EXPECT_EQ(w.fake.dialogs[1].name, "Im\xC3\xA1genes");
  EXPECT_EQ(w.fake.dialogs[2].name, "Im\xC3\xA1genes");

  w.app.run("invite-copy");
  EXPECT_EQ(w.toastText(), "C\xC3\xB3" "digo copiado");

  // The user stylesheet, created empty when missing, and its guide beside
  // it; neither is cut when present.
  const std::filesystem::path sheet = w.app.themes->userFile();
  const std::filesystem::path guide = sheet.parent_path() / "GUIA-CSS.md";
  // The guide exists beforehand and the stylesheet is left for "css:edit" to create, so the two
  // checks below cover both a created file and one that must keep its text.
  writeFile(guide, "# guia\n");
  w.app.run("css:edit");
  w.app.run("css:help");
  // The desktop is handed absolute paths, so the expected ones are made absolute too.
  const std::vector<std::string> opened{"file " + std::filesystem::absolute(sheet).string(),
                                        "file " + std::filesystem::absolute(guide).string()};
  EXPECT_EQ(w.fake.opened, opened);
  EXPECT_TRUE(std::filesystem::exists(sheet));
  EXPECT_EQ(readFile(sheet), "");
  EXPECT_EQ(readFile(guide), "# guia\n");

  w.app.fields[Field::Background].set(u"https://x.com/fondo.png");
  w.app.run("background:clear");
  EXPECT_TRUE(w.app.fields[Field::Background].text.empty());
}

} // namespace
} // namespace vl::test

// Enter in the text fields and the chat composer against a scripted host:
// what each submission sends, where the focus goes, the typing notice, the
// message buttons, and the house key, protected or not written at all.

#include "tests/shell/window_fixtures.h"

#include "model/text.h"

#include <gtest/gtest.h>

namespace vl::test {
namespace {

using Sent = std::vector<std::string>;

// Puts text into the focused composer and presses Enter as a user does.
void enter(AppWindow& app, int32_t field, const std::u16string& text) {
  app.focus = field;
  app.fields[static_cast<size_t>(field)].set(text);
  app.onChar(13);
}

TEST(Composer, EnterSendsChatBubblesCommandsAndEdits) {
  HostedWindow w;
  w.addMessage(5, "general", "me", "viejo");
  struct Step {
    const char* name;
    int32_t view;
    int channel;
    uint64_t editing;
    std::u16string text;
    Sent want;
    int32_t focusAfter;
    const char* lastSent;
  };
  const int32_t chat = MainView::Chat, house = MainView::House;
  const Step steps[] = {
      {"trimmed into the open channel", chat, 0, 0, u"  hola  ",
       {R"({"channel":"general","text":"hola","type":"CHAT_SEND"})"}, Field::Chat, "hola"},
      {"another channel", chat, 3, 0, u"para memes", {R"({"channel":"memes","text":"para memes","type":"CHAT_SEND"})"},
       Field::Chat, "para memes"},
      {"a bubble in the house, leaving the input line", house, 0, 0, u"  hola \u00F1and\u00FA  ",
       {"{\"text\":\"hola \xC3\xB1" "and\xC3\xBA\",\"type\":\"CHAT_BUBBLE\"}"}, Field::None, "hola \xC3\xB1" "and\xC3\xBA"},
      {"empty in the house drops the focus", house, 0, 0, u"   ", {}, Field::None, "hola \xC3\xB1" "and\xC3\xBA"},
      {"empty in the chat keeps it", chat, 0, 0, u"", {}, Field::Chat, "hola \xC3\xB1" "and\xC3\xBA"},
      {"/tema alone is the host's", chat, 0, 0, u"/tema", {R"({"command":"/tema","type":"COMMAND"})"}, Field::Chat,
       "/tema"},
      {"/tema with a name stays here", chat, 0, 0, u"/tema claro", {}, Field::Chat, "/tema claro"},
      {"/fondo stays here", house, 0, 0, u"/fondo https://x.com/a.png", {}, Field::None,
       "/fondo https://x.com/a.png"},
      {"a room word walks here", house, 0, 0, u"/cocina", {}, Field::None, "/cocina"},
      {"other commands go to the host", chat, 0, 0, u"/jugar fulbo",
       {R"({"command":"/jugar fulbo","type":"COMMAND"})"}, Field::Chat, "/jugar fulbo"},
      {"an edit sends the new text", chat, 0, 5, u" nuevo ", {R"({"id":5,"text":"nuevo","type":"CHAT_EDIT"})"},
       Field::Chat, "/jugar fulbo"},
      {"an edit takes theme words as text", house, 0, 5, u"/tema oscuro",
       {R"({"id":5,"text":"/tema oscuro","type":"CHAT_EDIT"})"}, Field::Chat, "/jugar fulbo"},
      {"an empty edit cancels it", chat, 0, 5, u"", {}, Field::Chat, "/jugar fulbo"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    w.app.view = s.view;
    w.app.channel = s.channel;
    w.app.editingMessageId = s.editing;
    w.app.chatScroll = 40;
    enter(w.app, Field::Chat, s.text);
    EXPECT_EQ(w.sent(), s.want);
    EXPECT_EQ(w.app.focus, s.focusAfter);
    EXPECT_EQ(w.app.lastSentText, s.lastSent);
    EXPECT_EQ(w.app.editingMessageId, 0u);
    EXPECT_TRUE(w.app.fields[Field::Chat].text.empty());
    // An edit leaves the scroll; anything else goes back to the newest.
    EXPECT_EQ(w.app.chatScroll, s.editing ? 40.0f : 0.0f);
  }
}

TEST(Composer, TypingIsAnnouncedOnlyForAChatMessageAndSpaced) {
  HostedWindow w;
  w.app.view = MainView::Chat;
  w.app.channel = 1;
  w.app.focus = Field::Chat;
  typeText(w.app, u"ho");
  EXPECT_EQ(w.sent(), Sent{R"({"channel":1,"type":"TYPING"})"}); // the second key is within 2 s
  w.clock.advance(2000);
  w.app.fields[Field::Chat].clear();
  typeText(w.app, u"/x"); // a command is not chat
  w.app.editingMessageId = 4;
  typeText(w.app, u"y"); // nor is an edit
  w.app.editingMessageId = 0;
  w.app.view = MainView::House;
  w.app.fields[Field::Chat].clear();
  typeText(w.app, u"z"); // nor the house's input line
  EXPECT_TRUE(w.sent().empty());
  w.app.view = MainView::Chat;
  typeText(w.app, u"a");
  EXPECT_EQ(w.sent(), Sent{R"({"channel":1,"type":"TYPING"})"});
}

TEST(Composer, MessageButtonsWorkOnTheReplicaMessage) {
  HostedWindow w;
  w.addMessage(9, "general", "me", "mir\xC3\xA1 esto");
  w.app.view = MainView::Chat;
  w.app.focus = Field::None;
  w.app.run("msg-copy:9");
  EXPECT_EQ(w.fake.clipboard, "mir\xC3\xA1 esto");
  EXPECT_EQ(w.app.focus, Field::Chat); // the chat view hands the composer the keyboard
  w.app.run("msg-edit:9");
  EXPECT_EQ(w.app.editingMessageId, 9u);
  EXPECT_EQ(w.app.fields[Field::Chat].text, u"mir\u00E1 esto");
  EXPECT_EQ(w.app.fields[Field::Chat].caret, 9u);
  w.app.run("msg:9"); // the row's hover id does nothing
  w.app.run("msg-copy:10"); // no such message
  EXPECT_EQ(w.app.editingMessageId, 9u);
  EXPECT_TRUE(w.sent().empty());
  w.app.run("msg-del:9");
  EXPECT_EQ(w.sent(), Sent{R"({"id":9,"text":"","type":"CHAT_EDIT"})"});

  // An empty text is not copied; a long one is cut to the composer.
  w.addMessage(10, "general", "me", "");
  w.addMessage(11, "general", "me", std::string(600, 'x'));
  w.fake.clipboard = "antes";
  w.app.run("msg-copy:10");
  EXPECT_EQ(w.fake.clipboard, "antes");
  w.app.run("msg-edit:11");
  EXPECT_EQ(w.app.fields[Field::Chat].text.size(), 480u);
}

TEST(Submit, EachFieldsAction) {
  HostedWindow w;
  struct Step {
    const char* name;
    std::function<void(AppWindow&)> act;
    Sent want;
  };
  auto field = [](int32_t f, std::u16string text) {
    return [f, text](AppWindow& a) { enter(a, f, text); };
  };
  auto click = [](const char* id, int32_t f, std::u16string text) {
    return [=](AppWindow& a) {
      a.fields[static_cast<size_t>(f)].set(text);
      a.run(id);
    };
  };
  const Step steps[] = {
      {"a note", field(Field::Note, u"  leche  "), {R"({"text":"leche","type":"FRIDGE_ADD"})"}},
      {"an empty note", field(Field::Note, u"  "), {}},
      {"the note button", click("note:add", Field::Note, u"pan"), {R"({"text":"pan","type":"FRIDGE_ADD"})"}},
      {"a poster without a title", click("poster:save", Field::PosterTitle, u"  "), {}},
      {"a poster", click("poster:save", Field::PosterTitle, u" Gol "),
       {R"({"presetIdx":2,"slotId":"kitchen","subtitle":"de media cancha","title":"Gol","type":"POSTER_SET"})"}},
      {"the poster's phrase field", field(Field::PosterPhrase, u"otra"),
       {R"({"presetIdx":2,"slotId":"kitchen","subtitle":"otra","title":"Gol","type":"POSTER_SET"})"}},
      {"the search box with no rows", field(Field::Search, u"ana"), {}},
      {"a game name", click("game:add", Field::GameName, u"Tetris"), {}},
  };
  w.app.posterSlot = "kitchen";
  w.app.posterPreset = 2;
  w.app.fields[Field::PosterPhrase].set(u" de media cancha ");
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    w.app.modal = ModalKind::Poster;
    s.act(w.app);
    EXPECT_EQ(w.sent(), s.want);
    // Only a poster that went closes its dialog.
    const bool closed = s.want.size() == 1 && s.want[0].find("POSTER_SET") != std::string::npos;
    EXPECT_EQ(w.app.modal, closed ? ModalKind::None : ModalKind::Poster);
  }
  EXPECT_TRUE(w.app.fields[Field::Note].text.empty());
  EXPECT_TRUE(w.app.fields[Field::GameName].text.empty());
}

TEST(Submit, EnterInTheSearchBoxRunsItsFirstRow) {
  struct Case {
    const char* name;
    std::u16string query;
    int32_t modal;
    int settingsPage;
  };
  const Case cases[] = {
      {"a settings page", u"PERFIL", ModalKind::Settings, 0},
      {"another page", u"mascota", ModalKind::Settings, 2},
      {"nothing matches", u"zzzz", ModalKind::Search, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedWindow w;
    w.app.openSearch();
    enter(w.app, Field::Search, c.query);
    EXPECT_EQ(w.app.modal, c.modal);
    if (c.settingsPage >= 0) {
      EXPECT_EQ(w.app.settingsPage, c.settingsPage);
    }
  }
}

TEST(Submit, PeerAddressesAndTheProfilePage) {
  PreparedWindow w;
  enter(w.app, Field::PeerAddress, u"192.168.1");
  EXPECT_EQ(w.toastText(), "Eso no es una IP");
  EXPECT_EQ(w.app.fields[Field::PeerAddress].text, u"192.168.1");
  w.clearToast();
  for (const char* ok : {"192.168.1.5", "127.0.0.1"}) { // new, or already a peer
    enter(w.app, Field::PeerAddress, utf8ToWide(ok));
    EXPECT_TRUE(w.app.fields[Field::PeerAddress].text.empty()) << ok;
  }
  w.app.fields[Field::PeerAddress].set(u"10.0.0.300");
  w.app.run("peer:add");
  EXPECT_EQ(w.toastText(), "Eso no es una IP");

  // A blank name saves nothing and says what is missing.
  enter(w.app, Field::ProfileName, u"   ");
  EXPECT_EQ(w.toastText(), "Ponete un nombre");
  w.app.fields[Field::ProfileName].set(u"Ana");
  w.app.run("profile:save");
  EXPECT_EQ(w.toastText(), "Perfil guardado");
  w.clearToast();
  enter(w.app, Field::ProfileBio, u"hola");
  EXPECT_EQ(w.toastText(), "Perfil guardado");
  // In the wizard Enter moves on instead.
  w.clearToast();
  w.app.wizardOn = true;
  enter(w.app, Field::ProfileName, u"Ana");
  enter(w.app, Field::InviteCode, u"VL-x");
  EXPECT_EQ(w.toastText(), "");
}

TEST(HouseKey, SavedProtectedThenReconnectsAndNeverWrittenInTheClear) {
  TempDir config;
  ScopedEnv home("XDG_CONFIG_HOME", config.str());
  HostedWindow w;

  // No key: an empty "houseKey", said so, and the connection made again.
  enter(w.app, Field::RoomKey, u"  ");
  EXPECT_EQ(w.profile().get("houseKey").str(), "");
  EXPECT_EQ(w.toastText(), "La sala qued\xC3\xB3 sin clave");
  EXPECT_TRUE(w.host.waitForType("HELLO", 2, kWindowDeadline));

  // A key: protected in the profile, in the options and the session.
  enter(w.app, Field::RoomKey, u"  clave-uno  ");
  const std::string stored = w.profile().get("houseKey").str();
  EXPECT_TRUE(stored.starts_with("dpapi:"));
  EXPECT_EQ(unprotectText(stored), "clave-uno");
  EXPECT_EQ(w.app.options.houseKey, "clave-uno");
  EXPECT_EQ(w.app.options.homeKey, "clave-uno");
  EXPECT_EQ(w.app.session.houseKey(), "clave-uno");
  EXPECT_EQ(w.toastText(), "Clave guardada. Pasales otra vez el c\xC3\xB3" "digo a tus amigos");
  EXPECT_EQ(w.app.fields[Field::RoomKey].text, u"  clave-uno  "); // the field keeps it

  // Protection broken (the config folder is a plain file): nothing is
  // written, the stored key stays, the error shows, and the key holds for
  // this run.
  const std::string before = readFile(w.app.options.profilePath);
  const std::filesystem::path plain = config.path() / "plain";
  writeFile(plain, "x");
  {
    ScopedEnv broken("XDG_CONFIG_HOME", plain.string());
    enter(w.app, Field::RoomKey, u"clave-dos");
  }
  EXPECT_EQ(readFile(w.app.options.profilePath), before);
  EXPECT_EQ(w.toastText(), "profile.json tiene un error: no se guard\xC3\xB3 el cambio");
  EXPECT_EQ(w.app.options.houseKey, "clave-dos");
  EXPECT_EQ(w.app.session.houseKey(), "clave-dos");

  // A profile that is not an object: the error toast stays, no success.
  writeFile(w.app.options.profilePath, "[1]");
  enter(w.app, Field::RoomKey, u"");
  EXPECT_EQ(readFile(w.app.options.profilePath), "[1]");
  EXPECT_EQ(w.toastText(), "profile.json tiene un error: no se guard\xC3\xB3 el cambio");
}

} // namespace
} // namespace vl::test

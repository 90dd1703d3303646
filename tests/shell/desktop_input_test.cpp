// Input on a real X server (the tests' own Xvfb): keys typed into one of two
// windows of one house reach the other as chat, bubbles and edits; the other
// window's notices for mentions and the search channel; the clipboard both
// ways through xclip.

#include "tests/shell/live_window.h"

#include "host/ws_server.h"
#include "model/convert.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <optional>

namespace vl::test {
namespace {

using std::chrono::milliseconds;

class DesktopInputTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(TestDesktop::shared().ok()) << "no Xvfb or session bus"; }
  // A window whose session is only prepared: nothing on the network wakes it.
  AppLaunchOptions quietOptions(const TempDir& dir, const std::string& name) {
    AppLaunchOptions o = ownHouseOptions(dir, "u-" + name, name, freeLoopbackPortRun(3));
    o.showSetup = true;
    o.look = "x";
    return o;
  }
  // Gives w the keyboard (no window manager: both windows sit at 0, 0).
  void focus(LiveWindow& w) {
    ASSERT_EQ(w.runTool({"xdotool", "windowfocus", "--sync", std::to_string(w.xwindow())}), 0);
  }
};

// What a house's host was sent, recorded on its connection threads.
struct HostLog {
  std::mutex mutex;
  std::vector<JsonValue> got;
  void wrap(WsServer& server) {
    auto rules = server.handlers.text;
    server.handlers.text = [this, rules](WsServer& s, const WsServer::ConnPtr& c, const std::string& t) {
      JsonValue msg;
      if (JsonValue::parse(t, msg)) {
        std::lock_guard<std::mutex> lock(mutex);
        got.push_back(msg);
      }
      if (rules) rules(s, c, t);
    };
  }
  // The chat and command messages, as "TYPE text".
  std::vector<std::string> said() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    for (const JsonValue& m : got) {
      const std::string type = readString(m, "type");
      if (type == "COMMAND") out.push_back(type + " " + readString(m, "command"));
      if (type == "CHAT_SEND" || type == "CHAT_BUBBLE" || type == "CHAT_EDIT")
        out.push_back(type + " " + readString(m, "text"));
    }
    return out;
  }
};

std::optional<ChatMessage> lastMessageOf(LiveWindow& w, const std::string& author) {
  std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
  const auto& chat = w.app.session.replica.chat;
  for (auto it = chat.rbegin(); it != chat.rend(); ++it)
    if (it->authorId == author) return *it;
  return std::nullopt;
}

TEST_F(DesktopInputTest, TypedChatReachesTheOtherWindowAndItsNoticesFollow) {
  TempDir dirA, dirB;
  const uint16_t port = freeLoopbackPortRun(3);
  // Declared before the windows: their threads report here until they go.
  HostLog log;
  struct Seen {
    std::string text, toast;
    int32_t chime = 0;
  };
  std::mutex seenMutex;
  std::vector<Seen> seen;
  LiveWindow a, b;
  log.wrap(a.app.session.server);
  AppLaunchOptions oa = ownHouseOptions(dirA, "u-ana", "Ana", port);
  oa.startInChat = true;
  ASSERT_TRUE(a.open(oa));
  ASSERT_TRUE(a.pumpUntil([&] { return a.app.session.hosting && a.app.session.connected; }));
  AppLaunchOptions ob = ownHouseOptions(dirB, "u-bea", "Bea", port);
  ob.autoHost = false;
  ASSERT_TRUE(b.open(ob));
  ASSERT_TRUE(a.pumpUntil([&] {
    std::lock_guard<std::mutex> lock(b.app.session.stateMutex);
    return b.app.session.connected && b.app.session.replica.users.count("u-ana") > 0 &&
           b.app.session.replica.users.count("u-bea") > 0;
  }));
  ASSERT_TRUE(a.pumpUntil([&] { return a.mapped() && b.mapped(); }));
  // The letters the keyboard map lacks get key codes of their own, so
  // xdotool never remaps a key while the window reads it.
  ASSERT_TRUE(a.look.mapSpareKeys({"ntilde", "uacute"}));
  focus(a);
  ASSERT_EQ(a.app.focus, Field::Chat);

  // The chat view: trimmed, into "general", as Ana's.
  ASSERT_EQ(a.runTool({"xdotool", "type", "  hola \xC3\xB1" "and\xC3\xBA  "}), 0);
  ASSERT_EQ(a.runTool({"xdotool", "key", "Return"}), 0);
  ASSERT_TRUE(a.pumpUntil([&] { return lastMessageOf(b, "u-ana").has_value(); }));
  ChatMessage m = *lastMessageOf(b, "u-ana");
  EXPECT_EQ(m.channel, "general");
  EXPECT_EQ(m.author, "Ana");
  EXPECT_EQ(m.text, "hola \xC3\xB1" "and\xC3\xBA");
  EXPECT_EQ(a.app.focus, Field::Chat);

  // The house view: Enter opens the input line, the text becomes Ana's
  // bubble and the line lets go of the keyboard.
  a.app.run("view:house");
  ASSERT_EQ(a.runTool({"xdotool", "key", "Return"}), 0);
  ASSERT_TRUE(a.pumpUntil([&] { return a.app.focus == Field::Chat; }));
  ASSERT_EQ(a.runTool({"xdotool", "type", "  hola \xC3\xB1" "and\xC3\xBA  "}), 0);
  ASSERT_EQ(a.runTool({"xdotool", "key", "Return"}), 0);
  ASSERT_TRUE(a.pumpUntil([&] {
    std::lock_guard<std::mutex> lock(a.app.session.stateMutex);
    return a.app.session.replica.users["u-ana"].bubbleText == "hola \xC3\xB1" "and\xC3\xBA";
  }));
  EXPECT_EQ(a.app.focus, Field::None);

  // Up in the empty composer edits the last message.
  a.app.run("view:chat");
  ASSERT_EQ(a.runTool({"xdotool", "key", "Up", "type", "!"}), 0);
  ASSERT_EQ(a.runTool({"xdotool", "key", "Return"}), 0);
  ASSERT_TRUE(a.pumpUntil([&] {
    auto last = lastMessageOf(b, "u-ana");
    return last && last->edited;
  }));
  m = *lastMessageOf(b, "u-ana");
  EXPECT_EQ(m.text, "hola \xC3\xB1" "and\xC3\xBA!");

  // "/tema claro" stays here; "/tema" alone is the host's command.
  ASSERT_EQ(a.runTool({"xdotool", "type", "/tema claro"}), 0);
  ASSERT_EQ(a.runTool({"xdotool", "key", "Return", "type", "/tema"}), 0);
  ASSERT_EQ(a.runTool({"xdotool", "key", "Return"}), 0);
  ASSERT_TRUE(a.pumpUntil([&] {
    const auto said = log.said();
    return !said.empty() && said.back() == "COMMAND /tema";
  }));
  const std::vector<std::string> said{"CHAT_SEND hola \xC3\xB1" "and\xC3\xBA", "CHAT_BUBBLE hola \xC3\xB1" "and\xC3\xBA",
                                      "CHAT_EDIT hola \xC3\xB1" "and\xC3\xBA!", "COMMAND /tema"};
  EXPECT_EQ(log.said(), said);

  // Bea's notices, taken right after each message was handled on her
  // session's receiving thread.
  {
    std::lock_guard<std::mutex> lock(b.app.session.callbacksMutex);
    b.app.session.onChat = [&](const ChatMessage& msg) {
      b.app.onChatMessage(msg);
      Seen s{msg.text, {}, b.app.voice.chimeLeft.load()};
      {
        std::lock_guard<std::mutex> t(b.app.toastMutex);
        s.toast = b.app.toast;
      }
      std::lock_guard<std::mutex> l(seenMutex);
      seen.push_back(s);
    };
  }
  struct Case {
    const char* name;
    std::string channel, text;
    UserStatus status;
    bool sounds;
    std::string toast;
    bool chime;
  };
  const UserStatus on = UserStatus::Available;
  const Case cases[] = {
      {"her name, shouted", "general", "@BEA hola", on, true, "Ana: @BEA hola", true},
      {"everyone", "general", "@todos", on, true, "Ana: @todos", true},
      {"the search channel", "buscar-grupo", "alguien juega?", on, true, "Ana: alguien juega?", true},
      {"her name without @", "general", "bea hola", on, true, "", false},
      {"do not disturb", "general", "@Bea", UserStatus::Dnd, true, "", false},
      {"sounds off", "general", "@Bea ya", on, false, "Ana: @Bea ya", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b.app.session.sendStatus(c.status);
    // The host echoes each status back, and the echo of the case before may
    // still be on its way: once the host holds this one, its echo reaches
    // Bea ahead of Ana's message.
    ASSERT_TRUE(a.pumpUntil([&] {
      std::lock_guard<std::mutex> lock(a.app.session.server.stateMutex);
      const auto it = a.app.session.server.state.users.find("u-bea");
      return it != a.app.session.server.state.users.end() && it->second.status == c.status;
    }));
    b.app.options.sounds = c.sounds;
    b.app.publishChatOptions();
    {
      std::lock_guard<std::mutex> lock(b.app.toastMutex);
      b.app.toast.clear();
    }
    b.app.voice.chimeLeft = 0;
    const int wakes = b.wakes;
    a.app.session.sendChat(c.channel, c.text);
    ASSERT_TRUE(a.pumpUntil([&] {
      std::lock_guard<std::mutex> l(seenMutex);
      return !seen.empty() && seen.back().text == c.text;
    }));
    ASSERT_TRUE(a.pumpUntil([&] { return b.wakes > wakes; })); // a repaint in every case
    std::lock_guard<std::mutex> l(seenMutex);
    EXPECT_EQ(seen.back().toast, c.toast);
    EXPECT_EQ(seen.back().chime, c.chime ? VoiceEngine::kChimeSamples : 0);
  }
}

TEST_F(DesktopInputTest, TheClipboardBothWaysThroughXclip) {
  TempDir dir;
  LiveWindow w;
  ASSERT_TRUE(w.open(quietOptions(dir, "Ana"), true));
  w.app.wizardOn = false;
  ASSERT_TRUE(w.pumpUntil([&] { return w.mapped(); }));
  focus(w);

  // 10,000 characters offered by another program.
  const std::filesystem::path big = dir / "big.txt";
  writeFile(big, std::string(10000, 'x'));
  ChildProcess xclip;
  ASSERT_TRUE(xclip.start({"xclip", "-selection", "clipboard", "-quiet", "-i", big.string()}));
  ASSERT_TRUE(w.pumpUntil([&] {
    return w.runTool({"xclip", "-selection", "clipboard", "-o"}) == 0;
  }));
  struct Case {
    int32_t field;
    size_t want;
  };
  for (Case c : {Case{Field::Background, 1000}, Case{Field::Chat, 480}}) {
    SCOPED_TRACE(c.field);
    w.app.focus = c.field;
    ASSERT_EQ(w.runTool({"xdotool", "key", "ctrl+v"}), 0);
    ASSERT_TRUE(w.pumpUntil([&] { return !w.app.fields[static_cast<size_t>(c.field)].text.empty(); }));
    EXPECT_EQ(w.app.fields[static_cast<size_t>(c.field)].text, std::u16string(c.want, u'x'));
  }

  // Ctrl+A and Ctrl+C in the composer; another program reads it back
  // while the window answers from its loop.
  w.app.fields[Field::Chat].set(u"copiado \u00F1 \U0001F600");
  ASSERT_EQ(w.runTool({"xdotool", "key", "ctrl+a", "key", "ctrl+c"}), 0);
  const std::filesystem::path out = dir / "out.txt";
  ASSERT_EQ(w.runTool({"/bin/sh", "-c", "exec xclip -selection clipboard -o > \"$0\"", out.string()}), 0);
  EXPECT_EQ(readFile(out), "copiado \xC3\xB1 \xF0\x9F\x98\x80");
  xclip.stop();

  // A paste answered after the window went does nothing.
  const std::filesystem::path late = dir / "late.txt";
  writeFile(late, "tarde");
  ASSERT_TRUE(xclip.start({"xclip", "-selection", "clipboard", "-quiet", "-i", late.string()}));
  ASSERT_TRUE(w.pumpUntil([&] {
    return w.runTool({"/bin/sh", "-c", "exec xclip -selection clipboard -o > \"$0\"", out.string()}) == 0 &&
           readFile(out) == "tarde";
  }));
  w.app.focus = Field::Note;
  w.app.onEditingKey('V', true, false);
  w.port.close();
  ASSERT_TRUE(w.destroyed);
  w.pumpFor(milliseconds(200));
  EXPECT_TRUE(w.app.fields[Field::Note].text.empty());
}

} // namespace
} // namespace vl::test

// The chat around the message list: which messages give a toast and the
// chime (and that the receiving thread reads only published options), the
// older pages from a real history database, the games view's most-played
// table, and opening a link from a message.

#include "tests/shell/window_fixtures.h"

#include "model/text.h"

#include <gtest/gtest.h>

#include <thread>

namespace vl::test {
namespace {

ChatMessage fromBea(const std::string& channel, const std::string& text) {
  ChatMessage m;
  m.id = 50;
  m.channel = channel;
  m.authorId = "u2";
  m.author = "Bea";
  m.text = text;
  return m;
}

TEST(ChatNotice, MentionsAndTheSearchChannelNotifyUnlessDoNotDisturb) {
  const std::string long480 = "@ana " + std::string(475, 'x');
  struct Case {
    const char* name;
    std::string channel;
    std::string text;
    UserStatus status;
    bool sounds;
    bool toast;
    bool chime;
  };
  const UserStatus on = UserStatus::Available, dnd = UserStatus::Dnd;
  const Case cases[] = {
      {"the name after @, any case", "general", "@ANA hola", on, true, true, true},
      {"@todos", "general", "@todos a jugar", on, true, true, true},
      {"@TODOS", "memes", "eh @TODOS", on, true, true, true},
      {"the name without @", "general", "ana hola", on, true, false, false},
      {"someone else", "general", "@bea hola", on, true, false, false},
      {"anything in the search channel", "buscar-grupo", "quien juega?", on, true, true, true},
      {"busy still hears it", "general", "@Ana", UserStatus::Busy, true, true, true},
      {"do not disturb", "general", "@Ana", dnd, true, false, false},
      {"do not disturb in the search channel", "buscar-grupo", "x", dnd, true, false, false},
      {"sounds off: the toast only", "general", "@Ana", on, false, true, false},
      {"the whole text", "clips", long480, on, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedWindow w;
    w.app.options.sounds = c.sounds;
    w.app.publishChatOptions();
    {
      std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
      w.app.session.localUser.status = c.status;
    }
    const int wakes = w.fake.wakesPosted;
    w.app.onChatMessage(fromBea(c.channel, c.text));
    EXPECT_EQ(w.toastText(), c.toast ? "Bea: " + c.text : "");
    EXPECT_EQ(w.app.voice.chimeLeft.load(), c.chime ? VoiceEngine::kChimeSamples : 0);
    EXPECT_EQ(w.fake.wakesPosted.load(), wakes + 1); // always a repaint
  }
}

TEST(ChatNotice, TheReceivingThreadReadsOnlyThePublishedName) {
  PreparedWindow w;
  w.app.options.name = "Bea"; // changed but not published yet
  w.app.onChatMessage(fromBea("general", "@Bea hola"));
  EXPECT_EQ(w.toastText(), "");
  w.app.publishChatOptions();
  w.app.onChatMessage(fromBea("general", "@Bea hola"));
  EXPECT_EQ(w.toastText(), "Bea: @Bea hola");

  // The settings change the options while messages arrive on another
  // thread: under ThreadSanitizer this shows no shared read of them.
  std::atomic<bool> done{false};
  std::thread receiver([&] {
    for (int i = 0; i < 200; ++i) w.app.onChatMessage(fromBea("general", "@Ana " + std::to_string(i)));
    done = true;
  });
  for (int i = 0; !done; ++i) {
    w.app.options.name = i % 2 ? "Ana" : "Bea";
    w.app.options.sounds = i % 3 != 0;
    w.app.publishChatOptions();
    (void)w.app.buildModel(); // the paint reads the toast meanwhile
  }
  receiver.join();
}

// A history with older messages below what the replica holds.
struct History : PreparedWindow {
  History() {
    app.session.history.open((dir / "house.db").string());
    EXPECT_TRUE(app.session.history.isOpen());
  }
  void store(const std::string& channel, int64_t ts, const std::string& text,
             const std::string& author = "u1") {
    ChatMessage m;
    m.channel = channel;
    m.ts = ts;
    m.authorId = author;
    m.author = "Miembro";
    m.text = text;
    app.session.history.saveMessages({m});
  }
};

TEST(OlderPages, SixtySixtyThirtyEachStrictlyOlderAndPerChannel) {
  History h;
  for (int64_t i = 0; i < 150; ++i) h.store("general", 10'000 + i, "viejo " + std::to_string(i));
  for (int64_t i = 0; i < 7; ++i) h.store("clips", 10'000 + i, "clip viejo");
  // The replica's own oldest message of the channel is stored too, and
  // another at the same instant: neither is older.
  h.store("general", 20'000, "en la casa");
  h.store("general", 20'000, "mismo instante", "u2");
  h.addMessage(1, "general", "u1", "en la casa", 20'000);
  h.addMessage(2, "general", "u1", "nuevo", 20'500);
  h.addMessage(3, "clips", "u1", "clip", 30'000);

  std::vector<size_t> sizes;
  int64_t newestOfPage = 20'000;
  for (int turn = 0; turn < 4; ++turn) {
    const size_t before = h.app.olderMessages.size();
    h.app.loadOlder();
    sizes.push_back(h.app.olderMessages.size() - before);
    const auto& older = h.app.olderMessages;
    for (size_t i = 1; i < older.size(); ++i) EXPECT_LT(older[i - 1].ts, older[i].ts);
    if (older.size() > before) {
      // The new page sits before the old entries, wholly older than them.
      EXPECT_LT(older[older.size() - before - 1].ts, newestOfPage);
      newestOfPage = older.front().ts;
    }
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{60, 60, 30, 0}));
  EXPECT_EQ(h.app.olderMessages.front().ts, 10'000);
  EXPECT_EQ(h.app.olderMessages.back().ts, 10'149);
  for (const ChatMessage& m : h.app.olderMessages) {
    EXPECT_EQ(m.id, 0u);
    EXPECT_EQ(m.channel, "general");
  }

  // Another channel drops the pages and starts from its own messages.
  h.app.run("channel:2");
  EXPECT_TRUE(h.app.olderMessages.empty());
  h.app.loadOlder();
  EXPECT_EQ(h.app.olderMessages.size(), 7u);
  h.app.run("channel:0");
  h.app.loadOlder();
  EXPECT_EQ(h.app.olderMessages.size(), 60u);
  EXPECT_EQ(h.app.olderMessages.back().ts, 10'149);

  // A channel the replica holds nothing of starts from now.
  h.store("memes", h.clock.unixMs() - 1, "reciente");
  h.app.run("channel:3");
  h.app.loadOlder();
  ASSERT_EQ(h.app.olderMessages.size(), 1u);
  EXPECT_EQ(h.app.olderMessages[0].text, "reciente");

  // The statement runs under the history's lock, which its caller may
  // already hold.
  std::lock_guard<std::recursive_mutex> lock(h.app.session.history.mutex());
  h.app.run("channel:0");
  h.app.loadOlder();
  EXPECT_EQ(h.app.olderMessages.size(), 60u);
}

TEST(OlderPages, WithoutAHistoryNothingChanges) {
  PreparedWindow w;
  w.app.olderMessages.push_back(ChatMessage{});
  w.app.loadOlder();
  EXPECT_EQ(w.app.olderMessages.size(), 1u);
  w.app.played.push_back({"Ana", "Tetris", 3});
  w.app.run("view:games");
  EXPECT_TRUE(w.app.played.empty());
}

TEST(MostPlayed, TheGamesViewReadsTheLastSevenDays) {
  History h;
  const int64_t today = h.clock.unixMs() / 86'400'000;
  auto play = [&](const std::string& user, const std::string& name, const std::string& game,
                  int64_t day, int64_t minutes) {
    std::lock_guard<std::recursive_mutex> lock(h.app.session.history.mutex());
    h.app.session.history.run(Database::kPlayedMinute, {user, name, game, day, minutes});
  };
  play("u1", "Ana", "Tetris", today, 30);
  play("u1", "Ana", "Tetris", today - 6, 15);
  play("u2", "Bea", "Doom", today - 7, 500); // eight days ago: out
  play("u2", "Bea", "Doom", today - 1, 20);
  for (int g = 1; g <= 6; ++g) play("u3", "Caro", "Juego " + std::to_string(g), today, g);

  // The caller may hold the history's lock already.
  std::lock_guard<std::recursive_mutex> lock(h.app.session.history.mutex());
  h.app.run("view:games");
  std::vector<std::string> rows;
  for (const Database::Played& p : h.app.played)
    rows.push_back(p.name + " " + p.game + " " + std::to_string(p.minutes));
  EXPECT_EQ(rows, (std::vector<std::string>{"Ana Tetris 45", "Bea Doom 20", "Caro Juego 6 6", "Caro Juego 5 5",
                                            "Caro Juego 4 4", "Caro Juego 3 3"}));
}

TEST(Links, AClickOpensExactlyTheLinkOfItsMessage) {
  PreparedWindow w;
  w.addMessage(9, "general", "u2", "mir\xC3\xA1 https://example.com/a?b=1), dale @Ana");
  w.addMessage(10, "general", "u2", "ver https://x.com/\x01" "abc");
  w.addMessage(11, "general", "u2", "HTTPS://EXAMPLE.COM/X.");
  w.addMessage(12, "general", "u2", "ver https://x.com/\xC2\x9B" "abc");
  w.addMessage(13, "general", "u2", "ftp://x.com/archivo largo");

  // The message list's area for the link: message 9, UTF-16 start 5.
  w.app.hits.add("link:9:5", RectF{100, 100, 80, 16});
  w.app.onLeftClick(140, 108);
  EXPECT_EQ(w.fake.opened, std::vector<std::string>{"uri https://example.com/a?b=1"});

  struct Case {
    const char* id;
    const char* opened; // nullptr: nothing
  };
  const Case cases[] = {
      {"link:9:4", nullptr},  // no link starts there
      {"link:9:38", nullptr}, // the mention
      {"link:9", nullptr},    // the start read from the whole argument: 9
      {"link:10:4", nullptr}, // a control character inside
      {"link:12:4", nullptr},
      {"link:13:0", nullptr}, // not a web address
      {"link:11:0", "uri HTTPS://EXAMPLE.COM/X"},
      {"link:99:5", nullptr}, // no such message
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    w.fake.opened.clear();
    w.app.run(c.id);
    EXPECT_EQ(w.fake.opened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
  }

  // Deleted since the frame was drawn: nothing.
  {
    std::lock_guard<std::mutex> lock(w.app.session.stateMutex);
    w.app.session.replica.chat.erase(w.app.session.replica.chat.begin());
  }
  w.fake.opened.clear();
  w.app.onLeftClick(140, 108);
  EXPECT_TRUE(w.fake.opened.empty());
}

} // namespace
} // namespace vl::test

// The bot editor (the trigger rules, loading, saving a new bot once and an
// existing one in place) and a member's card (opening it, the duel and
// going to the member).

#include "tests/shell/house_fixture.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

using test::LoneWindow;
using test::LoopbackHouse;

// Exercises the bot editor and the member card at two levels. The LoneWindow tests set fields on a
// single window and read back its draft, toast and focus. The LoopbackHouse tests let one member
// act, then check the messages the host received and what the other member sees, waiting for each
// result because it has to travel. botNamed serves the latter: it returns the first bot with the
// name, or null, as a pointer into the given state, so that state must outlive the pointer.
const HouseBot* botNamed(const HouseState& h, const std::string& name) {
  for (const HouseBot& b : h.bots)
    if (b.name == name) return &b;
  return nullptr;
}

// --- the editor -------------------------------------------------------------

TEST(BotEditor, TriggersAreOneLowerCaseWordWithoutTheBang) {
  struct Case {
    const char* what;
    std::u16string trigger, reply;
    std::string stored; // empty: refused
    std::string storedReply;
  };
  // Outer spaces go first, then the leading bangs, then ASCII capitals are lowered; a space still
  // inside refuses the entry. So "  Saludo \t" becomes "saludo", while "! hola" is left with "
  // hola" after its bang and is refused.
  const Case cases[] = {
      {"two bangs and capitals", u"!!Hola", u"Buenas", "hola", "Buenas"},
      {"spaces around both", u"  Saludo \t", u"  hey  ", "saludo", "hey"},
      {"only ASCII letters are lowered", u"!CAFÉ", u"sí", "cafÉ", "sí"},
      {"a bang inside stays", u"a!b", u"x", "a!b", "x"},
      {"the same trigger replaces its reply", u"VIEJO", u"nueva", "viejo", "nueva"},
      {"two words", u"buen dia", u"hola", "", ""},
      {"a space after the bangs", u"! hola", u"hola", "", ""},
      {"empty", u"", u"hola", "", ""},
      {"only bangs", u"!!!", u"hola", "", ""},
      {"no reply", u"hola", u"   ", "", ""},
  };
  // A new window for each case, so neither the draft nor a toast carries over from the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoneWindow w;
    // This entry shows that adding a reply keeps the others. For the trigger "VIEJO" it is
    // replaced instead, leaving a map of one.
    w.app.botDraft.replies["viejo"] = "vieja";
    w.app.fields[Field::BotTrigger].set(c.trigger);
    w.app.fields[Field::BotReply].set(c.reply);
    w.app.addBotReply();
    std::map<std::string, std::string> want{{"viejo", "vieja"}};
    if (!c.stored.empty()) {
      want[c.stored] = c.storedReply;
      EXPECT_EQ(w.app.fields[Field::BotTrigger].text, u"");
      EXPECT_EQ(w.app.fields[Field::BotReply].text, u"");
      EXPECT_EQ(test::toastOf(w.app), "");
    } else {
      // Refused text stays in both fields, so the user can correct it instead of typing it again.
      EXPECT_EQ(w.app.fields[Field::BotTrigger].text, c.trigger);
      EXPECT_EQ(w.app.fields[Field::BotReply].text, c.reply);
      EXPECT_TRUE(test::toastIs(w.app, "Poné un comando de una palabra y su respuesta"));
    }
    EXPECT_EQ(w.app.botDraft.replies, want);
  }
}

TEST(BotEditor, LoadingShowsTheBotsNameOnlyWhenItExists) {
  LoneWindow w;
  // Filled in beforehand so that the checks below prove editBot clears a half-typed reply.
  w.app.fields[Field::BotTrigger].set(u"t");
  w.app.fields[Field::BotReply].set(u"r");
  HouseBot b;
  b.id = "bot:1";
  // Thirty letters against a field that holds 20: the text is cut, not refused.
  b.name = std::string(30, 'n'); // longer than the field
  b.greeting = "Hola, ¿qué tal?";
  w.app.editBot(b);
  EXPECT_EQ(w.app.botDraft.id, "bot:1");
  EXPECT_EQ(w.app.fields[Field::BotName].text, std::u16string(20, u'n'));
  EXPECT_EQ(w.app.fields[Field::BotGreeting].text, u"Hola, ¿qué tal?");
  EXPECT_EQ(w.app.fields[Field::BotTrigger].text, u"");
  EXPECT_EQ(w.app.fields[Field::BotReply].text, u"");

  HouseBot fresh;
  fresh.greeting = "Buenas";
  // A bot without an id already carries the default name "Bot", but the field stays empty. The
  // user must therefore type a name, which is what the second press of save in the next test runs
  // into.
  w.app.editBot(fresh);
  EXPECT_EQ(w.app.botDraft.name, "Bot");
  EXPECT_EQ(w.app.fields[Field::BotName].text, u"");
  EXPECT_EQ(w.app.fields[Field::BotGreeting].text, u"Buenas");
}

TEST(BotEditor, SavingANewBotCreatesItOnceWithALookAndAnExistingOneInPlace) {
  LoopbackHouse t;
  ASSERT_TRUE(t.ok);
  AppWindow& a = t.a.app;
  // The random look comes from these bytes.
  a.lookBytes = [](uint8_t* out, size_t n) {
    // Gives 3, 4, 5 and so on, so the look that saveBot draws is the same on each run and can be
    // compared as text.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i + 3);
    return true;
  };
  a.editBot(HouseBot{});
  a.fields[Field::BotName].set(u"  Robi ");
  a.fields[Field::BotGreeting].set(u" Hola a todos ");
  a.fields[Field::BotTrigger].set(u"!Chiste");
  a.fields[Field::BotReply].set(u"Era un pato...");
  a.addBotReply();
  a.saveBot();
  EXPECT_TRUE(test::toastIs(a, "Bot creado. Está en el living"));
  // The editor starts over, so the second press creates nothing.
  EXPECT_EQ(a.botDraft.id, "");
  EXPECT_EQ(a.botDraft.name, "Bot");
  EXPECT_TRUE(a.botDraft.replies.empty());
  EXPECT_EQ(a.fields[Field::BotName].text, u"");
  // Without this, the message of the first save would still be up when the second is checked.
  test::clearToast(a);
  a.saveBot();
  EXPECT_TRUE(test::toastIs(a, "Ponele un nombre"));

  auto robi = [](const HouseState& h) { return botNamed(h, "Robi") != nullptr; };
  // A also learns of its bot from the house and not from the editor, so both members are waited
  // for.
  ASSERT_TRUE(test::waitFor([&] { return t.a.sees(robi) && t.b.sees(robi); }, test::kSettle));
  ASSERT_TRUE(t.settled(t.a));
  // Counted after settling, so that a second BOT_SET, had the empty press sent one, would be
  // included.
  ASSERT_EQ(t.got("BOT_SET", LoopbackHouse::kA).size(), 1u);
  // The temporary copy lives to the end of this statement, so the bot has to be copied out and not
  // kept as a pointer.
  const HouseBot made = *botNamed(t.b.copy(), "Robi");
  EXPECT_EQ(made.owner, LoopbackHouse::kA);
  EXPECT_EQ(made.greeting, "Hola a todos");
  EXPECT_EQ(made.replies, (std::map<std::string, std::string>{{"chiste", "Era un pato..."}}));
  Look look;
  ASSERT_TRUE(Look::parse(made.look, look)) << made.look;
  // Not every slot keeps its raw byte: slot 3 got byte 6 and holds 1, and slot 8 got 11 and holds
  // 0.
  EXPECT_EQ(made.look, "3,4,5,1,7,8,9,10,0,12"); // bytes 3..12; slot 8 is 11, not a multiple of 3
  EXPECT_TRUE(t.b.sees([&](const HouseState& h) { return h.users.count(made.id) && h.users.at(made.id).bot; }));

  // An existing bot keeps its id and look and stays loaded.
  a.editBot(made);
  a.fields[Field::BotGreeting].set(u"Chau");
  test::clearToast(a);
  a.saveBot();
  EXPECT_TRUE(test::toastIs(a, "Bot guardado"));
  // Unlike after creating, the draft keeps its id, so another save would change this same bot.
  EXPECT_EQ(a.botDraft.id, made.id);
  EXPECT_EQ(a.fields[Field::BotName].text, u"Robi");
  ASSERT_TRUE(test::waitFor([&] {
    return t.b.sees([&](const HouseState& h) { return botNamed(h, "Robi") && botNamed(h, "Robi")->greeting == "Chau"; });
  }, test::kSettle));
  const HouseState after = t.b.copy();
  // Still one bot: the save replaced the entry with the same id instead of adding a second "Robi".
  EXPECT_EQ(after.bots.size(), 1u);
  EXPECT_EQ(botNamed(after, "Robi")->look, made.look);
}

// --- the card ---------------------------------------------------------------

TEST(Card, OpensOnlyForAMemberInTheHouse) {
  LoneWindow w;
  w.edit([&](HouseState& h) { w.place(h, "ana", {1000, 600}); });
  w.app.focus = Field::Chat;
  // A pressed walk key and the chat focus are set up first, to show that the unknown id leaves the
  // focus alone and the real one resets both.
  w.app.walkKeys = {0, 1, 0, 0};
  w.app.openCard("gone");
  EXPECT_EQ(w.app.modal, ModalKind::None);
  EXPECT_EQ(w.app.focus, Field::Chat);
  w.app.openCard("ana");
  EXPECT_EQ(w.app.modal, ModalKind::Card);
  EXPECT_EQ(w.app.cardUserId, "ana");
  EXPECT_EQ(w.app.focus, Field::None);
  // Opening the card lets go of the held keys, so the member does not walk on behind it.
  EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{}));
}

TEST(Card, ADuelMakesAOneAOneFootballMatchCallsTheMemberAndOpensIt) {
  LoopbackHouse t;
  ASSERT_TRUE(t.ok);
  AppWindow& a = t.a.app;
  a.openCard(LoopbackHouse::kB);
  a.runCardAction("duel");
  ASSERT_TRUE(t.settled(t.a));
  const auto made = t.got("MATCH_NEW", LoopbackHouse::kA);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(readString(made[0], "kind"), "fulbo");
  // A missing size would read as 0 and fail here.
  EXPECT_EQ(made[0].get("size").numberOr(0), 1);
  const auto called = t.got("NUDGE", LoopbackHouse::kA);
  ASSERT_EQ(called.size(), 1u);
  EXPECT_EQ(readString(called[0], "targetId"), LoopbackHouse::kB);
  EXPECT_EQ(readString(called[0], "kind"), "llamar");
  ASSERT_TRUE(test::waitFor([&] {
    std::lock_guard<std::mutex> lock(t.b.app.toastMutex);
    return !t.b.app.nudges.empty();
  }, test::kSettle));
  EXPECT_TRUE(test::toastIs(t.b.app, "Ana te está llamando"));

  // As soon as the host lists the new match, the next wake opens it.
  ASSERT_TRUE(test::waitFor([&] {
    // The match id does not exist yet when the button is pressed, so opening waits for the host's
    // list. The test calls onWake itself on each poll to let the window notice it.
    a.onWake();
    return a.openMatchId != 0;
  }, test::kSettle));
  EXPECT_EQ(a.view, MainView::Games);
  EXPECT_EQ(a.modal, ModalKind::None);
  // Taken only after the wait, and held to the end because all the checks below read the match
  // list.
  std::lock_guard<std::mutex> lock(a.session.matchesMutex);
  ASSERT_EQ(a.session.matches.size(), 1u);
  EXPECT_EQ(a.session.matches[0].id, a.openMatchId);
  EXPECT_EQ(a.session.matches[0].owner, LoopbackHouse::kA);
  EXPECT_EQ(a.session.matches[0].kind, GameKind::Football);
  EXPECT_EQ(a.session.matches[0].size, 1);
}

TEST(Card, GoWalksInTheHouseAndJumpsIntoTheRoomFromElsewhere) {
  LoopbackHouse t(&test::bareHouse());
  ASSERT_TRUE(t.ok);
  AppWindow& a = t.a.app;
  const Vec2 kitchen{1400, 520};
  t.b.app.session.teleport(kitchen.x, kitchen.y);
  ASSERT_TRUE(test::waitFor([&] {
    // A has to know where Beto stands before going to him, since the path is checked against that
    // point.
    return t.a.sees([&](const HouseState& h) { return h.users.at(LoopbackHouse::kB).x == kitchen.x; });
  }, test::kSettle));
  // Reads A's own replica under its lock and returns a copy. It does not wait for the host, so the
  // checks see what the action did at once.
  auto own = [&] {
    std::lock_guard<std::mutex> lock(a.session.stateMutex);
    return a.session.replica.users.at(LoopbackHouse::kA);
  };

  a.session.teleport(900, 600);
  a.cardUserId = LoopbackHouse::kB;
  a.modal = ModalKind::Card;
  a.runCardAction("go");
  ASSERT_FALSE(own().path.empty());
  EXPECT_EQ(own().path.back(), kitchen);
  EXPECT_EQ(own().room, RoomId::Living); // walking, not there yet

  // Back to the living room, so the jump below starts from the same place as the walk and any
  // change of room is its doing.
  a.session.teleport(900, 600);
  a.view = MainView::Chat;
  // The card still names Beto, but outside the house view there is no walk: the room changes at
  // once, the path is empty and the chat stays open.
  a.runCardAction("go");
  EXPECT_TRUE(own().path.empty());
  EXPECT_EQ(own().room, RoomId::Kitchen);
  EXPECT_EQ(a.view, MainView::Chat);

  // A member who left: the card only closes.
  a.session.teleport(900, 600);
  a.view = MainView::House;
  // Set directly, since openCard would refuse an id that is not in the house. This is the card of
  // someone who left while it was open.
  a.cardUserId = "gone";
  a.runCardAction("go");
  EXPECT_TRUE(own().path.empty());
  EXPECT_EQ(own().room, RoomId::Living);
}

} // namespace
} // namespace vl

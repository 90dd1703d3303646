// Keys, editing, walking, hover and paste of the main window, without a
// display: the editing-key table, the shortcut order with its Esc chain,
// match keys, walking keys and the frame period, hover from hand-made hit
// areas, and the clipboard through the fake window.

#include "tests/shell/window_fixtures.h"

#include <gtest/gtest.h>

namespace vl::test {
namespace {

// Drives a prepared main window through its handlers without a display: the tests set focus, view,
// dialog and fields by hand, send keys or mouse moves, and compare the state left behind. Editing
// keys go straight to onEditingKey, whose return value says whether the focused field took the
// key; shortcuts go through onKeyDown, which picks between dialogs, views, matches and walking by
// that same state. The fake window records timers, repaints, full screen calls, clipboard text and
// file dialogs, so side effects can be counted. It also holds paste answers until a test calls
// them, which lets the focus move or the window go in between.
constexpr int32_t kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDelete = 46;
constexpr int32_t kEsc = 27, kTab = 9, kSpace = 32;

// Braces fill these in order, so {kLeft, true} is Ctrl+Left and {kLeft, false, true} is
// Shift+Left.
struct Press {
  int32_t vk;
  bool ctrl = false;
  bool shift = false;
};

// The selection is the text between caret and anchor, in either order, and equal values mean no
// selection. Positions count UTF-16 units, not characters.
TEST(Editing, CaretSelectionWordsAndPairs) {
  struct Case {
    const char* name;
    std::u16string text;
    size_t caret, anchor;
    Press key;
    std::u16string wantText;
    size_t wantCaret, wantAnchor;
  };
  // Ten units: the first word takes 0 to 4, the space is unit 4 and the second word starts at 5,
  // so Ctrl with an arrow lands on 0, 5 or 10.
  const std::u16string two = u"hola mundo";
  // The pair takes units 1 and 2, so position 2 lies inside a character and must never be a stop:
  // Left from 3 goes to 1, and Delete at 1 removes both units.
  const std::u16string pair = u"a\U0001F600b"; // a, a surrogate pair, b
  // The values after the name are text, caret, anchor and key, then the wanted text, caret and
  // anchor. The "consumed" rows want no change at all: what they check is that the field still
  // claims a key it does nothing with.
  const Case cases[] = {
      {"end", two, 2, 2, {kEnd}, two, 10, 10},
      {"shift end", two, 2, 2, {kEnd, false, true}, two, 10, 2},
      {"home", two, 5, 5, {kHome}, two, 0, 0},
      {"shift home", two, 5, 5, {kHome, false, true}, two, 0, 5},
      {"ctrl left inside the second word", two, 7, 7, {kLeft, true}, two, 5, 5},
      {"ctrl left over the space and the first word", two, 5, 5, {kLeft, true}, two, 0, 0},
      {"ctrl right from the start", two, 0, 0, {kRight, true}, two, 5, 5},
      {"ctrl right to the end", two, 7, 7, {kRight, true}, two, 10, 10},
      {"ctrl shift left keeps the anchor", two, 10, 10, {kLeft, true, true}, two, 5, 10},
      {"left collapses to the selection's start", two, 7, 2, {kLeft}, two, 2, 2},
      {"right collapses to the selection's end", two, 2, 7, {kRight}, two, 7, 7},
      {"shift left moves the caret only", two, 7, 2, {kLeft, false, true}, two, 6, 2},
      {"left at the start", two, 0, 0, {kLeft}, two, 0, 0},
      {"right at the end", two, 10, 10, {kRight}, two, 10, 10},
      {"select all", two, 3, 3, {'A', true}, two, 10, 0},
      {"delete one", two, 4, 4, {kDelete}, u"holamundo", 4, 4},
      {"delete the selection", two, 5, 0, {kDelete}, u"mundo", 0, 0},
      {"delete at the end", two, 10, 10, {kDelete}, two, 10, 10},
      {"shift left over a pair", pair, 3, 3, {kLeft, false, true}, pair, 1, 3},
      {"left over a pair", pair, 3, 3, {kLeft}, pair, 1, 1},
      {"right over a pair", pair, 1, 1, {kRight}, pair, 3, 3},
      {"delete before a pair", pair, 1, 1, {kDelete}, u"ab", 1, 1},
      {"consumed: ctrl b", two, 3, 3, {'B', true}, two, 3, 3},
      {"consumed: a letter", two, 3, 3, {'Q'}, two, 3, 3},
      {"consumed: up outside the composer", two, 3, 3, {kUp}, two, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each row, so no caret, selection or focus carries over from the row before.
    PreparedWindow w;
    w.app.focus = Field::Note;
    TextField& f = w.app.fields[Field::Note];
    f.text = c.text;
    f.caret = c.caret;
    f.anchor = c.anchor;
    // True is wanted even where nothing moves, as with Left at 0 or Delete at the end. A false
    // here would hand the key to the shortcuts while the user is typing.
    EXPECT_TRUE(w.app.onEditingKey(c.key.vk, c.key.ctrl, c.key.shift));
    EXPECT_EQ(f.text, c.wantText);
    // Caret and anchor are compared separately because the direction matters: Shift+Home from 5
    // must give 0 and 5, not 5 and 0, or the next Shift+arrow would move the wrong end.
    EXPECT_EQ(f.caret, c.wantCaret);
    EXPECT_EQ(f.anchor, c.wantAnchor);
  }
}

// A false return is how a field passes a key on. These keys must get through even while the user
// types, and with no focus nothing may be claimed.
TEST(Editing, KeysLeftToTheShortcutsAndNoFieldFocused) {
  PreparedWindow w;
  EXPECT_FALSE(w.app.onEditingKey(kLeft, false, false)); // nothing focused
  w.app.focus = Field::Chat;
  for (Press p : {Press{kEsc}, Press{kTab}, Press{'K', true}, Press{'M', true}, Press{'D', true}})
    EXPECT_FALSE(w.app.onEditingKey(p.vk, p.ctrl, p.shift)) << p.vk;
  EXPECT_TRUE(w.app.onEditingKey(kTab, true, false)); // other Ctrl combinations stay in the field
}

TEST(Editing, CopyCutAndPasteThroughTheClipboard) {
  PreparedWindow w;
  w.app.focus = Field::Note;
  TextField& f = w.app.fields[Field::Note];
  f.text = u"hola mundo";
  // Caret after anchor: units 5 to 10, the second word.
  f.caret = 10;
  f.anchor = 5;
  EXPECT_TRUE(w.app.onEditingKey('C', true, false));
  EXPECT_EQ(w.fake.clipboard, "mundo");
  EXPECT_EQ(f.text, u"hola mundo");
  // Now the caret lies before the anchor, so the cut has to order the two ends itself. It takes
  // units 0 to 4 and leaves the space at the front.
  f.caret = 0;
  f.anchor = 4;
  EXPECT_TRUE(w.app.onEditingKey('X', true, false));
  EXPECT_EQ(w.fake.clipboard, "hola");
  EXPECT_EQ(f.text, u" mundo");
  // An empty selection copies nothing.
  w.fake.clipboard = "before";
  EXPECT_TRUE(w.app.onEditingKey('C', true, false));
  EXPECT_EQ(w.fake.clipboard, "before");

  // The paste is answered later; it lands where the caret is then,
  // replacing the selection.
  f.text = u"ab";
  // Selects the "b", so the answer has something to replace.
  f.caret = 1;
  f.anchor = 2;
  EXPECT_TRUE(w.app.onEditingKey('V', true, false));
  // The key only files a request; the text is still "ab" until the stored answer is called.
  ASSERT_EQ(w.fake.pastes.size(), 1u);
  // Three UTF-8 bytes that become two units. With the "b" replaced the text is three units long
  // and the caret ends behind them, at 3.
  w.fake.pastes[0]("\xC3\xB1u");
  EXPECT_EQ(f.text, u"a\u00F1u");
  EXPECT_EQ(f.caret, 3u);
}

TEST(Editing, APasteFillsAFieldToItsLimitAndOnlyTheFieldStillFocused) {
  // Longer than every limit in the table below, so the resulting size is the field's own limit.
  const std::string big(10000, 'x');
  struct Case {
    int32_t field;
    size_t want;
  };
  for (Case c : {Case{Field::Background, 1000}, Case{Field::Chat, 480}, Case{Field::Note, 110}}) {
    SCOPED_TRACE(c.field);
    PreparedWindow w;
    w.app.focus = c.field;
    w.app.onEditingKey('V', true, false);
    ASSERT_EQ(w.fake.pastes.size(), 1u);
    w.fake.pastes[0](big);
    EXPECT_EQ(w.app.fields[static_cast<size_t>(c.field)].text.size(), c.want);
  }
  PreparedWindow w;
  w.app.focus = Field::Note;
  // Two requests are left open, one for each way an answer can come too late.
  w.app.onEditingKey('V', true, false);
  w.app.onEditingKey('V', true, false);
  w.app.focus = Field::Search; // the focus moved before the answer
  w.fake.pastes[0]("late");
  // Neither field may change: the answer belongs to the field that asked, not to the one focused
  // when it arrives.
  EXPECT_TRUE(w.app.fields[Field::Note].text.empty());
  EXPECT_TRUE(w.app.fields[Field::Search].text.empty());
  // Focus goes back to the asking field first, so the destroyed window is the only reason left to
  // drop the second answer.
  w.app.focus = Field::Note;
  w.app.onDestroy(); // the window went before the answer
  w.fake.pastes[1]("late");
  EXPECT_TRUE(w.app.fields[Field::Note].text.empty());
}

TEST(Editing, UpInTheEmptyComposerRecallsOrEditsTheLastMessage) {
  PreparedWindow w;
  w.addMessage(1, "clips", "me", "en clips");
  w.addMessage(2, "general", "me", "en general");
  w.addMessage(3, "clips", "u2", "de otra");
  // Differs from all stored messages, so the checks can tell a recalled text from an edited
  // message.
  w.app.lastSentText = "lo de antes";
  w.app.focus = Field::Chat;

  // House view: the last text sent comes back.
  EXPECT_TRUE(w.app.onEditingKey(kUp, false, false));
  EXPECT_EQ(w.text(Field::Chat), u"lo de antes");
  // Recalling is not editing: with the id at 0 the text would go out as something new.
  EXPECT_EQ(w.app.editingMessageId, 0u);

  // A field with text keeps it.
  EXPECT_TRUE(w.app.onEditingKey(kUp, false, false));
  EXPECT_EQ(w.text(Field::Chat), u"lo de antes");

  // Chat view, channel "clips": the newest own message of that channel, even
  // with a newer own one in "general".
  w.app.fields[Field::Chat].clear();
  w.app.view = MainView::Chat;
  w.app.channel = 2;
  EXPECT_TRUE(w.app.onEditingKey(kUp, false, false));
  // Message 2 is newer but in another channel, and message 3 is in this channel but from someone
  // else, so 1 is the only right answer.
  EXPECT_EQ(w.app.editingMessageId, 1u);
  EXPECT_EQ(w.text(Field::Chat), u"en clips");
  // The length of "en clips": the caret waits at the end, ready to go on typing.
  EXPECT_EQ(w.app.fields[Field::Chat].caret, 8u);

  // A channel without an own message: nothing.
  w.app.fields[Field::Chat].clear();
  // The recall above left this at 1; without the reset the check below could not show that nothing
  // was picked.
  w.app.editingMessageId = 0;
  w.app.channel = 3;
  EXPECT_TRUE(w.app.onEditingKey(kUp, false, false));
  EXPECT_EQ(w.app.editingMessageId, 0u);
  EXPECT_TRUE(w.text(Field::Chat).empty());
}

// --- shortcuts -----------------------------------------------------------------

TEST(Shortcuts, CtrlKOpensAndClosesTheSearchButNotInTheWizard) {
  PreparedWindow w;
  w.app.view = MainView::Chat;
  w.app.focus = Field::Chat;
  // An old query, an old result and a held walking key are planted so that opening the search has
  // something to clear in each place.
  w.app.fields[Field::Search].set(u"viejo");
  w.app.searchResults.push_back(ChatMessage{});
  w.app.walkKeys = {1, 0, 0, 0};
  w.app.onKeyDown('K', true, false);
  EXPECT_EQ(w.app.modal, ModalKind::Search);
  EXPECT_EQ(w.app.focus, Field::Search);
  EXPECT_TRUE(w.text(Field::Search).empty());
  EXPECT_TRUE(w.app.searchResults.empty());
  EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{}));
  w.app.onKeyDown('K', true, false);
  EXPECT_EQ(w.app.modal, ModalKind::None);
  EXPECT_EQ(w.app.focus, Field::Chat); // back to the composer in the chat view

  w.app.wizardOn = true;
  w.app.focus = Field::ProfileName;
  w.app.onKeyDown('K', true, false);
  EXPECT_EQ(w.app.modal, ModalKind::None);
  EXPECT_EQ(w.app.focus, Field::ProfileName);
}

// Most rows set two layers at once and press Esc once: the layer that comes first must go and the
// one after it must stay. Adding a new layer means placing it in this chain and adding a row that
// pairs it with its neighbour.
TEST(Shortcuts, EscapeUndoesOneThingAtATimeInItsOrder) {
  struct Case {
    const char* name;
    std::function<void(AppWindow&)> given;
    std::function<void(AppWindow&)> expect;
  };
  const Case cases[] = {
      {"full screen first",
       [](AppWindow& a) {
         a.watchedId = "u2";
         a.streamSize = StreamSize::Full;
         // The edit is the next layer, so it has to outlive the press that leaves full screen.
         a.editingMessageId = 4;
       },
       [](AppWindow& a) {
         EXPECT_EQ(a.streamSize, StreamSize::Docked);
         EXPECT_EQ(a.editingMessageId, 4u);
       }},
      {"then the edit",
       [](AppWindow& a) {
         a.editingMessageId = 4;
         a.fields[Field::Chat].set(u"texto");
         a.panel = PanelKind::Emotes;
       },
       [](AppWindow& a) {
         EXPECT_EQ(a.editingMessageId, 0u);
         EXPECT_TRUE(a.fields[Field::Chat].text.empty());
         EXPECT_EQ(a.panel, PanelKind::Emotes);
       }},
      {"the wizard stops it",
       [](AppWindow& a) {
         a.wizardOn = true;
         // An open panel would normally be the next to close; that it stays open shows the wizard
         // ends the chain before the panel is reached.
         a.panel = PanelKind::Emotes;
       },
       [](AppWindow& a) { EXPECT_EQ(a.panel, PanelKind::Emotes); }},
      {"then the panel",
       [](AppWindow& a) {
         a.panel = PanelKind::Emotes;
         a.modal = ModalKind::Settings;
       },
       [](AppWindow& a) {
         EXPECT_EQ(a.panel, PanelKind::None);
         EXPECT_EQ(a.modal, ModalKind::Settings);
       }},
      {"then the dialog",
       [](AppWindow& a) {
         a.modal = ModalKind::Settings;
         a.decorKind = "sofa";
       },
       [](AppWindow& a) {
         EXPECT_EQ(a.modal, ModalKind::None);
         EXPECT_EQ(a.decorKind, "sofa");
       }},
      {"then the decor selection, staying in decor mode",
       [](AppWindow& a) {
         a.decorMode = true;
         a.decorKind = "sofa";
         a.decorMoveId = "p1";
         a.decorFlip = true;
         // The search text is a layer of its own below the selection, so this press must leave it
         // and the next row clears it.
         a.fields[Field::DecorSearch].set(u"me");
       },
       [](AppWindow& a) {
         EXPECT_TRUE(a.decorKind.empty());
         EXPECT_TRUE(a.decorMoveId.empty());
         EXPECT_FALSE(a.decorFlip);
         EXPECT_EQ(a.fields[Field::DecorSearch].text, u"me");
         EXPECT_TRUE(a.decorMode);
       }},
      {"then the decor search",
       [](AppWindow& a) {
         a.decorMode = true;
         a.fields[Field::DecorSearch].set(u"me");
       },
       [](AppWindow& a) {
         EXPECT_TRUE(a.fields[Field::DecorSearch].text.empty());
         EXPECT_TRUE(a.decorMode);
       }},
      {"last, the focus outside the chat view",
       [](AppWindow& a) {
         a.focus = Field::Chat;
         // A held walking key must be let go together with the focus.
         a.walkKeys = {0, 1, 0, 0};
       },
       [](AppWindow& a) {
         EXPECT_EQ(a.focus, Field::None);
         EXPECT_EQ(a.walkKeys, (std::array<uint8_t, 4>{}));
       }},
      {"the chat view keeps the composer",
       [](AppWindow& a) {
         a.view = MainView::Chat;
         a.focus = Field::Chat;
       },
       [](AppWindow& a) { EXPECT_EQ(a.focus, Field::Chat); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreparedWindow w;
    c.given(w.app);
    // One press only; a second would undo the next layer and hide a wrong order.
    w.app.onKeyDown(kEsc, false, false);
    c.expect(w.app);
  }
}

// Tab depends on what is open: with nothing open it switches views, in the poster dialog and the
// wizard it moves between fields, and in the settings dialog it does nothing.
TEST(Shortcuts, TabSwitchesViewsOrFieldsAndEachMoveReleasesTheWalkingKeys) {
  PreparedWindow w;
  w.app.walkKeys = {1, 0, 0, 1};
  w.app.onKeyDown(kTab, false, false);
  EXPECT_EQ(w.app.view, MainView::Chat);
  EXPECT_EQ(w.app.focus, Field::Chat);
  EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{}));
  w.app.onKeyDown(kTab, false, false);
  EXPECT_EQ(w.app.view, MainView::House);
  EXPECT_EQ(w.app.focus, Field::None);

  w.app.modal = ModalKind::Poster;
  w.app.fields[Field::PosterPhrase].set(u"frase");
  w.app.onKeyDown(kTab, false, false);
  EXPECT_EQ(w.app.focus, Field::PosterTitle);
  w.app.onKeyDown(kTab, false, false);
  EXPECT_EQ(w.app.focus, Field::PosterPhrase);
  // Arriving by Tab selects the whole field, caret at the end and anchor at 0, so typing replaces
  // the old text. "frase" is five units long.
  EXPECT_EQ(w.app.fields[Field::PosterPhrase].caret, 5u);
  EXPECT_EQ(w.app.fields[Field::PosterPhrase].anchor, 0u);

  w.app.modal = ModalKind::Settings; // another dialog: nothing
  w.app.onKeyDown(kTab, false, false);
  // Focus and view are both checked, because Tab could wrongly fall through to either of its other
  // two uses.
  EXPECT_EQ(w.app.focus, Field::PosterPhrase);
  EXPECT_EQ(w.app.view, MainView::House);

  w.app.modal = ModalKind::None;
  w.app.wizardOn = true;
  w.app.fields[Field::ProfileName].set(u"Ana");
  w.app.focus = Field::ProfileBio;
  w.app.onKeyDown(kTab, false, false);
  EXPECT_EQ(w.app.focus, Field::ProfileName);
  EXPECT_EQ(w.app.fields[Field::ProfileName].anchor, 0u);
  EXPECT_EQ(w.app.fields[Field::ProfileName].caret, 3u);
}

// Held match keys are bits of one value, so several can be down at once, and a key whose bit is
// already set has nothing new to report.
TEST(Shortcuts, MatchKeysSendOncePerNewBit) {
  PreparedWindow w;
  w.app.view = MainView::Games;
  w.app.openMatchId = 3;
  w.app.onKeyDown(kSpace, false, false);
  EXPECT_EQ(w.app.matchKeys, kMatchAction);
  // The repeat is told apart by its repaint count: the bits alone would look the same whether or
  // not it was ignored.
  const int before = w.fake.invalidations;
  w.app.onKeyDown(kSpace, false, false); // the key's repeat
  EXPECT_EQ(w.fake.invalidations, before);
  w.app.onKeyDown('W', false, false);
  w.app.onKeyDown(kLeft, false, false);
  // A letter and an arrow both reach the match, and each adds its bit to those already held.
  EXPECT_EQ(w.app.matchKeys, kMatchAction | kMatchUp | kMatchLeft);
  EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{})); // no walking in a match

  // A dialog over the match: no match keys.
  w.app.matchKeys = 0;
  // The match is still open underneath, so only the dialog can be what stops the key.
  w.app.modal = ModalKind::Card;
  w.app.onKeyDown('D', false, false);
  EXPECT_EQ(w.app.matchKeys, 0);
}

TEST(Shortcuts, FullScreenAndHouseKeys) {
  PreparedWindow w;
  w.app.watchedId = "u2";
  w.app.onKeyDown('F', false, false);
  EXPECT_EQ(w.app.streamSize, StreamSize::Full);
  // The whole list is compared, so the switch must be asked for exactly once.
  EXPECT_EQ(w.fake.callsStarting("fullscreen"), std::vector<std::string>{"fullscreen on"});
  w.app.focus = Field::Chat; // typing: F is a letter
  w.app.onKeyDown('F', false, false);
  EXPECT_EQ(w.app.streamSize, StreamSize::Full);
  w.app.focus = Field::None;
  w.app.onKeyDown('F', false, false);
  EXPECT_EQ(w.app.streamSize, StreamSize::Docked);
  // With nobody watched, the house keys below are tested without the stream in play.
  w.app.watchedId.clear();

  // R flips a selected piece only.
  w.app.onKeyDown('R', false, false);
  // Nothing is selected yet, so the flip must not be remembered for a piece picked later.
  EXPECT_FALSE(w.app.decorFlip);
  w.app.decorKind = "sofa";
  w.app.onKeyDown('R', false, false);
  EXPECT_TRUE(w.app.decorFlip);

  // Any other key walks; not with a dialog open or in the wizard.
  w.app.onKeyDown('A', false, false);
  EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{0, 1, 0, 0}));
  w.app.walkKeys = {};
  w.app.modal = ModalKind::Fridge;
  w.app.onKeyDown('A', false, false);
  w.app.modal = ModalKind::None;
  w.app.wizardOn = true;
  w.app.onKeyDown('A', false, false);
  // Covers both presses above: had either the dialog or the wizard let the key through, slot 1
  // would be held.
  EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{}));
}

// The four slots are shared by letters and arrows: A holds slot 1, S slot 2, and D and the right
// arrow both slot 3.
TEST(Walking, KeysHoldSlotsAndAPressRunsTheFastPeriod) {
  PreparedWindow w;
  // Starts from a slow period so that the speed-up on the first press is visible.
  w.app.frameIntervalMs = 200;
  w.fake.calls.clear();
  w.app.setWalkKey('X', true); // not a walking key
  EXPECT_TRUE(w.fake.calls.empty());
  w.app.setWalkKey(kRight, true);
  EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{0, 0, 0, 1}));
  EXPECT_EQ(w.app.frameIntervalMs, 15);
  // The first press sets the timer twice, to 33 and then to 15, and the last one stays. The order
  // is part of the check.
  EXPECT_EQ(w.fake.calls, (std::vector<std::string>{"setTimer 1 33", "setTimer 1 15"}));
  w.app.setWalkKey('D', true); // the same slot, already held
  w.app.setWalkKey('S', true);
  // S takes a new slot, but the period is already the fast one, so the timer must not be set
  // again.
  EXPECT_EQ(w.fake.calls.size(), 2u);
  // A slot is a flag, not a count: releasing the arrow frees slot 3 although D was pressed for it
  // too.
  w.app.setWalkKey(kRight, false);
  w.app.setWalkKey('W', false); // never held
  EXPECT_EQ(w.app.walkKeys, (std::array<uint8_t, 4>{0, 0, 1, 0}));
  EXPECT_EQ(w.fake.calls.size(), 2u);
}

TEST(Hover, TheTopActionNamesItsMemberAndOnlyAChangeRepaints) {
  PreparedWindow w;
  w.fake.dpi = 192; // device pixels are twice the layout's
  // Areas are added in drawing order, and the hit test goes from the last to the first, so the
  // order of these two lines decides who wins at (60, 60).
  w.app.hits.add("view:chat", RectF{0, 0, 100, 100});
  w.app.hits.add("user:u2", RectF{50, 50, 100, 100});
  w.app.hits.avatars.push_back({"u3", 10, 10, 5});

  w.app.onMouseMove(120, 120); // (60, 60): both areas, the last drawn wins
  EXPECT_EQ(w.app.mousePos.x, 60.0f);
  EXPECT_EQ(w.app.hoverAction, "user:u2");
  EXPECT_EQ(w.app.hoverUser, "u2");
  const int shown = w.fake.invalidations;
  w.app.onMouseMove(122, 122);
  // At (61, 61) the action is the same, and a move that changes nothing shown must not cost a
  // repaint.
  EXPECT_EQ(w.fake.invalidations, shown);
  w.app.onMouseMove(20, 20); // (10, 10): the plain action over the avatar
  EXPECT_EQ(w.app.hoverAction, "view:chat");
  // The avatar of "u3" is at this point, yet the action found there names no member, and the
  // action decides.
  EXPECT_TRUE(w.app.hoverUser.empty());
  EXPECT_EQ(w.fake.invalidations, shown + 1);
  w.app.onMouseMove(500, 500);
  EXPECT_TRUE(w.app.hoverAction.empty());

  // While a slider is dragged nothing is hovered anew.
  w.app.draggedSlider = "mic";
  w.app.onMouseMove(120, 120);
  EXPECT_TRUE(w.app.hoverAction.empty());
  // The position is still tracked during the drag; only the hover stays frozen.
  EXPECT_EQ(w.app.mousePos.x, 60.0f);

  // A piece being placed follows the mouse: every move repaints.
  w.app.draggedSlider.clear();
  w.app.decorMode = true;
  w.app.decorKind = "sofa";
  // No area is under the mouse in either move below, so the hover does not change and both
  // repaints come from the piece being placed.
  const int before = w.fake.invalidations;
  w.app.onMouseMove(500, 500);
  w.app.onMouseMove(501, 500);
  EXPECT_EQ(w.fake.invalidations, before + 2);
}

TEST(SmallRoutines, ToastCloseModalAndTheFileDialog) {
  PreparedWindow w;
  w.app.setToast("hola");
  {
    // The toast is read under its mutex here as in the other helpers, and the inner block gives
    // the lock back before the next calls into the window.
    std::lock_guard<std::mutex> lock(w.app.toastMutex);
    EXPECT_EQ(w.app.toast, "hola");
    EXPECT_EQ(w.app.toastUntilMs, w.clock.monotonicMs() + 2600);
  }

  w.app.view = MainView::Chat;
  w.app.modal = ModalKind::Settings;
  // Closing a dialog must also end what was running inside it, the key capture and the microphone
  // test, or they would go on with no dialog to stop them.
  w.app.capturingPttKey = true;
  w.app.voice.micTest = true;
  w.app.focus = Field::RoomKey;
  w.app.closeModal();
  EXPECT_EQ(w.app.modal, ModalKind::None);
  EXPECT_FALSE(w.app.capturingPttKey);
  EXPECT_FALSE(w.app.voice.micTest);
  EXPECT_EQ(w.app.focus, Field::Chat);

  w.fake.chosenFile = "/tmp/uno.mp3";
  EXPECT_EQ(w.app.pickFile("Audio"), std::filesystem::path("/tmp/uno.mp3"));
  w.fake.chosenFile.clear();
  // An empty path is the answer when no file was chosen, so callers have to check for it.
  EXPECT_TRUE(w.app.pickFile("Im\xC3\xA1genes").empty());
  ASSERT_EQ(w.fake.dialogs.size(), 2u);
  EXPECT_EQ(w.fake.dialogs[0].name, "Audio");
  // The filter follows from the name passed in: "Audio" brings a list of extensions, the images
  // name a MIME pattern.
  EXPECT_EQ(w.fake.dialogs[0].extensions,
            (std::vector<std::string>{".mp3", ".wav", ".ogg", ".m4a", ".aac", ".wma", ".flac"}));
  EXPECT_EQ(w.fake.dialogs[1].name, "Im\xC3\xA1genes");
  EXPECT_EQ(w.fake.dialogs[1].mimeTypes, std::vector<std::string>{"image/*"});
}

} // namespace
} // namespace vl::test

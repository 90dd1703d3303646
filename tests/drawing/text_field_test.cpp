/*
 * Checks the editing rules of a text field whose caret, anchor and length limit count UTF-16
 * units. Each test builds a state directly, runs one or more operations and looks at text, caret
 * and anchor together. The selection is what lies between caret and anchor, so after an edit both
 * must meet. The last test pins the length limit of each shell field.
 */
#include "drawing/text_field.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

const std::u16string kEmoji = u"\U0001F600"; // one surrogate pair

// Sets the members without any checks, so rows can start from states such as a caret past the end
// or a text above its limit.
TextField field(std::u16string text, size_t caret, size_t anchor, size_t maxLength) {
  TextField f;
  f.text = std::move(text);
  f.caret = caret;
  f.anchor = anchor;
  f.maxLength = maxLength;
  return f;
}

TEST(TextField, InsertTable) {
  struct Case {
    const char* what;
    TextField before;
    std::u16string typed;
    std::u16string text;
    size_t caret;
  };
  // The selection goes first and then makes room: "abc" fully selected at limit 3 takes "xy".
  // Typed text is cut to the room left, but not inside a surrogate pair: "ab" at limit 4 has two
  // units free, "x" takes one, and the emoji needs two, so the result is "abx". The control
  // character 0x7F is kept.
  const Case cases[] = {
      {"tab and line feed become spaces, CR goes", field(u"", 0, 0, 200), u"a\tb\r\nc", u"a b c", 5},
      {"other control characters go", field(u"", 0, 0, 200), u"\x01x\x1fy\x7f", u"xy\x7f", 3},
      {"in the middle", field(u"ad", 1, 1, 200), u"bc", u"abcd", 3},
      {"replaces the selection", field(u"hello", 4, 1, 200), u"EY", u"hEYo", 3},
      {"replaces a selection while full", field(u"abc", 0, 3, 3), u"xy", u"xy", 2},
      {"cut to the room", field(u"a", 1, 1, 4), u"bcdef", u"abcd", 4},
      {"a pair that does not fit goes whole", field(u"ab", 2, 2, 3), kEmoji, u"ab", 2},
      {"a pair that fits goes in", field(u"a", 1, 1, 3), kEmoji, u"a" + kEmoji, 3},
      {"the pair fits, what follows is cut", field(u"a", 1, 1, 3), kEmoji + u"x", u"a" + kEmoji, 3},
      {"cut before a pair that would split", field(u"ab", 2, 2, 4), u"x" + kEmoji, u"abx", 3},
      {"at the limit nothing goes in", field(u"abc", 1, 1, 3), u"x", u"abc", 1},
      // A limit lowered under the text's length: no room, never a huge one.
      {"above the limit nothing goes in", field(u"abcde", 5, 5, 3), u"x", u"abcde", 5},
      {"a caret past the end counts as the end", field(u"ab", 9, 9, 200), u"c", u"abc", 3},
  };
  for (const Case& c : cases) {
    TextField f = c.before;
    f.insert(c.typed);
    EXPECT_EQ(f.text, c.text) << c.what;
    EXPECT_EQ(f.caret, c.caret) << c.what;
    EXPECT_EQ(f.anchor, c.caret) << c.what;
  }
}

TEST(TextField, EraseSelection) {
  TextField none = field(u"abc", 2, 2, 200);
  EXPECT_FALSE(none.eraseSelection());
  EXPECT_EQ(none.text, u"abc");
  EXPECT_EQ(none.caret, 2u);

  // Caret before or after the anchor: the same range goes.
  for (auto [caret, anchor] : {std::pair<size_t, size_t>{3, 1}, {1, 3}}) {
    TextField pair = field(u"a" + kEmoji + u"b", caret, anchor, 200);
    EXPECT_TRUE(pair.eraseSelection());
    EXPECT_EQ(pair.text, u"ab");
    // The caret lands on the smaller of the two positions, whichever end it was at.
    EXPECT_EQ(pair.caret, 1u);
    EXPECT_EQ(pair.anchor, 1u);
  }
}

TEST(TextField, SetAndClear) {
  TextField f = field(u"old", 1, 0, 4);
  f.set(u"abcdefgh");
  EXPECT_EQ(f.text, u"abcd");
  EXPECT_EQ(f.caret, 4u);
  EXPECT_EQ(f.anchor, 4u);
  // A shorter text has to pull the caret back from 4, which would lie past the end of "xy".
  f.set(u"xy");
  EXPECT_EQ(f.text, u"xy");
  EXPECT_EQ(f.caret, 2u);
  f.clear();
  EXPECT_EQ(f.text, u"");
  EXPECT_EQ(f.caret, 0u);
  EXPECT_EQ(f.anchor, 0u);
}

TEST(TextField, ShellLimits) {
  const auto& m = kFieldMaxLengths();
  const std::pair<Field::Value, size_t> limits[] = {
      {Field::None, 200},        {Field::Chat, 480},        {Field::Note, 110},
      {Field::PeerAddress, 200}, {Field::PosterTitle, 34},  {Field::PosterPhrase, 46},
      {Field::Background, 1000}, {Field::RoomKey, 200},     {Field::GameName, 40},
      {Field::DecorSearch, 200}, {Field::ProfileName, 24},  {Field::ProfileBio, 120},
      {Field::BotName, 20},      {Field::BotGreeting, 160}, {Field::BotTrigger, 20},
      {Field::BotReply, 360},    {Field::SoundUrl, 1000},   {Field::ItemName, 28},
      {Field::InviteCode, 600},  {Field::Search, 200},
  };
  // A field added to the enum without a row here fails at this point, before the limits are
  // compared.
  ASSERT_EQ(std::size(limits), Field::kCount);
  for (auto [f, n] : limits) EXPECT_EQ(m[f], n) << f;
}

} // namespace
} // namespace vl

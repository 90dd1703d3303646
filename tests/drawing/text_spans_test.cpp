#include "drawing/text_spans.h"

#include <gtest/gtest.h>

namespace vl {
namespace {

struct Span {
  bool mention;
  size_t start;
  size_t length;
  friend bool operator==(const Span&, const Span&) = default;
};

std::vector<Span> spans(std::u16string_view text, const std::vector<std::u16string>& names) {
  std::vector<Span> out;
  for (const TextSpan& s : findSpans(text, names)) out.push_back({s.mention, s.start, s.length});
  return out;
}

constexpr bool L = false; // link
constexpr bool M = true;  // mention

TEST(TextSpans, Table) {
  struct Case {
    std::u16string text;
    std::vector<std::u16string> names;
    std::vector<Span> want;
  };
  const Case cases[] = {
      {u"mirá https://ej.com/x", {}, {{L, 5, 16}}},
      {u"HTTPS://EJ.COM y Http://a.b", {}, {{L, 0, 14}, {L, 17, 10}}},
      // Trailing punctuation is trimmed, all of it.
      {u"(ver http://a.com/x_(y)). listo", {}, {{L, 5, 17}}},
      {u"http://a.com/?q=1!?;:,\"'", {}, {{L, 0, 17}}},
      // The scheme and one character is too short, and skipped whole.
      {u"http://x", {}, {}},
      {u"https://", {}, {}},
      {u"http://x). @todos", {}, {{M, 11, 6}}},
      {u"htp://nope.com", {}, {}},
      // White space is Unicode's set, including the no-break spaces.
      {u"http://ab.c d", {}, {{L, 0, 11}}},
      {u"http://ab.c\u00A0d", {}, {{L, 0, 11}}},
      {u"http://ab.c\u2007d", {}, {{L, 0, 11}}},
      {u"http://ab.c\u202Fd", {}, {{L, 0, 11}}},
      {u"http://ab.c\u3000d", {}, {{L, 0, 11}}},
      {u"http://ab.c\u200Bd", {}, {{L, 0, 13}}}, // a zero-width space is no white space
      // Mentions: "todos" in any case, the longest name, no word boundary.
      {u"@TODOS vengan", {}, {{M, 0, 6}}},
      {u"hola@ToDoS", {}, {{M, 4, 6}}},
      {u"@Norteño", {u"Nor", u"Norte"}, {{M, 0, 6}}},
      {u"@nor.", {u"Norte", u"Nor"}, {{M, 0, 4}}},
      {u"@NORTE", {u"Norte"}, {{M, 0, 6}}},
      {u"@todosya", {u"TodosYa"}, {{M, 0, 8}}},
      {u"@", {u"Norte"}, {}},
      {u"@nadie @", {u"Norte"}, {}},
      {u"@norte", {u""}, {}},
      // Only A to Z fold: accented capitals stay as they are.
      {u"@ángel", {u"Ángel"}, {}},
      {u"@Ángel", {u"Ángel"}, {{M, 0, 6}}},
      {u"@ÁNGEL", {u"ángel"}, {}},
      // Positions are UTF-16 units: an emoji before a span counts twice.
      {u"\U0001F600 @todos", {}, {{M, 3, 6}}},
      {u"\U0001F600http://ab.cd", {}, {{L, 2, 12}}},
      {u"http://ab.c @sur y @todos", {u"Sur"}, {{L, 0, 11}, {M, 12, 4}, {M, 19, 6}}},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(spans(cases[i].text, cases[i].names), cases[i].want) << "case " << i;
}

} // namespace
} // namespace vl

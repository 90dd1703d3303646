/*
 * Edits one line of text while keeping caret and anchor inside it. Inserting filters the new text,
 * pulls stale positions back, deletes the selection and only then measures the room left. The
 * table at the end holds the length limit for each field number.
 */
#include "drawing/text_field.h"

#include <algorithm>

namespace vl {

namespace {

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

} // namespace

void TextField::insert(std::u16string s) {
  std::u16string filtered;
  filtered.reserve(s.size());
  // Carriage returns fall through both tests, so a pasted "a\r\nb" becomes "a b" with one space.
  for (char16_t c : s) {
    if (c == 9 || c == 10)
      filtered.push_back(u' ');
    else if (c >= 32)
      filtered.push_back(c);
  }
  // The shell copies fields around; a caret past the end must not reach
  // outside the text.
  caret = std::min(caret, text.size());
  anchor = std::min(anchor, text.size());
  // Comes before the length check, so replaced text gives its room back. In a full field the
  // selection is still deleted, even if nothing can be inserted.
  eraseSelection();
  if (text.size() >= maxLength) return;
  const size_t room = maxLength - text.size();
  if (filtered.size() > room) {
    size_t keep = room;
    // room is at least 1 here. With room 3 and "ab" plus a surrogate pair, unit 2 is the pair's
    // first half, so only 2 units are kept.
    if (isHighSurrogate(filtered[room - 1])) keep = room - 1;
    filtered.resize(keep);
  }
  text.insert(caret, filtered);
  caret += filtered.size();
  anchor = caret;
}

bool TextField::eraseSelection() {
  if (caret == anchor) return false;
  const size_t from = std::min({caret, anchor, text.size()});
  const size_t to = std::min(std::max(caret, anchor), text.size());
  text.erase(from, to - from);
  caret = anchor = from;
  return true;
}

void TextField::set(std::u16string s) {
  if (s.size() > maxLength) s.resize(maxLength);
  text = std::move(s);
  caret = anchor = text.size();
}

void TextField::clear() {
  text.clear();
  caret = anchor = 0;
}

const std::array<size_t, Field::kCount>& kFieldMaxLengths() {
  static const std::array<size_t, Field::kCount> t = [] {
    std::array<size_t, Field::kCount> m{};
    // Comes before the overrides, so fields not named below keep 200.
    m.fill(200);
    m[Field::Chat] = 480;
    m[Field::Note] = 110;
    m[Field::PosterTitle] = 34;
    m[Field::PosterPhrase] = 46;
    m[Field::Background] = 1000;
    m[Field::GameName] = 40;
    m[Field::ProfileName] = 24;
    m[Field::ProfileBio] = 120;
    m[Field::BotName] = 20;
    m[Field::BotGreeting] = 160;
    m[Field::BotTrigger] = 20;
    m[Field::BotReply] = 360;
    m[Field::SoundUrl] = 1000;
    m[Field::ItemName] = 28;
    m[Field::InviteCode] = 600;
    return m;
  }();
  return t;
}

} // namespace vl

#pragma once
// One editable line of the interface: UTF-16 text, a caret, the other end of
// the selection and a maximum length, all counted in UTF-16 code units.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vl {

// The interface's text fields; the numbers are fixed (action ids and the
// model's `fields` use them).
struct Field {
  enum Value : int32_t {
    None = 0,
    Chat = 1,
    Note = 2,
    PeerAddress = 3,
    PosterTitle = 4,
    PosterPhrase = 5,
    Background = 6,
    RoomKey = 7,
    GameName = 8,
    DecorSearch = 9,
    ProfileName = 10,
    ProfileBio = 11,
    BotName = 12,
    BotGreeting = 13,
    BotTrigger = 14,
    BotReply = 15,
    SoundUrl = 16,
    ItemName = 17,
    InviteCode = 18,
    Search = 19,
  };
  static constexpr size_t kCount = 20;
};

struct TextField {
  std::u16string text;
  size_t caret = 0;  // 0 .. text.size()
  size_t anchor = 0; // the selection's other end; == caret when none
  size_t maxLength = 200;

  // Typed or pasted text at the caret, replacing the selection. Carriage
  // returns and other control characters go; tabs and line feeds become
  // spaces. Never grows past maxLength and never splits a surrogate pair.
  void insert(std::u16string s);
  // Deletes the selection; false (nothing changed) when there is none.
  bool eraseSelection();
  // The first maxLength code units of s; caret and anchor at its end.
  void set(std::u16string s);
  void clear();
};

// The limit the shell gives each field, indexed by Field; 200 where the
// interface sets none.
const std::array<size_t, Field::kCount>& kFieldMaxLengths();

} // namespace vl

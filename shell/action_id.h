#pragma once
// The parts of an interface action id: the verb before the first ':', the
// argument after it (which may hold more ':'), and the argument read as a
// number the way the C library's atoi reads it, whatever the locale.

#include <cstdint>
#include <string_view>

namespace vl {

struct ActionId {
  std::string_view verb;
  std::string_view arg;
  int32_t n = 0;
};

ActionId splitAction(std::string_view id);

// Leading blanks, an optional sign, then the digits up to the first other
// character; 0 without digits. Saturates at the ends of int32 where atoi
// would overflow.
int32_t atoiLike(std::string_view text);
// The unsigned decimal number at the start of text (after blanks and an
// optional '+'); 0 when there is none or it does not fit in 64 bits.
uint64_t leadingU64(std::string_view text);

} // namespace vl

// The look editor of the "Personaje" page: the part arrows, "Al azar" and
// "Usar uno hecho", each ending in the own member, the house and the
// profile; and the random look that bots and new users start with.
#include "shell/app_window.h"

#include "platform/crypto.h"

#include <array>
#include <string_view>

namespace vl {
namespace {

// The leading decimal number of text (an optional sign, then digits) as its
// non-negative remainder modulo 10; 0 without digits. Only the last digit
// counts, so no length of number overflows.
int leadingNumberMod10(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int last = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) last = text[i] - '0';
  return negative ? (10 - last) % 10 : last;
}

} // namespace

Look AppWindow::randomLook() {
  std::array<uint8_t, 10> b{};
  const bool ok = lookBytes ? lookBytes(b.data(), b.size()) : crypto::randomBytes(b.data(), b.size());
  if (!ok) b.fill(0);
  Look look;
  const auto& counts = Look::kOptions();
  for (size_t i = 0; i < b.size(); ++i) look.slots[i] = b[i] % counts[i];
  // Two looks in three wear nothing on the neck or back.
  look.slots[8] = b[8] % 3 == 0 ? b[8] % 9 : 0;
  return look;
}

void AppWindow::changeLook(const std::string& arg) {
  Look cur;
  bool ok = false;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    auto it = session.replica.users.find(session.config.userId);
    if (it != session.replica.users.end()) ok = Look::parse(it->second.look, cur);
  }

  if (arg == "ready") {
    if (!ok) {
      // The next ready-made avatar. The remainder is C++'s own, so a stored
      // negative index gives -1 (none) rather than wrapping round; counted in
      // 64 bits so that the largest stored index does not overflow.
      int32_t n = 0;
      {
        std::lock_guard<std::mutex> lock(session.stateMutex);
        const int64_t next = (static_cast<int64_t>(session.localUser.avatarIdx) + 1) % 10;
        n = next < 0 ? -1 : static_cast<int32_t>(next);
        session.config.avatarIdx = n;
        session.localUser.avatarIdx = n;
        auto it = session.replica.users.find(session.config.userId);
        if (it != session.replica.users.end()) it->second.avatarIdx = n;
      }
      JsonValue msg;
      msg["type"] = "PRESENCE_DELTA";
      msg["avatarIdx"] = n;
      sendToHost(msg);
      session.notifyStateChanged();
    }
    session.setLook("");
    options.look.clear();
    {
      std::lock_guard<std::mutex> lock(session.stateMutex);
      options.avatarIdx = session.localUser.avatarIdx;
    }
    saveProfileField("avatarIdx", JsonValue(options.avatarIdx));
    saveProfileField("look", JsonValue(""));
    return;
  }

  Look look;
  if (arg == "random" || !ok) {
    look = randomLook();
  } else {
    const size_t slot = static_cast<size_t>(leadingNumberMod10(arg));
    const int step = arg.find(":-1") != std::string::npos ? -1 : 1;
    const int count = Look::kOptions()[slot];
    look = cur;
    look.slots[slot] = ((cur.slots[slot] + step) % count + count) % count;
  }
  const std::string text = look.toString();
  options.look = text;
  session.setLook(text);
  saveProfileField("look", JsonValue(text));
}

} // namespace vl

// The chat around the message list: the notice for a message that is for
// this user, older pages from the history, and opening links and files.
#include "shell/app_window.h"

#include "drawing/text_spans.h"
#include "model/catalog.h"
#include "model/text.h"
#include "shell/action_id.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace vl {
namespace {

constexpr int64_t kOlderPageRows = 60;

// A link is handed to the desktop only as a web address with nothing in it
// that could end or bend the address.
bool openableLink(std::u16string_view url) {
  const std::u16string lower = foldCase(std::u16string(url.substr(0, 8)));
  if (!lower.starts_with(u"http://") && !lower.starts_with(u"https://")) return false;
  return std::none_of(url.begin(), url.end(),
                      [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); });
}

} // namespace

bool AppWindow::mentions(std::u16string_view text, const std::u16string& name) {
  const std::u16string lname = foldCase(name);
  std::vector<std::u16string> names;
  if (!name.empty()) names.push_back(name);
  for (const TextSpan& s : findSpans(text, names)) {
    if (!s.mention) continue;
    const std::u16string who = foldCase(std::u16string(text.substr(s.start + 1, s.length - 1)));
    if ((!lname.empty() && who == lname) || who == u"todos") return true;
  }
  return false;
}

// The session's receiving thread: only the published options, the state
// lock, the toast lock and the chime's atomics are touched here.
void AppWindow::onChatMessage(const ChatMessage& m) {
  const bool notify =
      m.channel == kChatChannels()[1] || mentions(utf8ToWide(m.text), utf8ToWide(chatName()));
  if (notify) {
    UserStatus status = UserStatus::Available;
    {
      std::lock_guard<std::mutex> lock(session.stateMutex);
      status = session.localUser.status;
    }
    if (status != UserStatus::Dnd) {
      if (chatOptionsSounds) voice.startChime();
      setToast(m.author + ": " + m.text);
    }
  }
  wakeUiThread();
}

void AppWindow::loadOlder() {
  const std::string ch(kChatChannels()[static_cast<size_t>(std::clamp(channel, 0, 3))]);
  int64_t bound = 0;
  if (olderMessages.empty()) {
    std::optional<int64_t> oldest;
    {
      std::lock_guard<std::mutex> lock(session.stateMutex);
      for (const ChatMessage& m : session.replica.chat)
        if (m.channel == ch) {
          oldest = m.ts;
          break;
        }
    }
    bound = oldest ? *oldest : clock.systemNow();
  } else {
    bound = olderMessages.front().ts;
  }
  std::vector<ChatMessage> page;
  {
    std::lock_guard<std::recursive_mutex> lock(session.history.mutex());
    page = session.history.messages(Database::kOlderPage, {ch, bound, kOlderPageRows});
  }
  std::reverse(page.begin(), page.end());
  olderMessages.insert(olderMessages.begin(), page.begin(), page.end());
}

void AppWindow::openLink(const std::string& arg) {
  const uint64_t id = leadingU64(arg);
  const size_t colon = arg.find(':');
  const int32_t start = atoiLike(colon == std::string::npos ? std::string_view(arg)
                                                            : std::string_view(arg).substr(colon + 1));
  std::optional<std::string> text;
  {
    std::lock_guard<std::mutex> lock(session.stateMutex);
    for (const ChatMessage& m : session.replica.chat)
      if (m.id == id) {
        text = m.text;
        break;
      }
  }
  if (!text) return; // deleted since the frame was drawn
  const std::u16string wide = utf8ToWide(*text);
  for (const TextSpan& s : findSpans(wide, {})) {
    if (s.mention || static_cast<int64_t>(s.start) != start) continue;
    const std::u16string_view url = std::u16string_view(wide).substr(s.start, s.length);
    if (openableLink(url) && port.openUri) port.openUri(vl::wideToUtf8(url));
    return;
  }
}

void AppWindow::openInNotepad(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path file = std::filesystem::absolute(path, ec);
  if (ec) file = path;
  // Desktop editors open only what exists: an empty file to start from.
  if (!std::filesystem::exists(file, ec)) std::ofstream(file, std::ios::app).close();
  if (port.openTextFile) port.openTextFile(file.string());
}

void AppWindow::openCssGuide() {
  std::vector<std::filesystem::path> places;
  if (themes) places.push_back(themes->userFile().parent_path() / "GUIA-CSS.md");
  if (!programFolder.empty()) places.push_back(programFolder / "config" / "GUIA-CSS.md");
  std::error_code ec;
  for (const std::filesystem::path& p : places)
    if (std::filesystem::is_regular_file(p, ec)) {
      openInNotepad(p);
      return;
    }
  setToast("No encontr\xC3\xA9 la gu\xC3\xAD" "a GUIA-CSS.md");
}

} // namespace vl

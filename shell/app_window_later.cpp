// The window's routines for input, the dispatcher, the house, decor, the
// games, chat, bots, rooms, settings, audio, looks, presence, away, sounds,
// pictures and screen sharing. Each does nothing yet; the frame, the
// messages and the wake already call them where they belong.
#include "shell/app_window.h"

#include "model/text.h"

namespace vl {

// Gives window actions bodies without effect, so that their callers can run while nothing happens.
// Those with a result return a neutral one: false, an empty string or path, or a
// default-constructed object. Two bodies do more: closeModal resets the dialog state and stemOf
// shortens a file name.
void AppWindow::onKeyDown(int32_t) {}
// False means the key was not taken, so the caller goes on to its shortcuts.
bool AppWindow::onEditingKey(int32_t, bool, bool) { return false; }
void AppWindow::setWalkKey(int32_t, bool) {}
void AppWindow::onMouseMove(int, int) {}
void AppWindow::onTyped() {}
void AppWindow::copyText(const std::u16string&) {}
std::string AppWindow::wideToUtf8(const std::u16string&) { return {}; }
// Only the dialog goes; the focus and the held walking keys stay as they are.
void AppWindow::closeModal() { modal = ModalKind::None; }
// An empty path is also what a window without a file dialog reports, so callers must expect it.
std::filesystem::path AppWindow::pickFile(const std::string&) { return {}; }
std::string AppWindow::stemOf(const std::filesystem::path& p) { return truncateUtf8(p.stem().string(), 32); }
void AppWindow::onWorldClick(Vec2) {}
void AppWindow::onRightClick(int, int) {}
void AppWindow::useNearestProp() {}
void AppWindow::useProp(const std::string&) {}
void AppWindow::playEmote(const std::string&) {}
void AppWindow::goToMyRoom() {}
void AppWindow::openPoster(const std::string&) {}
void AppWindow::setDecorMode(bool) {}
void AppWindow::onDecorClick(Vec2) {}
std::string AppWindow::placementErrorAt(const HouseState&, Vec2) const { return {}; }
std::string AppWindow::propAt(Vec2) const { return {}; }
bool AppWindow::overWorld(Vec2) const { return false; }
void AppWindow::saveItem() {}
void AppWindow::paintRoom(bool, int32_t) {}
// The same default Match stands for an open match that is not in the session's list.
Match AppWindow::currentMatch() { return Match{}; }
void AppWindow::sendMatchInput(bool) {}
void AppWindow::leaveMatchView(bool) {}
void AppWindow::run(const std::string&) {}
void AppWindow::setView(int32_t) {}
void AppWindow::openChannel(int) {}
void AppWindow::openSearch() {}
void AppWindow::submit(int32_t) {}
void AppWindow::sendChatDraft(const std::string&) {}
void AppWindow::editLastMessage() {}
void AppWindow::runMessageAction(const std::string&, uint64_t) {}
void AppWindow::onChatMessage(const ChatMessage&) {}
void AppWindow::onNudge(const NudgeEvent&) {}
void AppWindow::loadOlder() {}
void AppWindow::openLink(const std::string&) {}
void AppWindow::openInNotepad(const std::filesystem::path&) {}
void AppWindow::editBot(const HouseBot&) {}
void AppWindow::addBotReply() {}
void AppWindow::saveBot() {}
void AppWindow::openCard(const std::string&) {}
void AppWindow::runCardAction(const std::string&) {}
void AppWindow::changeLook(const std::string&) {}
// No random bytes are drawn, so every call gives the same look.
Look AppWindow::randomLook() { return Look{}; }

} // namespace vl

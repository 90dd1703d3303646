// The window's routines for input, the dispatcher, the house, decor, the
// games, chat, bots, rooms, settings, audio, looks, presence, away, sounds,
// pictures and screen sharing. Each does nothing yet; the frame, the
// messages and the wake already call them where they belong.
#include "shell/app_window.h"

namespace vl {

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
Match AppWindow::currentMatch() { return Match{}; }
void AppWindow::sendMatchInput(bool) {}
void AppWindow::leaveMatchView(bool) {}
void AppWindow::onNudge(const NudgeEvent&) {}
void AppWindow::onStreamPacket(const std::vector<uint8_t>&) {}
void AppWindow::onSound(const std::string&, const std::string&) {}
void AppWindow::editBot(const HouseBot&) {}
void AppWindow::addBotReply() {}
void AppWindow::saveBot() {}
void AppWindow::openCard(const std::string&) {}
void AppWindow::runCardAction(const std::string&) {}
void AppWindow::changeLook(const std::string&) {}
Look AppWindow::randomLook() { return Look{}; }
void AppWindow::addSound(const std::filesystem::path&, const std::string&) {}
void AppWindow::addPicture(const std::filesystem::path&) {}
void AppWindow::addBanner(const std::filesystem::path&) {}
void AppWindow::downloadSound() {}
void AppWindow::checkDownload() {}
void AppWindow::onSoundMessage(const std::string&) {}
void AppWindow::openShare() {}
void AppWindow::shareAction(const std::string&, int32_t) {}
void AppWindow::startShare() {}
void AppWindow::stopShare(const std::string&) {}
void AppWindow::fillShare(RenderModel&) {}
void AppWindow::watch(const std::string&) {}

} // namespace vl

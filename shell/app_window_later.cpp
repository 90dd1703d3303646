// The window's routines for input, the dispatcher, the house, decor, the
// games, chat, bots, rooms, settings, audio, looks, presence, away, sounds,
// pictures and screen sharing. Each does nothing yet; the frame, the
// messages and the wake already call them where they belong.
#include "shell/app_window.h"

namespace vl {

void AppWindow::onStreamPacket(const std::vector<uint8_t>&) {}
void AppWindow::onSound(const std::string&, const std::string&) {}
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

#pragma once
// The window's icon in the system tray, with its menu. A desktop without a
// tray simply never shows it.

#include "shell/window_port.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vl {

class TrayIcon {
public:
  struct Handlers {
    std::function<void()> activate;                  // left click
    std::function<std::vector<TrayEntry>()> entries; // the menu, built anew each time
    std::function<void(int id)> command;             // the entry chosen
  };

  TrayIcon(Handlers handlers, const std::string& iconPath, const std::string& tip);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // True while a tray shows the icon, so the user can click it.
  bool embedded() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace vl

#pragma once
// Locking, suspend and the battery from the system bus: logind's LockedHint
// of this session and PrepareForSleep, UPower's OnBattery. Connected
// asynchronously; a missing bus or service leaves that notice off. The
// handlers run on the window thread.

#include "shell/window_port.h"

#include <functional>
#include <memory>

namespace vl {

class SystemBus {
public:
  struct Handlers {
    std::function<void(bool locked)> sessionLock;
    std::function<void(bool suspending)> sleep;
  };

  explicit SystemBus(Handlers handlers);
  ~SystemBus(); // unsubscribes; calls still under way are cancelled
  SystemBus(const SystemBus&) = delete;
  SystemBus& operator=(const SystemBus&) = delete;

  // The AC line as UPower last said; Unknown without UPower.
  AcLine acLine() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace vl

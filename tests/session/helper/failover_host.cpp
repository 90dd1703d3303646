// A session in a process of its own, so a test can kill it without any
// hand-off. Arguments: port, user id, name, house file. SIGTERM stops it
// cleanly; SIGKILL is the point.

#include "session/host_manager.h"

#include <csignal>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "uso: %s puerto id nombre archivo\n", argv[0]);
    return 2;
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // Every thread the session starts inherits the mask; sigwait takes the signal here.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  vl::HostConfig cfg;
  cfg.port = static_cast<uint16_t>(std::stoi(argv[1]));
  cfg.discoveryPort = static_cast<uint16_t>(cfg.port + 1);
  cfg.discoveryAddress = "127.0.0.1"; // never broadcast onto the machine's network
  cfg.userId = argv[2];
  cfg.name = argv[3];
  cfg.statePath = argv[4];
  vl::HostManager session;
  session.start(cfg);
  int sig = 0;
  sigwait(&set, &sig);
  session.stop();
  return 0;
}

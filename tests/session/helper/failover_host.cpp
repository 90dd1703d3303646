// A session in a process of its own, so a test can kill it without any
// hand-off. Arguments: port, user id, name, house file. SIGTERM stops it
// cleanly; SIGKILL is the point. A fifth argument "lan" makes it a LAN PC
// (discovery by broadcast) that prints a line of its state every 250 ms,
// for the network-namespace trials run by hand.

#include "session/host_manager.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(stderr, "uso: %s puerto id nombre archivo\n", argv[0]);
    return 2;
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGUSR1);
  // Every thread the session starts inherits the mask; sigwait takes the signal here.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  vl::HostConfig cfg;
  cfg.port = static_cast<uint16_t>(std::stoi(argv[1]));
  cfg.discoveryPort = static_cast<uint16_t>(cfg.port + 1);
  const bool lan = argc == 6 && std::string(argv[5]) == "lan";
  // Never broadcast onto the machine's network, unless asked to.
  cfg.discoveryAddress = lan ? "255.255.255.255" : "127.0.0.1";
  if (lan) cfg.voicePort = 0;
  cfg.userId = argv[2];
  cfg.name = argv[3];
  cfg.statePath = argv[4];
  vl::HostManager session;
  session.start(cfg);
  std::atomic<bool> done{false};
  std::thread report;
  if (lan) report = std::thread([&] {
    while (!done) {
      const vl::HouseState s = session.getStateCopy();
      std::string members, lines;
      for (const auto& [id, u] : s.users)
        if (!u.bot) members += (members.empty() ? "" : ",") + id;
      for (const vl::ChatMessage& m : s.chat) lines += (lines.empty() ? "" : "|") + m.text;
      std::printf("%lld host=%d up=%d alone=%d members=%s chat=%s\n",
                  static_cast<long long>(vl::realClock().monotonicMs()), session.hosting.load() ? 1 : 0,
                  session.connected.load() && session.sessionId != 0 ? 1 : 0, session.alone.load() ? 1 : 0,
                  members.c_str(), lines.c_str());
      std::fflush(stdout);
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  });
  int sig = 0;
  while (true) {
    sigwait(&set, &sig);
    if (sig != SIGUSR1) break;
    session.sendChat("general", std::string("dicho por ") + argv[3]); // a line on demand
  }
  done = true;
  if (report.joinable()) report.join();
  session.stop();
  return 0;
}

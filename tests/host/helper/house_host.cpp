// A house server in a process of its own, for the tests that kill it or
// measure its memory. Arguments: house file (may be empty), house key.
// Prints "PORT n" once it listens; SIGTERM stops it cleanly, SIGKILL is the
// point of the crash test.

#include "host/ws_server.h"

#include <csignal>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: %s archivo clave\n", argv[0]);
    return 2;
  }
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  // Every thread the server starts inherits the mask; sigwait takes the signal here.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  vl::WsServer server;
  if (!server.start(0, 0, nullptr, argv[1], 0, "", argv[2])) {
    std::fprintf(stderr, "no pude abrir el servidor\n");
    return 1;
  }
  std::printf("PORT %u\n", static_cast<unsigned>(server.port));
  std::fflush(stdout);
  int sig = 0;
  sigwait(&set, &sig);
  server.stop();
  return 0;
}

// One PC of the room tests: a main window object without a display on the
// default ports, its profile and house file in the folder given, driven by
// commands on standard input, one answer line each:
//
//   make            makes the own house           -> ok | fail
//   code            the invitation code to hand out -> the code
//   join CODE       joins a house by code         -> ok | fail
//   has USERID      waits until the replica has the member -> ok | no
//   addpeer ADDR    adds a peer address           -> ok
//   profile         the profile file on one line  -> the JSON text
//
//   vl_room_peer USERID NAME DIR

#include "shell/app_window.h"
#include "tests/shell/fake_window.h"

#include "model/json.h"
#include "model/text.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  namespace fs = std::filesystem;
  const fs::path dir = argv[3];
  fs::create_directories(dir / "config");
  vl::AppLaunchOptions o;
  o.userId = argv[1];
  o.name = argv[2];
  o.profilePath = (dir / "config" / "profile.json").string();
  o.rulesPath = (dir / "config" / "rules.json").string();
  o.statePath = (dir / "house_state.json").string();
  o.showSetup = true; // nothing connects before a room is chosen
  o.look = "0,0,0,0,0,0,0,0,0,0";

  vl::test::FakeWindow fake;
  vl::AppWindow app(vl::realClock(), vl::test::noSound());
  if (!app.create(o, fake.port())) return 1;
  app.wizardOn = false;

  std::string line;
  while (std::getline(std::cin, line)) {
    const size_t space = line.find(' ');
    const std::string cmd = line.substr(0, space);
    const std::string arg = space == std::string::npos ? std::string() : line.substr(space + 1);
    std::string answer;
    if (cmd == "make") {
      answer = app.makeRoom() ? "ok" : "fail";
    } else if (cmd == "code") {
      answer = app.inviteCode();
    } else if (cmd == "join") {
      answer = app.joinRoom(arg) ? "ok" : "fail";
    } else if (cmd == "has") {
      answer = vl::test::waitFor(
                   [&] {
                     std::lock_guard<std::mutex> lock(app.session.stateMutex);
                     return app.session.connected && app.session.replica.users.count(arg) > 0;
                   },
                   std::chrono::seconds(20))
                   ? "ok"
                   : "no";
    } else if (cmd == "addpeer") {
      std::vector<std::string> peers = app.session.getPeersCopy();
      peers.push_back(arg);
      app.savePeers(peers);
      answer = "ok";
    } else if (cmd == "profile") {
      vl::JsonValue p;
      answer = vl::JsonValue::parse(vl::test::readFile(o.profilePath), p) ? p.dump() : "{}";
    } else {
      answer = "error";
    }
    std::cout << answer << std::endl;
  }
  app.onDestroy();
  return 0;
}

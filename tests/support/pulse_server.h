#pragma once
// A private PulseAudio server for one test or benchmark: its own runtime
// folder and home, null sinks only, stopped by its pid. While it runs,
// PULSE_SERVER points this process's sound clients at it.
//
// The standard configuration: "Altavoces", a 48 kHz stereo null sink (the
// default sink), and "Micrófono", a source remapped from the monitor of the
// 16 kHz mono null sink "Entrada del micrófono" (the default source), so
// sound played into that sink is what the microphone hears and the default
// input is never a sink's monitor.

#include "tests/support/test_support.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace vl::test {

class PulseServer {
public:
  static constexpr const char* kSpeakers = "speakers";
  static constexpr const char* kMicSink = "micsink";
  static constexpr const char* kMic = "mic";

  // Starts the server with the standard configuration plus `extra` lines
  // of pa.pa, and waits until it answers.
  explicit PulseServer(const std::string& extra = "");
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  // False when the server is not installed or did not answer in time.
  bool ok() const { return pid_ > 0; }
  // Why it is not running, for a skipped or failed test.
  const std::string& error() const { return error_; }
  // The PULSE_SERVER text of this server.
  std::string address() const;
  // Runs a client tool against this server (pactl, paplay ...) with an
  // argument vector; its exit status, or -1.
  int run(const std::vector<std::string>& argv) const;
  // Starts a client tool against this server and returns its pid (or -1);
  // the caller stops it and waits for it.
  pid_t launch(const std::vector<std::string>& argv) const;
  // Stops the server (also done by the destructor).
  void stop();

  // The configuration lines for a source that hears a sink (its monitor
  // remapped, so it is listed among the inputs).
  static std::string listenSource(const std::string& sink, const std::string& source,
                                  const std::string& description);

private:
  TempDir dir_;
  pid_t pid_ = -1;
  std::string error_;
  std::unique_ptr<ScopedEnv> env_;
  std::unique_ptr<ScopedEnv> clientConfig_;
};

} // namespace vl::test

#pragma once
// Opens the house's TCP port and voice port on the home router through UPnP
// (SSDP search, device description, SOAP port-mapping calls), keeps the
// mappings alive and removes them when stopped. Runs on a thread of its own.

#include "platform/clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace vl {

enum class PortMapStatus : uint32_t {
  Off = 0,
  Searching = 1,
  Mapped = 2,
  Failed = 3,
  NotPublic = 4, // the router's external address is not a public address
};

class PortMapper {
public:
  struct Router {
    std::string host;        // dotted text, from the description URL
    uint16_t port = 0;       // of the control URL
    std::string controlPath; // always starts with '/'
    std::string serviceType; // empty: no router known
    std::string localIp;     // this PC's address toward the router
  };

  explicit PortMapper(Clock clock = realClock());
  ~PortMapper();
  PortMapper(const PortMapper&) = delete;
  PortMapper& operator=(const PortMapper&) = delete;

  // Restarts the mapping thread. The client session passes
  // "239.255.255.250" and 1900; tests point the search elsewhere.
  void start(uint16_t tcpPort, uint16_t udpPort, std::function<void()> onChange,
             const std::string& ssdpAddress, uint16_t ssdpPort);
  // Ends the thread, which deletes the mappings it made before it returns.
  void stop();

  PortMapStatus status() const;
  std::string externalAddress() const;

  // True for a public IPv4 address in dotted text.
  static bool isPublic(std::string_view address);

  // The pieces of the protocol, exposed for tests.
  // Text of the first <name>...</name> at or after `from`, trimmed; exact
  // match only (no namespace prefix, no attributes).
  static std::string tag(std::string_view text, std::string_view name, size_t from = 0);
  // An "http://host[:port][/path]" URL into its parts.
  static bool split(std::string_view url, std::string& host, uint16_t& port, std::string& path);
  // The LOCATION URL of an SSDP reply; empty when it has none.
  static std::string location(std::string_view reply);
  // The first WAN connection service of a description fetched from
  // host:port: its service type, control port and path (localIp empty).
  static std::optional<Router> findService(std::string_view description, const std::string& host,
                                           uint16_t port);

private:
  void loop(uint16_t tcpPort, uint16_t udpPort, std::function<void()> onChange,
            std::string ssdpAddress, uint16_t ssdpPort);
  PortMapStatus open(uint16_t tcpPort, uint16_t udpPort, const std::string& ssdpAddress,
                     uint16_t ssdpPort);
  void search(const std::string& ssdpAddress, uint16_t ssdpPort);
  void close(uint16_t tcpPort, uint16_t udpPort);
  bool map(uint16_t port, const char* protocol);
  std::string call(const std::string& action, const std::string& arguments);
  void describe(std::string_view reply, uint32_t senderIp, uint16_t senderPort);
  static std::string http(const std::string& host, uint16_t port, const std::string& path,
                          const std::string& headers, const std::string& body);

  Clock clock_;
  std::atomic<bool> running_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  PortMapStatus status_ = PortMapStatus::Off;
  std::string externalAddress_;
  Router router_;
  bool mapped_ = false;
};

} // namespace vl

/*
 * A worker thread finds the gateway, asks for its external address, requests the two port
 * mappings, reports through the callback and then sleeps until the next renewal or retry. router_
 * and mapped_ belong to that worker and are used without a lock, while status_ and
 * externalAddress_ are shared with callers under mutex_. An empty router_.serviceType means that
 * no gateway is known, which makes the next round search again. stop() clears running_, wakes the
 * worker and joins it; the worker removes its mappings on the way out.
 */
#include "transport/port_mapper.h"

#include "model/text.h"
#include "platform/http.h"
#include "platform/net.h"

#include <chrono>
#include <vector>

namespace vl {
namespace {

// Used both as the receive time-out of the search and as the longest single sleep between rounds,
// so it bounds how late either loop looks at running_ again.
constexpr int kSsdpWaitMs = 250;
constexpr int64_t kSsdpPassMs = 1800;
constexpr int kSsdpPasses = 2;
constexpr size_t kSsdpReplyBytes = 2048;
// 25 minutes, well inside the 3600-second lease asked for in map(): even after one failed renewal,
// the retry 5 minutes later still comes before the lease ends.
constexpr int64_t kRenewMappedMs = 1500 * 1000;
constexpr int64_t kRetryMs = 300 * 1000;
constexpr size_t kMaxBody = 262144;

// The router's HTTP limits were resolve 1500 ms, connect 1500 ms, send
// 1500 ms and receive 3000 ms. libcurl counts resolve and connect together
// (the host is always an address, so resolving is instant) and has one limit
// for the whole exchange: connect 1500 + 1500, total the sum of all four.
constexpr int kConnectTimeoutMs = 1500 + 1500;
constexpr int kTotalTimeoutMs = 1500 + 1500 + 1500 + 3000;

constexpr const char* kSearchTargets[] = {
    "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
    "urn:schemas-upnp-org:device:InternetGatewayDevice:2",
};
// In order of preference: findService() tries them in this order, wherever they stand in the
// description.
constexpr const char* kServices[] = {"WANIPConnection:1", "WANIPConnection:2", "WANPPPConnection:1"};

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// A path that can go on a request line as it stands.
bool plainPath(const std::string& path) {
  // The path comes from the network. Refusing blanks and control characters keeps a CR LF in it
  // from ending the request line early; the unsigned type makes bytes from 0x80 up fail the upper
  // bound.
  if (path.empty() || path[0] != '/') return false;
  for (unsigned char c : path)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

} // namespace

PortMapper::PortMapper(Clock clock) : clock_(std::move(clock)) {}

// Destroying a thread object that is still joinable would end the program, so the worker is joined
// here.
PortMapper::~PortMapper() { stop(); }

void PortMapper::start(uint16_t tcpPort, uint16_t udpPort, std::function<void()> onChange,
                       const std::string& ssdpAddress, uint16_t ssdpPort) {
  // The old worker has to be gone first: assigning to a joinable std::thread terminates the
  // program, and both workers would share router_ and mapped_.
  stop();
  {
    std::lock_guard lock(mutex_);
    status_ = PortMapStatus::Off;
  }
  {
    std::lock_guard lock(mutex_);
    status_ = PortMapStatus::Searching;
    externalAddress_.clear();
  }
  // Set before the thread exists, because loop() would otherwise find it false and return at once.
  running_ = true;
  thread_ = std::thread(&PortMapper::loop, this, tcpPort, udpPort, std::move(onChange), ssdpAddress,
                        ssdpPort);
}

// Must not be called from onChange, nor may start(): the callback runs on the worker, which would
// then join itself. Calling it again, or without a start, does no harm, since only a joinable
// thread is joined.
void PortMapper::stop() {
  {
    // Changed under the mutex so that the worker cannot miss the wake-up between testing running_
    // and going to sleep.
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
  // Reset only after the join, because an open() still under way writes both fields at its end.
  std::lock_guard lock(mutex_);
  status_ = PortMapStatus::Off;
  externalAddress_.clear();
}

PortMapStatus PortMapper::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

std::string PortMapper::externalAddress() const {
  std::lock_guard lock(mutex_);
  return externalAddress_;
}

void PortMapper::loop(uint16_t tcpPort, uint16_t udpPort, std::function<void()> onChange,
                      std::string ssdpAddress, uint16_t ssdpPort) {
  while (running_) {
    const PortMapStatus st = open(tcpPort, udpPort, ssdpAddress, ssdpPort);
    // open() can take seconds. When a stop was requested meanwhile, the callback is skipped and
    // the mappings are removed right away.
    if (!running_) break;
    if (onChange) onChange();
    const int64_t wait = st == PortMapStatus::Mapped ? kRenewMappedMs : kRetryMs;
    // Taken only after onChange has returned, so the callback may call status() and
    // externalAddress(). It is released at the end of each round, before open() locks the same
    // mutex.
    std::unique_lock lock(mutex_);
    const int64_t from = clock_.monotonicMs();
    // Short slices so that an injected clock is noticed as it moves.
    while (running_ && clock_.monotonicMs() - from < wait)
      wake_.wait_for(lock, std::chrono::milliseconds(kSsdpWaitMs));
  }
  close(tcpPort, udpPort);
}

// Leaves its result in router_ by way of describe(); when nothing suitable answers, router_ stays
// empty and open() reports Failed.
void PortMapper::search(const std::string& ssdpAddress, uint16_t ssdpPort) {
  auto ip = net::parseIpv4(ssdpAddress);
  if (!ip) return;
  net::Socket sock = net::openUdp("0.0.0.0", 0);
  if (!sock.valid()) return;
  sock.setReceiveTimeout(kSsdpWaitMs);
  const net::Endpoint to{*ip, ssdpPort};
  std::vector<char> buf(kSsdpReplyBytes);
  // The second pass runs only when the first found no router. Each pass sends both targets and
  // then listens for 1800 ms, so a fruitless search lasts about 3.6 seconds.
  for (int pass = 0; pass < kSsdpPasses && running_ && router_.serviceType.empty(); ++pass) {
    for (const char* target : kSearchTargets) {
      // The HOST line stays the standard one whatever address is searched.
      std::string req =
          "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\nST: ";
      req += target;
      req += "\r\n\r\n";
      sock.sendTo(req.data(), req.size(), to);
    }
    const int64_t until = clock_.monotonicMs() + kSsdpPassMs;
    while (running_ && router_.serviceType.empty() && clock_.monotonicMs() < until) {
      net::Endpoint from;
      net::IoResult r = sock.receiveFrom(buf.data(), buf.size(), from);
      if (r.ok() && r.bytes > 0) describe(std::string_view(buf.data(), r.bytes), from.ip, from.port);
    }
  }
}

// Does one round of search, address query and mapping. The network calls run without the lock, so
// status() is never held up by them; status and address are published together at the end.
PortMapStatus PortMapper::open(uint16_t tcpPort, uint16_t udpPort, const std::string& ssdpAddress,
                               uint16_t ssdpPort) {
  PortMapStatus st = PortMapStatus::Failed;
  std::string address;
  if (router_.serviceType.empty()) search(ssdpAddress, ssdpPort);
  if (!router_.serviceType.empty()) {
    address = tag(call("GetExternalIPAddress", ""), "NewExternalIPAddress");
    if (address.empty()) {
      // No address in the answer is taken to mean that the known router is gone or has changed.
      // This round still ends as Failed.
      router_ = Router{}; // search again next time
    } else if (!isPublic(address)) {
      st = PortMapStatus::NotPublic;
    } else if (map(tcpPort, "TCP")) {
      // The result is not looked at: Mapped speaks for the TCP port alone.
      map(udpPort, "UDP");
      // Stays set when a later renewal fails, so that close() still asks for the removal of what
      // an earlier round mapped.
      mapped_ = true;
      st = PortMapStatus::Mapped;
    }
  }
  std::lock_guard lock(mutex_);
  status_ = st;
  externalAddress_ = address;
  return st;
}

void PortMapper::close(uint16_t tcpPort, uint16_t udpPort) {
  if (!mapped_) return;
  const std::pair<uint16_t, const char*> ports[] = {{tcpPort, "TCP"}, {udpPort, "UDP"}};
  for (const auto& [port, protocol] : ports) {
    call("DeletePortMapping", "<NewRemoteHost></NewRemoteHost><NewExternalPort>" +
                                  std::to_string(port) + "</NewExternalPort><NewProtocol>" +
                                  protocol + "</NewProtocol>");
  }
  mapped_ = false;
}

// Asks for a one-hour lease first and for a permanent one (0) only after error 725; any other
// answer ends the attempt. The port is the same number outside and inside.
bool PortMapper::map(uint16_t port, const char* protocol) {
  const std::string p = std::to_string(port);
  for (const char* lease : {"3600", "0"}) {
    const std::string args =
        "<NewRemoteHost></NewRemoteHost><NewExternalPort>" + p + "</NewExternalPort><NewProtocol>" +
        protocol + "</NewProtocol><NewInternalPort>" + p + "</NewInternalPort><NewInternalClient>" +
        router_.localIp +
        "</NewInternalClient><NewEnabled>1</NewEnabled><NewPortMappingDescription>Velmora</"
        "NewPortMappingDescription><NewLeaseDuration>" +
        lease + "</NewLeaseDuration>";
    const std::string reply = call("AddPortMapping", args);
    // Searching for the bare name finds the element whatever namespace prefix the router puts
    // before it, as in "<u:AddPortMappingResponse".
    if (reply.find("AddPortMappingResponse") != std::string::npos) return true;
    // 725: the router takes only permanent leases.
    if (tag(reply, "errorCode") != "725") return false;
  }
  return false;
}

// Returns the raw reply body. It is empty when no router is known or http() refuses the target, so
// callers treat an empty text as a failed call. The arguments go into the XML unescaped and must
// already be valid markup.
std::string PortMapper::call(const std::string& action, const std::string& arguments) {
  if (router_.serviceType.empty()) return {};
  const std::string body =
      "<?xml version=\"1.0\"?>\r\n"
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
      "<s:Body><u:" +
      action + " xmlns:u=\"" + router_.serviceType + "\">" + arguments + "</u:" + action +
      "></s:Body></s:Envelope>\r\n";
  const std::string headers = "SOAPAction: \"" + router_.serviceType + "#" + action +
                              "\"\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n";
  return http(router_.host, router_.port, router_.controlPath, headers, body);
}

std::string PortMapper::http(const std::string& host, uint16_t port, const std::string& path,
                             const std::string& headers, const std::string& body) {
  // Only the gateway's own address, as plain http.
  if (!net::parseIpv4(host) || port == 0 || !plainPath(path)) return {};
  http::Request req;
  req.url = "http://" + host + ":" + std::to_string(port) + path;
  req.allowHttps = false;
  req.followRedirects = false;
  req.connectTimeoutMs = kConnectTimeoutMs;
  req.totalTimeoutMs = kTotalTimeoutMs;
  req.maxBodyBytes = kMaxBody;
  req.body = body;
  size_t at = 0;
  // Splits the CR LF separated block into single header lines and skips empty ones: "A: 1\r\nB:
  // 2\r\n" gives two entries. Without a final CR LF the last line runs to the end of the text.
  while (at < headers.size()) {
    size_t end = headers.find("\r\n", at);
    if (end == std::string::npos) end = headers.size();
    if (end > at) req.headers.push_back(headers.substr(at, end - at));
    at = end + 2;
  }
  // The status is not looked at: a SOAP fault's body carries its error code.
  return http::fetch(req).body;
}

void PortMapper::describe(std::string_view reply, uint32_t senderIp, uint16_t senderPort) {
  const std::string url = location(reply);
  std::string host, path;
  uint16_t port = 0;
  // The URL must name the very address the reply came from, in the same dotted text, so a device
  // can only announce itself; a host name is refused.
  if (url.empty() || !split(url, host, port, path) || host != net::ipv4ToText(senderIp)) return;
  const std::string description = http(host, port, path, "", "");
  std::optional<Router> found = findService(description, host, port);
  if (!found) return;
  found->localIp = net::localAddressToward(net::Endpoint{senderIp, senderPort});
  // router_ is replaced only by a complete record, since a filled serviceType ends the search and
  // map() needs localIp as the target of the mapping.
  if (!found->localIp.empty()) router_ = std::move(*found);
}

std::string PortMapper::location(std::string_view reply) {
  // Lowering ASCII letters keeps the length, so a position found in the copy is valid in the
  // reply, from which the URL is cut with its case intact.
  const std::string lower = toLowerAscii(std::string(reply));
  const size_t at = lower.find("location:");
  if (at == std::string::npos) return {};
  const size_t from = at + 9;
  const size_t end = reply.find('\r', from);
  return trimAscii(std::string(reply.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from)));
}

std::optional<PortMapper::Router> PortMapper::findService(std::string_view description,
                                                          const std::string& host, uint16_t port) {
  for (const char* name : kServices) {
    const std::string type = std::string("urn:schemas-upnp-org:service:") + name;
    const size_t at = description.find("<serviceType>" + type + "</serviceType>");
    if (at == std::string_view::npos) continue;
    // Searched from the service type onward, so that the controlURL of a service listed earlier is
    // not picked up.
    std::string control = tag(description, "controlURL", at);
    uint16_t controlPort = port;
    if (startsWith(control, "http://")) {
      std::string controlHost, controlPath;
      // An absolute control URL may change the port but not the host; otherwise the next service
      // type is tried.
      if (!split(control, controlHost, controlPort, controlPath) || controlHost != host) continue;
      control = controlPath;
    }
    Router r;
    r.host = host;
    r.port = controlPort;
    // A relative "ctl/IPConn" becomes "/ctl/IPConn", and an empty or absent one becomes "/".
    r.controlPath = (!control.empty() && control[0] == '/') ? control : "/" + control;
    r.serviceType = type;
    return r;
  }
  return std::nullopt;
}

// A missing element, an unclosed one and an empty one all give an empty text.
std::string PortMapper::tag(std::string_view text, std::string_view name, size_t from) {
  if (from > text.size()) return {};
  const std::string open = "<" + std::string(name) + ">";
  const std::string close = "</" + std::string(name) + ">";
  const size_t a = text.find(open, from);
  if (a == std::string_view::npos) return {};
  const size_t b = text.find(close, a + open.size());
  if (b == std::string_view::npos) return {};
  return trimAscii(std::string(text.substr(a + open.size(), b - a - open.size())));
}

bool PortMapper::split(std::string_view url, std::string& host, uint16_t& port, std::string& path) {
  if (!startsWith(url, "http://")) return false;
  url.remove_prefix(7);
  const size_t slash = url.find('/');
  const std::string_view hostPort = url.substr(0, slash);
  path = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  const size_t colon = hostPort.find(':');
  if (colon == std::string_view::npos) {
    port = 80;
    host = std::string(hostPort);
    return true;
  }
  // The leading number behind the colon, as atoi reads it (blanks and a
  // sign allowed in front, anything after it ignored).
  std::string_view digits = hostPort.substr(colon + 1);
  while (!digits.empty() && (digits[0] == ' ' || (digits[0] >= '\t' && digits[0] <= '\r')))
    digits.remove_prefix(1);
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  long value = 0;
  size_t i = 0;
  // Stopping once the value passes 65535 prevents overflow: "99999999999" ends at 99999 and is
  // refused below. No digits at all leave 0, which is refused too.
  while (i < digits.size() && digits[i] >= '0' && digits[i] <= '9' && value <= 65535) {
    value = value * 10 + (digits[i] - '0');
    ++i;
  }
  if (negative || value < 1 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  host = std::string(hostPort.substr(0, colon));
  return true;
}

bool PortMapper::isPublic(std::string_view address) {
  auto ip = net::parseIpv4(address);
  if (!ip) return false;
  const uint32_t a = *ip >> 24, b = (*ip >> 16) & 0xFF;
  if (a == 0 || a == 10 || a == 127 || a >= 224) return false;
  if (a == 172 && b >= 16 && b <= 31) return false;
  if ((a == 192 && b == 168) || (a == 169 && b == 254)) return false;
  // Shared address space (carrier-grade NAT): 100.64.0.0/10 only.
  if (a == 100 && b >= 64 && b <= 127) return false;
  return true;
}

} // namespace vl

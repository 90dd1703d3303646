#pragma once
// One HTTP request at a time, synchronous, over the system's HTTP library.
// Proxies from the environment are used only when asked for; the body is
// capped while it is read, and an error status still returns its body (a
// SOAP fault, an error page) for the caller to look at. Only http and https
// are spoken, also after a redirect, and TLS certificates are always checked.

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace vl::http {

struct Request {
  std::string url;
  // "Name: value" lines, sent as given; no default content type and no
  // "Expect:" are added.
  std::vector<std::string> headers;
  // POST when non-empty, else GET.
  std::string body;
  std::string userAgent = "Velmora/1.0";
  bool allowHttps = true;        // false: plain http only
  // To http/https only, when allowHttps; from an https address only to https.
  bool followRedirects = false;
  int maxRedirects = 5;
  int connectTimeoutMs = 10000;  // name resolution and connect together
  int totalTimeoutMs = 30000;    // the whole exchange; 0: no limit
  // Once connected, the exchange fails when no byte of the body moves for
  // this long (looked at about once a second); 0: no limit.
  int stallTimeoutMs = 0;
  size_t maxBodyBytes = 1u << 20;
  // The proxy the environment names (http_proxy, https_proxy, no_proxy):
  // the system's default proxy on Linux.
  bool useProxy = false;
  // When set, the exchange ends as soon as it reads true. It is looked at
  // whenever data arrives and at least about once a second while waiting.
  const std::atomic<bool>* stop = nullptr;
  // Certificates of the authorities to trust in place of the system's
  // (a test's own authority); empty: the system's.
  std::string caFile;
};

struct Response {
  // The exchange finished (any status), or the body reached its cap.
  bool complete = false;
  bool truncated = false; // the body was cut at maxBodyBytes
  long status = 0;        // 0 when no status line arrived
  // What arrived of the body, also when the exchange failed part-way.
  std::string body;
};

Response fetch(const Request& request);

} // namespace vl::http

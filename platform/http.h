#pragma once
// One HTTP request at a time, synchronous, over the system's HTTP library.
// Proxies from the environment are never used; the body is capped while it
// is read, and an error status still returns its body (a SOAP fault, an
// error page) for the caller to look at.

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
  bool followRedirects = false;  // to http/https only, when allowHttps
  int maxRedirects = 5;
  int connectTimeoutMs = 10000;  // name resolution and connect together
  int totalTimeoutMs = 30000;    // the whole exchange
  size_t maxBodyBytes = 1u << 20;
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

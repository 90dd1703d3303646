#pragma once
// A small HTTP/1.1 server on a loopback address for tests: one thread per
// connection, one request per connection, answers from a handler. It can
// redirect, answer any status, send big bodies, stall part-way, and speak
// TLS with a certificate made on the spot.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vl::test {

struct HttpRequest {
  std::string method;
  std::string path;
  std::string head; // request line and headers, each line ending in CRLF
  std::string body;
  // A header's value (name in any case), trimmed; empty when absent.
  std::string header(std::string_view name) const;
};

struct HttpReply {
  HttpReply() = default;
  HttpReply(int s, std::string b) : status(s), body(std::move(b)) {}

  int status = 200;
  std::string body;
  std::string contentType = "application/octet-stream";
  std::vector<std::string> headers; // more "Name: value" lines, e.g. Location
  // Sends the head and the first stallAfter bytes of the body, then holds
  // the connection without another byte until the server stops.
  bool stall = false;
  size_t stallAfter = 0;
};

// A self-signed certificate for 127.0.0.1 and localhost with its P-256 key,
// both PEM, made through OpenSSL when called.
struct TlsIdentity {
  std::string certificatePem;
  std::string keyPem;
};
TlsIdentity makeSelfSignedIdentity();

class HttpServer {
public:
  using Handler = std::function<HttpReply(const HttpRequest&)>;

  // Binds at once (port 0, read back); serves after start(). With tls set,
  // it speaks https with that identity.
  explicit HttpServer(Handler handler, const std::string& ip = "127.0.0.1", const TlsIdentity* tls = nullptr);
  ~HttpServer(); // stops: wakes stalled replies, ends every connection, joins
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  void start();
  bool ready() const;
  uint16_t port() const;
  // "http://" or "https://", the address, the port, then path.
  std::string url(const std::string& path) const;
  std::vector<HttpRequest> requests() const;
  size_t requestCount() const;
  // Connections accepted so far, whether or not a request followed.
  size_t connectionCount() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace vl::test

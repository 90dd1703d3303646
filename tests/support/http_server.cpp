/*
 * Serves scripted HTTP or HTTPS replies on a port the system picks and keeps the requests for
 * inspection. The constructor binds the port and loads the certificate; start launches the
 * acceptor thread, which gives each connection its own worker. A worker reads one request, records
 * it, asks the handler for a reply, writes that and closes. The log, the connection count and the
 * open descriptors are shared under one mutex. Destruction unblocks the threads and joins them.
 */
#include "tests/support/http_server.h"

#include "platform/net.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace vl::test {

namespace {

// Changes ASCII letters only and keeps the length, so a position found in the lowered copy is
// valid in the original too.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

const char* reason(int status) {
  switch (status) {
  case 200: return "OK";
  case 301: return "Moved Permanently";
  case 302: return "Found";
  case 303: return "See Other";
  case 307: return "Temporary Redirect";
  case 404: return "Not Found";
  case 500: return "Internal Server Error";
  default: return "Status";
  }
}

// Frees an OpenSSL object on every way out, including a throw. Null is allowed, so creation can be
// checked afterwards; copying is barred because two owners would free twice.
template <class T, void (*Free)(T*)>
struct Owned {
  T* p = nullptr;
  explicit Owned(T* q) : p(q) {}
  ~Owned() {
    if (p) Free(p);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
};
using Bio = Owned<BIO, BIO_free_all>;
using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using Cert = Owned<X509, X509_free>;

// Copies the bytes out, as the buffer belongs to the BIO and goes away with it.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

bool addExtension(X509* x, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is both issuer and subject here, as it signs itself.
  X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(x, ext, -1) == 1;
  // X509_add_ext stored a copy, so this one is still ours to free.
  X509_EXTENSION_free(ext);
  return ok;
}

} // namespace

std::string HttpRequest::header(std::string_view name) const {
  // The leading line break and the colon make only a whole name at the start of a line match. The
  // first match wins, and an absent header looks the same as an empty one.
  const std::string want = "\r\n" + lower(std::string(name)) + ":";
  const std::string low = lower(head);
  const size_t at = low.find(want);
  if (at == std::string::npos) return {};
  size_t from = at + want.size();
  const size_t end = head.find("\r\n", from);
  std::string v = head.substr(from, end == std::string::npos ? std::string::npos : end - from);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.erase(0, 1);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.pop_back();
  return v;
}

TlsIdentity makeSelfSignedIdentity() {
  // Gives each certificate made in this process a different serial number, also across threads.
  static std::atomic<long> serial{0};
  Key key(EVP_EC_gen("P-256"));
  Cert cert(X509_new());
  if (!key.p || !cert.p) throw std::runtime_error("OpenSSL: no key or certificate");
  X509* x = cert.p;
  // The field counts from zero: 2 means X.509 version 3, which extensions require.
  bool ok = X509_set_version(x, 2) == 1;
  ok = ok && ASN1_INTEGER_set(X509_get_serialNumber(x), ++serial) == 1;
  // Valid from an hour ago until a day ahead, so a clock slightly behind still accepts it.
  ok = ok && X509_gmtime_adj(X509_getm_notBefore(x), -3600) != nullptr;
  ok = ok && X509_gmtime_adj(X509_getm_notAfter(x), 86400) != nullptr;
  ok = ok && X509_set_pubkey(x, key.p) == 1;
  X509_NAME* name = X509_get_subject_name(x);
  ok = ok && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                        reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0) == 1;
  ok = ok && X509_set_issuer_name(x, name) == 1;
  // Lets a client use this same certificate as the authority it verifies against.
  ok = ok && addExtension(x, NID_basic_constraints, "critical,CA:TRUE");
  // "hash" is computed from the public key, which must be set by now.
  ok = ok && addExtension(x, NID_subject_key_identifier, "hash");
  ok = ok && addExtension(x, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  // The signature covers the fields above, so it comes after all of them.
  ok = ok && X509_sign(x, key.p, EVP_sha256()) > 0;
  Bio certBio(BIO_new(BIO_s_mem())), keyBio(BIO_new(BIO_s_mem()));
  ok = ok && certBio.p && keyBio.p && PEM_write_bio_X509(certBio.p, x) == 1 &&
       PEM_write_bio_PrivateKey(keyBio.p, key.p, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  if (!ok) throw std::runtime_error("OpenSSL: could not make the test certificate");
  return {bioText(certBio.p), bioText(keyBio.p)};
}

// The handler, listener, port and TLS context are set before start and only read by the threads.
// The mutex guards requests, open and connections.
struct HttpServer::Impl {
  Handler handler;
  std::string ip;
  net::Socket listener;
  uint16_t port = 0;
  SSL_CTX* tls = nullptr;

  // Atomic because acceptLoop reads it without the mutex.
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::vector<HttpRequest> requests;
  std::vector<int> open; // descriptors of live connections, to shut down at the end
  size_t connections = 0;
  std::thread acceptor;
  std::vector<std::thread> workers;

  void acceptLoop() {
    while (!stopping) {
      // The bounded wait lets the loop notice stopping when nobody connects.
      if (listener.waitReadable(50) != net::Wait::Ready) continue;
      net::Socket s = listener.accept();
      if (!s.valid()) continue;
      std::lock_guard lock(mutex);
      ++connections;
      // Listed before the worker exists, so the worker's own removal cannot come first.
      open.push_back(s.fd());
      workers.emplace_back([this, sock = std::make_shared<net::Socket>(std::move(s))] { serve(*sock); });
    }
  }

  // One connection, plain or TLS.
  struct Conn {
    net::Socket& s;
    SSL* ssl = nullptr;
    // Callers treat zero and below as the end of the connection, whatever the cause.
    long read(char* buf, size_t cap) {
      if (ssl) return SSL_read(ssl, buf, static_cast<int>(cap));
      const net::IoResult r = s.receive(buf, cap);
      return r.ok() ? static_cast<long>(r.bytes) : -1;
    }
    bool write(const char* data, size_t n) {
      while (n > 0) {
        // Keeps the length within the int that SSL_write takes: 150000 bytes go as 65536, 65536
        // and 18928.
        const size_t piece = std::min<size_t>(n, 65536);
        if (ssl) {
          const int w = SSL_write(ssl, data, static_cast<int>(piece));
          if (w <= 0) return false;
          data += w;
          n -= static_cast<size_t>(w);
        } else {
          if (!s.sendAll(data, piece)) return false;
          data += piece;
          n -= piece;
        }
      }
      return true;
    }
  };

  void serve(net::Socket& s) {
    s.setReceiveTimeout(5000);
    s.setSendTimeout(5000);
    Conn c{s};
    if (tls) {
      c.ssl = SSL_new(tls);
      // The handshake runs on the worker, so a slow client does not hold up accepting others.
      if (c.ssl && SSL_set_fd(c.ssl, s.fd()) == 1 && SSL_accept(c.ssl) == 1) {
        exchange(c);
        SSL_shutdown(c.ssl);
      }
      if (c.ssl) SSL_free(c.ssl);
    } else {
      exchange(c);
    }
    std::lock_guard lock(mutex);
    // Removed while the socket is still open; once closed, its number could be reused and the
    // destructor would shut down a stranger's descriptor.
    std::erase(open, s.fd());
  }

  void exchange(Conn& c) {
    std::string in;
    char buf[8192];
    size_t headEnd;
    while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
      const long n = c.read(buf, sizeof buf);
      // A failed read or an overlong head ends the connection with no reply and no record.
      if (n <= 0 || in.size() > (1u << 20)) return;
      in.append(buf, static_cast<size_t>(n));
    }
    HttpRequest req;
    // Keeps the line break after the last header but drops the blank line.
    req.head = in.substr(0, headEnd + 2);
    const size_t sp = req.head.find(' ');
    req.method = req.head.substr(0, sp);
    const size_t sp2 = req.head.find(' ', sp + 1);
    // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, which gives the six characters
    // "/a?b=1".
    req.path = sp == std::string::npos ? "" : req.head.substr(sp + 1, sp2 - sp - 1);
    // Without the header this is 0 and no further body is read.
    const size_t length = std::strtoul(req.header("content-length").c_str(), nullptr, 10);
    req.body = in.substr(headEnd + 4);
    // Part of the body may have arrived with the head; only the rest is read.
    while (req.body.size() < length) {
      const long n = c.read(buf, sizeof buf);
      if (n <= 0) return;
      req.body.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard lock(mutex);
      // Logged before the reply goes out, so a client that has its answer also finds its request
      // in the log.
      requests.push_back(req);
    }
    // Called without the mutex, so it may query the server; calls for different connections can
    // overlap.
    const HttpReply reply = handler(req);
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                       "\r\nContent-Type: " + reply.contentType + "\r\nConnection: close\r\nContent-Length: " +
                       std::to_string(reply.body.size()) + "\r\n";
    for (const auto& h : reply.headers) head += h + "\r\n";
    head += "\r\n";
    if (!c.write(head.data(), head.size())) return;
    // Content-Length still announces the whole body. With 1000 bytes and stallAfter 100, the
    // client gets 100 and waits for 900 until the server is destroyed.
    const size_t first = reply.stall ? std::min(reply.stallAfter, reply.body.size()) : reply.body.size();
    if (!c.write(reply.body.data(), first)) return;
    if (reply.stall) {
      std::unique_lock lock(mutex);
      wake.wait(lock, [&] { return stopping.load(); });
    }
  }

  // The lock is released before joining because workers need it to finish. The TLS context goes
  // last, as workers use it until they end.
  ~Impl() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
      // Ends the connections that wait on a client.
      for (int fd : open) ::shutdown(fd, SHUT_RDWR);
    }
    wake.notify_all();
    if (acceptor.joinable()) acceptor.join();
    // No new workers once the acceptor has ended.
    for (auto& w : workers)
      if (w.joinable()) w.join();
    if (tls) SSL_CTX_free(tls);
  }
};

HttpServer::HttpServer(Handler handler, const std::string& ip, const TlsIdentity* tls) : impl_(new Impl) {
  impl_->handler = std::move(handler);
  impl_->ip = ip;
  // Port 0 lets the system choose a free one; it is known before start, so url can be used at
  // once.
  impl_->listener = net::listenTcp(ip, 0);
  if (auto e = impl_->listener.localEndpoint()) impl_->port = e->port;
  if (tls) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    Bio certBio(BIO_new_mem_buf(tls->certificatePem.data(), static_cast<int>(tls->certificatePem.size())));
    Bio keyBio(BIO_new_mem_buf(tls->keyPem.data(), static_cast<int>(tls->keyPem.size())));
    Cert cert(certBio.p ? PEM_read_bio_X509(certBio.p, nullptr, nullptr, nullptr) : nullptr);
    Key key(keyBio.p ? PEM_read_bio_PrivateKey(keyBio.p, nullptr, nullptr, nullptr) : nullptr);
    // The context takes its own references, so cert and key may be freed when this block ends.
    if (!ctx || !cert.p || !key.p || SSL_CTX_use_certificate(ctx, cert.p) != 1 ||
        SSL_CTX_use_PrivateKey(ctx, key.p) != 1) {
      if (ctx) SSL_CTX_free(ctx);
      throw std::runtime_error("OpenSSL: the test server cannot use its certificate");
    }
    impl_->tls = ctx;
  }
}

HttpServer::~HttpServer() = default;

// Call once: assigning over a running thread would terminate the program. Clients that connect
// earlier wait in the listen queue.
void HttpServer::start() {
  impl_->acceptor = std::thread([impl = impl_.get()] { impl->acceptLoop(); });
}

bool HttpServer::ready() const { return impl_->listener.valid() && impl_->port != 0; }

uint16_t HttpServer::port() const { return impl_->port; }

std::string HttpServer::url(const std::string& path) const {
  return std::string(impl_->tls ? "https://" : "http://") + impl_->ip + ":" + std::to_string(impl_->port) + path;
}

// Returns a copy, so the caller can walk it while workers add more.
std::vector<HttpRequest> HttpServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

size_t HttpServer::requestCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests.size();
}

// Also counts connections that never sent a complete request, so it can exceed requestCount.
size_t HttpServer::connectionCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connections;
}

} // namespace vl::test

#pragma once
// What the download tests share: a private cache folder, no proxy from the
// machine's environment, and a loopback server with a fixed set of routes.

#include "tests/support/http_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vl::test {

// Unsets an environment variable for the life of the object.
class UnsetEnv {
public:
  explicit UnsetEnv(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    ::unsetenv(name);
  }
  ~UnsetEnv() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
  }
  UnsetEnv(const UnsetEnv&) = delete;
  UnsetEnv& operator=(const UnsetEnv&) = delete;

private:
  std::string name_;
  std::optional<std::string> old_;
};

// A door the handler waits at until the test opens it (or the test ends).
class Gate {
public:
  void wait() {
    std::unique_lock lock(m_);
    ++waiting_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return open_; });
  }
  void open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }
  int waiting() {
    std::lock_guard lock(m_);
    return waiting_;
  }

private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
  int waiting_ = 0;
};

inline constexpr size_t kMiB = 1024 * 1024;

// The routes every download test can use. Bodies tell the routes apart.
inline HttpReply route(const HttpRequest& r, const std::string& self, Gate& gate) {
  const std::string& p = r.path;
  auto bytes = [](size_t n) { return std::string(n, 'b'); };
  auto redirect = [](const std::string& to) {
    HttpReply a;
    a.status = 302;
    a.headers.push_back("Location: " + to);
    return a;
  };
  if (p.rfind("/ok", 0) == 0) return {200, "picture " + p};
  if (p == "/missing") return {404, "not here"};
  if (p == "/error") return {500, "broken"};
  if (p == "/empty") return {200, ""};
  if (p == "/exact") return {200, bytes(20 * kMiB)};
  if (p == "/over") return {200, bytes(20 * kMiB + 1)};
  if (p == "/huge") return {200, bytes(25 * kMiB)};
  if (p == "/to-http") return redirect(self + "/ok-after-redirect");
  if (p == "/to-file") return redirect("file:///etc/hostname");
  if (p == "/to-ftp") return redirect("ftp://127.0.0.1:21/x");
  if (p == "/loop") return redirect(self + "/loop");
  if (p.rfind("/gated", 0) == 0) {
    gate.wait();
    return {200, "gated " + p};
  }
  if (p == "/stall") {
    HttpReply a{200, bytes(kMiB)};
    a.stall = true;
    a.stallAfter = 10;
    return a;
  }
  return {404, ""};
}

class DownloadTest : public ::testing::Test {
protected:
  TempDir cache;
  ScopedEnv xdg{"XDG_CACHE_HOME", cache.str()};
  UnsetEnv proxies[8] = {UnsetEnv("http_proxy"),  UnsetEnv("https_proxy"), UnsetEnv("HTTPS_PROXY"),
                         UnsetEnv("ALL_PROXY"),   UnsetEnv("all_proxy"),   UnsetEnv("no_proxy"),
                         UnsetEnv("NO_PROXY"),    UnsetEnv("HTTP_PROXY")};
  Gate gate;
  // The server is stopped first at the end, before the gate it may wait at.
  std::unique_ptr<HttpServer> server;

  void serve(const TlsIdentity* tls = nullptr) {
    server = std::make_unique<HttpServer>(
        [this](const HttpRequest& r) { return route(r, server->url(""), gate); }, "127.0.0.1", tls);
    ASSERT_TRUE(server->ready());
    server->start();
  }
  void TearDown() override {
    gate.open();
    server.reset();
  }
  std::filesystem::path cacheFolder() const { return cache / "velmora-cache"; }
  size_t requestsFor(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : server->requests()) n += r.path == path;
    return n;
  }
};

} // namespace vl::test

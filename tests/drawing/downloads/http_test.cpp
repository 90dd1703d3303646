/*
 * Runs http::fetch against test servers and checks how an exchange ends: by a stop flag, by a
 * stall limit, through a proxy and over TLS. Most tests change one request field by field and
 * fetch again, so later steps rely on what earlier ones left in it. The servers' request counts
 * back up each response by showing what was really sent.
 */
#include "platform/http.h"

#include "drawing/web_images.h"
#include "tests/drawing/downloads/download_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace vl {
namespace {

using namespace std::chrono_literals;
using test::DownloadTest;
using Clock = std::chrono::steady_clock;

TEST_F(DownloadTest, StopEndsAWaitingExchangeWithinAboutASecond) {
  serve();
  std::atomic<bool> stop{false};
  http::Request req = WebImages::downloadRequest(server->url("/stall"), &stop);
  std::thread stopper([&] {
    // The stop waits until the server has counted the request, so it interrupts an exchange under
    // way instead of preventing one.
    test::waitFor([&] { return requestsFor("/stall") == 1; });
    stop = true;
  });
  const auto t0 = Clock::now();
  const http::Response r = http::fetch(req);
  const auto took = Clock::now() - t0;
  // The thread refers to locals of this test, and destroying it unjoined would end the process, so
  // nothing before this line may return early.
  stopper.join();
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(r.status, 200);
  EXPECT_LT(took, 4s);

  // Already set: nothing is fetched at all.
  req.url = server->url("/ok.png");
  EXPECT_FALSE(http::fetch(req).complete);
  EXPECT_EQ(requestsFor("/ok.png"), 0u);
}

TEST_F(DownloadTest, AnExchangeThatStallsFails) {
  serve();
  http::Request req;
  req.url = server->url("/stall");
  req.stallTimeoutMs = 1000;
  req.totalTimeoutMs = 0;
  const auto t0 = Clock::now();
  const http::Response r = http::fetch(req);
  const auto took = Clock::now() - t0;
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(r.body.size(), 10u); // what came before the stall
  // The bound sits 100 ms below the 1000 ms limit: a timer that fires slightly early passes, an
  // immediate failure does not.
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 6s);
}

TEST_F(DownloadTest, TheEnvironmentsProxyOnlyWhenAsked) {
  test::HttpServer proxy([](const test::HttpRequest& r) { return test::HttpReply{200, "via proxy " + r.path}; });
  ASSERT_TRUE(proxy.ready());
  proxy.start();
  test::ScopedEnv env("http_proxy", proxy.url(""));
  // With no listener on this port, an answer can come only through the proxy, and a failure shows
  // it was bypassed.
  const uint16_t closed = test::freeLoopbackPort();
  const std::string far = "http://127.0.0.1:" + std::to_string(closed) + "/x";

  http::Request req = WebImages::downloadRequest(far, nullptr);
  http::Response r = http::fetch(req);
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.body, "via proxy " + far);

  req.useProxy = false;
  r = http::fetch(req);
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(proxy.requestCount(), 1u);
}

TEST_F(DownloadTest, HttpsIsVerifiedAndNeverRedirectsToHttp) {
  serve(); // plain http, the target of the bad redirect
  const test::TlsIdentity id = test::makeSelfSignedIdentity();
  const std::string plain = server->url("/ok-plain");
  // Declared after id and plain, so it is destroyed before them; the handler reads plain by
  // reference.
  test::HttpServer tls(
      [&](const test::HttpRequest& r) {
        test::HttpReply a;
        if (r.path == "/down" || r.path == "/up") {
          a.status = 302;
          a.headers.push_back("Location: " + (r.path == "/down" ? plain : std::string("/ok-secure")));
        } else {
          a.body = "secure " + r.path;
        }
        return a;
      },
      "127.0.0.1", &id);
  ASSERT_TRUE(tls.ready());
  tls.start();
  test::writeFile(cache / "ca.pem", id.certificatePem);

  http::Request req = WebImages::downloadRequest(tls.url("/ok.png"), nullptr);
  EXPECT_FALSE(http::fetch(req).complete); // not trusted: the system's roots only
  EXPECT_EQ(tls.requestCount(), 0u);

  req.caFile = (cache / "ca.pem").string();
  http::Response r = http::fetch(req);
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "secure /ok.png");

  req.url = tls.url("/up"); // https to https is followed
  r = http::fetch(req);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "secure /ok-secure");

  req.url = tls.url("/down"); // https to http is refused
  r = http::fetch(req);
  // Either an incomplete fetch or a final 302 passes; only a 200 from the target is ruled out.
  EXPECT_FALSE(r.complete && r.status == 200);
  EXPECT_EQ(requestsFor("/ok-plain"), 0u);
}

} // namespace
} // namespace vl

/*
 * Drives WebImages through its polling get call and its ready callback, and compares the reported
 * states with the cached files and the server's counts. A first get names the cache path at once
 * and usually answers kPending; the download then ends in kReady or kFailed, which the tests await
 * by polling or by counting callbacks. Gated paths hold their replies until the gate opens, so a
 * test can look at downloads in progress.
 */
#include "drawing/web_images.h"

#include "tests/drawing/downloads/download_fixture.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::DownloadTest;

// Adds polling to the download fixture. The predicate in settle stores each answer of get, so the
// last one is what it returns; the first call also starts the download if the address is new. If
// 20 s pass, the result is still kPending and the caller's comparison fails.
class WebImagesTest : public DownloadTest {
protected:
  // Waits until url has left the pending state; returns its state.
  int32_t settle(WebImages& images, const std::string& url, fs::path* path = nullptr) {
    fs::path p;
    int32_t state = WebImages::kPending;
    test::waitFor([&] { return (state = images.get(url, p)) != WebImages::kPending; }, 20s);
    if (path) *path = p;
    return state;
  }
};

TEST_F(WebImagesTest, DownloadsIntoTheCacheFolderAndCallsBack) {
  serve();
  // The count rises while the test thread sits in waitFor, so the callback runs on another thread
  // and the counter has to be atomic.
  std::atomic<int> calls{0};
  const std::string url = server->url("/ok.png");
  fs::path path;
  {
    // The inner block destroys images before the file and the final callback count are checked, so
    // both must hold after shutdown too.
    WebImages images;
    images.setReady([&] { ++calls; });
    EXPECT_FALSE(fs::exists(cacheFolder())); // made only when a download starts
    EXPECT_EQ(images.get(url, path), WebImages::kPending);
    EXPECT_EQ(path, cacheFolder() / WebImages::cacheName(url));
    ASSERT_TRUE(test::waitFor([&] { return calls.load() == 1; }, 20s));
    fs::path again;
    // By the time the callback has run, get must already report the file as ready.
    EXPECT_EQ(images.get(url, again), WebImages::kReady);
    EXPECT_EQ(again, path);
  }
  EXPECT_EQ(test::readFile(path), "picture /ok.png");
  struct stat st {};
  ASSERT_EQ(::stat(cacheFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const auto agent = server->requests().at(0).header("user-agent");
  EXPECT_EQ(agent, "Velmora/1.0");
  EXPECT_EQ(calls.load(), 1);
}

TEST_F(WebImagesTest, WhatFailsLeavesNoFile) {
  serve();
  struct Case {
    const char* path;
    int32_t state;
    size_t bytes; // of the cached file when ready
  };
  // The size limit is inclusive: exactly 20 MiB is kept. The 26 bytes of the redirected case are
  // "picture " (8) plus "/ok-after-redirect" (18).
  const Case cases[] = {
      {"/missing", WebImages::kFailed, 0}, {"/error", WebImages::kFailed, 0},
      {"/empty", WebImages::kFailed, 0},   {"/huge", WebImages::kFailed, 0},
      {"/over", WebImages::kFailed, 0},    {"/exact", WebImages::kReady, 20 * test::kMiB},
      {"/to-file", WebImages::kFailed, 0}, {"/to-ftp", WebImages::kFailed, 0},
      {"/loop", WebImages::kFailed, 0},    {"/to-http", WebImages::kReady, 26},
  };
  WebImages images;
  // All ten downloads are started before any is awaited, which stays below the sixteen one
  // instance allows.
  for (const auto& c : cases) {
    fs::path p;
    EXPECT_EQ(images.get(server->url(c.path), p), WebImages::kPending) << c.path;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    fs::path p;
    EXPECT_EQ(settle(images, server->url(c.path), &p), c.state);
    std::error_code ec;
    if (c.state == WebImages::kReady) {
      // With an error code, file_size does not throw on a missing file but returns the largest
      // value, so the comparison fails and the loop goes on.
      EXPECT_EQ(fs::file_size(p, ec), c.bytes);
    } else {
      // A leftover under the final name would be taken for a finished picture by a later run.
      EXPECT_FALSE(fs::exists(p));
      EXPECT_FALSE(fs::exists(p.string() + ".tmp"));
    }
  }
  // Redirects stay on http and https: nothing else was fetched, and a failed
  // address is not tried again.
  EXPECT_EQ(requestsFor("/ok-after-redirect"), 1u);
  // Read only after every case has settled, so no download still running can move the count.
  const size_t before = server->requestCount();
  fs::path p;
  EXPECT_EQ(images.get(server->url("/missing"), p), WebImages::kFailed);
  EXPECT_EQ(server->requestCount(), before);
}

TEST_F(WebImagesTest, OneDownloadForTwoGetsAndNoneForACachedFile) {
  serve();
  WebImages images;
  const std::string url = server->url("/gated-once");
  fs::path first, second;
  EXPECT_EQ(images.get(url, first), WebImages::kPending);
  EXPECT_EQ(images.get(url, second), WebImages::kPending);
  EXPECT_EQ(first, second);
  // Once the request is held at the gate, the download is known to be unfinished, and both gets
  // above have shared it.
  ASSERT_TRUE(test::waitFor([&] { return gate.waiting() == 1; }));
  gate.open();
  EXPECT_EQ(settle(images, url), WebImages::kReady);
  EXPECT_EQ(requestsFor("/gated-once"), 1u);

  // A file left by an earlier run is ready at once, without any request.
  const std::string cachedUrl = server->url("/ok-cached");
  fs::create_directories(cacheFolder());
  test::writeFile(cacheFolder() / WebImages::cacheName(cachedUrl), "from before");
  // This instance has never seen the address, so its answer rests on the file alone. The text
  // differs from what the server sends, which would reveal a replacement.
  WebImages later;
  fs::path p;
  EXPECT_EQ(later.get(cachedUrl, p), WebImages::kReady);
  EXPECT_EQ(test::readFile(p), "from before");
  EXPECT_EQ(requestsFor("/ok-cached"), 0u);
}

TEST_F(WebImagesTest, TheSeventeenthUrlFailsAtOnce) {
  serve();
  std::atomic<int> calls{0};
  WebImages images;
  images.setReady([&] { ++calls; });
  std::vector<std::string> urls;
  for (int i = 0; i < 17; ++i) urls.push_back(server->url("/gated-" + std::to_string(i)));
  fs::path p;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(images.get(urls[i], p), WebImages::kPending) << i;
  EXPECT_EQ(images.get(urls[16], p), WebImages::kFailed);
  // The path is filled in even when the address is refused.
  EXPECT_EQ(p, cacheFolder() / WebImages::cacheName(urls[16]));
  // Sixteen requests wait at once, so the downloads must run side by side; one after another, the
  // first would block the rest and this would time out.
  ASSERT_TRUE(test::waitFor([&] { return gate.waiting() == 16; }, 20s));
  gate.open();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(settle(images, urls[i]), WebImages::kReady) << i;
  // Waited for, not read once: the last callback need not have run when get first reports kReady.
  EXPECT_TRUE(test::waitFor([&] { return calls.load() == 16; }));
  EXPECT_EQ(requestsFor("/gated-16"), 0u);
  // The budget is spent for the whole run, also for a URL never asked before.
  EXPECT_EQ(images.get(server->url("/ok-late"), p), WebImages::kFailed);
  // A spent budget stops new downloads only; an address that already succeeded stays ready.
  EXPECT_EQ(images.get(urls[3], p), WebImages::kReady);
}

TEST_F(WebImagesTest, UnusableAddressesFailWithoutARequest) {
  serve();
  const std::string base = server->url("");
  // Ten addresses stay below the budget of sixteen, so a failure here is not the budget's doing.
  // The last two are one character too long: 256 for the host, and 4096 after the base, slash
  // included.
  const std::string urls[] = {
      base + "/ok a.png",   base + "/ok\tb.png",       base + "/ok\x01.png", base + "/okñ.png",
      "ftp://127.0.0.1/x",  "file:///etc/hostname",    "http:///nohost",     "HTTP://127.0.0.1/x",
      "http://" + std::string(256, 'h') + "/x",        base + "/" + std::string(4095, 'p'),
  };
  WebImages images;
  for (const auto& u : urls) {
    fs::path p;
    images.get(u, p);
  }
  for (const auto& u : urls) EXPECT_EQ(settle(images, u), WebImages::kFailed) << u;
  // Counting connections also catches one that was opened without sending a request.
  EXPECT_EQ(server->connectionCount(), 0u);

  EXPECT_TRUE(WebImages::usableUrl(base + "/" + std::string(4094, 'p')));
  // User name and port do not count towards the host's 255 characters.
  EXPECT_TRUE(WebImages::usableUrl("https://user@" + std::string(255, 'h') + ":8443/x?y#z"));
  EXPECT_TRUE(WebImages::usableUrl("http://[::1]:8080/a%20b.png"));
  EXPECT_FALSE(WebImages::usableUrl("https://"));
}

TEST_F(WebImagesTest, ASelfSignedServerFails) {
  const test::TlsIdentity id = test::makeSelfSignedIdentity();
  serve(&id);
  WebImages images;
  EXPECT_EQ(settle(images, server->url("/ok.png")), WebImages::kFailed);
  // A connection proves the server was reached, so the address was not simply refused beforehand.
  EXPECT_GE(server->connectionCount(), 1u);
  EXPECT_EQ(server->requestCount(), 0u); // the handshake already failed
}

TEST_F(WebImagesTest, DestructionDuringAStalledDownloadIsPromptAndQuiet) {
  serve();
  std::atomic<int> calls{0};
  fs::path path;
  // Held by pointer so that the test picks the moment of destruction and can time it.
  auto images = std::make_unique<WebImages>();
  images->setReady([&] { ++calls; });
  EXPECT_EQ(images->get(server->url("/stall"), path), WebImages::kPending);
  // Without this wait the destructor might run before the download had reached the server.
  ASSERT_TRUE(test::waitFor([&] { return requestsFor("/stall") == 1; }));
  const auto t0 = std::chrono::steady_clock::now();
  images.reset();
  // Well inside the 8 s stall limit: the stop is seen about once a second.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 4s);
  EXPECT_EQ(calls.load(), 0);
  EXPECT_FALSE(fs::exists(path));
}

} // namespace
} // namespace vl

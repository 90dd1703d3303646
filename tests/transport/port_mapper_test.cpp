/*
 * Tests the port mapper at three levels: its parsing functions alone, the whole exchange against a
 * pretend router on loopback, and a real miniupnpd in network namespaces. In the gateway tests the
 * mapper works on its own thread, and its callback bumps a counter that the test polls to learn
 * that an attempt has ended. The test then compares the mapper's status with the searches and HTTP
 * requests that the pretend router recorded. Timed behaviour runs on a manual clock, so renewals
 * after many minutes take no real time.
 */
#include "transport/port_mapper.h"

#include "platform/net.h"
#include "tests/support/http_server.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vl {
namespace {

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------
// A pretend UPnP gateway on the loopback interface: an SSDP responder on
// 127.0.0.1 and a small HTTP server for the description and SOAP actions.

struct HttpHit {
  std::string method, path, head, body;
  std::string action; // from the SOAPAction header; empty for a GET
};

struct HttpAnswer {
  int status = 200;
  std::string body;
};

// Finds the first element with exactly this opening tag, without attributes. A missing element and
// an empty one both give "", so a test that must tell them apart searches the body text itself.
std::string elementText(const std::string& s, const std::string& name) {
  const std::string open = "<" + name + ">", close = "</" + name + ">";
  size_t a = s.find(open);
  if (a == std::string::npos) return {};
  size_t b = s.find(close, a);
  if (b == std::string::npos) return {};
  return s.substr(a + open.size(), b - a - open.size());
}

// The success envelope: the reply element is the action's name plus "Response", with inner placed
// in it unescaped.
std::string soapReply(const std::string& action, const std::string& inner) {
  return "<?xml version=\"1.0\"?>\r\n<s:Envelope "
         "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><u:" +
         action + "Response xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">" + inner +
         "</u:" + action + "Response></s:Body></s:Envelope>\r\n";
}

// The error envelope. The tests vary only errorCode, which is how the mapper learns why a router
// refused.
std::string soapFault(const std::string& code) {
  return "<?xml version=\"1.0\"?>\r\n<s:Envelope "
         "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
         "<faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
         "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
         code +
         "</errorCode><errorDescription>no</errorDescription></UPnPError></detail>"
         "</s:Fault></s:Body></s:Envelope>\r\n";
}

// control goes in verbatim, so a caller can add blanks around it or give an absolute URL to test
// how the mapper reads it.
std::string serviceXml(const std::string& type, const std::string& control) {
  return "<service>\n  <serviceType>urn:schemas-upnp-org:service:" + type +
         "</serviceType>\n  <serviceId>urn:upnp-org:serviceId:x</serviceId>\n  <controlURL>" +
         control + "</controlURL>\n</service>";
}

// Puts an unrelated service first, so a parser that simply took the first controlURL would end up
// at /l3f. The padding sits in an XML comment ahead of the WAN services, so a large one pushes
// them further into the document without changing its meaning.
std::string descriptionWith(const std::string& services, const std::string& padding = "") {
  return "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>"
         "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>"
         "<serviceList>" +
         serviceXml("Layer3Forwarding:1", "/l3f") + "</serviceList><!--" + padding +
         "--><deviceList><device><serviceList>" + services +
         "</serviceList></device></deviceList></device></root>\n";
}

// Plays the router. One thread answers searches over UDP while the HTTP server calls serve; both
// record what they receive under mutex_, and tests read copies. The knobs are read without a lock,
// so they have to be set before start().
class FakeGateway {
public:
  // httpIp: where the HTTP server listens; the SSDP responder is on 127.0.0.1.
  explicit FakeGateway(const std::string& httpIp = "127.0.0.1")
      : httpIp_(httpIp), udp_(net::openUdp("127.0.0.1", 0)),
        http_([this](const test::HttpRequest& r) { return serve(r); }, httpIp) {
    // The socket was bound to port 0, so the real port is read back and handed to the mapper in
    // place of 1900. Parallel gateways therefore do not collide.
    if (auto e = udp_.localEndpoint()) ssdpPort_ = e->port;
    // A short timeout lets ssdpLoop return to its stop_ check about every 50 ms, which bounds the
    // join in the destructor.
    udp_.setReceiveTimeout(50);
    // The blanks around /ctl are deliberate: a later check expects requests at the trimmed path.
    description = descriptionWith(serviceXml("WANIPConnection:1", " /ctl "));
    // Set in the constructor body, when http_ already exists, because locationUrl() asks it for
    // the URL.
    ssdpReply = "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: "
                "urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\nLocation: " +
                locationUrl() + "\r\n\r\n";
  }
  ~FakeGateway() {
    // The thread is joined here, before any member it uses is destroyed. joinable() is false when
    // start() was never called.
    stop_ = true;
    if (ssdpThread_.joinable()) ssdpThread_.join();
  }
  FakeGateway(const FakeGateway&) = delete;
  FakeGateway& operator=(const FakeGateway&) = delete;

  // Knobs, set before start().
  std::string ssdpReply; // empty: stay silent
  std::string description;
  std::string externalIp = "203.0.113.7";
  std::string faultFor3600, faultFor0; // AddPortMapping errorCode per lease; empty accepts
  std::function<HttpAnswer(const HttpHit&)> onHttp; // replaces the answers below

  void start() {
    ssdpThread_ = std::thread([this] { ssdpLoop(); });
    http_.start();
  }

  bool ready() const { return udp_.valid() && http_.ready(); }
  uint16_t ssdpPort() const { return ssdpPort_; }
  std::string locationUrl() const { return http_.url("/desc.xml"); }
  std::vector<std::string> searches() const {
    // Returns a copy made under the lock, so the caller can examine it while the gateway goes on
    // recording.
    std::lock_guard lock(mutex_);
    return searches_;
  }
  std::vector<HttpHit> hits() const {
    std::lock_guard lock(mutex_);
    return hits_;
  }
  std::vector<HttpHit> hitsFor(const std::string& action) const {
    std::vector<HttpHit> out;
    // hits() takes the lock itself and returns a copy. Locking here as well would lock a
    // non-recursive mutex twice.
    for (auto& h : hits())
      if (h.action == action) out.push_back(h);
    return out;
  }

private:
  HttpAnswer answer(const HttpHit& h) const {
    // A test's own handler takes over completely, including the GET for the description.
    if (onHttp) return onHttp(h);
    if (h.method == "GET") return {200, description};
    if (h.action == "GetExternalIPAddress")
      return {200, soapReply(h.action, "<NewExternalIPAddress>" + externalIp + "</NewExternalIPAddress>")};
    if (h.action == "AddPortMapping") {
      // The lease in the request selects the fault: "0" uses faultFor0, anything else
      // faultFor3600. With 725 and an empty string, the timed request is refused and the permanent
      // one accepted.
      const std::string& fault = elementText(h.body, "NewLeaseDuration") == "0" ? faultFor0 : faultFor3600;
      if (!fault.empty()) return {500, soapFault(fault)};
      return {200, soapReply(h.action, "")};
    }
    if (h.action == "DeletePortMapping") return {200, soapReply(h.action, "")};
    // Any other action gets a fault, so an unexpected request cannot pass as a success.
    return {500, soapFault("401")};
  }

  void ssdpLoop() {
    char buf[4096];
    while (!stop_) {
      net::Endpoint from;
      net::IoResult r = udp_.receiveFrom(buf, sizeof buf, from);
      // A timeout also ends here and leads back to the stop_ check.
      if (!r.ok()) continue;
      {
        // Recorded before the reply is sent, so once the mapper has reacted to an answer the
        // search is already in the list. The lock is released before sending.
        std::lock_guard lock(mutex_);
        searches_.emplace_back(buf, r.bytes);
      }
      if (!ssdpReply.empty()) udp_.sendTo(ssdpReply.data(), ssdpReply.size(), from);
    }
  }

  test::HttpReply serve(const test::HttpRequest& r) {
    HttpHit hit{r.method, r.path, r.head, r.body, ""};
    // The header looks like "urn:...:WANIPConnection:1#AddPortMapping" in quotes. The action is
    // the text between '#' and the next quote, here AddPortMapping; without both marks it stays
    // empty.
    const std::string soap = r.header("soapaction");
    if (size_t hash = soap.find('#'); hash != std::string::npos) {
      size_t quote = soap.find('"', hash);
      if (quote != std::string::npos) hit.action = soap.substr(hash + 1, quote - hash - 1);
    }
    {
      // The request is stored before it is answered. A client that has its answer can therefore
      // rely on hits() containing the request, which lets the tests compare counts without a
      // further wait.
      std::lock_guard lock(mutex_);
      hits_.push_back(hit);
    }
    HttpAnswer a = answer(hit);
    test::HttpReply reply;
    reply.status = a.status;
    reply.body = a.body;
    reply.contentType = "text/xml";
    return reply;
  }

  std::string httpIp_;
  net::Socket udp_;
  uint16_t ssdpPort_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> searches_;
  std::vector<HttpHit> hits_;
  std::thread ssdpThread_;
  test::HttpServer http_; // last: stopped first, before what its handler reads
};

// A manual clock that also counts how often the mapper looked at it, so a
// test knows the mapping thread has seen the time it set.
struct WatchedClock {
  // The clock handed out points back into this object, so it must outlive the mapper; the tests
  // declare it first for that reason.
  test::ManualClock manual;
  std::atomic<int> reads{0};
  Clock clock() {
    Clock c = manual.clock();
    // The original function is kept by value and called inside the counting one. Only monotonicMs
    // is counted; the other functions of the Clock stay as they were.
    auto inner = c.monotonicMs;
    c.monotonicMs = [this, inner] {
      ++reads;
      return inner();
    };
    return c;
  }
  // Returns once the mapper has read the clock twice more.
  bool seen() {
    // A read is counted before it returns its value, so a single new count would not show that the
    // value had been used. A second count from the same thread shows that the read before it,
    // which already saw the new time, has finished.
    const int r = reads.load();
    return test::waitFor([&] { return reads.load() >= r + 2; });
  }
};

// The expected datagram in full. HOST names the standard multicast address even though the tests
// send the search to a loopback port.
std::string searchText(const char* target) {
  return std::string("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\nST: ") +
         target + "\r\n\r\n";
}

// ---------------------------------------------------------------------------

TEST(PortMapperParse, PublicAddresses) {
  struct Case {
    const char* address;
    bool isPublic;
  };
  const Case cases[] = {
      {"8.8.8.8", true},          {"203.0.113.7", true},     {"100.63.255.255", true},
      {"100.128.0.1", true},      {"100.200.1.1", true},     {"172.32.0.1", true},
      {"172.15.255.255", true},   {"223.255.255.255", true}, {"169.253.1.1", true},
      {"10.1.2.3", false},        {"100.64.0.1", false},     {"100.127.255.255", false},
      {"172.16.0.1", false},      {"172.31.255.255", false}, {"192.168.1.1", false},
      {"169.254.0.5", false},     {"127.0.0.1", false},      {"0.0.0.0", false},
      {"0.1.2.3", false},         {"224.0.0.1", false},      {"255.255.255.255", false},
      {"", false},                {"1.2.3", false},          {"a.b.c.d", false},
      {" 8.8.8.8", false},        {"8.8.8.8.8", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PortMapper::isPublic(c.address), c.isPublic) << c.address;
}

TEST(PortMapperParse, UrlsTagsAndLocations) {
  struct SplitCase {
    const char* url;
    bool ok;
    const char* host;
    uint16_t port;
    const char* path;
  };
  // Without a port the result is 80, and without a path it is "/". The port is read as leading
  // digits, so "65535x" gives 65535, while 0, 65536, a number too long for any integer type, a
  // sign and an empty port are refused. The scheme must be lower-case http.
  const SplitCase splits[] = {
      {"http://192.168.1.1:5000/rootDesc.xml", true, "192.168.1.1", 5000, "/rootDesc.xml"},
      {"http://192.168.1.1", true, "192.168.1.1", 80, "/"},
      {"http://10.0.0.1/a/b?c", true, "10.0.0.1", 80, "/a/b?c"},
      {"http://10.0.0.1:8080", true, "10.0.0.1", 8080, "/"},
      {"http://10.0.0.1:65535x/p", true, "10.0.0.1", 65535, "/p"},
      {"http://10.0.0.1:0/p", false, "", 0, ""},
      {"http://10.0.0.1:65536/p", false, "", 0, ""},
      {"http://10.0.0.1:99999999999999999999/p", false, "", 0, ""},
      {"http://10.0.0.1:-80/p", false, "", 0, ""},
      {"http://10.0.0.1:/p", false, "", 0, ""},
      {"HTTP://10.0.0.1/p", false, "", 0, ""},
      {"https://10.0.0.1/p", false, "", 0, ""},
      {"", false, "", 0, ""},
  };
  for (const auto& c : splits) {
    std::string host, path;
    uint16_t port = 0;
    ASSERT_EQ(PortMapper::split(c.url, host, port, path), c.ok) << c.url;
    // For a refused URL only the return value matters; what the output arguments hold then is not
    // checked.
    if (!c.ok) continue;
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(port, c.port) << c.url;
    EXPECT_EQ(path, c.path) << c.url;
  }

  // The sample has blanks and line breaks inside elements, a prefixed element, one with an
  // attribute and a second <a> at the end.
  const std::string xml = "<a> one </a><b>\r\n two\t</b><p:a>x</p:a><c attr=\"1\">y</c><a>three</a>";
  EXPECT_EQ(PortMapper::tag(xml, "a"), "one");
  EXPECT_EQ(PortMapper::tag(xml, "b"), "two");
  // The third argument is where the search starts. From offset 1 the first <a>, at offset 0, is
  // passed over and the last one is found.
  EXPECT_EQ(PortMapper::tag(xml, "a", 1), "three");
  EXPECT_EQ(PortMapper::tag(xml, "c"), "");        // attributes: not found
  EXPECT_EQ(PortMapper::tag("<p:a>x</p:a>", "a"), ""); // prefixed: not found
  EXPECT_EQ(PortMapper::tag("<a>open", "a"), "");
  // A start beyond the end of the text gives "" instead of an exception.
  EXPECT_EQ(PortMapper::tag(xml, "a", xml.size() + 10), "");

  EXPECT_EQ(PortMapper::location("HTTP/1.1 200 OK\r\nLOCATION:  http://1.2.3.4:5/d.xml \r\nST: x\r\n\r\n"),
            "http://1.2.3.4:5/d.xml");
  // Neither a blank after the colon nor a closing line end is required, and the header name
  // matches in lower case too.
  EXPECT_EQ(PortMapper::location("HTTP/1.1 200 OK\r\nlocation:http://1.2.3.4/d"), "http://1.2.3.4/d");
  // Found anywhere, even inside another header: the text after it is the URL.
  EXPECT_EQ(PortMapper::location("X-Location: http://9.9.9.9/x\r\n"), "http://9.9.9.9/x");
  EXPECT_EQ(PortMapper::location("HTTP/1.1 200 OK\r\nST: x\r\n\r\n"), "");
}

TEST(PortMapperParse, DescriptionServicesInOrderAndControlUrls) {
  struct Case {
    const char* name;
    std::string description;
    bool found;
    const char* type;
    uint16_t port;
    const char* path;
  };
  // The service is chosen by type, not by its place in the text: version 1 of WANIPConnection wins
  // over version 2 even when listed later. A type whose control URL is unusable is passed over for
  // the next one. The type has to match exactly, so a prefix on the element or a blank before the
  // type rules it out.
  const Case cases[] = {
      {"version 2 listed first still yields version 1",
       descriptionWith(serviceXml("WANIPConnection:2", "/v2") + serviceXml("WANIPConnection:1", "/v1")),
       true, "urn:schemas-upnp-org:service:WANIPConnection:1", 5000, "/v1"},
      {"version 2 alone", descriptionWith(serviceXml("WANIPConnection:2", "/v2")), true,
       "urn:schemas-upnp-org:service:WANIPConnection:2", 5000, "/v2"},
      {"PPP after IP", descriptionWith(serviceXml("WANPPPConnection:1", "/ppp")), true,
       "urn:schemas-upnp-org:service:WANPPPConnection:1", 5000, "/ppp"},
      {"relative path without slash", descriptionWith(serviceXml("WANIPConnection:1", "ctl/ip")), true,
       "urn:schemas-upnp-org:service:WANIPConnection:1", 5000, "/ctl/ip"},
      {"absolute URL on the same host", descriptionWith(serviceXml("WANIPConnection:1", "http://192.168.1.1:49000/ip")),
       true, "urn:schemas-upnp-org:service:WANIPConnection:1", 49000, "/ip"},
      {"absolute URL on another host is skipped for the next service",
       descriptionWith(serviceXml("WANIPConnection:1", "http://192.168.1.2:49000/ip") +
                       serviceXml("WANPPPConnection:1", "/ppp")),
       true, "urn:schemas-upnp-org:service:WANPPPConnection:1", 5000, "/ppp"},
      {"absolute URL on another host, nothing else",
       descriptionWith(serviceXml("WANIPConnection:1", "http://192.168.1.2:49000/ip")), false, "", 0, ""},
      {"absolute URL with a bad port", descriptionWith(serviceXml("WANIPConnection:1", "http://192.168.1.1:0/ip")),
       false, "", 0, ""},
      {"no WAN service", descriptionWith(""), false, "", 0, ""},
      {"prefixed element", "<d:serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</d:serviceType>"
                           "<controlURL>/x</controlURL>", false, "", 0, ""},
      {"blank around the type", "<serviceType> urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>",
       false, "", 0, ""},
      {"no control URL becomes the root", "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>",
       true, "urn:schemas-upnp-org:service:WANIPConnection:1", 5000, "/"},
      {"empty text", "", false, "", 0, ""},
  };
  for (const auto& c : cases) {
    auto r = PortMapper::findService(c.description, "192.168.1.1", 5000);
    ASSERT_EQ(r.has_value(), c.found) << c.name;
    if (!r) continue;
    EXPECT_EQ(r->serviceType, c.type) << c.name;
    EXPECT_EQ(r->host, "192.168.1.1") << c.name;
    EXPECT_EQ(r->port, c.port) << c.name;
    EXPECT_EQ(r->controlPath, c.path) << c.name;
    // findService sees only text and cannot know the local address, so it leaves that field empty.
    EXPECT_TRUE(r->localIp.empty());
  }
}

TEST(PortMapperGateway, MapsBothPortsRenewsWithoutSearchingAndDeletesOnStop) {
  // Proxy settings of the environment must not divert requests to the router.
  test::ScopedEnv proxy("http_proxy", "http://127.0.0.1:9");
  // Both variables are declared before the mapper, so they stay set until it is destroyed. A
  // request that obeyed them would go to port 9 and never show up in the gateway's hits.
  test::ScopedEnv allProxy("ALL_PROXY", "http://127.0.0.1:9");
  FakeGateway gw;
  ASSERT_TRUE(gw.ready());
  gw.start();
  WatchedClock wc;
  std::atomic<int> changes{0};
  PortMapper mapper(wc.clock());
  EXPECT_EQ(mapper.status(), PortMapStatus::Off);
  // The first port is mapped for TCP and the second for UDP. The last two arguments send the
  // search to the pretend router instead of the multicast group.
  mapper.start(40001, 40002, [&] { ++changes; }, "127.0.0.1", gw.ssdpPort());
  // The callback marks the end of the first attempt; until then status and hits may still be
  // changing.
  ASSERT_TRUE(test::waitFor([&] { return changes.load() == 1; }, 10s));
  EXPECT_EQ(mapper.status(), PortMapStatus::Mapped);
  EXPECT_EQ(mapper.externalAddress(), "203.0.113.7");

  // The search: both device types, with the standard HOST line.
  auto searches = gw.searches();
  // Both device types are searched for even though the gateway answers the first search.
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_EQ(searches[0], searchText("urn:schemas-upnp-org:device:InternetGatewayDevice:1"));
  EXPECT_EQ(searches[1], searchText("urn:schemas-upnp-org:device:InternetGatewayDevice:2"));

  auto hits = gw.hits();
  // A full first attempt is four requests in a fixed order: the description, the external address,
  // then the TCP and the UDP mapping.
  ASSERT_EQ(hits.size(), 4u);
  EXPECT_EQ(hits[0].method, "GET");
  EXPECT_EQ(hits[0].path, "/desc.xml");
  EXPECT_EQ(hits[1].action, "GetExternalIPAddress");
  EXPECT_EQ(hits[1].path, "/ctl"); // the control URL, trimmed
  EXPECT_NE(hits[1].body.find("<u:GetExternalIPAddress xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\">"
                              "</u:GetExternalIPAddress></s:Body></s:Envelope>\r\n"),
            std::string::npos);
  // rfind with position 0 matches only at the very start, so this checks how the body begins.
  EXPECT_EQ(hits[1].body.rfind("<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                               "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>", 0),
            0u);
  for (const auto& h : hits) {
    // An HTTP client may add these headers to a POST on its own. A router's small server may not
    // cope with them, so the mapper must not send them.
    EXPECT_EQ(h.head.find("Expect:"), std::string::npos);
    EXPECT_EQ(h.head.find("application/x-www-form-urlencoded"), std::string::npos);
  }
  EXPECT_EQ(hits[0].method, "GET");
  EXPECT_NE(hits[2].head.find("SOAPAction: \"urn:schemas-upnp-org:service:WANIPConnection:1#AddPortMapping\"\r\n"),
            std::string::npos);
  EXPECT_NE(hits[2].head.find("Content-Type: text/xml; charset=\"utf-8\"\r\n"), std::string::npos);
  // Compared as one unbroken string because the order of the arguments matters as well as their
  // values: some routers read them by position.
  EXPECT_NE(hits[2].body.find("<NewRemoteHost></NewRemoteHost><NewExternalPort>40001</NewExternalPort>"
                              "<NewProtocol>TCP</NewProtocol><NewInternalPort>40001</NewInternalPort>"
                              "<NewInternalClient>127.0.0.1</NewInternalClient><NewEnabled>1</NewEnabled>"
                              "<NewPortMappingDescription>Velmora</NewPortMappingDescription>"
                              "<NewLeaseDuration>3600</NewLeaseDuration>"),
            std::string::npos);
  EXPECT_EQ(hits[3].action, "AddPortMapping");
  EXPECT_EQ(elementText(hits[3].body, "NewProtocol"), "UDP");
  EXPECT_EQ(elementText(hits[3].body, "NewExternalPort"), "40002");

  // Renewal 1500 s after a mapped attempt, reusing the router: no search, no
  // description, only the address and both mappings again.
  ASSERT_TRUE(wc.seen());
  // The wait above makes sure the mapper has already started its pause. Had it taken its starting
  // time after this jump, the renewal would be counted from a later moment and the next step would
  // not reach it.
  wc.manual.advance(1'499'000);
  // Gives the mapper the chance to act at 1499 s, so that the unchanged request count below proves
  // something.
  ASSERT_TRUE(wc.seen());
  EXPECT_EQ(gw.hits().size(), 4u);
  // The last second completes 1500 s and sets off the renewal.
  wc.manual.advance(1'000);
  ASSERT_TRUE(test::waitFor([&] { return changes.load() == 2; }, 10s));
  EXPECT_EQ(gw.searches().size(), 2u);
  hits = gw.hits();
  // Four requests from the first attempt plus three from the renewal.
  ASSERT_EQ(hits.size(), 7u);
  EXPECT_EQ(hits[4].action, "GetExternalIPAddress");
  EXPECT_EQ(hits[5].action, "AddPortMapping");
  EXPECT_EQ(hits[6].action, "AddPortMapping");

  // Stop deletes both mappings before it returns.
  mapper.stop();
  // Read without waiting: stop() must already have had its answers to both deletions when it
  // returns.
  auto deletes = gw.hitsFor("DeletePortMapping");
  ASSERT_EQ(deletes.size(), 2u);
  EXPECT_NE(deletes[0].body.find("<NewRemoteHost></NewRemoteHost><NewExternalPort>40001</NewExternalPort>"
                                 "<NewProtocol>TCP</NewProtocol></u:DeletePortMapping>"),
            std::string::npos);
  EXPECT_EQ(elementText(deletes[1].body, "NewProtocol"), "UDP");
  EXPECT_EQ(elementText(deletes[1].body, "NewExternalPort"), "40002");
  EXPECT_EQ(mapper.status(), PortMapStatus::Off);
  EXPECT_EQ(mapper.externalAddress(), "");
  // Still two, so stopping has not called the callback.
  EXPECT_EQ(changes.load(), 2);
}

TEST(PortMapperGateway, PermanentLeaseFallbackOnlyForError725) {
  struct Case {
    const char* fault3600;
    const char* fault0;
    PortMapStatus status;
    std::vector<std::string> tcpLeases;
    bool udpTried;
  };
  // Error 725 means that the router supports only permanent leases, so lease 0 is tried after it.
  // Any other error ends the attempt, and "7250" shows that the whole code is compared, not its
  // first digits. If the TCP mapping fails in the end, UDP is not tried at all.
  const Case cases[] = {
      {"725", "", PortMapStatus::Mapped, {"3600", "0"}, true},
      {"718", "", PortMapStatus::Failed, {"3600"}, false},
      {"725", "725", PortMapStatus::Failed, {"3600", "0"}, false},
      {"7250", "", PortMapStatus::Failed, {"3600"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault3600);
    FakeGateway gw;
    gw.faultFor3600 = c.fault3600;
    gw.faultFor0 = c.fault0;
    gw.start();
    std::atomic<int> changes{0};
    PortMapper mapper;
    mapper.start(40011, 40012, [&] { ++changes; }, "127.0.0.1", gw.ssdpPort());
    ASSERT_TRUE(test::waitFor([&] { return changes.load() == 1; }, 10s));
    EXPECT_EQ(mapper.status(), c.status);
    // The external address was learned before the mapping was tried, so it stays readable after a
    // failure.
    EXPECT_EQ(mapper.externalAddress(), "203.0.113.7");
    std::vector<std::string> tcpLeases;
    bool udp = false;
    for (const auto& h : gw.hitsFor("AddPortMapping")) {
      // Collects the leases in the order they were requested; for the first case that gives 3600
      // and then 0.
      if (elementText(h.body, "NewProtocol") == "TCP") tcpLeases.push_back(elementText(h.body, "NewLeaseDuration"));
      udp = udp || elementText(h.body, "NewProtocol") == "UDP";
    }
    EXPECT_EQ(tcpLeases, c.tcpLeases);
    EXPECT_EQ(udp, c.udpTried);
    mapper.stop();
    // Only mappings that were made are deleted: two after success, none after a failed attempt.
    EXPECT_EQ(gw.hitsFor("DeletePortMapping").size(), c.status == PortMapStatus::Mapped ? 2u : 0u);
  }
}

TEST(PortMapperGateway, NonPublicExternalAddressMapsNothing) {
  struct Case {
    const char* external;
    PortMapStatus status;
  };
  // 100.128.0.0 and up lie outside the shared range 100.64.0.0/10.
  const Case cases[] = {{"10.1.2.3", PortMapStatus::NotPublic},
                        {"100.64.0.1", PortMapStatus::NotPublic},
                        {"100.127.255.254", PortMapStatus::NotPublic},
                        {"0.0.0.0", PortMapStatus::NotPublic},
                        {"100.128.0.1", PortMapStatus::Mapped}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.external);
    FakeGateway gw;
    gw.externalIp = c.external;
    gw.start();
    std::atomic<int> changes{0};
    PortMapper mapper;
    mapper.start(40021, 40022, [&] { ++changes; }, "127.0.0.1", gw.ssdpPort());
    ASSERT_TRUE(test::waitFor([&] { return changes.load() == 1; }, 10s));
    EXPECT_EQ(mapper.status(), c.status);
    // The address is reported even when it is not public, though no port is mapped for it.
    EXPECT_EQ(mapper.externalAddress(), c.external);
    const bool mapped = c.status == PortMapStatus::Mapped;
    // A router that is itself behind another NAT cannot be reached from outside, so the mapper
    // must not even ask it for a mapping.
    EXPECT_EQ(gw.hitsFor("AddPortMapping").size(), mapped ? 2u : 0u);
    mapper.stop();
    EXPECT_EQ(gw.hitsFor("DeletePortMapping").size(), mapped ? 2u : 0u);
  }
}

TEST(PortMapperGateway, NoExternalAddressForgetsTheRouterAndSearchesAgain) {
  FakeGateway gw;
  // The description is good but each SOAP action gets a page with status 200. Success has to be
  // judged by the address in the body, not by the HTTP status.
  gw.onHttp = [&](const HttpHit& h) -> HttpAnswer {
    if (h.method == "GET") return {200, descriptionWith(serviceXml("WANIPConnection:1", "/ctl"))};
    return {200, "<html>not soap</html>"};
  };
  gw.start();
  WatchedClock wc;
  std::atomic<int> changes{0};
  PortMapper mapper(wc.clock());
  mapper.start(40031, 40032, [&] { ++changes; }, "127.0.0.1", gw.ssdpPort());
  ASSERT_TRUE(test::waitFor([&] { return changes.load() == 1; }, 10s));
  EXPECT_EQ(mapper.status(), PortMapStatus::Failed);
  EXPECT_EQ(mapper.externalAddress(), "");
  // Two searches for the first attempt, the base for the count after the retry.
  EXPECT_EQ(gw.searches().size(), 2u);
  EXPECT_TRUE(gw.hitsFor("AddPortMapping").empty());

  // Retried 300 s later (not 1500 s), with a fresh search and description.
  ASSERT_TRUE(wc.seen());
  // A failed attempt is retried after 300 s. One jump is enough here, since the test only needs to
  // see that the retry comes.
  wc.manual.advance(300'000);
  ASSERT_TRUE(test::waitFor([&] { return changes.load() == 2; }, 10s));
  // Two more searches and a second GET show that the router was looked up afresh, whereas a
  // renewal after success keeps it and leaves the search count at two.
  EXPECT_EQ(gw.searches().size(), 4u);
  int gets = 0;
  for (const auto& h : gw.hits()) gets += h.method == "GET";
  EXPECT_EQ(gets, 2);
  mapper.stop();
  // Nothing was mapped, so stopping has nothing to delete.
  EXPECT_TRUE(gw.hitsFor("DeletePortMapping").empty());
}

TEST(PortMapperGateway, SilentNetworkFailsAfterTwoPasses) {
  FakeGateway gw;
  // An empty reply makes the gateway record searches without answering them.
  gw.ssdpReply.clear();
  gw.start();
  std::atomic<int> changes{0};
  PortMapper mapper;
  const auto t0 = std::chrono::steady_clock::now();
  mapper.start(40041, 40042, [&] { ++changes; }, "127.0.0.1", gw.ssdpPort());
  // start() returns while the search is still running on the mapper's thread.
  EXPECT_EQ(mapper.status(), PortMapStatus::Searching);
  ASSERT_TRUE(test::waitFor([&] { return changes.load() == 1; }, 10s));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  // This test runs on real time. The lower bound shows that both passes wait for late replies, and
  // the upper one that silence does not hold up the result much longer.
  EXPECT_GE(took.count(), 3500);
  EXPECT_LT(took.count(), 6000);
  EXPECT_EQ(mapper.status(), PortMapStatus::Failed);
  // Two passes with two device types each.
  EXPECT_EQ(gw.searches().size(), 4u);
  EXPECT_TRUE(gw.hits().empty());
  // Stopping during the 300 s wait is prompt.
  const auto t1 = std::chrono::steady_clock::now();
  mapper.stop();
  // The pause between attempts has to be interruptible; a plain 300 s sleep would keep stop()
  // waiting for its end.
  EXPECT_LT(std::chrono::steady_clock::now() - t1, 1s);
}

TEST(PortMapperGateway, StopDuringTheSearchEndsWithinAWait) {
  FakeGateway gw;
  gw.ssdpReply.clear();
  gw.start();
  std::atomic<int> changes{0};
  PortMapper mapper;
  mapper.start(40051, 40052, [&] { ++changes; }, "127.0.0.1", gw.ssdpPort());
  // Waiting for the first search makes sure that stop() arrives while the mapper is listening for
  // replies, not before it has begun.
  ASSERT_TRUE(test::waitFor([&] { return !gw.searches().empty(); }));
  const auto t0 = std::chrono::steady_clock::now();
  mapper.stop();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  // An attempt that was cut short reports no result, so the callback is not called.
  EXPECT_EQ(changes.load(), 0);
  EXPECT_EQ(mapper.status(), PortMapStatus::Off);
}

// Replies and descriptions that must not lead to a router (and two that must,
// to show the limits are where they should be). All run side by side.
TEST(PortMapperGateway, UnusableRepliesAndDescriptionsAreIgnored) {
  struct Case {
    const char* name;
    std::function<void(FakeGateway&)> setUp;
    const char* httpIp;
    PortMapStatus status;
    bool anyHttp; // whether the mapper may fetch anything at all
  };
  // The cap is 256 KiB, or 262,144 bytes. This padding of 204,800 bytes leaves the service inside
  // it; the next one, 307,200 bytes, puts the service beyond it.
  const std::string pad(200 * 1024, 'x');
  const std::string bigPad(300 * 1024, 'x');
  const Case cases[] = {
      {"LOCATION on another address than the sender", [](FakeGateway&) {}, "127.0.0.2",
       PortMapStatus::Failed, false},
      {"no LOCATION", [](FakeGateway& g) { g.ssdpReply = "HTTP/1.1 200 OK\r\nST: x\r\n\r\n"; }, "127.0.0.1",
       PortMapStatus::Failed, false},
      {"LOCATION past the first 2048 bytes",
       [](FakeGateway& g) {
         // The 2100 filler characters alone exceed the 2048 bytes that are looked at, so the
         // otherwise good LOCATION behind them is not seen.
         g.ssdpReply = "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(2100, 'p') + "\r\nLOCATION: " + g.locationUrl() +
                       "\r\n\r\n";
       },
       "127.0.0.1", PortMapStatus::Failed, false},
      {"LOCATION with port 0",
       [](FakeGateway& g) { g.ssdpReply = "HTTP/1.1 200 OK\r\nLOCATION: http://127.0.0.1:0/d.xml\r\n\r\n"; },
       "127.0.0.1", PortMapStatus::Failed, false},
      {"LOCATION with a host name",
       [](FakeGateway& g) { g.ssdpReply = "HTTP/1.1 200 OK\r\nLOCATION: http://localhost:1/d.xml\r\n\r\n"; },
       "127.0.0.1", PortMapStatus::Failed, false},
      {"garbage datagram", [](FakeGateway& g) { g.ssdpReply = std::string("\0\xff\r\n:location", 13); },
       "127.0.0.1", PortMapStatus::Failed, false},
      {"description without a WAN service", [](FakeGateway& g) { g.description = descriptionWith(""); },
       "127.0.0.1", PortMapStatus::Failed, true},
      {"description not XML", [](FakeGateway& g) { g.description = std::string(5000, '<'); }, "127.0.0.1",
       PortMapStatus::Failed, true},
      {"service behind the 256 KiB cap",
       [&](FakeGateway& g) { g.description = descriptionWith(serviceXml("WANIPConnection:1", "/ctl"), bigPad); },
       "127.0.0.1", PortMapStatus::Failed, true},
      {"service within the cap",
       [&](FakeGateway& g) { g.description = descriptionWith(serviceXml("WANIPConnection:1", "/ctl"), pad); },
       "127.0.0.1", PortMapStatus::Mapped, true},
      {"PPP service only", [](FakeGateway& g) { g.description = descriptionWith(serviceXml("WANPPPConnection:1", "c")); },
       "127.0.0.1", PortMapStatus::Mapped, true},
  };
  // Kept on the heap because an atomic cannot be moved and the callback needs an address that
  // stays the same while the vector grows. gw is declared before mapper, so the mapper is
  // destroyed first.
  struct Run {
    std::unique_ptr<FakeGateway> gw;
    std::unique_ptr<PortMapper> mapper;
    std::atomic<int> changes{0};
  };
  std::vector<std::unique_ptr<Run>> runs;
  for (const auto& c : cases) {
    auto run = std::make_unique<Run>();
    run->gw = std::make_unique<FakeGateway>(c.httpIp);
    ASSERT_TRUE(run->gw->ready()) << c.name;
    // setUp changes the knobs after the constructor has filled in its defaults and before start(),
    // when the gateway's threads begin to read them.
    c.setUp(*run->gw);
    run->gw->start();
    run->mapper = std::make_unique<PortMapper>();
    // Taken before run is moved into the vector. The move hands over ownership but leaves the Run
    // where it is, so the pointer in the callback stays valid.
    Run* r = run.get();
    // The mappers can share one pair of port numbers because each of them talks to its own
    // gateway.
    r->mapper->start(40061, 40062, [r] { ++r->changes; }, "127.0.0.1", r->gw->ssdpPort());
    runs.push_back(std::move(run));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    Run& r = *runs[i];
    // The attempts have been running since the loop above, so these waits overlap and the whole
    // test takes about as long as its slowest case.
    ASSERT_TRUE(test::waitFor([&] { return r.changes.load() == 1; }, 15s));
    EXPECT_EQ(r.mapper->status(), cases[i].status);
    const auto hits = r.gw->hits();
    if (!cases[i].anyHttp) {
      EXPECT_TRUE(hits.empty());
    }
    if (cases[i].status != PortMapStatus::Mapped) {
      // A mapper that found no usable service may have fetched the description, but it must not
      // have sent any action.
      for (const auto& h : hits) EXPECT_EQ(h.method, "GET");
    }
  }
  // Stopped explicitly while the counters that the callbacks write to still exist.
  for (auto& r : runs) r->mapper->stop();
}

// ---------------------------------------------------------------------------
// Against a real gateway: miniupnpd in network namespaces made by the test.

extern "C" char** environ;

// Runs argv (no shell) and returns its exit code; -1 when it could not run.
int runCommand(const std::vector<std::string>& args, const std::string& outFile = "") {
  std::vector<char*> argv;
  // posix_spawnp wants pointers to non-const characters but does not write through them. They
  // borrow from args, which outlives the call.
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Only standard output is redirected, and the file is emptied each time, so a second run does
  // not leave old text behind.
  if (!outFile.empty())
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  // A signal may interrupt the wait; it is repeated so that the child is collected and its status
  // is valid.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveProgram(const std::string& name) {
  // Looks in the sbin folders as well, which may be absent from PATH.
  for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"})
    if (::access((std::string(dir) + name).c_str(), X_OK) == 0) return true;
  return false;
}

// The two namespaces and the gateway, removed again whatever the test does.
class GatewayNamespaces {
public:
  // The process id in the name keeps test runs at the same time from using each other's
  // namespaces.
  GatewayNamespaces()
      : name_("vlpm" + std::to_string(::getpid())),
        script_(std::string(VL_TEST_DATA_DIR) + "/../transport/upnp_netns.sh") {}
  ~GatewayNamespaces() {
    // Runs before dir_ is destroyed, since the script is given that folder. Without a call to up()
    // there is nothing to take down.
    if (up_) runCommand({"/bin/sh", script_, "down", name_, dir_.str()});
  }
  // 0 when up; 77 when namespaces cannot be made here; else a failure.
  int up() {
    // Set before the script runs, so that a setup that fails halfway is taken down too.
    up_ = true;
    return runCommand({"/bin/sh", script_, "up", name_, dir_.str()});
  }
  std::string rules() {
    const std::string out = (dir_ / "ruleset.txt").string();
    runCommand({"/bin/sh", script_, "rules", name_, dir_.str()}, out);
    // Read only after runCommand has waited for the script, so the listing is finished.
    return test::readFile(out);
  }
  std::string log() { return test::readFile(dir_ / "miniupnpd.log"); }
  // The path under which iproute2 keeps a named namespace; opening it gives the descriptor that
  // setns needs.
  std::string clientNamespace() const { return "/run/netns/" + name_ + "-cl"; }

private:
  std::string name_;
  std::string script_;
  test::TempDir dir_;
  bool up_ = false;
};

TEST(PortMapperNetns, MiniupnpdGatewayMapsAndUnmapsBothPorts) {
  // Missing rights or programs skip the test instead of failing it, as they say nothing about the
  // mapper.
  if (::geteuid() != 0) GTEST_SKIP() << "network namespaces need root";
  for (const char* p : {"ip", "nft", "miniupnpd"})
    if (!haveProgram(p)) GTEST_SKIP() << p << " is not installed (iproute2, nftables, miniupnpd-nftables)";
  GatewayNamespaces ns;
  const int rc = ns.up();
  // Checked ahead of the assertion, because 77 means that the machine cannot run the test, not
  // that something broke.
  if (rc == 77) GTEST_SKIP() << "this machine cannot create network namespaces";
  ASSERT_EQ(rc, 0) << ns.log();

  // The mapper runs on a thread that has entered the client's namespace, so
  // its own thread and every socket it opens live there too.
  struct Seen {
    // The thread only collects values here, and they are checked after the join. The defaults are
    // Off, so a thread that leaves early cannot look like a successful mapping.
    PortMapStatus mapped = PortMapStatus::Off, afterStop = PortMapStatus::Off;
    std::string external, rulesWhileMapped;
    int changes = 0;
    bool entered = false;
  } seen;
  std::thread client([&] {
    const int fd = ::open(ns.clientNamespace().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    // setns moves only the calling thread, and threads started later inherit its namespace. The
    // mapper therefore has to be created and started after this call.
    seen.entered = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    if (!seen.entered) return;
    std::atomic<int> changes{0};
    PortMapper mapper;
    // Uses the real multicast address and port, which the loopback tests replace.
    mapper.start(40101, 40102, [&] { ++changes; }, "239.255.255.250", 1900);
    // The result is not checked here: after a timeout the status read next is not Mapped, and the
    // checks below report it together with the gateway's log.
    test::waitFor([&] { return changes.load() >= 1; }, 15s);
    seen.mapped = mapper.status();
    seen.external = mapper.externalAddress();
    // Has to be read before stop(), which takes the forwarding rules away again.
    seen.rulesWhileMapped = ns.rules();
    mapper.stop();
    seen.afterStop = mapper.status();
    seen.changes = changes.load();
  });
  client.join();
  ASSERT_TRUE(seen.entered);
  EXPECT_EQ(seen.changes, 1);
  EXPECT_EQ(seen.mapped, PortMapStatus::Mapped) << ns.log();
  // 100.128.0.1 lies above the shared range 100.64.0.0/10: a public address.
  EXPECT_EQ(seen.external, "100.128.0.1");
  // The firewall's own rules are compared, so the test proves that packets would be forwarded to
  // the client, not merely that the router answered with success.
  EXPECT_NE(seen.rulesWhileMapped.find("dport 40101 dnat ip to 192.168.77.2:40101"), std::string::npos)
      << seen.rulesWhileMapped;
  EXPECT_NE(seen.rulesWhileMapped.find("dport 40102 dnat ip to 192.168.77.2:40102"), std::string::npos)
      << seen.rulesWhileMapped;
  EXPECT_EQ(seen.afterStop, PortMapStatus::Off);
  const std::string after = ns.rules();
  // Looks for the bare port number anywhere in the rules, so a leftover in any form is found.
  EXPECT_EQ(after.find("40101"), std::string::npos) << after;
  EXPECT_EQ(after.find("40102"), std::string::npos) << after;
  const std::string log = ns.log();
  // The daemon's log shows what arrived on its side: a timed lease of 3600 s, accepted without the
  // permanent fallback, and below it the deletion of the UDP port.
  EXPECT_NE(log.find("AddPortMapping: ext port 40101 to 192.168.77.2:40101 protocol TCP for: Velmora leaseduration=3600"),
            std::string::npos) << log;
  EXPECT_NE(log.find("DeletePortMapping: external port: 40102, protocol: UDP"), std::string::npos) << log;
}

} // namespace
} // namespace vl

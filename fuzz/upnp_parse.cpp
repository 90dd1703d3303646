// Router replies are outside input: SSDP answers, device descriptions and
// SOAP replies must never crash the parsers or yield an unusable router.
#include "transport/port_mapper.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Description: a found service is always a usable control target.
  if (auto r = vl::PortMapper::findService(text, "192.168.1.1", 5000)) {
    if (r->host != "192.168.1.1" || r->port == 0 || r->controlPath.empty() || r->controlPath[0] != '/' ||
        r->serviceType.rfind("urn:schemas-upnp-org:service:WAN", 0) != 0)
      std::abort();
  }

  // SSDP reply and the URL in it.
  const std::string url = vl::PortMapper::location(text);
  for (const std::string_view u : {std::string_view(url), text}) {
    std::string host, path;
    uint16_t port = 0;
    if (vl::PortMapper::split(u, host, port, path) && (port == 0 || path.empty() || path[0] != '/'))
      std::abort();
  }

  // SOAP replies: the elements the mapper reads.
  const std::string address = vl::PortMapper::tag(text, "NewExternalIPAddress");
  vl::PortMapper::isPublic(address);
  vl::PortMapper::tag(text, "errorCode");
  vl::PortMapper::tag(text, "controlURL", size / 2);
  vl::PortMapper::isPublic(text);
  return 0;
}

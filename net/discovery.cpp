#include "net/discovery.h"

#include <algorithm>

#include "platform/udp.h"

namespace QUILO {

std::vector<uint32_t> ResolveHostAddresses(const std::vector<std::string>& texts, std::FILE* err) {
  std::vector<uint32_t> out;
  for (const std::string& text : texts) {
    uint32_t host = 0;
    const char* problem = nullptr;
    switch (platform::ResolveIPv4(text, &host)) {
      case platform::ResolveResult::Ok: break;
      case platform::ResolveResult::NotIPv4: problem = "is not an IPv4 address"; break;
      case platform::ResolveResult::Unresolved: problem = "cannot be resolved"; break;
      case platform::ResolveResult::NotAMachine: problem = "is not the address of another machine"; break;
    }
    if (problem) {
      if (err) std::fprintf(err, "quilo: host address \"%s\" %s; skipped\n", text.c_str(), problem);
      continue;
    }
    if (std::find(out.begin(), out.end(), host) == out.end()) out.push_back(host);
  }
  return out;
}

}  // namespace QUILO

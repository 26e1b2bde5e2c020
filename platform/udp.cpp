/*
 * Wraps the system's IPv4 datagram sockets in a small handle, finds the local networks a broadcast
 * should go to, and turns typed text into a host value. A socket goes from UdpOpen, through
 * UdpBind where a fixed port is wanted, to UdpClose; UdpWake frees a thread blocked in UdpReceive.
 * Socket addresses are converted only in ToSockaddr and FromSockaddr, so the octet order is
 * settled there. One process-wide flag makes UdpOpen and ListInterfaces come back empty, but
 * leaves sockets already open and name lookups working.
 */
#include "platform/udp.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace platform {
namespace {

sockaddr_in ToSockaddr(UdpAddress a) {
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sin_family = AF_INET;
  sa.sin_port = htons(a.port);
  // Our host value already holds the octets in memory order on a
  // little-endian machine; build it portably all the same.
  const uint8_t octets[4] = {static_cast<uint8_t>(a.host), static_cast<uint8_t>(a.host >> 8),
                             static_cast<uint8_t>(a.host >> 16), static_cast<uint8_t>(a.host >> 24)};
  std::memcpy(&sa.sin_addr.s_addr, octets, 4);
  return sa;
}

UdpAddress FromSockaddr(const sockaddr_in& sa) {
  uint8_t o[4];
  std::memcpy(o, &sa.sin_addr.s_addr, 4);
  return UdpAddress{MakeHost(o[0], o[1], o[2], o[3]), ntohs(sa.sin_port)};
}

}  // namespace

namespace {
bool g_udpDisabled = false;
}

void UdpSetDisabled(bool disabled) { g_udpDisabled = disabled; }
bool UdpDisabled() { return g_udpDisabled; }

UdpSocket UdpOpen(bool broadcast) {
  if (g_udpDisabled) return UdpSocket{};
  UdpSocket s;
  s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s.fd < 0) return UdpSocket{};
  if (broadcast) {
    int on = 1;
    if (::setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
      // UdpClose also sets s.fd to -1, so the return below hands back a closed socket.
      UdpClose(s);
    }
  }
  return s;
}

bool UdpBind(UdpSocket s, uint16_t port) {
  if (!s.IsOpen()) return false;
  sockaddr_in sa = ToSockaddr(UdpAddress{0, port});
  return ::bind(s.fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0;
}

bool UdpSendTo(UdpSocket s, const uint8_t* data, size_t length, UdpAddress to) {
  if (!s.IsOpen()) return false;
  sockaddr_in sa = ToSockaddr(to);
  const ssize_t n = ::sendto(s.fd, data, length, MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
  return n == static_cast<ssize_t>(length);
}

int32_t UdpReceive(UdpSocket s, uint8_t* buffer, size_t capacity, UdpAddress* from) {
  if (!s.IsOpen()) return -1;
  sockaddr_in sa;
  socklen_t len = sizeof sa;
  std::memset(&sa, 0, sizeof sa);
  // MSG_TRUNC reports the datagram's real length, so an oversized one is
  // recognised instead of being taken for a short one.
  const ssize_t n = ::recvfrom(s.fd, buffer, capacity, MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&sa), &len);
  if (n < 0) return -1;
  if (from) *from = FromSockaddr(sa);
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

void UdpWake(UdpSocket s) {
  // The result is ignored: Linux answers ENOTCONN for an unconnected socket, yet still wakes the
  // reader. The descriptor stays open until UdpClose.
  if (s.IsOpen()) ::shutdown(s.fd, SHUT_RD);
}

// Only the caller's handle is reset. Other copies keep the old number, which the system may give
// to the next descriptor opened.
void UdpClose(UdpSocket& s) {
  if (s.IsOpen()) ::close(s.fd);
  s.fd = -1;
}

namespace {

uint32_t HostOf(const sockaddr* sa) {
  // A null pointer gives 0 because getifaddrs may leave the netmask or broadcast address unset.
  if (!sa || sa->sa_family != AF_INET) return 0;
  return FromSockaddr(*reinterpret_cast<const sockaddr_in*>(sa)).host;
}

}  // namespace

std::vector<NetInterface> ListInterfaces() {
  std::vector<NetInterface> list;
  if (g_udpDisabled) return list;
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) return list;
  for (const ifaddrs* i = all; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    NetInterface n;
    n.name = i->ifa_name ? i->ifa_name : "";
    n.address = HostOf(i->ifa_addr);
    n.netmask = HostOf(i->ifa_netmask);
    n.up = (i->ifa_flags & IFF_UP) != 0;
    n.loopback = (i->ifa_flags & IFF_LOOPBACK) != 0;
    n.canBroadcast = (i->ifa_flags & IFF_BROADCAST) != 0;
    // The union holds the far end instead on a point-to-point link.
    if (n.canBroadcast) n.broadcast = HostOf(i->ifa_broadaddr);
    list.push_back(n);
  }
  ::freeifaddrs(all);
  return list;
}

std::vector<uint32_t> BroadcastAddresses(const std::vector<NetInterface>& interfaces) {
  std::vector<uint32_t> out;
  for (const NetInterface& n : interfaces) {
    if (!n.up || n.loopback || !n.canBroadcast) continue;
    // An address added without one (`ip addr add` without `brd`, which the
    // C library then reports as the address itself) still has its subnet's:
    // the kernel routes that as a broadcast all the same.
    const bool none = n.broadcast == 0 || n.broadcast == n.address;
    const uint32_t to = none ? (n.address | ~n.netmask) : n.broadcast;
    // A /32 or /31 has no broadcast of its own; 255.255.255.255 is sent anyway.
    if (PrefixLength(n.netmask) >= 31 || to == n.address || to == 0xFFFFFFFFu) continue;
    // Two addresses on one subnet share a broadcast address, which must not be sent to twice.
    if (std::find(out.begin(), out.end(), to) == out.end()) out.push_back(to);
  }
  return out;
}

std::vector<NetInterface> ListeningInterfaces(const std::vector<NetInterface>& interfaces) {
  std::vector<NetInterface> out;
  for (const NetInterface& n : interfaces)
    if (n.up && !n.loopback && n.address != 0) out.push_back(n);
  return out;
}

int PrefixLength(uint32_t netmask) {
  // First octet in the lowest byte: put it on top, then count from there.
  const uint32_t wire = ((netmask & 0xFFu) << 24) | ((netmask & 0xFF00u) << 8) |
                        ((netmask >> 8) & 0xFF00u) | (netmask >> 24);
  int n = 0;
  while (n < 32 && (wire & (0x80000000u >> n)) != 0) ++n;
  return n;
}

std::string DottedHost(uint32_t a) {
  return std::to_string(a & 255) + "." + std::to_string((a >> 8) & 255) + "." +
         std::to_string((a >> 16) & 255) + "." + std::to_string(a >> 24);
}

ResolveResult ResolveIPv4(const std::string& text, uint32_t* host) {
  if (text.empty()) return ResolveResult::Unresolved;
  in_addr v4;
  in6_addr v6;
  uint32_t found = 0;
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    sockaddr_in sa{};
    sa.sin_addr = v4;
    found = FromSockaddr(sa).host;
  } else if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1 || text.find(':') != std::string::npos) {
    return ResolveResult::NotIPv4;
  } else {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type keeps the resolver from listing each address once per type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    const int rc = ::getaddrinfo(text.c_str(), nullptr, &hints, &res);
    if (rc != 0 || !res) {
      if (res) ::freeaddrinfo(res);
#ifdef EAI_ADDRFAMILY
      if (rc == EAI_ADDRFAMILY) return ResolveResult::NotIPv4;
#endif
#ifdef EAI_NODATA
      if (rc == EAI_NODATA) return ResolveResult::NotIPv4;
#endif
      return ResolveResult::Unresolved;
    }
    found = HostOf(res->ai_addr);
    ::freeaddrinfo(res);
    if (found == 0) return ResolveResult::Unresolved;
  }
  const uint8_t first = static_cast<uint8_t>(found);
  if (found == 0 || found == 0xFFFFFFFFu || first == 127 || (first >= 224 && first <= 239))
    return ResolveResult::NotAMachine;
  if (host) *host = found;
  return ResolveResult::Ok;
}

}  // namespace platform

#include "platform/udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

UdpSocket UdpOpen(bool broadcast) {
  if (g_udpDisabled) return UdpSocket{};
  UdpSocket s;
  s.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s.fd < 0) return UdpSocket{};
  if (broadcast) {
    int on = 1;
    if (::setsockopt(s.fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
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
  if (s.IsOpen()) ::shutdown(s.fd, SHUT_RD);
}

void UdpClose(UdpSocket& s) {
  if (s.IsOpen()) ::close(s.fd);
  s.fd = -1;
}

}  // namespace platform

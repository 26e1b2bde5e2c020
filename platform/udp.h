#pragma once
// IPv4 UDP sockets: the game's one way onto the network.
//
// A host is a 32-bit value holding the four octets in wire order, the first
// octet in the lowest byte (127.0.0.1 is 0x0100007F), so storing it with the
// little-endian byte helpers puts the octets on the wire as written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr uint32_t MakeHost(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return static_cast<uint32_t>(a) | (static_cast<uint32_t>(b) << 8) |
         (static_cast<uint32_t>(c) << 16) | (static_cast<uint32_t>(d) << 24);
}

struct UdpAddress {
  uint32_t host = 0;
  uint16_t port = 0;
  bool operator==(const UdpAddress&) const = default;
};

// A socket handle; -1 is none. Plain value: closing is explicit.
struct UdpSocket {
  int fd = -1;
  bool IsOpen() const { return fd >= 0; }
};

// Opens an unbound datagram socket; with `broadcast` it may send to
// 255.255.255.255. Returns a closed socket on failure.
UdpSocket UdpOpen(bool broadcast);

// Binds to any local address at `port`.
bool UdpBind(UdpSocket s, uint16_t port);

// One datagram; returns false on any error (no route, no permission...).
bool UdpSendTo(UdpSocket s, const uint8_t* data, size_t length, UdpAddress to);

// Blocks for one datagram. Returns its full length, which may exceed
// `capacity` (the rest is then cut off), 0 once UdpWake was called, -1 on error.
int32_t UdpReceive(UdpSocket s, uint8_t* buffer, size_t capacity, UdpAddress* from);

// Makes a blocked UdpReceive on `s` return at once, now and for good.
// Closing alone does not wake a thread blocked on the socket.
void UdpWake(UdpSocket s);

void UdpClose(UdpSocket& s);

// While disabled no socket opens, as on a machine without a network: the
// headless runner's offline runs use it so that nothing leaves the machine.
void UdpSetDisabled(bool disabled);
bool UdpDisabled();

// One IPv4 address of one network interface, as the system lists it.
struct NetInterface {
  std::string name;
  uint32_t address = 0;
  uint32_t netmask = 0;
  uint32_t broadcast = 0;  // 0 where the interface has none
  bool up = false;
  bool loopback = false;
  bool canBroadcast = false;
};

// Every IPv4 address of every interface, in the system's order; empty while
// sockets are disabled or when the system cannot tell.
std::vector<NetInterface> ListInterfaces();

// Where a broadcast reaches every LAN this machine is on: the broadcast
// address of each up, broadcast-capable interface other than loopback, each
// once, in list order. 255.255.255.255 alone leaves by one interface only
// (the default route's), so the others would never hear it.
std::vector<uint32_t> BroadcastAddresses(const std::vector<NetInterface>& interfaces);

// The interfaces other machines can reach this one on: up, not loopback.
std::vector<NetInterface> ListeningInterfaces(const std::vector<NetInterface>& interfaces);

// 24 for 255.255.255.0; the count of leading one bits of any mask.
int PrefixLength(uint32_t netmask);

// "10.0.0.5".
std::string DottedHost(uint32_t host);

enum class ResolveResult {
  Ok,
  NotIPv4,      // an IPv6 address, or a name with no IPv4 address
  Unresolved,   // neither an address nor a name the resolver knows
  NotAMachine,  // 0.0.0.0, a broadcast, multicast or loopback address
};

// An IPv4 address in dotted form, or a host name looked up for its first
// IPv4 address (this may wait for the system's resolver).
ResolveResult ResolveIPv4(const std::string& text, uint32_t* host);

}  // namespace platform

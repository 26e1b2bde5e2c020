#pragma once
// IPv4 UDP sockets: the game's one way onto the network.
//
// A host is a 32-bit value holding the four octets in wire order, the first
// octet in the lowest byte (127.0.0.1 is 0x0100007F), so storing it with the
// little-endian byte helpers puts the octets on the wire as written.
#include <cstddef>
#include <cstdint>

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

}  // namespace platform

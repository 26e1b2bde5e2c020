#include "net/wire.h"

#include <cstring>

#include "core/bytes.h"

namespace QUILO {
namespace {

// Payload lengths of the types that carry no length byte.
struct PayloadLengthTable {
  uint8_t length[256] = {};
  constexpr PayloadLengthTable() {
    length[msg::JoinReply] = 1;
    length[msg::Score] = 13;
    length[msg::End] = 1;
    length[msg::FlipperInput] = 1;
  }
};
constexpr PayloadLengthTable kPayloadLengths;

size_t HeaderSize(uint8_t type) {
  size_t n = 1;
  if (IsReliable(type)) n += 4;
  if (!IsAck(type) && HasLengthByte(type)) n += 1;
  return n;
}

size_t PayloadSize(const NetMessage& m) {
  if (IsAck(m.type)) return 0;
  return HasLengthByte(m.type) ? m.length : kPayloadLengths.length[m.type];
}

}  // namespace

uint8_t FixedPayloadLength(uint8_t type) { return kPayloadLengths.length[type]; }

size_t EncodedSize(const NetMessage& m) { return HeaderSize(m.type) + PayloadSize(m); }

bool AppendMessage(Datagram& d, const NetMessage& m) {
  // The first test is the old rule of thumb every build applies (room for
  // a type byte and a sequence number); the second the exact fit.
  if (d.length + 5 > kMaxDatagram) return false;
  const size_t header = HeaderSize(m.type);
  const size_t payload = PayloadSize(m);
  if (d.length + header + payload > kMaxDatagram) return false;
  uint8_t* p = d.data + d.length;
  *p++ = m.type;
  if (IsReliable(m.type)) {
    PutU32(p, m.sequence);
    p += 4;
  }
  if (!IsAck(m.type) && HasLengthByte(m.type)) *p++ = m.length;
  std::memcpy(p, m.payload, payload);
  d.length += static_cast<uint32_t>(header + payload);
  return true;
}

size_t ParseMessage(const uint8_t* data, size_t size, uint32_t sender, NetMessage& out) {
  ByteReader r(data, size);
  out = NetMessage{};
  out.address = sender;
  out.type = r.U8();
  if (IsReliable(out.type)) out.sequence = r.U32();
  if (!IsAck(out.type)) {
    out.length = HasLengthByte(out.type) ? r.U8() : kPayloadLengths.length[out.type];
    r.Bytes(out.payload, out.length);
  }
  return r.Ok() ? r.Offset() : 0;
}

}  // namespace QUILO

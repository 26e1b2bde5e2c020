#pragma once
// Entity records inside snapshots: which entity a record belongs to is its
// place in the replicated-entity list, which every machine of a match
// builds identically from the shared seed.
//
// Snapshot payload (type 0x20), for parts starting at list index 0-255:
//   0-3  snapshot number (u32 LE)
//   4    list index of the first record (u8)
//   5..  records back to back, each as the entity's WriteState wrote it
// WideSnapshot payload (type 0x22), for parts starting at index 256 on:
//   0-3  snapshot number (u32 LE)
//   4-5  list index of the first record (u16 LE)
//   6..  records back to back
// At most 255 bytes; a new message is started whenever fewer than 31 bytes
// (the largest record) would be left, so no record is ever split. The parts
// of one snapshot share its number and follow each other in list order; a
// machine that knows only 0x20 ignores the wide parts and keeps what the
// narrow ones carry.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/wire.h"
#include "sim/entities/interfaces.h"

namespace QUILO {

// Bytes of the record at `data`, or -1 when `available` bytes do not hold
// a whole one. Every replicated class provides one as a static member.
using RecordLengthFn = int32_t (*)(const uint8_t* data, size_t available);

struct ReplicatedEntity {
  oNetwork* entity = nullptr;
  RecordLengthFn recordLength = nullptr;
};
using ReplicatedList = std::vector<ReplicatedEntity>;

constexpr int32_t kMaxRecord = 31;
constexpr size_t kSnapshotHeader = 5;
constexpr size_t kWideSnapshotHeader = 6;
// The last first index each kind of part can name.
constexpr size_t kMaxSnapshotIndex = 0xFF;
constexpr size_t kMaxWideSnapshotIndex = 0xFFFF;

constexpr size_t SnapshotHeaderSize(uint8_t type) {
  return type == msg::WideSnapshot ? kWideSnapshotHeader : kSnapshotHeader;
}
// The list index of a snapshot part's first record; the caller has checked
// that the payload holds the header.
inline size_t SnapshotFirstIndex(const NetMessage& m) {
  return m.type == msg::WideSnapshot ? static_cast<size_t>(m.payload[4] | (m.payload[5] << 8)) : m.payload[4];
}

// Splits one snapshot of `list` into messages to the broadcast address and
// hands each to `queue`: Snapshot parts while the first index fits a byte,
// WideSnapshot parts after. Entities whose first index would not fit even
// the wide index are left out rather than sent under a wrong index.
template <typename Queue>
void WriteSnapshot(uint32_t number, const ReplicatedList& list, Queue&& queue);

// Applies one snapshot message's records (Snapshot or WideSnapshot) to
// `list`, from its first index on. Stops at the first record that is cut
// short, unknown or longer than what is left, and at the end of the list;
// never reads outside the payload. Returns the number of records passed
// (applied or stepped over).
//
// With `newest` (one snapshot number per entity of the list), a record is
// applied only when the message's number is above the entity's, which then
// becomes the message's: datagrams overtake each other, and a late part of
// an older snapshot must not undo a newer one, while a late part of the
// newest still counts. Records not applied are stepped over by their
// length, and counted in `stale`.
int ApplySnapshot(const NetMessage& m, const ReplicatedList& list, std::vector<uint32_t>* newest = nullptr,
                  int* stale = nullptr);

// Writes one entity's record at `out` (room for 255 - length bytes);
// returns its length, or -1 when it is empty, over 31 bytes or does not fit.
int32_t WriteRecord(oNetwork* e, uint8_t* out, size_t room);

template <typename Queue>
void WriteSnapshot(uint32_t number, const ReplicatedList& list, Queue&& queue) {
  NetMessage m;
  auto begin = [&](size_t first) {
    m = NetMessage{};
    m.type = first > kMaxSnapshotIndex ? msg::WideSnapshot : msg::Snapshot;
    m.address = kBroadcastAddress;
    for (int i = 0; i < 4; ++i) m.payload[i] = static_cast<uint8_t>(number >> (8 * i));
    m.payload[4] = static_cast<uint8_t>(first);
    if (m.type == msg::WideSnapshot) m.payload[5] = static_cast<uint8_t>(first >> 8);
    m.length = static_cast<uint8_t>(SnapshotHeaderSize(m.type));
  };
  begin(0);
  for (size_t k = 0; k < list.size(); ++k) {
    if (m.length + kMaxRecord > static_cast<int>(kMaxPayload)) {
      queue(m);
      if (k > kMaxWideSnapshotIndex) return;  // no index can name entity k
      begin(k);
    }
    const int32_t n = WriteRecord(list[k].entity, m.payload + m.length, kMaxPayload - m.length);
    if (n < 0) break;  // a broken record: send what came before it
    m.length = static_cast<uint8_t>(m.length + n);
  }
  queue(m);
}

}  // namespace QUILO

#include "net/replication.h"

#include <cstring>

#include "core/bytes.h"

namespace QUILO {

int32_t WriteRecord(oNetwork* e, uint8_t* out, size_t room) {
  if (!e) return -1;
  // Written aside first, so that a record breaking its 31-byte promise
  // cannot run over the message.
  uint8_t scratch[256] = {};
  const int32_t n = e->WriteState(scratch);
  if (n <= 0 || n > kMaxRecord || static_cast<size_t>(n) > room) return -1;
  std::memcpy(out, scratch, static_cast<size_t>(n));
  return n;
}

int ApplySnapshot(const NetMessage& m, const ReplicatedList& list, std::vector<uint32_t>* newest, int* stale) {
  if (stale) *stale = 0;
  if (!IsSnapshot(m.type)) return 0;
  const size_t header = SnapshotHeaderSize(m.type);
  if (m.length < header) return 0;
  size_t k = SnapshotFirstIndex(m);
  if (k >= list.size()) return 0;
  if (newest && newest->size() != list.size()) return 0;
  const uint32_t number = GetU32(m.payload);
  size_t offset = header;
  int applied = 0;
  while (offset < m.length && k < list.size()) {
    const size_t available = m.length - offset;
    const uint8_t* record = m.payload + offset;
    const ReplicatedEntity& r = list[k];
    if (!r.entity) break;
    int32_t need = 0;
    if (r.recordLength) {
      need = r.recordLength(record, available);
      if (need <= 0 || static_cast<size_t>(need) > available) break;
    }
    if (newest && number <= (*newest)[k]) {
      // Stepping over takes the record's length: without one, stop here.
      if (need <= 0) break;
      offset += static_cast<size_t>(need);
      ++k;
      ++applied;
      if (stale) ++*stale;
      continue;
    }
    // ReadState takes no length: give it a zero-padded copy, so even a
    // class without a length check cannot read beyond the message.
    uint8_t scratch[kMaxPayload + 64] = {};
    std::memcpy(scratch, record, available);
    const int32_t used = r.entity->ReadState(scratch);
    // A reader that disagrees with its own length rule has lost its place:
    // nothing after it can be trusted.
    if (used <= 0 || static_cast<size_t>(used) > available || (need > 0 && used != need)) break;
    offset += static_cast<size_t>(used);
    if (newest) (*newest)[k] = number;
    ++k;
    ++applied;
  }
  return applied;
}

}  // namespace QUILO

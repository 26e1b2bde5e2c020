// libFuzzer target: hostile snapshot payloads applied to a busy arena's real
// entities, followed by a frame of arena AI and physics on that state.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/net_snapshot_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QUILO::fuzz::SnapshotFuzzArena arena;
  arena.Feed(data, size);
  return 0;
}

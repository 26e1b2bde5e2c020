// Hostile snapshot payloads against the real entities, through the fuzz
// target's own entry, under the normal build: nothing may crash, and the
// arena must still step.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/fuzz/net_snapshot_entry.h"

namespace QUILO::fuzz {
namespace {

TEST(SnapshotFuzzTest, RandomRecordsAreSurvived) {
  SnapshotFuzzArena arena;
  ASSERT_GT(arena.Entities(), 300u);
  std::mt19937 rng(2006);
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> in(rng() % 261);
    for (auto& b : in) b = static_cast<uint8_t>(rng());
    if (in.empty()) continue;
    // Mostly a real first index: in the byte, or in the wide index, a few
    // past the list's end.
    const size_t first = 16 + rng() % (arena.Entities() + 8 - 16);
    const bool wide = (in[0] & 1) != 0;
    if (in.size() > 5) in[5] = static_cast<uint8_t>(first);
    if (wide && in.size() > 6) in[6] = static_cast<uint8_t>(first >> 8);
    arena.Feed(in.data(), in.size());
  }
}

}  // namespace
}  // namespace QUILO::fuzz

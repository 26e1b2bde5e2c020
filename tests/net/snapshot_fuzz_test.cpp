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
  ASSERT_GT(arena.Entities(), 60u);
  std::mt19937 rng(2006);
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> in(rng() % 260);
    for (auto& b : in) b = static_cast<uint8_t>(rng());
    if (in.size() > 4) in[4] = static_cast<uint8_t>(16 + rng() % (arena.Entities() - 16));  // mostly a real first index
    arena.Feed(in.data(), in.size());
  }
}

}  // namespace
}  // namespace QUILO::fuzz

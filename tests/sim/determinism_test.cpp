// Every machine of a match builds its arena from the seed alone, so two
// constructions from the same settings must agree byte for byte in what the
// state replication sends, and in where they leave the world's generator.
#include <cstdint>
#include <vector>

#include "sim/entities/entities.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
#include "tests/sim/sim_fixture.h"

namespace QUILO {
namespace {

using testing::PlainMatch;
using DeterminismTest = testing::SimTest;

// Big enough for the longest record of any entity.
constexpr size_t kMaxRecord = 64;

std::vector<uint8_t> ReplicationBytes(MatchWorld& world) {
  std::vector<uint8_t> bytes;
  for (oNetwork* e : world.registry.ReplicationList()) {
    uint8_t record[kMaxRecord] = {};
    const int32_t n = e->WriteState(record);
    bytes.insert(bytes.end(), record, record + n);
  }
  return bytes;
}

struct Built {
  std::vector<uint8_t> bytes;
  uint32_t generatorState;
  size_t entities;
};

// Each build in a world of its own, whose generator starts anywhere.
Built Build(const MatchSettings& m) {
  MatchWorld world;
  world.random.Seed(0xDEADBEEF);  // whatever came before must not matter
  EXPECT_TRUE(BuildArena(world, m, ArenaTuning{}));
  return Built{ReplicationBytes(world), world.random.State(), world.registry.ReplicationList().size()};
}

TEST_F(DeterminismTest, SameSeedSameBytes) {
  struct Case {
    uint8_t players;
    int32_t gameMode;
    int32_t ring;
  };
  for (const Case& c : {Case{4, 1, 8}, Case{6, 9, 5}, Case{8, 5, 3}, Case{6, 6, 4}}) {
    MatchSettings m = PlainMatch(c.players, 31337);
    m.gameModeRule = c.gameMode;
    m.ringBumperRule = c.ring;
    m.pinballs = 20;
    m.bumpers = 10;
    m.boids = 60;
    m.trainWalls = 40;
    m.bombs = 8;
    const Built a = Build(m);
    const Built b = Build(m);
    EXPECT_GT(a.entities, 100u);
    EXPECT_EQ(a.bytes, b.bytes) << int(c.players);
    EXPECT_EQ(a.generatorState, b.generatorState) << int(c.players);
    m.seed = 31338;
    EXPECT_NE(Build(m).bytes, a.bytes) << "another seed, another layout";
  }
}

}  // namespace
}  // namespace QUILO

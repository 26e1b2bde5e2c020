// Two matches in one process. Each world holds its own entities, physics,
// settings, scores and generator, so two different arenas stepped in turn,
// or at once on two threads, give exactly what each gives alone, and neither
// touches a third world beside them.
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "ai/arena_director.h"
#include "config/match_types.h"
#include "platform/clock.h"
#include "sim/entities/entities.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
#include "tests/sim/sim_fixture.h"

namespace QUILO {
namespace {

constexpr int kFrames = 150;
constexpr int64_t kStartMs = 5000;

MatchSettings Busy(uint8_t players, uint32_t seed, uint8_t scoringRule) {
  MatchSettings m = testing::PlainMatch(players, seed);
  m.pinballs = 12;
  m.bumpers = 8;
  m.boids = 60;
  m.trainWalls = 40;
  m.bombs = 6;
  m.scoringRule = scoringRule;
  return m;
}

class Arena {
 public:
  explicit Arena(const MatchSettings& m) {
    world_.random.Seed(7);
    // Each world counts its own awards in its own scores.
    world_.referee = Referee::Tally;
    built_ = BuildArena(world_, m, ArenaTuning{});
    world_.physics.Initialise();
  }
  bool Built() const { return built_; }

  // One frame; what the world then holds is folded into the trace.
  void Step() {
    director_.Step();
    world_.physics.Step(0.016f);
    world_.events.clear();
    uint64_t h = 1469598103934665603ull;
    auto fold = [&h](const void* p, size_t n) {
      for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
    };
    for (oNetwork* e : world_.registry.ReplicationList()) {
      uint8_t record[64] = {};
      const int32_t n = e->WriteState(record);
      fold(record, static_cast<size_t>(n));
    }
    fold(world_.scores, sizeof world_.scores);
    const uint32_t random = world_.random.State();
    fold(&random, sizeof random);
    trace.push_back(h);
  }

  std::vector<uint64_t> trace;

 private:
  MatchWorld world_;
  ArenaDirector director_{world_.registry, kDefaultDirectorTuning};
  bool built_ = false;
};

class TwoWorldsTest : public testing::SimTest {
 protected:
  // The frames of each arena, stepped in turn on one clock.
  static void Play(std::vector<Arena*> arenas) {
    platform::UseVirtualClock(kStartMs);
    for (int f = 0; f < kFrames; ++f) {
      platform::AdvanceVirtualClock(16);
      for (Arena* a : arenas) a->Step();
    }
  }
};

TEST_F(TwoWorldsTest, TwoArenasSteppedInTurnPlayAsEachAlone) {
  const MatchSettings square = Busy(4, 1234, 0);
  const MatchSettings octagon = Busy(8, 98765, 1);

  Arena squareAlone(square), octagonAlone(octagon);
  ASSERT_TRUE(squareAlone.Built());
  ASSERT_TRUE(octagonAlone.Built());
  Play({&squareAlone});
  Play({&octagonAlone});
  ASSERT_NE(squareAlone.trace, octagonAlone.trace);
  ASSERT_NE(squareAlone.trace.front(), squareAlone.trace.back()) << "the square stood still";

  const uint32_t before = world().random.State();
  Arena squareTogether(square), octagonTogether(octagon);
  Play({&squareTogether, &octagonTogether});
  EXPECT_EQ(squareTogether.trace, squareAlone.trace);
  EXPECT_EQ(octagonTogether.trace, octagonAlone.trace);

  // The test's own world, never handed to either, kept its entities,
  // settings and draws.
  EXPECT_EQ(world().random.State(), before);
  EXPECT_TRUE(world().registry.Pinballs().empty());
  EXPECT_EQ(world().settings.arena, 4);
  EXPECT_EQ(world().scores[0], 0);
}

// The training tool's workers and a host beside a replay: two matches
// stepped at the same time on two threads, on a clock that stands still
// (neither thread may move what the other reads), end as each does alone.
TEST_F(TwoWorldsTest, TwoArenasOnTwoThreadsPlayAsEachAlone) {
  const MatchSettings square = Busy(4, 1234, 0);
  const MatchSettings octagon = Busy(8, 98765, 1);
  platform::UseVirtualClock(kStartMs);
  auto play = [](Arena& a) {
    for (int f = 0; f < kFrames; ++f) a.Step();
  };
  Arena squareAlone(square), octagonAlone(octagon);
  play(squareAlone);
  play(octagonAlone);
  ASSERT_NE(squareAlone.trace.front(), squareAlone.trace.back()) << "the square stood still";

  Arena squareThere(square), octagonThere(octagon);
  std::thread one(play, std::ref(squareThere)), two(play, std::ref(octagonThere));
  one.join();
  two.join();
  EXPECT_EQ(squareThere.trace, squareAlone.trace);
  EXPECT_EQ(octagonThere.trace, octagonAlone.trace);
  EXPECT_TRUE(world().registry.Pinballs().empty());
}

}  // namespace
}  // namespace QUILO

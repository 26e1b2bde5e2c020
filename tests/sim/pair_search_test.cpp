// The grid that narrows the pair searches must change nothing: the same
// matches played with the grid and with every pair in list order give the
// same replicated bytes, scores and generator state in every frame.
//
// The runs include the largest match with everything in play, and a
// meddler on the event sounds: for every sound the step noted, the meddler
// then moves, kills or revives some other pinball or boid there, as a
// drain, a swallowing bumper or a spawner does (those three do it in the
// middle of a pass, and the largest runs have them all). A search that kept
// a stale picture of the arena would part from the reference there.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ai/arena_director.h"
#include "config/match_types.h"
#include "platform/clock.h"
#include "sim/entities/entities.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
#include "sim/physics/pair_grid.h"
#include "sim/physics/physics_world.h"
#include "tests/sim/shipped_matches.h"
#include "tests/sim/sim_fixture.h"

namespace QUILO {
namespace {

constexpr int kFrameMs = 16;
constexpr int kFrames = 150;
constexpr size_t kMaxRecord = 64;

// What it does depends only on the sound and how many came before, so both
// runs meddle alike.
void Meddle(MatchWorld& world, int& meddles, int32_t code, Vec2 at) {
  EntityRegistry& reg = world.registry;
  const int n = meddles++;
  std::vector<Pinball>& pinballs = reg.Pinballs();
  std::vector<Boid>& boids = reg.Boids();
  const Vec2 near = at + Vec2{14.0f + static_cast<float>(code % 5), 6.0f};
  switch (n % 4) {
    case 0:
      if (!pinballs.empty()) pinballs[static_cast<size_t>(n * 7) % pinballs.size()].SetPosition(near);
      break;
    case 1:
      if (!pinballs.empty()) {
        Pinball& p = pinballs[static_cast<size_t>(n * 11) % pinballs.size()];
        if (p.IsAlive() && reg.CountAlivePinballs() > 2) p.Kill(world);
      }
      break;
    case 2:
      if (!pinballs.empty()) {
        Pinball& p = pinballs[static_cast<size_t>(n * 13) % pinballs.size()];
        if (!p.IsAlive()) p.Revive(kNoPlayer);
        p.SetPosition(near);
      }
      break;
    default:
      if (!boids.empty()) boids[static_cast<size_t>(n * 5) % boids.size()].SetPosition(near);
      break;
  }
}

struct MatchRun {
  size_t type;
  uint8_t players;
  uint32_t seed;
  bool largest;  // the most of everything, all of it in play
  bool meddle;
  // Part way through, one pinball is thrown far beyond the arena and one is
  // given a velocity that is not a number: the searches' fallbacks.
  bool stray = false;
};

struct Played {
  std::vector<std::vector<uint8_t>> frames;
  int meddles = 0;
};

Played Play(const MatchRun& r, PairSearch mode) {
  platform::UseVirtualClock(0);
  MatchWorld played;
  played.physics.pairSearch = mode;
  // Every award counts under the host's scoring rule.
  played.referee = Referee::Tally;
  EntityRegistry& reg = played.registry;
  MatchSettings m = testing::ShippedSettings(r.type, r.players);
  m.seed = r.seed;
  m.timeLimit = 300;
  if (r.largest) testing::WithTheMostOfEverything(m);
  played.settings = m;
  int meddles = 0;

  EXPECT_TRUE(BuildArena(played, m, ArenaTuning{}));
  PhysicsWorld& world = played.physics;
  world.Initialise();
  if (r.largest) {
    for (Pinball& p : reg.Pinballs())
      if (!p.IsAlive()) p.Revive(kNoPlayer);
    int32_t k = 0;
    for (Boid& b : reg.Boids()) {
      if (!b.IsActive()) b.Launch(k % r.players, (k + 1) % r.players);
      ++k;
    }
    for (Gremlin& g : reg.Gremlins()) g.Activate();
  }
  ArenaDirector director(played.registry, kDefaultDirectorTuning);
  std::mt19937 choices(r.seed);
  std::uniform_int_distribution<int> toss(0, 9);
  const int32_t flippers = static_cast<int32_t>(reg.Flippers().size());
  Played out;
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int32_t f = 0; f < flippers; ++f)
      if (toss(choices) == 0) reg.FlipperCommand(f / 2, f % 2, reg.Flippers()[f].pressed == 0);
    if (r.stray && frame == kFrames / 4 && reg.Pinballs().size() >= 2) {
      reg.Pinballs()[0].SetPosition({2.5e5f, -3.0e5f});
      reg.Pinballs()[1].SetVelocity({std::numeric_limits<float>::quiet_NaN(), 40.0f});
    }
    director.Step();
    platform::AdvanceVirtualClock(kFrameMs);
    world.Step(kFrameMs * 0.001f);
    const std::vector<MatchEvent> noted = std::move(played.events);
    played.events.clear();
    if (r.meddle)
      for (const MatchEvent& e : noted)
        if (e.kind == MatchEvent::Kind::Sound) Meddle(played, meddles, e.code, e.place);
    std::vector<uint8_t> bytes;
    for (oNetwork* e : reg.ReplicationList()) {
      uint8_t record[kMaxRecord] = {};
      const int32_t n = e->WriteState(record);
      bytes.insert(bytes.end(), record, record + n);
    }
    for (uint8_t p = 0; p < r.players; ++p) {
      const int32_t s = played.scores[p];
      bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&s),
                   reinterpret_cast<const uint8_t*>(&s) + sizeof s);
    }
    const uint32_t g = played.random.State();
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&g),
                 reinterpret_cast<const uint8_t*>(&g) + sizeof g);
    out.frames.push_back(std::move(bytes));
  }
  out.meddles = meddles;
  return out;
}

class GridAgainstAllPairs : public testing::SimTest, public ::testing::WithParamInterface<MatchRun> {};

TEST_P(GridAgainstAllPairs, SameBytesEveryFrame) {
  const MatchRun& r = GetParam();
  ASSERT_LT(r.type, testing::ShippedMatchTypes().size());
  const Played grid = Play(r, PairSearch::Grid);
  const Played reference = Play(r, PairSearch::AllPairs);
  ASSERT_EQ(grid.frames.size(), reference.frames.size());
  for (size_t f = 0; f < grid.frames.size(); ++f)
    ASSERT_EQ(grid.frames[f], reference.frames[f]) << "first difference in frame " << f;
  EXPECT_EQ(grid.meddles, reference.meddles);
  if (r.meddle) {
    EXPECT_GT(grid.meddles, 20) << "the meddler must have had its chances";
  }
}

std::vector<MatchRun> Runs() {
  // Every type as the largest match on 8 players, and as it ships on 4 or 6.
  std::vector<MatchRun> runs;
  for (size_t t = 0; t < testing::ShippedMatchTypes().size(); ++t) {
    const uint32_t s = static_cast<uint32_t>(t);
    runs.push_back({t, 8, 700u + s, true, true});
    runs.push_back({t, static_cast<uint8_t>(t % 2 == 0 ? 4 : 6), 900u + s, false, t % 3 != 0});
  }
  runs.push_back({0, 4, 950u, false, false, true});
  runs.push_back({0, 8, 750u, true, false, true});
  return runs;
}

std::string RunName(const ::testing::TestParamInfo<MatchRun>& info) {
  return "Type" + std::to_string(info.param.type) + "_" + std::to_string(info.param.players) +
         "Players" + (info.param.largest ? "_Largest" : "") + (info.param.meddle ? "_Meddled" : "") + (info.param.stray ? "_Stray" : "");
}

INSTANTIATE_TEST_SUITE_P(PairSearch, GridAgainstAllPairs, ::testing::ValuesIn(Runs()), RunName);

// The grid on its own: for circles and boxes anywhere (far outside the
// grid, wide, touching cell borders), every entry the exact far-apart tests
// keep is handed out, once, in ascending order.
TEST(PairGrid, HandsOutASortedSupersetOfWhatTheExactTestsKeep) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> pos(-900.0f, 900.0f);
  std::uniform_real_distribution<float> near(-40.0f, 40.0f);
  std::uniform_int_distribution<int> radius(0, 40);
  for (int round = 0; round < 20; ++round) {
    PairGrid grid;
    constexpr int kCircles = 120;
    constexpr int kBoxes = 40;
    grid.Reset(kCircles + kBoxes);
    std::vector<Circle> circles(kCircles);
    std::vector<std::array<float, 4>> boxes(kBoxes);
    auto place = [&](int j) {
      // Half close to the centre, so that cells hold many entries.
      const bool centre = j % 2 == 0;
      circles[static_cast<size_t>(j)] = {static_cast<float>(radius(rng)), centre ? near(rng) : pos(rng),
                                         centre ? near(rng) : pos(rng)};
      grid.PlaceCircle(j, circles[static_cast<size_t>(j)]);
    };
    for (int j = 0; j < kCircles; ++j) place(j);
    for (int k = 0; k < kBoxes; ++k) {
      const float x = pos(rng), y = pos(rng);
      boxes[static_cast<size_t>(k)] = {x, x + std::fabs(near(rng)) * 5.0f, y, y + std::fabs(near(rng))};
      grid.AddBox(kCircles + k, boxes[static_cast<size_t>(k)][0], boxes[static_cast<size_t>(k)][1],
                  boxes[static_cast<size_t>(k)][2], boxes[static_cast<size_t>(k)][3]);
    }
    // Some circles move after the boxes are in, as movers do mid-pass.
    for (int j = 0; j < kCircles; j += 3) place(j);
    std::vector<int32_t> got;
    for (int q = 0; q < 200; ++q) {
      const Circle a{static_cast<float>(radius(rng) % 13), q % 2 ? near(rng) : pos(rng),
                     q % 2 ? near(rng) : pos(rng)};
      ASSERT_TRUE(grid.Query(a.x, a.y, a.radius, 1.0f, got));
      for (size_t k = 1; k < got.size(); ++k) ASSERT_LT(got[k - 1], got[k]);
      auto has = [&](int32_t j) { return std::binary_search(got.begin(), got.end(), j); };
      for (int j = 0; j < kCircles; ++j) {
        const Circle& b = circles[static_cast<size_t>(j)];
        const float reach = a.radius + b.radius + 1.0f;
        if (std::fabs(a.x - b.x) <= reach && std::fabs(a.y - b.y) <= reach) {
          EXPECT_TRUE(has(j));
        }
      }
      // A point alone: the run of boxes of its cell, ascending, holds every
      // box the point lies in.
      size_t count = 0;
      const int32_t* run = grid.BoxesAt(a.x, a.y, count);
      for (size_t k = 1; k < count; ++k) ASSERT_LT(run[k - 1], run[k]);
      for (int k = 0; k < kBoxes; ++k) {
        const auto& b = boxes[static_cast<size_t>(k)];
        if (a.x >= b[0] && a.x <= b[1] && a.y >= b[2] && a.y <= b[3]) {
          EXPECT_TRUE(std::find(run, run + count, kCircles + k) != run + count);
        }
      }
      for (int k = 0; k < kBoxes; ++k) {
        const auto& b = boxes[static_cast<size_t>(k)];
        const float reach = a.radius + 1.0f;
        if (!(a.x < b[0] - reach || a.x > b[1] + reach || a.y < b[2] - reach || a.y > b[3] + reach)) {
          EXPECT_TRUE(has(kCircles + k));
        }
      }
    }
  }
  PairGrid grid;
  grid.Reset(2);
  std::vector<int32_t> got{7};
  EXPECT_FALSE(grid.Query(std::nanf(""), 0.0f, 1.0f, 1.0f, got));
  EXPECT_TRUE(got.empty());
  grid.PlaceCircle(0, {1.0f, std::nanf(""), 0.0f});
  EXPECT_TRUE(grid.SawNonFinite()) << "its owner must fall back to every pair";
}

}  // namespace
}  // namespace QUILO

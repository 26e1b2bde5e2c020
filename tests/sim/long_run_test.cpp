// Long matches on built arenas: minutes of simulated play with flippers
// pressed and released at random must keep every value of every moving
// entity finite and every moving entity within 500 units of the centre.
//
// The physics runs explicit 16 ms steps (the virtual clock moves along for
// the entities' own timers), so minutes of play take a second or two. The
// test's own choices come from a std::mt19937 and never touch the game's
// generator. Each run is its own test case so that ctest spreads them over
// the cores.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "ai/arena_director.h"
#include "config/match_types.h"
#include "platform/clock.h"
#include "sim/entities/entities.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
#include "sim/physics/physics_world.h"
#include "tests/sim/shipped_matches.h"
#include "tests/sim/sim_fixture.h"

namespace QUILO {
namespace {

using testing::PlainMatch;

constexpr float kReach = 500.0f;
constexpr int kFrameMs = 16;

struct Outcome {
  int nonFiniteFrames = 0;
  int outOfReachFrames = 0;
  std::string first;  // what, where and when, for the first fault
};

bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

template <typename T, typename InPlay>
void Check(std::vector<T>& list, const char* cls, InPlay inPlay, int frame, bool& nonFinite,
           bool& outOfReach, std::string& first) {
  for (size_t i = 0; i < list.size(); ++i) {
    T& x = list[i];
    if (!inPlay(x)) continue;
    const Vec2 p = x.GetPosition();
    const Vec2 v = x.GetVelocity();
    const bool finite = Finite(p) && Finite(v);
    if (finite && Length(p) <= kReach) continue;
    if (first.empty()) {
      char buf[200];
      std::snprintf(buf, sizeof buf, "%s %zu at (%g, %g) velocity (%g, %g) in frame %d", cls, i,
                    static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(v.x),
                    static_cast<double>(v.y), frame);
      first = buf;
    }
    (finite ? outOfReach : nonFinite) = true;
  }
}

Outcome Play(MatchWorld& match, const MatchSettings& m, double seconds, uint32_t testSeed, bool withDirector) {
  EXPECT_TRUE(BuildArena(match, m, ArenaTuning{}));
  EntityRegistry& reg = match.registry;
  PhysicsWorld& world = match.physics;
  world.Initialise();
  ArenaDirector director(reg);
  std::mt19937 choices(testSeed);
  std::uniform_int_distribution<int> toss(0, 29);
  const int frames = static_cast<int>(seconds * 1000.0 / kFrameMs);
  const int32_t flippers = static_cast<int32_t>(reg.Flippers().size());
  Outcome out;
  for (int frame = 0; frame < frames; ++frame) {
    // About one change of state per flipper every half second.
    for (int32_t f = 0; f < flippers; ++f)
      if (toss(choices) == 0) reg.FlipperCommand(f / 2, f % 2, reg.Flippers()[f].pressed == 0);
    if (withDirector) director.Step();
    platform::AdvanceVirtualClock(kFrameMs);
    world.Step(kFrameMs * 0.001f);
    bool nonFinite = false;
    bool outOfReach = false;
    auto check = [&](auto& list, const char* cls, auto inPlay) {
      Check(list, cls, inPlay, frame, nonFinite, outOfReach, out.first);
    };
    check(reg.Pinballs(), "pinball", [](Pinball& p) { return p.IsAlive(); });
    check(reg.Bumpers(), "bumper", [](Bumper& b) { return b.IsActive(); });
    check(reg.Boids(), "boid", [](Boid& b) { return b.IsActive(); });
    check(reg.Gremlins(), "gremlin", [](Gremlin& g) { return g.IsActive(); });
    check(reg.Generators(), "generator", [](Generator&) { return true; });
    check(reg.CWalls(), "train wall", [](CWall&) { return true; });
    out.nonFiniteFrames += nonFinite ? 1 : 0;
    out.outOfReachFrames += outOfReach ? 1 : 0;
  }
  reg.Clear();
  return out;
}

void Judge(const Outcome& o) {
  EXPECT_EQ(o.nonFiniteFrames, 0) << o.first;
  EXPECT_EQ(o.outOfReachFrames, 0) << o.first;
}

// Ten minutes of physics alone on every size, pinballs coming back from the
// drains so that they stay in play the whole run.
struct PlainRun {
  uint8_t players;
  uint32_t seed;
};

class TenMinutesOfPhysics : public testing::SimTest,
                            public ::testing::WithParamInterface<PlainRun> {};

TEST_P(TenMinutesOfPhysics, StaysFiniteAndInside) {
  const PlainRun r = GetParam();
  MatchSettings m = PlainMatch(r.players, r.seed);
  m.drainRule = 1;
  m.pinballs = static_cast<uint8_t>(r.players + 4);
  // Seed 3 of the square once let a pinball wedged at a flipper pivot be
  // pushed onto the drain line just behind it and slide through.
  Judge(Play(world(), m, 600.0, r.seed * 7919u + r.players, false));
}

INSTANTIATE_TEST_SUITE_P(LongRun, TenMinutesOfPhysics,
                         ::testing::Values(PlainRun{4, 1}, PlainRun{4, 3}, PlainRun{6, 1},
                                           PlainRun{6, 2}, PlainRun{8, 1}, PlainRun{8, 2}),
                         [](const auto& info) {
                           return std::to_string(info.param.players) + "Players_Seed" +
                                  std::to_string(info.param.seed);
                         });

using testing::ShippedMatchTypes;

TEST(ShippedMatchTypes, AreAllRead) {
  // Fewer would silently leave types without a long run below.
  EXPECT_GE(ShippedMatchTypes().size(), 8u);
}

struct RuleRun {
  size_t type;
  uint8_t players;
};

class FiveMinutesWithTheDirector : public testing::SimTest,
                                   public ::testing::WithParamInterface<RuleRun> {};

TEST_P(FiveMinutesWithTheDirector, StaysFiniteAndInside) {
  const uint8_t n = GetParam().players;
  MatchSettings m = testing::ShippedSettings(GetParam().type, n);
  // The seed follows the size, so each type sees several layouts.
  m.seed = 1000u + 17u * n;
  m.timeLimit = 300;
  Judge(Play(world(), m, 300.0, m.seed, true));
}

std::vector<RuleRun> AllRuleRuns() {
  // Every type on two sizes, the sizes taking turns.
  std::vector<RuleRun> runs;
  const uint8_t sizes[3] = {4, 6, 8};
  for (size_t i = 0; i < ShippedMatchTypes().size(); ++i) {
    runs.push_back({i, sizes[i % 3]});
    runs.push_back({i, sizes[(i + 1) % 3]});
  }
  return runs;
}

// "Classic Bumper" on 4 players becomes ClassicBumper_4Players.
std::string RunName(const ::testing::TestParamInfo<RuleRun>& info) {
  std::string name;
  for (char c : ShippedMatchTypes()[info.param.type].name)
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  return std::to_string(info.param.type) + name + "_" + std::to_string(info.param.players) + "Players";
}

INSTANTIATE_TEST_SUITE_P(LongRun, FiveMinutesWithTheDirector, ::testing::ValuesIn(AllRuleRuns()),
                         RunName);

}  // namespace
}  // namespace QUILO

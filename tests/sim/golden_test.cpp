// Golden hashes of whole matches: every shipped match type on every arena
// size with the most of everything the match settings allow, stepped a
// fixed number of 16 ms frames with the arena director, the physics and
// every contact's rules. Each frame folds every replicated entity's record,
// the scores, the simulation's generator's state and everything the world
// noted (sounds, bursts, awards, penalties, the end) into one hash.
//
// The expected values record the simulation as it played when they were
// taken. Work on speed (search structures, data layout) must leave every one
// of them bit for bit; a change of the game's behaviour changes them, and
// then the new values printed on failure are pasted in after a review.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

constexpr int kFrameMs = 16;
constexpr int kFrames = 120;
constexpr size_t kMaxRecord = 64;

// FNV-1a, 64 bits: any change of any byte in any frame changes the result.
struct Hash {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  template <typename T>
  void Value(const T& v) {
    Bytes(&v, sizeof v);
  }
};

// Field by field, so that no padding byte reaches the hash.
template <typename... T>
void Call(Hash& hash, uint8_t tag, const T&... fields) {
  hash.Value(tag);
  (hash.Value(fields), ...);
}

// What the world noted goes into the hash of the frame it happened in, in
// its order, and the list is cleared.
void HashEvents(MatchWorld& world, Hash& hash) {
  for (const MatchEvent& e : world.events) {
    const EffectDesc& d = e.effect;
    switch (e.kind) {
      case MatchEvent::Kind::Award:
        if (e.penalty)
          Call(hash, 2, e.player, e.place.x, e.place.y, -e.points);
        else
          Call(hash, 1, e.player, e.place.x, e.place.y, e.points, e.force);
        break;
      case MatchEvent::Kind::Sound: Call(hash, 3, e.code, e.place.x, e.place.y); break;
      case MatchEvent::Kind::Chime: Call(hash, 4, e.code, e.level, e.place.x, e.place.y); break;
      case MatchEvent::Kind::Effect:
        Call(hash, 5, d.x, d.y, d.durationMs, d.size1, d.size2, d.spread, d.particleCount, d.speed, d.tag, d.kind);
        break;
      case MatchEvent::Kind::End: Call(hash, 6, static_cast<uint8_t>(e.code)); break;
    }
  }
  world.events.clear();
}

// Everything that can be in play is: every pinball, every boid launched at
// a side, every gremlin awake.
void FillArena(MatchWorld& world) {
  EntityRegistry& reg = world.registry;
  for (Pinball& p : reg.Pinballs())
    if (!p.IsAlive()) p.Revive(kNoPlayer);
  int32_t player = 0;
  const int32_t n = world.settings.arena;
  for (Boid& b : reg.Boids()) {
    if (!b.IsActive()) b.Launch(player % n, (player + 1) % n);
    ++player;
  }
  for (Gremlin& g : reg.Gremlins()) g.Activate();
}

struct Golden {
  size_t type;
  uint8_t players;
  uint32_t seed;
  bool filled;  // everything in play from the first frame
  uint64_t hash;
};

uint64_t PlayAndHash(const Golden& c) {
  MatchSettings m = testing::ShippedSettings(c.type, c.players);
  m.seed = c.seed;
  m.timeLimit = 300;
  testing::WithTheMostOfEverything(m);
  MatchWorld played;
  // Every award counts under the host's scoring rule; an end ends nothing.
  played.referee = Referee::Tally;

  Hash hash;
  EXPECT_TRUE(BuildArena(played, m, ArenaTuning{}));
  EntityRegistry& reg = played.registry;
  PhysicsWorld& world = played.physics;
  world.Initialise();
  if (c.filled) FillArena(played);
  ArenaDirector director(reg, kDefaultDirectorTuning);
  std::mt19937 choices(c.seed);
  std::uniform_int_distribution<int> toss(0, 19);
  const int32_t flippers = static_cast<int32_t>(reg.Flippers().size());
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int32_t f = 0; f < flippers; ++f)
      if (toss(choices) == 0) reg.FlipperCommand(f / 2, f % 2, reg.Flippers()[f].pressed == 0);
    director.Step();
    platform::AdvanceVirtualClock(kFrameMs);
    world.Step(kFrameMs * 0.001f);
    HashEvents(played, hash);
    for (oNetwork* e : reg.ReplicationList()) {
      uint8_t record[kMaxRecord] = {};
      const int32_t n = e->WriteState(record);
      hash.Value(n);
      hash.Bytes(record, static_cast<size_t>(n));
    }
    for (uint8_t p = 0; p < c.players; ++p) hash.Value(played.scores[p]);
    hash.Value(played.random.State());
  }
  return hash.h;
}

// Two seeds per type and size: one starts as the match does, the other with
// everything in play from the first frame.
const Golden kGolden[] = {
#include "tests/sim/golden_hashes.inc"
};

class GoldenMatch : public testing::SimTest, public ::testing::WithParamInterface<Golden> {};

TEST_P(GoldenMatch, HashesAsRecorded) {
  const Golden& c = GetParam();
  ASSERT_LT(c.type, testing::ShippedMatchTypes().size());
  const uint64_t got = PlayAndHash(c);
  EXPECT_EQ(got, c.hash) << "now: {" << c.type << ", " << int(c.players) << ", " << c.seed << ", "
                         << (c.filled ? "true" : "false") << ", 0x" << std::hex << got << "ull},";
}

TEST(GoldenMatchTable, CoversEveryShippedTypeAndSize) {
  for (size_t type = 0; type < testing::ShippedMatchTypes().size(); ++type)
    for (uint8_t players : {4, 6, 8}) {
      int runs = 0;
      for (const Golden& g : kGolden) runs += g.type == type && g.players == players;
      EXPECT_EQ(runs, 2) << testing::ShippedMatchTypes()[type].name << " on " << int(players);
    }
}

std::string GoldenName(const ::testing::TestParamInfo<Golden>& info) {
  std::string name;
  for (char ch : testing::ShippedMatchTypes()[info.param.type].name)
    if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
  return std::to_string(info.param.type) + name + "_" + std::to_string(info.param.players) +
         "Players_Seed" + std::to_string(info.param.seed);
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenMatch, ::testing::ValuesIn(kGolden), GoldenName);

}  // namespace
}  // namespace QUILO

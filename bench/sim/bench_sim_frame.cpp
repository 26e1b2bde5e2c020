// The cost of one simulated match frame on one core: the arena director's
// steering, then the physics step with every contact's game rules. Nothing
// is drawn or sent. Two matches: a typical 4-player one, and the largest the
// match settings allow with every boid, gremlin and pinball in play.
#include <benchmark/benchmark.h>

#include "ai/arena_director.h"
#include "platform/clock.h"
#include "sim/entities/entities.h"
#include "sim/match/arena.h"
#include "sim/match/current_match.h"
#include "sim/match/scores.h"
#include "sim/match/world.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"

namespace QUILO {
namespace {

constexpr float kFrame = 0.016f;
// Frames run before measuring, so the arena has left its start layout.
constexpr int kWarmUpFrames = 300;

MatchSettings TypicalFourPlayers() {
  MatchSettings m;
  m.arena = 4;
  m.seed = 20061;
  m.gameModeRule = 1;    // a big bumper at the centre
  m.ringBumperRule = 8;  // ring bumpers releasing boids and gremlins
  m.drainRule = 1;       // drained pinballs come back, so the load stays
  m.boidRule = 0;
  m.timeLimit = 300;
  m.pinballs = 8;
  m.bumpers = 6;
  m.boids = 30;
  m.trainWalls = 12;
  m.bombs = 4;
  return m;
}

MatchSettings LargestMatch() {
  MatchSettings m = TypicalFourPlayers();
  m.arena = 8;
  m.pinballs = 25;
  m.bumpers = 15;
  m.boids = 150;
  m.trainWalls = 150;
  m.bombs = 20;
  return m;
}

void Frame(ArenaAI& director) {
  director.Step();
  ActiveWorld().physics.Step(kFrame);
}

// Everything that can be in play is, and boids never run out of life.
void FillArena() {
  EntityRegistry& reg = ActiveWorld().registry;
  int32_t player = 0;
  for (Pinball& p : reg.Pinballs()) {
    if (!p.IsAlive()) p.Revive(kNoPlayer);
  }
  for (Boid& b : reg.Boids()) {
    if (!b.IsActive()) b.Launch(player % CurrentMatch().arena, (player + 1) % CurrentMatch().arena);
    b.life = Boid::kLifetime;
    ++player;
  }
  for (Gremlin& g : reg.Gremlins()) g.Activate();
}

enum class Part { WholeFrame, DirectorOnly };

void MatchFrame(benchmark::State& state, MatchSettings settings, bool fill, Part part) {
  platform::UseVirtualClock(0);
  EntityRegistry& reg = ActiveWorld().registry;
  reg.Clear();
  ResetMatchScores();
  SetCurrentMatch(settings);
  if (!BuildArena(ActiveWorld(), settings, ArenaTuning{})) {
    state.SkipWithError("arena not built");
    return;
  }
  ActiveWorld().physics.Initialise();
  if (fill) FillArena();
  ArenaAI& director = WorldDirector(ActiveWorld());
  for (int i = 0; i < kWarmUpFrames; ++i) Frame(director);

  int64_t frames = 0;
  for (auto _ : state) {
    if (part == Part::WholeFrame) {
      Frame(director);
    } else {
      director.Step();
    }
    if (fill && (++frames & 255) == 0) {
      state.PauseTiming();
      FillArena();
      state.ResumeTiming();
    }
  }
  state.counters["movers"] = static_cast<double>(reg.MoverList().size());
  state.counters["colliders"] = static_cast<double>(reg.ColliderList().size());
  state.counters["pinballs"] = reg.CountAlivePinballs();
  state.SetItemsProcessed(state.iterations());
  reg.Clear();
}

BENCHMARK_CAPTURE(MatchFrame, typical_4_players, TypicalFourPlayers(), false, Part::WholeFrame)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MatchFrame, largest_8_players_all_in_play, LargestMatch(), true, Part::WholeFrame)
    ->Unit(benchmark::kMicrosecond);
// The director's share of the largest frame (steering only; the arena stands still).
BENCHMARK_CAPTURE(MatchFrame, largest_director_only, LargestMatch(), true, Part::DirectorOnly)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace QUILO

BENCHMARK_MAIN();

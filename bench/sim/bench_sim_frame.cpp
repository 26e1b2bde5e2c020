// The cost of one simulated match frame on one core: the arena director's
// steering, then the physics step with every contact's game rules. Nothing
// is drawn or sent. Two matches: a typical 4-player one, and the largest the
// match settings allow with every boid, gremlin and pinball in play.
//
// Beside them, the necessary work of the largest frame: what any step must
// do at the least, measured on frames of that match as it runs. Each mover
// is integrated once (gravity towards its side, drag, the move), and only
// the exact contact tests whose pair really comes within reach in the step
// are run: every pair of circles whose end-of-step circles overlap by the
// step's margin (once per pair), and every mover against every segment
// whose line and box it reaches (the overlap test, then the sweep). No
// list is made, no grid asked, no game rule run: the floor that the
// bookkeeping of a real step stands on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ai/arena_director.h"
#include "platform/clock.h"
#include "sim/entities/entities.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
#include "sim/physics/collision.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"

namespace QUILO {
namespace {

// The benchmarks' one match world, kept over their runs.
QUILO::MatchWorld& BenchWorld() {
  static QUILO::MatchWorld world;
  return world;
}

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
  BenchWorld().physics.Step(kFrame);
}

// Everything that can be in play is, and boids never run out of life.
void FillArena() {
  EntityRegistry& reg = BenchWorld().registry;
  int32_t player = 0;
  for (Pinball& p : reg.Pinballs()) {
    if (!p.IsAlive()) p.Revive(kNoPlayer);
  }
  for (Boid& b : reg.Boids()) {
    if (!b.IsActive()) b.Launch(player % BenchWorld().settings.arena, (player + 1) % BenchWorld().settings.arena);
    b.life = Boid::kLifetime;
    ++player;
  }
  for (Gremlin& g : reg.Gremlins()) g.Activate();
}

enum class Part { WholeFrame, DirectorOnly };

void MatchFrame(benchmark::State& state, MatchSettings settings, bool fill, Part part) {
  platform::UseVirtualClock(0);
  EntityRegistry& reg = BenchWorld().registry;
  reg.Clear();
  for (int32_t& points : BenchWorld().scores) points = 0;
  if (!BuildArena(BenchWorld(), settings, ArenaTuning{})) {
    state.SkipWithError("arena not built");
    return;
  }
  BenchWorld().physics.Initialise();
  if (fill) FillArena();
  ArenaAI& director = WorldDirector(BenchWorld());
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

// One frame of the largest match as the necessary work sees it.
struct NeededFrame {
  std::vector<Circle> now, atEnd;
  std::vector<Vec2> velocity;
  std::vector<uint8_t> pinball;
  struct CirclePair { int32_t a, b; };
  struct SegmentPair { int32_t mover; Segment segment; };
  std::vector<CirclePair> circles;
  std::vector<SegmentPair> segments;
};

constexpr float kReachMargin = 1.0f;  // the step's own margin for a pair

bool Reaches(Circle a, Circle b) {
  const float reach = a.radius + b.radius + kReachMargin;
  return std::fabs(a.x - b.x) <= reach && std::fabs(a.y - b.y) <= reach &&
         LengthSquared(a.Centre() - b.Centre()) <= reach * reach;
}

bool Reaches(Circle c, const Segment& s) {
  const float reach = c.radius + kReachMargin;
  if (c.x < std::fmin(s.x1, s.x2) - reach || c.x > std::fmax(s.x1, s.x2) + reach ||
      c.y < std::fmin(s.y1, s.y2) - reach || c.y > std::fmax(s.y1, s.y2) + reach)
    return false;
  return CircleSegmentContact(Circle{c.radius + kReachMargin, c.x, c.y}, s, 0.0f).result != Apart;
}

NeededFrame Snapshot(EntityRegistry& reg) {
  NeededFrame f;
  std::vector<oPhysics*> statics;
  for (oPhysics* e : reg.ColliderList()) {
    if (e->IsStatic() != 0) {
      statics.push_back(e);
      continue;
    }
    f.now.push_back(e->GetCircleAt(0.0f));
    f.atEnd.push_back(e->GetCircleAt(kFrame));
    f.velocity.push_back(e->GetVelocity());
    f.pinball.push_back(e->GetType() == kPinball ? 1 : 0);
  }
  const int32_t n = static_cast<int32_t>(f.now.size());
  for (int32_t a = 0; a < n; ++a) {
    for (int32_t b = a + 1; b < n; ++b)
      if (Reaches(f.atEnd[static_cast<size_t>(a)], f.atEnd[static_cast<size_t>(b)])) f.circles.push_back({a, b});
    for (oPhysics* s : statics) {
      const Segment seg = s->GetSegmentAt(0.0f);
      if (Reaches(f.atEnd[static_cast<size_t>(a)], seg)) f.segments.push_back({a, seg});
    }
  }
  return f;
}

float NecessaryWork(const NeededFrame& f, std::vector<Circle>& moved, int32_t sides) {
  constexpr float kGravity = 100.0f, kDrag = 0.1f;
  moved.resize(f.now.size());
  for (size_t i = 0; i < f.now.size(); ++i) {
    const Circle c = f.now[i];
    Vec2 force = -kDrag * f.velocity[i];
    if (f.pinball[i]) force += PhysicsWorld::SideDirection(c.Centre(), sides) * kGravity;
    const Vec2 v = f.velocity[i] + force * kFrame;
    moved[i] = Circle{c.radius, c.x + v.x * kFrame, c.y + v.y * kFrame};
  }
  float earliest = kFrame;
  for (const NeededFrame::CirclePair& p : f.circles) {
    const size_t a = static_cast<size_t>(p.a), b = static_cast<size_t>(p.b);
    const CircleSweep s = SweepCircleCircle(f.now[a], f.velocity[a] - f.velocity[b], kFrame, f.now[b]);
    if (s.hit && s.time < earliest) earliest = s.time;
  }
  for (const NeededFrame::SegmentPair& p : f.segments) {
    const size_t m = static_cast<size_t>(p.mover);
    if (CircleSegmentContact(f.atEnd[m], p.segment, kContactTolerance).result != Overlapping) continue;
    const SegmentSweep s = SweepCircleSegment(f.now[m], f.velocity[m] * kFrame, p.segment);
    if (s.fraction >= 0.0f && s.fraction * kFrame < earliest) earliest = s.fraction * kFrame;
  }
  return moved.empty() ? earliest : earliest + moved.back().x;
}

void NecessaryWorkOfLargestFrame(benchmark::State& state) {
  platform::UseVirtualClock(0);
  EntityRegistry& reg = BenchWorld().registry;
  reg.Clear();
  for (int32_t& points : BenchWorld().scores) points = 0;
  const MatchSettings settings = LargestMatch();
  if (!BuildArena(BenchWorld(), settings, ArenaTuning{})) {
    state.SkipWithError("arena not built");
    return;
  }
  BenchWorld().physics.Initialise();
  FillArena();
  ArenaAI& director = WorldDirector(BenchWorld());
  for (int i = 0; i < kWarmUpFrames; ++i) Frame(director);
  // Frames of the running match, refilled as the measured frames are.
  constexpr int kFrames = 64;
  std::vector<NeededFrame> frames;
  for (int k = 0; k < kFrames; ++k) {
    frames.push_back(Snapshot(reg));
    Frame(director);
    if ((k & 15) == 15) FillArena();
  }
  std::vector<Circle> moved;
  size_t k = 0, circlePairs = 0, segmentPairs = 0, movers = 0;
  for (const NeededFrame& f : frames) {
    circlePairs += f.circles.size();
    segmentPairs += f.segments.size();
    movers += f.now.size();
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(NecessaryWork(frames[k], moved, settings.arena));
    k = (k + 1) % frames.size();
  }
  state.counters["movers"] = static_cast<double>(movers) / kFrames;
  state.counters["circle_pairs"] = static_cast<double>(circlePairs) / kFrames;
  state.counters["segment_pairs"] = static_cast<double>(segmentPairs) / kFrames;
  state.SetItemsProcessed(state.iterations());
  reg.Clear();
}

BENCHMARK_CAPTURE(MatchFrame, typical_4_players, TypicalFourPlayers(), false, Part::WholeFrame)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MatchFrame, largest_8_players_all_in_play, LargestMatch(), true, Part::WholeFrame)
    ->Unit(benchmark::kMicrosecond);
// The floor under the largest frame's physics: see the top of the file.
BENCHMARK(NecessaryWorkOfLargestFrame)->Unit(benchmark::kMicrosecond);
// The director's share of the largest frame (steering only; the arena stands still).
BENCHMARK_CAPTURE(MatchFrame, largest_director_only, LargestMatch(), true, Part::DirectorOnly)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace QUILO

BENCHMARK_MAIN();

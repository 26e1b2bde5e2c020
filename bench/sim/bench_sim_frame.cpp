// The cost of one simulated match frame on one core: the arena director's
// steering, then the physics step with every contact's game rules. Nothing
// is drawn or sent. Two matches: a typical 4-player one, and the largest the
// match settings allow with every boid, gremlin and pinball in play.
//
// Beside them, the largest frame against the necessary work of the same
// frame (NecessaryStep below says what that counts), both run from the same
// snapshots of the largest match in its busy middle: their ratio is what
// the step's and the director's bookkeeping cost on top of the rules.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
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

// A frame of the largest match as it stood: every entity that changes, the
// scores and the generator, put back before each measured frame (walls and
// drains never change).
struct Snapshot {
  std::vector<Pinball> pinballs;
  std::vector<Flipper> flippers;
  std::vector<Bumper> bumpers;
  std::vector<Boid> boids;
  std::vector<Gremlin> gremlins;
  std::vector<CWall> cwalls;
  std::vector<Generator> generators;
  std::vector<Explosion> explosions;
  std::array<int32_t, kMaxPlayers> scores{};
  uint32_t random = 0;

  void Take(MatchWorld& w) {
    EntityRegistry& r = w.registry;
    pinballs = r.Pinballs();
    flippers = r.Flippers();
    bumpers = r.Bumpers();
    boids = r.Boids();
    gremlins = r.Gremlins();
    cwalls = r.CWalls();
    generators = r.Generators();
    explosions = r.Explosions();
    std::copy(std::begin(w.scores), std::end(w.scores), scores.begin());
    random = w.random.State();
  }
  // Same sizes, so every entity stays where it was: pointers hold.
  void Restore(MatchWorld& w) const {
    EntityRegistry& r = w.registry;
    r.Pinballs() = pinballs;
    r.Flippers() = flippers;
    r.Bumpers() = bumpers;
    r.Boids() = boids;
    r.Gremlins() = gremlins;
    r.CWalls() = cwalls;
    r.Generators() = generators;
    r.Explosions() = explosions;
    std::copy(scores.begin(), scores.end(), std::begin(w.scores));
    w.random.Seed(random);
  }
};

// The necessary work of a frame: what any correct step of these rules must
// do, done the plainest way over the registry's own vectors.
//   - The director's steering and every entity's own rules run as they are
//     (they are the game); the flippers swing, live explosions push.
//   - Each mover and train wall is integrated once and moved once.
//   - A broad phase at its best: one fill of a uniform grid with every body's
//     box over the step; walls, drains and flippers (by the circle a blade
//     sweeps) are put in their cells once a match, outside the measure. Each
//     pair that shares a cell is reported once, by the cell that holds the
//     corner where their boxes begin to overlap; no list, no sort.
//   - The exact tests of the pairs whose boxes overlap, once per pair (two
//     movers by their relative motion); for each body its earliest contact.
//   - The contacts that happen are answered with the step's own responses,
//     whose rules (scores, sounds, drains, spawns) run; a swinging blade
//     pushes what it overlaps; a train wall learns of the pinballs over it.
// What it leaves out is what the real step adds: the lists of every class,
// the partner table, the kept copies of every shape, re-reading them after
// each contact, the order of the registry in every loop.
class NecessaryStep {
 public:
  static constexpr float kCell = 32.0f, kLow = -512.0f;
  static constexpr int kSide = 32;

  explicit NecessaryStep(MatchWorld& w) : world_(w) {
    // The fixed entries, once a match: walls, drains, flippers by their swing.
    EntityRegistry& r = w.registry;
    std::vector<std::vector<int32_t>> cells(kSide * kSide);
    auto add = [&](oPhysics* e, Segment seg, float x0, float x1, float y0, float y1, uint8_t kind) {
      const int32_t k = static_cast<int32_t>(stills_.size());
      stills_.push_back({e, seg, {x0, x1, y0, y1}, {CellOf(x0 - 1.0f), CellOf(x1 + 1.0f), CellOf(y0 - 1.0f), CellOf(y1 + 1.0f)}, kind});
      for (int y = CellOf(y0 - 1.0f); y <= CellOf(y1 + 1.0f); ++y)
        for (int x = CellOf(x0 - 1.0f); x <= CellOf(x1 + 1.0f); ++x) cells[static_cast<size_t>(y * kSide + x)].push_back(k);
    };
    for (Flipper& f : r.Flippers()) {
      const Segment s = f.GetSegmentAt(0.0f);
      const float reach = 1.01f * std::sqrt(std::fmax(LengthSquared(s.Start() - f.pivot), LengthSquared(s.End() - f.pivot)));
      add(&f, s, f.pivot.x - reach, f.pivot.x + reach, f.pivot.y - reach, f.pivot.y + reach, kBlade);
    }
    for (Wall& e : r.Walls()) AddSegment(add, e, kWallKind);
    for (Drain& e : r.Drains()) AddSegment(add, e, kDrainKind);
    stillStart_.assign(kSide * kSide + 1, 0);
    for (size_t c = 0; c < cells.size(); ++c) {
      stillStart_[c + 1] = stillStart_[c] + static_cast<int32_t>(cells[c].size());
      stillIndex_.insert(stillIndex_.end(), cells[c].begin(), cells[c].end());
    }
    bodies_.reserve(1024);
    cellCount_.resize(kSide * kSide + 1);
  }

  void Frame(float dt) {
    MatchWorld& w = world_;
    EntityRegistry& r = w.registry;
    WorldDirector(w).Step();
    for (Flipper& f : r.Flippers()) f.Move(w, dt);
    // The blades lead the fixed entries; each is read once where it swung to.
    for (size_t k = 0; k < r.Flippers().size(); ++k) stills_[k].segment = r.Flippers()[k].GetSegmentAt(0.0f);
    for (Explosion& x : r.Explosions()) {
      if (!(x.strength > 0.0f)) continue;
      EachMover([&](oPhysics& e, uint8_t kind) {
        Vec2 push;
        if (kind != kGremlinKind && x.PushOn(&e, push)) e.AddForce(push);
      });
      x.Fade();
    }
    const PhysicsWorld& p = w.physics;
    bodies_.clear();
    EachMover([&](oPhysics& e, uint8_t kind) {
      if (kind == kPinballKind) e.AddForce(PhysicsWorld::SideDirection(e.GetPosition(), w.settings.arena) * p.gravity);
      e.AddForce(-p.drag * e.GetVelocity());
      e.ApplyForces(dt);
      e.ClearForces();
      AddBody(e, kind, dt);
    });
    for (CWall& c : r.CWalls()) {
      c.AddForce(-p.drag * c.GetVelocity());
      c.ApplyForces(dt);
      c.ClearForces();
      AddBody(c, kTrainKind, dt);
    }
    FillCells();
    // Each body against what shares a cell with it: another body once, by
    // the cell of the corner where the two boxes begin to overlap.
    for (size_t i = 0; i < bodies_.size(); ++i) {
      Body& A = bodies_[i];
      for (int y = A.cells[2]; y <= A.cells[3]; ++y) {
        for (int x = A.cells[0]; x <= A.cells[1]; ++x) {
          const size_t cell = static_cast<size_t>(y * kSide + x);
          for (int32_t k = cellCount_[cell]; k < cellCount_[cell + 1]; ++k) {
            const size_t j = static_cast<size_t>(cellBodies_[static_cast<size_t>(k)]);
            if (j <= i) continue;
            Body& B = bodies_[j];
            ++checks;
            if (Overlap(A.box, B.box) && std::max(A.cells[0], B.cells[0]) == x && std::max(A.cells[2], B.cells[2]) == y)
              BodyPair(A, B, dt);
          }
          for (int32_t k = stillStart_[cell]; k < stillStart_[cell + 1]; ++k) {
            Still& S = stills_[static_cast<size_t>(stillIndex_[static_cast<size_t>(k)])];
            ++checks;
            if (Overlap(A.box, S.box) && std::max(A.cells[0], S.cells[0]) == x && std::max(A.cells[2], S.cells[2]) == y)
              StillPair(A, S, dt);
          }
        }
      }
    }
    for (Body& b : bodies_) b.e->Move(w, b.time);
    for (Body& b : bodies_) {
      if (!(b.time < dt)) continue;
      if (b.still != nullptr) {
        PhysicsWorld::BounceOffStatic(w, b.e, b.still, b.point);
      } else if (b.other != nullptr && &b < b.other) {
        PhysicsWorld::ElasticCollision(w, b.e, b.other->e, b.point);
      }
    }
  }

  int64_t checks = 0, pairs = 0, exactTests = 0, contacts = 0;

 private:
  enum : uint8_t { kPinballKind, kBumperKind, kBoidKind, kGremlinKind, kGeneratorKind, kTrainKind };
  enum : uint8_t { kBlade, kWallKind, kDrainKind };
  struct Body {
    oPhysics* e;
    uint8_t kind;
    Circle now, end;
    Vec2 velocity;
    float box[4];
    int cells[4];  // the cells the box covers: x0, x1, y0, y1
    float time;
    Vec2 point;
    oPhysics* still;
    Body* other;
  };
  struct Still {
    oPhysics* e;
    Segment segment;
    float box[4];
    int cells[4];  // as a body's, padded by the margin
    uint8_t kind;
  };

  template <typename Add, typename E>
  static void AddSegment(Add& add, E& e, uint8_t kind) {
    const Segment s = e.GetSegmentAt(0.0f);
    add(&e, s, std::fmin(s.x1, s.x2), std::fmax(s.x1, s.x2), std::fmin(s.y1, s.y2), std::fmax(s.y1, s.y2), kind);
  }

  static int CellOf(float v) {
    const float c = (v - kLow) * (1.0f / kCell);
    if (!(c >= 0.0f)) return 0;
    return c >= kSide - 1 ? kSide - 1 : static_cast<int>(c);
  }
  static bool Overlap(const float* a, const float* b) {
    return a[0] <= b[1] && b[0] <= a[1] && a[2] <= b[3] && b[2] <= a[3];
  }

  template <typename F>
  void EachMover(F&& f) {
    EntityRegistry& r = world_.registry;
    for (Bumper& e : r.Bumpers())
      if (e.IsActive()) f(e, kBumperKind);
    for (Pinball& e : r.Pinballs())
      if (e.IsAlive()) f(e, kPinballKind);
    for (Boid& e : r.Boids())
      if (e.IsActive()) f(e, kBoidKind);
    for (Gremlin& e : r.Gremlins())
      if (e.IsActive()) f(e, kGremlinKind);
    for (Generator& e : r.Generators()) f(e, kGeneratorKind);
  }

  void AddBody(oPhysics& e, uint8_t kind, float dt) {
    Body b{&e, kind, e.GetCircleAt(0.0f), e.GetCircleAt(dt), e.GetVelocity(), {}, {}, dt, {}, nullptr, nullptr};
    const float r = b.now.radius + 1.0f;
    b.box[0] = (b.now.x < b.end.x ? b.now.x : b.end.x) - r;
    b.box[1] = (b.now.x < b.end.x ? b.end.x : b.now.x) + r;
    b.box[2] = (b.now.y < b.end.y ? b.now.y : b.end.y) - r;
    b.box[3] = (b.now.y < b.end.y ? b.end.y : b.now.y) + r;
    for (int k = 0; k < 4; ++k) b.cells[k] = CellOf(b.box[k]);
    bodies_.push_back(b);
  }

  void FillCells() {
    std::fill(cellCount_.begin(), cellCount_.end(), 0);
    for (const Body& b : bodies_)
      for (int y = b.cells[2]; y <= b.cells[3]; ++y)
        for (int x = b.cells[0]; x <= b.cells[1]; ++x) ++cellCount_[static_cast<size_t>(y * kSide + x) + 1];
    for (size_t c = 0; c + 1 < cellCount_.size(); ++c) cellCount_[c + 1] += cellCount_[c];
    cellBodies_.resize(static_cast<size_t>(cellCount_.back()));
    cursor_.assign(cellCount_.begin(), cellCount_.end() - 1);
    for (size_t i = 0; i < bodies_.size(); ++i) {
      const Body& b = bodies_[i];
      for (int y = b.cells[2]; y <= b.cells[3]; ++y)
        for (int x = b.cells[0]; x <= b.cells[1]; ++x)
          cellBodies_[static_cast<size_t>(cursor_[static_cast<size_t>(y * kSide + x)]++)] = static_cast<int32_t>(i);
    }
  }

  static void Take(Body& b, float time, Vec2 point, oPhysics* still, Body* other) {
    if (time < b.time) {
      b.time = time;
      b.point = point;
      b.still = still;
      b.other = other;
    }
  }

  void BodyPair(Body& a, Body& b, float dt) {
    ++pairs;
    const bool trainA = a.kind == kTrainKind, trainB = b.kind == kTrainKind;
    if (trainA != trainB) {
      // A train wall and a mover: only a pinball over it counts, as a rule.
      Body& train = trainA ? a : b;
      Body& other = trainA ? b : a;
      if (other.kind != kPinballKind) return;
      ++exactTests;
      if (CircleCircleContact(train.now, other.now).result == Overlapping) train.e->OnCollision(world_, other.e);
      return;
    }
    ++exactTests;
    const CircleSweep s = SweepCircleCircle(a.now, a.velocity - b.velocity, dt, b.now);
    if (!s.hit) return;
    ++contacts;
    Take(a, s.time, s.point, nullptr, &b);
    Take(b, s.time, s.point, nullptr, &a);
  }

  void StillPair(Body& a, Still& s, float dt) {
    ++pairs;
    if (a.kind == kTrainKind && s.kind != kWallKind) return;
    if (s.kind == kBlade) {
      Flipper& f = *static_cast<Flipper*>(s.e);
      if (f.IsMoving()) {
        ++exactTests;
        if (CircleSegmentContact(a.now, s.segment).result == Overlapping) {
          // The push of a swinging blade, as the step gives it.
          const Vec2 p1 = s.segment.Start();
          const Vec2 d = s.segment.End() - p1;
          const Vec2 c = a.now.Centre();
          const Vec2 foot = p1 + d * (Dot(c - p1, d) / LengthSquared(d));
          Vec2 u = c - foot;
          const float length = Normalize(u);
          a.e->SetPosition(c + u * (a.now.radius - length));
          a.e->SetVelocity(a.e->GetVelocity() + u * (0.5f * std::fabs(f.GetSpin()) * Length(p1 - foot)));
          a.e->OnCollision(world_, &f);
        }
      }
    }
    ++exactTests;
    const Contact c = CircleSegmentContact(a.end, s.segment);
    if (c.result != Overlapping) return;
    const SegmentSweep sweep = SweepCircleSegment(a.now, a.velocity * dt, s.segment);
    if (sweep.fraction >= 0.0f) {
      ++contacts;
      Take(a, sweep.fraction * dt, sweep.point, s.e, nullptr);
    }
  }

  MatchWorld& world_;
  std::vector<Still> stills_;
  std::vector<int32_t> stillStart_, stillIndex_;
  std::vector<Body> bodies_;
  std::vector<int32_t> cellCount_, cellBodies_, cursor_;
};

// The largest match run into its busy middle, then kFrames frames of it
// kept as snapshots; each measured frame starts from the next snapshot.
constexpr int kSnapshots = 64;

std::vector<Snapshot> LargestSnapshots() {
  platform::UseVirtualClock(0);
  EntityRegistry& reg = BenchWorld().registry;
  reg.Clear();
  for (int32_t& points : BenchWorld().scores) points = 0;
  std::vector<Snapshot> shots;
  if (!BuildArena(BenchWorld(), LargestMatch(), ArenaTuning{})) return shots;
  BenchWorld().physics.Initialise();
  FillArena();
  ArenaAI& director = WorldDirector(BenchWorld());
  for (int i = 0; i < kWarmUpFrames; ++i) Frame(director);
  for (int k = 0; k < kSnapshots; ++k) {
    shots.emplace_back();
    shots.back().Take(BenchWorld());
    Frame(director);
    if ((k & 15) == 15) FillArena();
  }
  return shots;
}

enum class Way { AsTheGameSteps, NecessaryWork };

void LargestFrameFromSnapshots(benchmark::State& state, Way way) {
  const std::vector<Snapshot> shots = LargestSnapshots();
  if (shots.empty()) {
    state.SkipWithError("arena not built");
    return;
  }
  MatchWorld& w = BenchWorld();
  ArenaAI& director = WorldDirector(w);
  NecessaryStep necessary(w);
  size_t k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    shots[k].Restore(w);
    k = (k + 1) % shots.size();
    state.ResumeTiming();
    if (way == Way::AsTheGameSteps) {
      Frame(director);
    } else {
      necessary.Frame(kFrame);
    }
  }
  if (way == Way::NecessaryWork) {
    const double n = static_cast<double>(state.iterations());
    state.counters["box_checks"] = static_cast<double>(necessary.checks) / n;
    state.counters["box_checks"] = static_cast<double>(necessary.checks) / n;
    state.counters["pairs"] = static_cast<double>(necessary.pairs) / n;
    state.counters["exact_tests"] = static_cast<double>(necessary.exactTests) / n;
    state.counters["contacts"] = static_cast<double>(necessary.contacts) / n;
  }
  state.SetItemsProcessed(state.iterations());
  w.registry.Clear();
}

BENCHMARK_CAPTURE(MatchFrame, typical_4_players, TypicalFourPlayers(), false, Part::WholeFrame)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MatchFrame, largest_8_players_all_in_play, LargestMatch(), true, Part::WholeFrame)
    ->Unit(benchmark::kMicrosecond);
// The largest frame against its necessary work (NecessaryStep), both from the
// same snapshots of the running match.
BENCHMARK_CAPTURE(LargestFrameFromSnapshots, as_the_game_steps, Way::AsTheGameSteps)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LargestFrameFromSnapshots, necessary_work, Way::NecessaryWork)
    ->Unit(benchmark::kMicrosecond);
// The director's share of the largest frame (steering only; the arena stands still).
BENCHMARK_CAPTURE(MatchFrame, largest_director_only, LargestMatch(), true, Part::DirectorOnly)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace QUILO

BENCHMARK_MAIN();

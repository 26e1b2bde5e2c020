#include "ai/arena_director.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "config/game_config.h"
#include "sim/entities/entities.h"
#include "sim/match/world.h"
#include "sim/physics/pair_grid.h"
#include "sim/registry/registry.h"

namespace QUILO {

namespace {
// Below this squared length a repulsion or speed term has no direction;
// such a term is left out so that every steering stays finite.
constexpr float kTinySquared = 1e-10f;
// The repulsion and speed terms grow without bound as a distance or the
// speed goes to zero, and a boid can sit right on a wall's line (the zone
// reaches one length beyond the wall's start) or nearly stop. Closer than one
// unit, or slower than one unit per second, the terms are taken as at one:
// a boid can then gain at most some hundred units per second in a frame
// instead of tens of thousands, which would fling it out of the arena.
constexpr float kFloorSquared = 1.0f;
constexpr float kBoidRadiusSquared = 64.0f;  // 8²
constexpr size_t kGridFromBoids = 64;

// Steering sum of one boid that takes at most kMaxContributions terms.
struct CappedSum {
  Vec2 sum;
  int count = 0;
  bool Full() const { return count >= ArenaDirector::kMaxContributions; }
  void Add(Vec2 v) {
    sum += v;
    ++count;
  }
};

// A train wall's leader and follower are one byte each, on the wall and on
// the wire, and a match may have up to 150 train walls: the byte is read as
// an unsigned index with 255 (the byte of -1) for none, so walls 128 to 149
// link like the others and every index below 128 keeps its old byte.
constexpr int32_t kNoLink = -1;
constexpr size_t kMaxLinkIndex = 255;
int32_t LinkIndex(int8_t raw) {
  const uint8_t b = static_cast<uint8_t>(raw);
  return b == 255 ? kNoLink : static_cast<int32_t>(b);
}
int8_t LinkByte(int32_t index) {
  return static_cast<int8_t>(index == kNoLink ? 255 : static_cast<uint8_t>(index));
}

bool Between(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }
}  // namespace

ArenaDirector::ArenaDirector(EntityRegistry& registry, const DirectorTuning& tuning)
    : registry_(registry),
      tuning_(tuning),
      flockRadius_(tuning[kTuneFlockRadius]),
      avoidDistance_(tuning[kTuneAvoidDistance]),
      cruiseSpeed_(tuning[kTuneCruiseSpeed]),
      linkDistance_(tuning[kTuneLinkDistance]),
      scratch_(std::make_unique<Scratch>()) {}

ArenaDirector::~ArenaDirector() = default;

DirectorTuning DirectorTuningFromSettings() {
  const DirectorSettings d = GetDirectorSettings();
  DirectorTuning t{};
  for (size_t i = 0; i < d.values.size(); ++i) t[i] = d.values[i];
  t[kTuneLinkDistance] = d.pairA.first;
  t[kTuneTrainWallCooldown] = d.pairA.second;
  t[kTuneSparePairFirst] = d.pairB.first;
  t[kTuneSparePairSecond] = d.pairB.second;
  return t;
}

ArenaAI& WorldDirector(MatchWorld& world) {
  if (!world.director)
    world.director = std::make_unique<ArenaDirector>(world.registry, DirectorTuningFromSettings());
  return *world.director;
}

Vec2 ArenaDirector::SidePoint(int32_t player, int32_t players) {
  constexpr float A = kSideDistance;
  const float a = A * std::sin(kPi / 4.0f);
  const float c = A * std::cos(kPi / 6.0f);
  const float s = A * std::sin(kPi / 6.0f);
  if (players == 6) {
    switch (player) {
      case 0:
        return {0.0f, -A};
      case 1:
        return {0.0f, A};
      case 2:
        return {c, -s};
      case 3:
        return {-c, -s};
      case 4:
        return {c, s};
      case 5:
        return {-c, s};
      default:
        return {};
    }
  }
  if (players == 4 || players == 8) {
    switch (player) {
      case 0:
        return {0.0f, -A};
      case 1:
        return {0.0f, A};
      case 2:
        return {-A, 0.0f};
      case 3:
        return {A, 0.0f};
      case 4:
        return {-a, -a};
      case 5:
        return {a, a};
      case 6:
        return {-a, a};
      case 7:
        return {a, -a};
      default:
        return {};
    }
  }
  return {};
}

void ArenaDirector::Step() {
  EntityRegistry& reg = registry_;
  SteerBoids(reg);
  SteerBumpers(reg);
  SteerGremlins(reg);
  SteerTrainWalls(reg);
  SteerGenerators(reg);
}

namespace {

// What the boids' steering reads of the arena, read once per step: nothing
// moves while the director steers, so every boid sees the same values the
// entities would give it.
struct Obstacle {
  int32_t kind;  // IsStatic(): 0 a circle, 1 a segment, anything else ignored
  Circle circle;
  Vec2 p1;
  Vec2 d;
  float len2;
};

struct BoidState {
  bool active;
  int32_t target;
  Vec2 position;
  Vec2 velocity;
};

struct BoidBuffers {
  std::vector<oPhysics*> view;
  std::vector<Obstacle> obstacles;
  std::vector<BoidState> boids;
  std::vector<int32_t> everyObstacle;
  std::vector<int32_t> everyBoid;
  // Active boids ordered by target, then index; each boid's run of it.
  std::vector<std::pair<int32_t, int32_t>> byTarget;
  std::vector<int32_t> groupOf;
  std::vector<int32_t> group;
  std::vector<uint32_t> groupStart;
  std::vector<uint32_t> groupEnd;
  PairGrid grid;
};

// The prey as it stands at the start of a step.
struct Prey {
  bool alive;
  Vec2 position;
  Vec2 velocity;
};

struct TrainBuffers {
  std::vector<Vec2> position;
  std::vector<int32_t> leader;
  std::vector<int32_t> follower;
  std::vector<uint8_t> cooling;
  std::vector<size_t> free;  // ascending
};

}  // namespace

struct ArenaDirector::Scratch {
  BoidBuffers boids;
  std::vector<Prey> prey;
  TrainBuffers trains;
};

void ArenaDirector::SteerBoids(EntityRegistry& reg) {
  const int32_t players = reg.World().settings.arena;
  std::vector<Boid>& boids = reg.Boids();
  BoidBuffers& B = scratch_->boids;
  // Everything the view can ever hold, so that the storage is sized once.
  const size_t allObstacles = reg.Pinballs().size() + reg.Bumpers().size() + reg.Flippers().size() +
                              reg.Generators().size() + reg.Walls().size() + reg.Drains().size();
  B.view.reserve(allObstacles);
  B.grid.Reserve(allObstacles);
  B.obstacles.reserve(allObstacles);
  B.everyObstacle.reserve(allObstacles);
  B.byTarget.reserve(boids.size());
  B.group.reserve(boids.size());
  B.boids.reserve(boids.size());
  B.everyBoid.reserve(boids.size());
  B.groupStart.reserve(boids.size());
  B.groupEnd.reserve(boids.size());
  // Only a boid in flight is steered; with none there is nothing to read.
  if (std::none_of(boids.begin(), boids.end(), [](const Boid& b) { return b.IsActive(); })) return;
  reg.ComputerPlayerView(B.view);
  const float avoid2 = avoidDistance_ * avoidDistance_;
  const float flockReach = 8.0f + flockRadius_;
  const float flockReach2 = flockReach * flockReach;
  const float separation2 = avoid2 - kBoidRadiusSquared;
  const float cruise2 = cruiseSpeed_ * cruiseSpeed_;

  B.obstacles.resize(B.view.size());
  bool finite = true;
  for (size_t k = 0; k < B.view.size(); ++k) {
    oPhysics* e = B.view[k];
    Obstacle& o = B.obstacles[k];
    o.kind = e->IsStatic();
    if (o.kind == 0) {
      o.circle = e->GetCircle();
      finite = finite && std::isfinite(o.circle.x) && std::isfinite(o.circle.y) &&
               std::isfinite(o.circle.radius);
    } else if (o.kind == 1) {
      const Segment seg = e->GetSegmentAt(0.0f);
      o.p1 = seg.Start();
      o.d = seg.End() - o.p1;
      o.len2 = LengthSquared(o.d);
      finite = finite && std::isfinite(o.p1.x) && std::isfinite(o.p1.y) && std::isfinite(o.d.x) &&
               std::isfinite(o.d.y) && std::isfinite(o.len2);
    }
  }
  B.boids.resize(boids.size());
  for (size_t i = 0; i < boids.size(); ++i) {
    Boid& b = boids[i];
    B.boids[i] = {b.IsActive(), b.GetTarget(), b.GetPosition(), b.GetVelocity()};
  }

  // The grid keeps, for each cell, every obstacle whose zone can reach into
  // it: a circle's reach about its centre, a wall's band from one length
  // before its start to its end. Boids are grouped by target, the only
  // boids a boid flocks with. Both hand out their members in list order.
  // A few boids cost less than the grid.
  bool useGrid = registry_.World().physics.pairSearch == PairSearch::Grid && finite && boids.size() >= kGridFromBoids;
  if (useGrid) {
    // Cells as wide as a wall's zone is deep: the zones are long.
    B.grid.Reset(B.obstacles.size(), 128.0f);
    for (size_t k = 0; k < B.obstacles.size(); ++k) {
      const Obstacle& o = B.obstacles[k];
      const int32_t j = static_cast<int32_t>(k);
      if (o.kind == 0) {
        const float reach = o.circle.radius + avoidDistance_;
        B.grid.AddBox(j, o.circle.x - reach, o.circle.x + reach, o.circle.y - reach, o.circle.y + reach);
      } else if (o.kind == 1 && o.len2 > kTinySquared) {
        const Vec2 back = o.p1 - o.d;
        const Vec2 end = o.p1 + o.d;
        B.grid.AddBox(j, std::min(back.x, end.x) - avoidDistance_, std::max(back.x, end.x) + avoidDistance_,
                      std::min(back.y, end.y) - avoidDistance_, std::max(back.y, end.y) + avoidDistance_);
      }
    }
    B.byTarget.clear();
    for (size_t i = 0; i < boids.size(); ++i)
      if (B.boids[i].active) B.byTarget.push_back({B.boids[i].target, static_cast<int32_t>(i)});
    std::sort(B.byTarget.begin(), B.byTarget.end());
    B.group.resize(B.byTarget.size());
    B.groupStart.assign(boids.size(), 0);
    B.groupEnd.assign(boids.size(), 0);
    for (size_t a = 0; a < B.byTarget.size();) {
      size_t e = a;
      while (e < B.byTarget.size() && B.byTarget[e].first == B.byTarget[a].first) ++e;
      for (size_t k = a; k < e; ++k) {
        B.group[k] = B.byTarget[k].second;
        B.groupStart[static_cast<size_t>(B.byTarget[k].second)] = static_cast<uint32_t>(a);
        B.groupEnd[static_cast<size_t>(B.byTarget[k].second)] = static_cast<uint32_t>(e);
      }
      a = e;
    }
    useGrid = !B.grid.SawNonFinite();
  }
  if (!useGrid) {
    B.everyObstacle.resize(B.obstacles.size());
    for (size_t k = 0; k < B.obstacles.size(); ++k) B.everyObstacle[k] = static_cast<int32_t>(k);
    B.everyBoid.resize(boids.size());
    for (size_t k = 0; k < boids.size(); ++k) B.everyBoid[k] = static_cast<int32_t>(k);
  }

  for (size_t i = 0; i < boids.size(); ++i) {
    Boid& boid = boids[i];
    const BoidState& me = B.boids[i];
    if (!me.active) continue;
    const Vec2 p = me.position;
    const Vec2 v = me.velocity;
    CappedSum S;

    const int32_t* obstacleList = B.everyObstacle.data();
    size_t obstacleCount = B.everyObstacle.size();
    const int32_t* neighbourList = B.everyBoid.data();
    size_t neighbourCount = B.everyBoid.size();
    if (useGrid) {
      obstacleList = B.grid.BoxesAt(p.x, p.y, obstacleCount);
      neighbourList = B.group.data() + B.groupStart[i];
      neighbourCount = B.groupEnd[i] - B.groupStart[i];
    }

    // The rules in order; each returns early once the sum is full.
    [&] {
      // Obstacles.
      for (size_t k = 0; k < obstacleCount; ++k) {
        const Obstacle& o = B.obstacles[static_cast<size_t>(obstacleList[k])];
        if (o.kind == 0) {
          const Circle c = o.circle;
          const Vec2 d = p - c.Centre();
          const float d2 = LengthSquared(d);
          const float reach = c.radius + avoidDistance_;
          if (d2 < reach * reach && d2 > kTinySquared) {
            S.Add(d * ((avoid2 - (d2 - c.radius * c.radius)) / std::max(d2, kFloorSquared)));
            if (S.Full()) return;
          }
        } else if (o.kind == 1) {
          const Vec2 p1 = o.p1;
          const Vec2 d = o.d;
          const float len2 = o.len2;
          if (len2 <= kTinySquared) continue;
          const Vec2 rel = p - p1;
          const float t = Dot(rel, d) / len2;
          const Vec2 perp(d.y, -d.x);
          const Vec2 n = perp * (Dot(rel, perp) / len2);
          const float n2 = LengthSquared(n);
          // The sign of t is not tested: a wall repels from one length
          // before its start to its end.
          if (LengthSquared(d * t) <= len2 && n2 < avoid2 && n2 > kTinySquared) {
            S.Add(n * ((avoid2 - n2) / std::max(n2, kFloorSquared)));
            if (S.Full()) return;
          }
        }
      }

      // Flock: neighbours with the same target, behind or abreast.
      const Vec2 heading = boid.GetDirection();
      Vec2 positionSum;
      Vec2 velocitySum;
      int neighbours = 0;
      for (size_t k = 0; k < neighbourCount; ++k) {
        const size_t j = static_cast<size_t>(neighbourList[k]);
        if (j == i) continue;
        const BoidState& other = B.boids[j];
        if (!other.active || other.target != me.target) continue;
        const Vec2 d = p - other.position;
        const float d2 = LengthSquared(d);
        if (d2 > flockReach2 || Dot(d, heading) < 0.0f) continue;
        positionSum += other.position;
        velocitySum += other.velocity;
        ++neighbours;
        if (d2 <= separation2 && d2 > kTinySquared) {
          S.Add(d * ((avoid2 - (d2 - kBoidRadiusSquared)) / std::max(d2, kFloorSquared)));
          if (S.Full()) return;
        }
      }
      if (neighbours > 0) {
        const float inv = 1.0f / static_cast<float>(neighbours);
        S.Add(positionSum * inv - p);  // cohesion
        if (S.Full()) return;
        S.Add(velocitySum * inv);  // alignment
        if (S.Full()) return;
      }

      // Seek the target's side.
      S.Add(SidePoint(me.target, players) - p);
      if (S.Full()) return;

      // Speed: the slower the boid, the harder the push along its heading.
      const float v2 = LengthSquared(v);
      if (v2 > kTinySquared) {
        S.Add(v * (cruise2 / std::max(v2, kFloorSquared)));
      } else {
        // At rest the push would be unbounded; start it along its heading
        // at cruise speed instead.
        const float h = Length(heading);
        if (h > 0.0f) S.Add(heading * (cruiseSpeed_ / h));
      }
    }();

    boid.AddSteering(S.sum - v);
  }
}

void ArenaDirector::SteerBumpers(EntityRegistry& reg) {
  for (Bumper& b : reg.Bumpers()) b.SteerHome();
}

void ArenaDirector::SteerGremlins(EntityRegistry& reg) {
  std::vector<Prey>& prey = scratch_->prey;
  prey.reserve(reg.Pinballs().size());
  prey.clear();
  bool anyAlive = false;
  for (Pinball& pb : reg.Pinballs()) {
    prey.push_back({pb.IsAlive(), pb.GetPosition(), pb.GetVelocity()});
    anyAlive = anyAlive || pb.IsAlive();
  }
  const int32_t count = static_cast<int32_t>(prey.size());

  for (Gremlin& g : reg.Gremlins()) {
    int32_t t = g.GetTargetIndex();
    if (!(Between(t, prey.size()) && prey[t].alive)) {
      // With no prey left every gremlin keeps the target it had.
      if (!anyAlive) return;
      do {
        t = reg.World().random.Next() % count;
      } while (!prey[t].alive);
      g.SetTargetIndex(static_cast<int8_t>(t));
    }
    if (g.IsFuseRunning()) continue;
    const Prey& P = prey[t];
    const Vec2 aim = P.position + 0.5f * P.velocity;
    g.Pursue(aim - g.GetPosition() - g.GetVelocity());
  }
}

void ArenaDirector::SteerTrainWalls(EntityRegistry& reg) {
  std::vector<CWall>& walls = reg.CWalls();
  const size_t n = walls.size();

  // A wall that was hit lets go of its follower.
  for (CWall& w : walls) {
    const int32_t f = LinkIndex(w.GetFollower());
    if (!w.IsCoolingDown() || f == kNoLink) continue;
    if (Between(f, n)) walls[f].SetLeader(LinkByte(kNoLink));
    w.SetFollower(LinkByte(kNoLink));
  }

  const float link2 = linkDistance_ * linkDistance_;
  // The search for a leader reads every wall's place, links and cooling
  // once, from flat records: places and cooling stay put in this step, the
  // links are kept in step with the walls as they are made. It visits the
  // walls in index order as before, passing over those that cannot lead.
  TrainBuffers& T = scratch_->trains;
  T.position.resize(n);
  T.leader.resize(n);
  T.follower.resize(n);
  T.cooling.resize(n);
  for (size_t i = 0; i < n; ++i) {
    T.position[i] = walls[i].GetPosition();
    T.leader[i] = LinkIndex(walls[i].GetLeader());
    T.follower[i] = LinkIndex(walls[i].GetFollower());
    T.cooling[i] = walls[i].IsCoolingDown() ? 1 : 0;
  }
  // Only a wall without a follower and not cooling down can become a
  // leader; in a running match nearly every wall is in a train.
  T.free.reserve(n);
  T.free.clear();
  for (size_t j = 0; j < n; ++j)
    if (T.follower[j] == kNoLink && T.cooling[j] == 0) T.free.push_back(j);
  for (size_t i = 0; i < n; ++i) {
    CWall& w = walls[i];
    const Vec2 p = T.position[i];
    const Vec2 v = w.GetVelocity();
    Vec2 S;

    if (!Between(T.leader[i], n)) {
      w.SetLeader(LinkByte(kNoLink));
      T.leader[i] = kNoLink;
      const float speed = Length(v);
      for (size_t k = 0; k < T.free.size() && speed > 0.0f; ++k) {
        const size_t j = T.free[k];
        if (j >= kMaxLinkIndex) break;
        if (j == i) continue;
        // A wall's own follower has i as its leader, so the two never swap.
        if (T.follower[j] != kNoLink || T.leader[j] == static_cast<int32_t>(i) || T.cooling[j] != 0)
          continue;
        const Vec2 d = T.position[j] - p;
        const float d2 = LengthSquared(d);
        if (d2 >= link2 || d2 <= kTinySquared) continue;
        // Within 60° ahead.
        if (Dot(v, d) / (speed * std::sqrt(d2)) > 0.5f) {
          w.SetLeader(LinkByte(static_cast<int32_t>(j)));
          walls[j].SetFollower(LinkByte(static_cast<int32_t>(i)));
          T.leader[i] = LinkIndex(w.GetLeader());
          T.follower[j] = LinkIndex(walls[j].GetFollower());
          if (T.follower[j] != kNoLink) T.free.erase(T.free.begin() + static_cast<std::ptrdiff_t>(k));
          break;
        }
      }
    }

    const int32_t leader = LinkIndex(w.GetLeader());
    if (!Between(leader, n)) {
      const float p2 = LengthSquared(p);
      Vec2 target = 2.0f * v;
      if (p2 > 40000.0f) {
        target = -0.5f * p;
      } else if (p2 < 10000.0f) {
        target = 0.5f * p;
      }
      S = target - v;
    } else {
      CWall& L = walls[leader];
      S += ((L.GetPosition() + 0.5f * L.GetVelocity()) - p - v) * 0.75f;
    }
    const int32_t follower = LinkIndex(w.GetFollower());
    if (Between(follower, n)) {
      CWall& F = walls[follower];
      S += (p - (F.GetPosition() + 0.5f * F.GetVelocity()) - v) * 0.25f;
    }
    w.SetSteering(S);
  }
}

void ArenaDirector::SteerGenerators(EntityRegistry& reg) {
  for (Generator& g : reg.Generators()) {
    g.SetSteering(-g.GetPosition() - g.GetVelocity());
    g.KeepPinballsComing(reg.World());
  }
}

}  // namespace QUILO

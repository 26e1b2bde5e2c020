#include "ai/arena_director.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "config/game_config.h"
#include "core/random.h"
#include "sim/entities/entities.h"
#include "sim/match/current_match.h"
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

ArenaDirector::ArenaDirector(const DirectorTuning& tuning)
    : tuning_(tuning),
      flockRadius_(tuning[0]),
      avoidDistance_(tuning[1]),
      cruiseSpeed_(tuning[8]),
      linkDistance_(tuning[12]) {}

namespace {
// The sixteen values of the settings file as they stand when the director
// is first used (after the start-up has read the file), in file order.
DirectorTuning TuningFromSettings() {
  const DirectorSettings d = GetDirectorSettings();
  DirectorTuning t{};
  for (size_t i = 0; i < d.values.size(); ++i) t[i] = d.values[i];
  t[12] = d.pairA.first;
  t[13] = d.pairA.second;
  t[14] = d.pairB.first;
  t[15] = d.pairB.second;
  return t;
}
}  // namespace

ArenaDirector& GetArenaDirector() {
  static ArenaDirector director(TuningFromSettings());
  return director;
}

Vec2 ArenaDirector::SidePoint(int32_t player) {
  constexpr float A = kSideDistance;
  const float a = A * std::sin(kPi / 4.0f);
  const float c = A * std::cos(kPi / 6.0f);
  const float s = A * std::sin(kPi / 6.0f);
  const int players = CurrentMatch().arena;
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
  EntityRegistry& reg = EntityRegistry::Instance();
  SteerBoids(reg);
  SteerBumpers(reg);
  SteerGremlins(reg);
  SteerTrainWalls(reg);
  SteerGenerators(reg);
}

void ArenaDirector::SteerBoids(EntityRegistry& reg) {
  std::vector<Boid>& boids = reg.Boids();
  if (boids.empty()) return;
  const std::vector<oPhysics*> view = reg.ComputerPlayerView();
  const float avoid2 = avoidDistance_ * avoidDistance_;
  const float flockReach = 8.0f + flockRadius_;
  const float flockReach2 = flockReach * flockReach;
  const float separation2 = avoid2 - kBoidRadiusSquared;
  const float cruise2 = cruiseSpeed_ * cruiseSpeed_;

  for (size_t i = 0; i < boids.size(); ++i) {
    Boid& boid = boids[i];
    if (!boid.IsActive()) continue;
    const Vec2 p = boid.GetPosition();
    const Vec2 v = boid.GetVelocity();
    CappedSum S;

    // The rules in order; each returns early once the sum is full.
    [&] {
      // Obstacles.
      for (oPhysics* e : view) {
        const int32_t kind = e->IsStatic();
        if (kind == 0) {
          const Circle c = e->GetCircle();
          const Vec2 d = p - c.Centre();
          const float d2 = LengthSquared(d);
          const float reach = c.radius + avoidDistance_;
          if (d2 < reach * reach && d2 > kTinySquared) {
            S.Add(d * ((avoid2 - (d2 - c.radius * c.radius)) / std::max(d2, kFloorSquared)));
            if (S.Full()) return;
          }
        } else if (kind == 1) {
          const Segment seg = e->GetSegmentAt(0.0f);
          const Vec2 p1 = seg.Start();
          const Vec2 d = seg.End() - p1;
          const float len2 = LengthSquared(d);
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
      for (size_t j = 0; j < boids.size(); ++j) {
        if (j == i) continue;
        Boid& other = boids[j];
        if (!other.IsActive() || other.GetTarget() != boid.GetTarget()) continue;
        const Vec2 d = p - other.GetPosition();
        const float d2 = LengthSquared(d);
        if (d2 > flockReach2 || Dot(d, heading) < 0.0f) continue;
        positionSum += other.GetPosition();
        velocitySum += other.GetVelocity();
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
      S.Add(SidePoint(boid.GetTarget()) - p);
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
  // The prey as it stands at the start of this step.
  struct Prey {
    bool alive;
    Vec2 position;
    Vec2 velocity;
  };
  std::vector<Prey> prey;
  prey.reserve(reg.Pinballs().size());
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
        t = GameRandom() % count;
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
  for (size_t i = 0; i < n; ++i) {
    CWall& w = walls[i];
    const Vec2 p = w.GetPosition();
    const Vec2 v = w.GetVelocity();
    Vec2 S;

    if (!Between(LinkIndex(w.GetLeader()), n)) {
      w.SetLeader(LinkByte(kNoLink));
      const float speed = Length(v);
      for (size_t j = 0; j < n && j < kMaxLinkIndex && speed > 0.0f; ++j) {
        if (j == i) continue;
        CWall& cand = walls[j];
        // A wall's own follower has i as its leader, so the two never swap.
        if (LinkIndex(cand.GetFollower()) != kNoLink ||
            LinkIndex(cand.GetLeader()) == static_cast<int32_t>(i) || cand.IsCoolingDown())
          continue;
        const Vec2 d = cand.GetPosition() - p;
        const float d2 = LengthSquared(d);
        if (d2 >= link2 || d2 <= kTinySquared) continue;
        // Within 60° ahead.
        if (Dot(v, d) / (speed * std::sqrt(d2)) > 0.5f) {
          w.SetLeader(LinkByte(static_cast<int32_t>(j)));
          cand.SetFollower(LinkByte(static_cast<int32_t>(i)));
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
    g.KeepPinballsComing();
  }
}

}  // namespace QUILO

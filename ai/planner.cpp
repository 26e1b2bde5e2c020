#include "ai/planner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ai/bot_controller.h"
#include "sim/entities/walls.h"
#include "sim/registry/registry.h"

namespace QUILO {

namespace {

constexpr float kStep = 0.016f;  // one match frame

// An angle difference brought into -pi .. pi.
float Wrap(float a) {
  while (a > kPi) a -= kTwoPi;
  while (a < -kPi) a += kTwoPi;
  return a;
}

// How far an angle lies from the blade's rest position towards its raised
// one, in radians (negative: below the rest position).
float FromRest(const BladeView& b, float angle) {
  const float towardsRaised = b.raisedAngle >= b.restAngle ? 1.0f : -1.0f;
  return Wrap(angle - b.restAngle) * towardsRaised;
}

}  // namespace

PlannerTuning DefaultPlannerTuning() {
  PlannerTuning t{};
  t[kLead] = 0.03f;
  t[kReach] = 0.0f;
  t[kMargin] = 0.1f;
  t[kHorizon] = 0.5f;
  t[kReleaseDelay] = 0.0f;
  t[kLookahead] = 0.0f;
  t[kNear] = 75.0f;
  t[kFar] = 180.0f;
  t[kHoldFrames] = 9.0f;
  t[kClosest] = 0.0f;
  t[kGateOffset] = 0.0f;
  t[kRecockSlack] = 0.0f;
  return t;
}

std::vector<Segment> ArenaWalls(const EntityRegistry& arena) {
  std::vector<Segment> walls;
  for (const Wall& w : arena.Walls()) walls.push_back(w.segment);
  return walls;
}

Planner::Planner(const PlannerTuning& tuning, int32_t sides, float gravity, float drag, PullFn pull,
                 const EntityRegistry* arena)
    : t_(tuning), sides_(sides), gravity_(gravity), drag_(drag), pull_(pull), arena_(arena) {}

void Planner::SetWalls(std::vector<Segment> walls, float radius) {
  walls_ = std::move(walls);
  radius_ = radius;
  wallsRead_ = true;
  ShapeWalls();
}

void Planner::ShapeWalls() const {
  shapes_.clear();
  // One unit beyond the radius, so that a ball outside the box is surely
  // further than the radius from the wall, whatever the rounding.
  const float reach = radius_ + 1.0f;
  for (const Segment& s : walls_) {
    WallShape w;
    w.a = s.Start();
    w.ab = s.End() - w.a;
    w.len2 = LengthSquared(w.ab);
    const Vec2 b = s.End();
    w.minX = (w.a.x < b.x ? w.a.x : b.x) - reach;
    w.maxX = (w.a.x < b.x ? b.x : w.a.x) + reach;
    w.minY = (w.a.y < b.y ? w.a.y : b.y) - reach;
    w.maxY = (w.a.y < b.y ? b.y : w.a.y) + reach;
    shapes_.push_back(w);
  }
}

void Planner::SetArena(const EntityRegistry* arena) {
  if (arena == arena_) return;
  arena_ = arena;
  wallsRead_ = false;
}

void Planner::ReadWalls() const {
  if (wallsRead_) return;
  if (arena_) walls_ = ArenaWalls(*arena_);
  ShapeWalls();
  // Before the arena is built there is nothing to read yet: ask again.
  wallsRead_ = !walls_.empty() || !arena_;
}

void Planner::Advance(Vec2& p, Vec2& v) const {
  // The physics step's order: pull and drag change the velocity, then
  // the ball moves with it.
  const Vec2 pull = pull_ ? pull_(p, sides_) : Vec2();
  v = v + kStep * (gravity_ * pull - drag_ * v);
  p = p + kStep * v;
  // A ball that reaches a wall while it moves towards it is mirrored about
  // the line from the contact point to its centre, and slowed.
  for (const WallShape& w : shapes_) {
    if (p.x < w.minX || p.x > w.maxX || p.y < w.minY || p.y > w.maxY) continue;
    const Vec2 a = w.a;
    const Vec2 ab = w.ab;
    const float len2 = w.len2;
    float along = len2 > 0.0f ? Dot(p - a, ab) / len2 : 0.0f;
    along = along < 0.0f ? 0.0f : (along > 1.0f ? 1.0f : along);
    const Vec2 q = a + along * ab;
    const Vec2 n = p - q;
    const float nn = LengthSquared(n);
    if (nn >= radius_ * radius_ || nn <= 0.0f) continue;
    const float vn = Dot(v, n);
    if (vn >= 0.0f) continue;
    v = kWallBounce * (v - 2.0f * n * (vn / nn));
    break;  // one contact a step, as the physics step resolves
  }
}

Vec2 Planner::Ahead(Vec2 p, Vec2 v, float seconds) const {
  ReadWalls();
  const int steps = static_cast<int>(seconds / kStep + 0.5f);
  for (int k = 0; k < steps; ++k) Advance(p, v);
  return p;
}

Vec2 Planner::Closest(Vec2 p, Vec2 v, float seconds, Vec2 point) const {
  Vec2 best = p;
  float bestDistance = Length(p - point);
  ReadWalls();
  const int steps = static_cast<int>(seconds / kStep + 0.5f);
  for (int k = 0; k < steps; ++k) {
    Advance(p, v);
    const float d = Length(p - point);
    if (d < bestDistance) {
      bestDistance = d;
      best = p;
    }
  }
  return best;
}

bool Planner::GateCrossing(Vec2 p, Vec2 v, const std::array<BladeView, 2>& blades, float& when,
                           float& lateral) const {
  if (!blades[0].present || !blades[1].present) return false;
  // The gate: the line between the two pivots, across which a ball is lost.
  const Vec2 mid = 0.5f * (blades[0].pivot + blades[1].pivot);
  Vec2 u = blades[1].pivot - blades[0].pivot;
  const float width = Length(u);
  if (width < 0.001f) return false;
  u = (1.0f / width) * u;
  Vec2 n(-u.y, u.x);
  if (n.x * -mid.x + n.y * -mid.y < 0.0f) n = -n;  // towards the arena's centre
  const int steps = static_cast<int>(t_[kHorizon] / kStep);
  const float offset = t_[kGateOffset];
  float above = (p - mid).x * n.x + (p - mid).y * n.y - offset;
  if (above <= 0.0f) return false;  // there already
  ReadWalls();
  for (int k = 1; k <= steps; ++k) {
    Advance(p, v);
    above = (p - mid).x * n.x + (p - mid).y * n.y - offset;
    if (above <= 0.0f) {
      when = k * kStep;
      lateral = (p - mid).x * u.x + (p - mid).y * u.y;
      return true;
    }
  }
  return false;
}

std::array<bool, 2> Planner::Decide(const std::vector<BallView>& balls, const std::array<BladeView, 2>& blades,
                                    const std::array<bool, 2>& watch) {
  std::array<bool, 2> press = watch;
  if (t_[kReach] <= 0.0f) return press;
  // Each ball that will cross the gate, once: when, and on which blade's half.
  std::array<bool, 2> strike{}, recock{};
  for (const BallView& ball : balls) {
    if (!ball.alive) continue;
    float when = 0.0f, lateral = 0.0f;
    if (!GateCrossing(ball.position, ball.velocity, blades, when, lateral)) continue;
    if (std::fabs(lateral) > t_[kReach]) continue;
    const size_t side = lateral < 0.0f ? 0 : 1;
    const BladeView& b = blades[side];
    const float swing = std::fabs(b.raisedAngle - b.restAngle);
    const float now = FromRest(b, b.currentAngle);
    // The blade should be across the gate (half its swing, give or take
    // the tuned offset) when the ball gets there.
    const float meet = 0.5f * swing + t_[kMargin];
    if (b.speed <= 0.0f) continue;
    if (now <= meet) {
      if (when <= (meet - now) / b.speed + t_[kLead]) strike[side] = true;
    } else if (when > (now + meet) / b.speed + t_[kLead] + t_[kRecockSlack]) {
      // Above the gate with time to spare: drop and swing again.
      recock[side] = true;
    }
  }
  for (size_t side = 0; side < 2; ++side) {
    sinceStrike_[side] = strike[side] ? 0.0f : sinceStrike_[side] + kStep;
    if (strike[side] || sinceStrike_[side] < t_[kReleaseDelay])
      press[side] = true;
    else if (recock[side])
      press[side] = false;
  }
  return press;
}

}  // namespace QUILO

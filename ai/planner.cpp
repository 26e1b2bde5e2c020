#include "ai/planner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

std::vector<NumberRange> PlannerRanges() {
  const PlannerTuning d = DefaultPlannerTuning();
  // Seconds stay within a few of play, distances within the arena (some
  // 800 across), frames within ten seconds of them.
  struct Range {
    PlannerNumber number;
    const char* name;
    float low, high;
  };
  static constexpr Range kRanges[kPlannerNumbers] = {
      {kLead, "lead", 0, 1},
      {kReach, "reach", 0, 1000},
      {kMargin, "margin", -1, 1},
      {kHorizon, "horizon", 0, 5},
      {kReleaseDelay, "releaseDelay", 0, 5},
      {kLookahead, "lookahead", 0, 5},
      {kNear, "near", 0, 1000},
      {kFar, "far", 0, 2000},
      {kHoldFrames, "holdFrames", 0, 600},
      {kClosest, "closest", -10, 10},
      {kGateOffset, "gateOffset", -100, 100},
      {kRecockSlack, "recockSlack", -5, 5},
  };
  std::vector<NumberRange> out;
  for (const Range& r : kRanges) out.push_back({r.name, r.low, r.high, d[r.number]});
  return out;
}

std::vector<Segment> ArenaWalls(const EntityRegistry& arena) {
  std::vector<Segment> walls;
  for (const Wall& w : arena.Walls()) walls.push_back(w.segment);
  return walls;
}

namespace {

bool SameBits(Vec2 a, Vec2 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

Forecast::Forecast(int32_t sides, float gravity, float drag, PullFn pull, const EntityRegistry* arena)
    : sides_(sides), gravity_(gravity), drag_(drag), pull_(pull), arena_(arena) {}

bool Forecast::SameRules(int32_t sides, float gravity, float drag, PullFn pull) const {
  return sides == sides_ && std::memcmp(&gravity, &gravity_, sizeof gravity) == 0 &&
         std::memcmp(&drag, &drag_, sizeof drag) == 0 && pull == pull_;
}

void Forecast::Forget() {
  for (Kept& k : kept_) k.used = false;
}

void Forecast::SetWalls(std::vector<Segment> walls, float radius) {
  walls_ = std::move(walls);
  radius_ = radius;
  wallsRead_ = true;
  ShapeWalls();
  Forget();
}

void Forecast::ShapeWalls() {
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

void Forecast::SetArena(const EntityRegistry* arena) {
  if (arena == arena_) return;
  arena_ = arena;
  wallsRead_ = false;
}

void Forecast::ReadWalls() {
  if (wallsRead_) return;
  if (arena_) walls_ = ArenaWalls(*arena_);
  ShapeWalls();
  Forget();
  // Before the arena is built there is nothing to read yet: ask again.
  wallsRead_ = !walls_.empty() || !arena_;
}

void Forecast::Advance(Vec2& p, Vec2& v) const {
  // The physics step's order: pull and drag change the velocity, then
  // the ball moves with it.
  const Vec2 pull = pull_ ? pull_(p, sides_) : Vec2();
  v = v + kStep * (gravity_ * pull - drag_ * v);
  p = p + kStep * v;
  // A ball that reaches a wall while it moves towards it is mirrored about
  // the line from the contact point to its centre, and slowed.
  for (const WallShape& w : near_) {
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

const Vec2* Forecast::Path(size_t ball, Vec2 p, Vec2 v, int steps) {
  ReadWalls();
  Kept* k = &fresh_;
  if (ball == kNoBall) {
    fresh_.used = false;
  } else {
    if (ball >= kept_.size()) kept_.resize(ball + 1);
    k = &kept_[ball];
  }
  if (!k->used || !SameBits(k->start, p) || !SameBits(k->startVelocity, v)) {
    k->start = k->p = p;
    k->startVelocity = k->v = v;
    k->path.clear();
    k->used = true;
  }
  const int have = static_cast<int>(k->path.size());
  if (have >= steps) return k->path.data();
  // The ball stays within its reach of where it is: a wall whose box lies
  // beyond that is never met on the way.
  const float r = Reach(k->v, steps - have);
  near_.clear();
  for (const WallShape& w : shapes_)
    if (!(w.maxX < k->p.x - r || w.minX > k->p.x + r || w.maxY < k->p.y - r || w.minY > k->p.y + r))
      near_.push_back(w);
  for (int n = have; n < steps; ++n) {
    Advance(k->p, k->v);
    k->path.push_back(k->p);
  }
  return k->path.data();
}

float Forecast::Reach(Vec2 v, int steps) const {
  // Each frame the speed is kept up to |1 - step x drag| of itself and gains
  // at most step x gravity from the pull; a wall's bounce mirrors and slows.
  const float keep = std::fabs(1.0f - kStep * drag_);
  const float gain = kStep * std::fabs(gravity_);
  const float speed = Length(v);
  float travel = 0.0f;
  if (keep <= 1.0f) {
    // Kept whole, the speed after k frames is at most speed + k x gain.
    const float n = static_cast<float>(steps);
    travel = kStep * (n * speed + gain * 0.5f * n * (n + 1.0f));
  } else {
    float s = speed;
    for (int k = 0; k < steps; ++k) {
      s = s * keep + gain;
      travel += kStep * s;
    }
  }
  // Far more than the rounding of the sums above and of the forecast's own.
  return travel * 1.001f + 1.0f;
}

Planner::Planner(const PlannerTuning& tuning, int32_t sides, float gravity, float drag, PullFn pull,
                 const EntityRegistry* arena)
    : t_(tuning),
      sides_(sides),
      gravity_(gravity),
      drag_(drag),
      pull_(pull),
      forecast_(std::make_shared<Forecast>(sides, gravity, drag, pull, arena)) {}

void Planner::SetWalls(std::vector<Segment> walls, float radius) {
  // Walls of its own: a forecast shared with others is left to them.
  forecast_ = std::make_shared<Forecast>(sides_, gravity_, drag_, pull_, nullptr);
  forecast_->SetWalls(std::move(walls), radius);
}

void Planner::SetArena(const EntityRegistry* arena) { forecast_->SetArena(arena); }

bool Planner::ShareForecast(const Planner& other) {
  if (!other.forecast_->SameRules(sides_, gravity_, drag_, pull_)) return false;
  forecast_ = other.forecast_;
  return true;
}

Vec2 Planner::Ahead(Vec2 p, Vec2 v, float seconds, size_t ball) const {
  const int steps = static_cast<int>(seconds / kStep + 0.5f);
  if (steps <= 0) return p;
  return forecast_->Path(ball, p, v, steps)[steps - 1];
}

Vec2 Planner::Closest(Vec2 p, Vec2 v, float seconds, Vec2 point, size_t ball) const {
  Vec2 best = p;
  float bestDistance = Length(p - point);
  const int steps = static_cast<int>(seconds / kStep + 0.5f);
  if (steps <= 0) return best;
  const Vec2* path = forecast_->Path(ball, p, v, steps);
  for (int k = 0; k < steps; ++k) {
    const float d = Length(path[k] - point);
    if (d < bestDistance) {
      bestDistance = d;
      best = path[k];
    }
  }
  return best;
}

bool Planner::GateCrossing(Vec2 p, Vec2 v, const std::array<BladeView, 2>& blades, float& when,
                           float& lateral, size_t ball) const {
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
  // Most balls are further from a given gate than they can travel in the
  // horizon: those need no forecast at all.
  if (steps <= 0 || above > forecast_->Reach(v, steps)) return false;
  const Vec2* path = forecast_->Path(ball, p, v, steps);
  for (int k = 1; k <= steps; ++k) {
    const Vec2 q = path[k - 1];
    above = (q - mid).x * n.x + (q - mid).y * n.y - offset;
    if (above <= 0.0f) {
      when = k * kStep;
      lateral = (q - mid).x * u.x + (q - mid).y * u.y;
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
  for (size_t i = 0; i < balls.size(); ++i) {
    const BallView& ball = balls[i];
    if (!ball.alive) continue;
    float when = 0.0f, lateral = 0.0f;
    if (!GateCrossing(ball.position, ball.velocity, blades, when, lateral, i)) continue;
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

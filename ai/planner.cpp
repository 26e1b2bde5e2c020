#include "ai/planner.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ai/bot_controller.h"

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
  return t;
}

Planner::Planner(const PlannerTuning& tuning, int32_t sides, float gravity, float drag, PullFn pull)
    : t_(tuning), sides_(sides), gravity_(gravity), drag_(drag), pull_(pull) {}

Vec2 Planner::Ahead(Vec2 p, Vec2 v, float seconds) const {
  const int steps = static_cast<int>(seconds / kStep + 0.5f);
  for (int k = 0; k < steps; ++k) {
    // The physics step's order: pull and drag change the velocity, then
    // the ball moves with it.
    const Vec2 pull = pull_ ? pull_(p, sides_) : Vec2();
    v = v + kStep * (gravity_ * pull - drag_ * v);
    p = p + kStep * v;
  }
  return p;
}

Vec2 Planner::Closest(Vec2 p, Vec2 v, float seconds, Vec2 point) const {
  Vec2 best = p;
  float bestDistance = Length(p - point);
  const int steps = static_cast<int>(seconds / kStep + 0.5f);
  for (int k = 0; k < steps; ++k) {
    const Vec2 pull = pull_ ? pull_(p, sides_) : Vec2();
    v = v + kStep * (gravity_ * pull - drag_ * v);
    p = p + kStep * v;
    const float d = Length(p - point);
    if (d < bestDistance) {
      bestDistance = d;
      best = p;
    }
  }
  return best;
}

bool Planner::FirstMeeting(Vec2 p, Vec2 v, const BladeView& b, float& when, float& travel) const {
  if (!b.present || t_[kReach] <= 0.0f) return false;
  const float swing = std::fabs(b.raisedAngle - b.restAngle);
  const float now = FromRest(b, b.currentAngle);
  const float reach2 = t_[kReach] * t_[kReach];
  const int steps = static_cast<int>(t_[kHorizon] / kStep);
  for (int k = 0; k <= steps; ++k) {
    const Vec2 rel = p - b.pivot;
    if (rel.x * rel.x + rel.y * rel.y <= reach2) {
      const float d = FromRest(b, std::atan2(rel.y, rel.x));
      // A ball the blade has already swung past can only be pushed down.
      if (d >= -t_[kMargin] && d <= swing + t_[kMargin] && d >= now - t_[kMargin]) {
        when = k * kStep;
        travel = b.speed > 0.0f ? std::fmax(0.0f, d - now) / b.speed : 0.0f;
        return true;
      }
    }
    const Vec2 pull = pull_ ? pull_(p, sides_) : Vec2();
    v = v + kStep * (gravity_ * pull - drag_ * v);
    p = p + kStep * v;
  }
  return false;
}

std::array<bool, 2> Planner::Decide(const std::vector<BallView>& balls, const std::array<BladeView, 2>& blades,
                                    const std::array<bool, 2>& watch) {
  std::array<bool, 2> press{};
  for (size_t side = 0; side < 2; ++side) {
    const BladeView& b = blades[side];
    if (!b.present) {
      press[side] = watch[side];
      continue;
    }
    bool strike = false;
    for (const BallView& ball : balls) {
      if (!ball.alive) continue;
      float when = 0.0f, travel = 0.0f;
      if (FirstMeeting(ball.position, ball.velocity, b, when, travel) && when <= travel + t_[kLead]) strike = true;
    }
    sinceStrike_[side] = strike ? 0.0f : sinceStrike_[side] + kStep;
    press[side] = strike || sinceStrike_[side] < t_[kReleaseDelay] || watch[side];
  }
  return press;
}

}  // namespace QUILO

#pragma once
// Controller kind 4: a computer player that plans instead of reacting. Every
// frame it follows each pinball forward under the arena's pull and drag,
// finds the ones that will come within reach of a blade, and presses that
// blade so that it meets the ball on its way up instead of waiting for it.
// A ball that comes to rest on a raised blade is flicked: the blade drops
// away from it (the pull is weak, the ball hardly falls) and swings back
// into it. It acts only through the flipper codes a person's keys send.
//
// Its tuning numbers live in their own file, read with the weight file's
// rules; a missing or damaged file makes the player fall back to kind 1.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types.h"

namespace QUILO {

struct BallView;

inline constexpr const char* kPlannerFile = "bin/planner.txt";

// The tuning numbers, in file order.
enum PlannerNumber : size_t {
  kLead,          // seconds a blade may start early: pressed when the ball is due within travel + lead
  kReach,         // how far from the pivot a ball counts as within the blade's reach
  kMargin,        // radians beyond the blade's swing that still count as its sector
  kHorizon,       // seconds a ball is followed forward
  kReleaseDelay,  // seconds a blade stays up after the last ball it was raised for
  kIdleRaised,    // above 0.5: a blade with nothing to do stays raised, as a cradle
  kCradleSpeed,   // a ball in reach slower than this lies on the blade
  kCradleWait,    // seconds a ball lies on a raised blade before it is flicked
  kFlickDrop,     // seconds the blade drops away from the ball before it swings back
  kPlannerNumbers
};
using PlannerTuning = std::array<float, kPlannerNumbers>;

// One blade as the planner sees it. Angles as the flipper keeps them;
// speed is the size of its angular speed.
struct BladeView {
  Vec2 pivot;
  float restAngle = 0.0f;
  float raisedAngle = 0.0f;
  float currentAngle = 0.0f;
  float speed = 0.0f;
  bool present = false;
};

// The arena's pull on a pinball at a point (the physics step's rule).
using PullFn = Vec2 (*)(Vec2 point, int32_t sides);

class Planner {
 public:
  Planner(const PlannerTuning& tuning, int32_t sides, float gravity, float drag, PullFn pull);

  // Whether each blade (0 left, 1 right) should be held pressed this frame.
  std::array<bool, 2> Decide(const std::vector<BallView>& balls, const std::array<BladeView, 2>& blades);

  // When a ball followed from (position, velocity) first lies in the blade's
  // sector and reach with the blade not yet past it, and how long the blade
  // would take from where it is to that ball's angle; false when none
  // within the horizon. Exposed for tests.
  bool FirstMeeting(Vec2 position, Vec2 velocity, const BladeView& blade, float& when, float& travel) const;

 private:
  struct BladeState {
    float sinceThreat = 1000.0f;  // seconds since a ball last needed this blade
    float cradled = 0.0f;         // seconds a ball has lain on the raised blade
    float flick = 0.0f;           // seconds the blade is still held down for a flick
  };

  PlannerTuning t_;
  int32_t sides_;
  float gravity_;
  float drag_;
  PullFn pull_;
  std::array<BladeState, 2> state_{};
};

// The tuning the game ships in its planner file; also the starting point of
// the training tool's search.
PlannerTuning DefaultPlannerTuning();

}  // namespace QUILO

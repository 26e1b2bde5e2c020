#pragma once
// Controller kind 4: a computer player that looks ahead. Every frame it
// follows each pinball forward under the arena's pull and drag, bounced off
// the arena's fixed walls. It keeps the rule set's watch (raise a blade
// while a ball is near its side, flap it when one is close) but on where
// the balls will be rather than where they are, with tuned distances. And
// it strikes: each ball due at its blades within the horizon is played out
// frame by frame against both blades, swung and bounced as the physics
// step swings and bounces them, for every frame a blade could be pressed
// from (or dropped and pressed again); the plan that leaves the ball
// flying furthest back into play, with a bonus when it flies at a piece
// that scores, decides this frame's press. The blades' own swing speed
// times the strike, so faster or slower flippers are met as they are. It
// acts only through the flipper codes a person's keys send.
//
// Its tuning numbers live in their own file, read with the weight file's
// rules; a missing or damaged file makes the player fall back to kind 1.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/neural_net.h"
#include "core/types.h"
#include "sim/physics/side_direction.h"

namespace QUILO {

struct BallView;
class EntityRegistry;

inline constexpr const char* kPlannerFile = "Bin/planner.txt";
// A pinball's radius, as a new pinball has it.
inline constexpr float kBallRadius = 12.0f;
// The share of its mirrored speed a pinball keeps off a wall.
inline constexpr float kWallBounce = 0.8f;

// The tuning numbers, in file order.
enum PlannerNumber : size_t {
  kHorizon,     // seconds a due ball is played out against the blades (0: no strikes)
  kZone,        // how far beyond a blade's reach a ball counts as due at it
  kAim,         // what a strike adds for a ball sent at a piece that scores 1000, as speed back into play
  kWatchSlack,  // how much less speed back into play a plan the watch agrees with may give and still be taken
  kLookahead,   // seconds ahead the watch of the near and far balls looks
  kNear,        // a ball this close (where it will be) is flapped at
  kFar,         // a ball closer than this (where it will be) keeps the blade raised
  kHoldFrames,  // frames between two changes of the watch
  kClosest,     // above 0.5: the watch takes each ball where it comes closest within the look ahead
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
  // The player's button: held now, frames before it may change, and frames
  // a release keeps it down before it may be pressed again.
  bool held = false;
  int32_t changeIn = 0;
  int32_t leastRelease = 1;
};

// The arena's pull on a pinball at a point (the physics step's rule): a
// direction, at most one unit long, that the gravity scales.
using PullFn = Vec2 (*)(Vec2 point, int32_t sides);
// Whether the pull is the same at every point of the box from `low` to
// `high`, and which it is.
using PullOverFn = bool (*)(Vec2 low, Vec2 high, int32_t sides, Vec2& pull);
// The fixed walls an arena's registry holds.
std::vector<Segment> ArenaWalls(const EntityRegistry& arena);

// A fixed wall as a forecast tests it, worked out once when the walls are
// read: a forecast moves every ball a few dozen steps a frame, each step
// against the walls near it.
struct WallShape {
  Vec2 a, ab;
  float len2;
  float minX, minY, maxX, maxY;  // the wall's box, widened past the ball's reach
};

// Walls filed by the square cells of the arena their boxes overlap, so that
// a ball is tested only against the walls of its own cell, in the walls'
// order: the same first wall is met as when testing them all in turn.
class WallGrid {
 public:
  // The walls of `walls` (in their order) whose box comes within `radius`
  // of `centre`, for bouncing balls of `ballRadius`.
  void Build(const std::vector<WallShape>& walls, Vec2 centre, float radius, float ballRadius);
  // Bounces a ball at `p` moving with `v` off the first of the walls it
  // touches while moving towards it (within `radius` of it, the radius
  // it was built for), as a forecast step does.
  bool Bounce(Vec2 p, Vec2& v, float radius) const;
  const std::vector<WallShape>& Walls() const { return walls_; }

 private:
  std::vector<WallShape> walls_;
  // The cells cover the walls' boxes; a point outside lies in no box.
  float x0_ = 0.0f, y0_ = 0.0f, x1_ = -1.0f, y1_ = -1.0f, perCell_ = 1.0f;
  int32_t columns_ = 0, rows_ = 0;
  std::vector<uint32_t> first_;  // by cell, into index_; one more at the end
  std::vector<uint32_t> index_;
  std::vector<uint32_t> all_;  // every wall, for a point no cell can hold
  // The cell of a point within the cells' cover.
  bool CellOf(Vec2 p, size_t& at) const {
    if (!(p.x >= x0_ && p.x <= x1_ && p.y >= y0_ && p.y <= y1_)) return false;
    at = 0;
    if (columns_ > 1 || rows_ > 1) {
      const int32_t c = std::min(columns_ - 1, static_cast<int32_t>((p.x - x0_) * perCell_));
      const int32_t r = std::min(rows_ - 1, static_cast<int32_t>((p.y - y0_) * perCell_));
      at = static_cast<size_t>(r * columns_ + c);
    }
    return true;
  }
};

// Where balls will be, frame by frame, under the pull and drag, bounced off
// the fixed walls (bumpers and other balls left out). Every look-ahead
// player of a match asks about the same balls each frame, so they share
// one: a ball's path is worked out once, kept under the ball's number, and
// used again for as long as the ball starts from the very same position
// and velocity (the path follows from those alone), lengthened when a
// player looks further.
// One match frame, as the forecast steps it.
inline constexpr float kForecastStep = 0.016f;

class Forecast {
 public:
  // A position that names no ball: worked out afresh, kept for nobody.
  static constexpr size_t kNoBall = ~size_t{0};

  Forecast(int32_t sides, float gravity, float drag, PullFn pull, const EntityRegistry* arena);

  // Whether a player with these rules may share this forecast.
  bool SameRules(int32_t sides, float gravity, float drag, PullFn pull) const;

  void SetArena(const EntityRegistry* arena);
  void SetWalls(std::vector<Segment> walls, float radius);

  // Reads the arena's walls, once it has them.
  void ReadWalls();
  // Files the walls whose box comes within `radius` of `centre` in `grid`.
  void KeepNear(Vec2 centre, float radius, WallGrid& grid) const;
  // Which reading of the walls the forecast holds: a grid filed from an
  // earlier one is out of date.
  uint32_t Reading() const { return reading_; }
  // The radius of the balls the walls bounce.
  float Radius() const { return radius_; }
  // The pull and drag of one match frame on a ball at `p`.
  Vec2 Accelerate(Vec2 p, Vec2 v) const { return AccelerateBy(PullAt(p), v); }
  Vec2 PullAt(Vec2 p) const {
    // The arena's own pull is worked out here, without a call.
    if (sidePull_) return SideDirectionAt(p, sides_);
    return pull_ ? pull_(p, sides_) : Vec2();
  }
  // The same for a ball where the pull is `pull`.
  Vec2 AccelerateBy(Vec2 pull, Vec2 v) const { return v + kForecastStep * (gravity_ * pull - drag_ * v); }
  int32_t Sides() const { return sides_; }

  // The positions after 1 .. `steps` match frames of ball number `ball`,
  // which starts at (p, v); valid until the next call.
  const Vec2* Path(size_t ball, Vec2 p, Vec2 v, int steps) {
    // Most asks are for a path another player asked for this frame.
    if (wallsRead_ && ball < kept_.size()) {
      const Kept& k = kept_[ball];
      if (k.used && static_cast<int>(k.path.size()) >= steps && std::memcmp(&k.start, &p, sizeof p) == 0 &&
          std::memcmp(&k.startVelocity, &v, sizeof v) == 0)
        return k.path.data();
    }
    return WorkOutPath(ball, p, v, steps);
  }

  // How far, at most, a ball starting with velocity `v` gets in `steps`
  // match frames, rounding included: its speed grows by no more than the
  // pull and walls only slow it.
  float Reach(Vec2 v, int steps) const { return ReachAt(Length(v), steps); }
  // The same for a ball of that speed; it only grows with the speed.
  float ReachAt(float speed, int steps) const {
    if (!(keep_ <= 1.0f)) return ReachGrowing(speed, steps);
    // Kept whole, the speed after k frames is at most speed + k x gain.
    const float n = static_cast<float>(steps);
    const float travel = kForecastStep * (n * speed + gain_ * 0.5f * n * (n + 1.0f));
    // Far more than the rounding of the sums above and of the forecast's own.
    return travel * 1.001f + 1.0f;
  }

 private:
  int32_t sides_;
  float gravity_;
  float drag_;
  // Each frame a ball's speed is kept up to |1 - step x drag| of itself
  // and gains at most step x gravity from the pull; a wall's bounce
  // mirrors and slows.
  float keep_, gain_;
  PullFn pull_;
  bool sidePull_;  // the pull is the arena's side direction
  const EntityRegistry* arena_;
  bool wallsRead_ = false;
  std::vector<Segment> walls_;
  float radius_ = kBallRadius;
  std::vector<WallShape> shapes_;
  uint32_t reading_ = 1;  // counts the readings of the walls
  struct Kept {
    Vec2 start, startVelocity;  // what the path follows from
    Vec2 p, v;                  // where its last step left the ball
    std::vector<Vec2> path;
    bool used = false;
    // The walls whose box overlaps the box from nearLow to nearHigh, in the
    // walls' order, as of the walls' reading nearReading: a ball's path is
    // worked out again every frame, from a little further on.
    std::vector<WallShape> near;
    Vec2 nearLow, nearHigh;
    uint32_t nearReading = 0;
  };
  std::vector<Kept> kept_;  // by ball number
  Kept fresh_;              // for kNoBall
  // The walls a path being worked out can reach, in the walls' order.
  const std::vector<WallShape>* near_ = nullptr;
  const Vec2* WorkOutPath(size_t ball, Vec2 p, Vec2 v, int steps);
  // Reach() where the drag lets the speed grow.
  float ReachGrowing(float speed, int steps) const;
  // One match frame of a forecast ball: pull and drag, move, bounce off
  // the walls near it.
  void Advance(Vec2& p, Vec2& v) const;

  void ShapeWalls();
  void Forget();
};

class Planner {
 public:
  Planner(const PlannerTuning& tuning, int32_t sides, float gravity, float drag, PullFn pull,
          const EntityRegistry* arena);

  // The registry whose fixed walls a forecast bounces off, read once that
  // arena is built (computer players are made before it); none for open
  // space.
  void SetArena(const EntityRegistry* arena);

  // How to tell where the pull stays the same (it must be the pull's):
  // played-out balls near the gate then skip asking it each frame.
  void SetPullOver(PullOverFn over) { pullOver_ = over; }

  // Forecast with `other`'s forecast from now on, when it follows the same
  // rules (every look-ahead player of one match); false when it does not.
  bool ShareForecast(const Planner& other);

  const PlannerTuning& Tuning() const { return t_; }

  // The walls a forecast ball bounces off (as the physics step bounces a
  // pinball of `radius` off a fixed wall); replaces the arena's own.
  void SetWalls(std::vector<Segment> walls, float radius = kBallRadius);

  // Where a ball will be after `seconds` under the pull and drag, bounced
  // off the walls (bumpers and other balls left out). `ball`, the ball's
  // number in the arena, lets the forecast be shared.
  Vec2 Ahead(Vec2 position, Vec2 velocity, float seconds, size_t ball = Forecast::kNoBall) const;
  // Where, within `seconds`, a ball comes closest to `point`.
  Vec2 Closest(Vec2 position, Vec2 velocity, float seconds, Vec2 point,
               size_t ball = Forecast::kNoBall) const;

  // What a struck ball should be aimed at: the pieces that score.
  struct Target {
    Vec2 centre;
    float radius;
    float worth = 1.0f;  // what a hit brings, in thousands of points
  };
  std::vector<Target>& Targets() { return targets_; }
  // Aim along the struck ball's flight, by the targets' worth and by whom
  // a hit pays; off, at what a struck ball flies straight at, alike.
  void ReadFlight(bool on) { readsFlight_ = on; }

  // Whether each blade (0 left, 1 right) should be held pressed this frame;
  // `watch` is what the rule set's watch of the balls ahead would hold.
  std::array<bool, 2> Decide(const std::vector<BallView>& balls, const std::array<BladeView, 2>& blades,
                             const std::array<bool, 2>& watch);

 private:
  PlannerTuning t_;
  bool readsFlight_ = true;
  int32_t sides_;
  float gravity_;
  float drag_;
  PullFn pull_;
  std::shared_ptr<Forecast> forecast_;
  // The played-out strike. A ball due at the blades (within the blades'
  // reach before the horizon ends, on its forecast path) is followed frame
  // by frame with a blade pressed from each frame it could be, and never.
  struct Due {
    Vec2 p, v;
    bool othersBall;  // what it hits scores for another player
    std::array<int, 2> enters;  // frames before it first comes within each blade's reach (-1: not soon)
  };
  struct Played {
    Vec2 p, v;
    std::array<float, 2> angle;  // the blades' angles
    bool lost = false;           // past the gate, beyond any blade
    // Each blade's tip and the angle it was worked out for (none yet).
    std::array<Vec2, 2> tip{};
    std::array<float, 2> tipAngle{kNoAngle, kNoAngle};
  };
  static constexpr float kNoAngle = 1e30f;
  // A blade's plan: released until frame `pressAt`, pressed from then on
  // (0: pressed now, for a held blade kept so); kNever: never pressed.
  static constexpr int kNever = 1 << 20;
  // One match frame of a played-out ball: the blades swing as `pressed`
  // says, a swinging blade pushes, pull and drag, the move, a bounce off a
  // blade or a wall (the physics step's order).
  void PlayFrame(Played& s, const std::array<BladeView, 2>& blades, const std::array<bool, 2>& pressed) const;
  // What a played-out ball is worth: its speed back into play, a bonus by
  // the worth of the first target its flight meets (a loss when the hit
  // scores for another player), far less than anything when it is lost.
  float Outcome(const Played& s, bool othersBall) const;
  // Outcome() of the due ball numbered `ball`, kept for the strike.
  float Value(size_t ball, const Played& s, bool othersBall) const;
  struct Remembered {
    Vec2 p, v;
    uint32_t ball = 0, strike = 0;  // strike 0: nothing kept
    float value = 0.0f;
  };
  static constexpr int kRememberedBits = 8;
  mutable std::array<Remembered, size_t{1} << kRememberedBits> remembered_{};
  uint32_t strikes_ = 0;
  // Whether a played-out ball has left both blades behind for good.
  bool Gone(const Played& s, const std::array<BladeView, 2>& blades, float zone) const;
  // A blade's angle after `frames` frames of a plan that presses it from
  // frame `pressAt` on.
  static float AngleAfter(const BladeView& b, int pressAt, int frames);
  std::array<bool, 2> Strike(const std::vector<BallView>& balls, const std::array<BladeView, 2>& blades,
                             const std::array<bool, 2>& watch);
  // Kept from frame to frame, so that a strike allocates nothing once the
  // match runs.
  std::vector<Due> due_;
  std::vector<Target> targets_;
  std::vector<Played> line_;  // one ball's frames with the chosen blade down
  std::vector<int> nextClose_;  // by frame of line_: the next within a blade's reach of its pivot
  std::vector<int> candidates_;
  std::vector<float> value_;
  // The gate (the line between the pivots) and its normal into the arena.
  Vec2 gateMid_, gateIn_;
  // The walls near the gate a played-out ball bounces off, and what they
  // were filed for.
  WallGrid gateWalls_;
  PullOverFn pullOver_ = nullptr;
  // A box about the gate where the pull is the same everywhere (empty when
  // none was found).
  Vec2 steadyLow_{1.0f, 1.0f}, steadyHigh_{-1.0f, -1.0f}, steadyPull_;
  // The tips of the blades at the angles they were last worked out for: a
  // blade swings through the same few angles frame after frame.
  struct TipMemo {
    std::array<uint64_t, 64> key{};  // an angle's bits and a bit above them; 0: none
    std::array<Vec2, 64> tip;
    Vec2 pivot;
  };
  mutable std::array<TipMemo, 2> tips_;
  Vec2 TipAt(size_t side, const BladeView& b, float angle) const;
  const Forecast* gateForecast_ = nullptr;
  uint32_t gateReading_ = 0;
  Vec2 gateWallsCentre_;
  float gateWallsRadius_ = -1.0f;
};

// The tuning the game ships in its planner file; also the starting point of
// the training tool's search.
PlannerTuning DefaultPlannerTuning();
// The range each tuning number is played with, in file order, with the
// default in its place: a horizon of 100000 s froze the game, a number
// of 3e38 turned into an integer undefined.
std::vector<NumberRange> PlannerRanges();

}  // namespace QUILO

#include "ai/planner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/bot_controller.h"
#include "sim/entities/walls.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"

namespace QUILO {

namespace {

constexpr float kStep = kForecastStep;
// How much wider than a path needs the walls kept for a ball's paths are.
constexpr float kNearRoom = 40.0f;

}  // namespace

PlannerTuning DefaultPlannerTuning() {
  PlannerTuning t{};
  t[kHorizon] = 0.0f;
  t[kZone] = 4.0f;
  t[kAim] = 0.0f;
  t[kWatchSlack] = 30.0f;
  t[kLookahead] = 0.0f;
  t[kNear] = 75.0f;
  t[kFar] = 180.0f;
  t[kHoldFrames] = 9.0f;
  t[kClosest] = 0.0f;
  return t;
}

std::vector<NumberRange> PlannerRanges() {
  const PlannerTuning d = DefaultPlannerTuning();
  // Seconds stay within a few of play (a strike's within the second its
  // frames are played out in), distances within the arena (some 800
  // across), speeds within a few times a pinball's, frames within ten
  // seconds of them.
  struct Range {
    PlannerNumber number;
    const char* name;
    float low, high;
  };
  static constexpr Range kRanges[kPlannerNumbers] = {
      {kHorizon, "horizon", 0, 1},
      {kZone, "zone", 0, 100},
      {kAim, "aim", -2000, 2000},
      {kWatchSlack, "watchSlack", 0, 2000},
      {kLookahead, "lookahead", 0, 5},
      {kNear, "near", 0, 1000},
      {kFar, "far", 0, 2000},
      {kHoldFrames, "holdFrames", 0, 600},
      {kClosest, "closest", -10, 10},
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
    : sides_(sides),
      gravity_(gravity),
      drag_(drag),
      keep_(std::fabs(1.0f - kStep * drag)),
      gain_(kStep * std::fabs(gravity)),
      pull_(pull),
      sidePull_(pull == &PhysicsWorld::SideDirection),
      arena_(arena) {}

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
  ++reading_;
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

namespace {


// A ball that reaches a wall while it moves towards it is mirrored about
// the line from the contact point to its centre, and slowed.
inline bool BounceOff(const WallShape& w, Vec2 p, Vec2& v, float radius) {
  if (p.x < w.minX || p.x > w.maxX || p.y < w.minY || p.y > w.maxY) return false;
  float along = w.len2 > 0.0f ? Dot(p - w.a, w.ab) / w.len2 : 0.0f;
  along = along < 0.0f ? 0.0f : (along > 1.0f ? 1.0f : along);
  const Vec2 n = p - (w.a + along * w.ab);
  const float nn = LengthSquared(n);
  if (nn >= radius * radius || nn <= 0.0f) return false;
  const float vn = Dot(v, n);
  if (vn >= 0.0f) return false;
  v = kWallBounce * (v - 2.0f * n * (vn / nn));
  return true;
}

// Cells a little larger than a ball: a ball's cell holds the few walls
// around it.
constexpr float kCell = 32.0f;

}  // namespace

void Forecast::Advance(Vec2& p, Vec2& v) const {
  // The physics step's order: pull and drag change the velocity, then
  // the ball moves with it.
  const Vec2 pull = PullAt(p);
  v = v + kStep * (gravity_ * pull - drag_ * v);
  p = p + kStep * v;
  // A ball that reaches a wall while it moves towards it is mirrored about
  // the line from the contact point to its centre, and slowed.
  for (const WallShape& w : *near_) {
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

void Forecast::KeepNear(Vec2 centre, float radius, WallGrid& grid) const {
  grid.Build(shapes_, centre, radius, radius_);
}


void WallGrid::Build(const std::vector<WallShape>& walls, Vec2 centre, float radius, float ballRadius) {
  walls_.clear();
  for (const WallShape& w : walls)
    if (!(w.maxX < centre.x - radius || w.minX > centre.x + radius || w.maxY < centre.y - radius ||
          w.minY > centre.y + radius))
      walls_.push_back(w);
  all_.clear();
  for (size_t i = 0; i < walls_.size(); ++i) all_.push_back(static_cast<uint32_t>(i));
  first_.assign(1, 0);
  index_.clear();
  columns_ = rows_ = 0;
  x0_ = y0_ = 0.0f;
  x1_ = y1_ = -1.0f;
  if (walls_.empty()) return;
  x0_ = y0_ = 1e30f;
  x1_ = y1_ = -1e30f;
  bool finite = true;
  for (const WallShape& w : walls_) {
    finite = finite && std::isfinite(w.minX) && std::isfinite(w.minY) && std::isfinite(w.maxX) && std::isfinite(w.maxY);
    x0_ = std::min(x0_, w.minX);
    y0_ = std::min(y0_, w.minY);
    x1_ = std::max(x1_, w.maxX);
    y1_ = std::max(y1_, w.maxY);
  }
  perCell_ = 1.0f / kCell;
  // Walls far apart are filed in fewer, larger cells.
  while (finite && perCell_ > 0.0f && ((x1_ - x0_) * perCell_ > 256.0f || (y1_ - y0_) * perCell_ > 256.0f))
    perCell_ *= 0.5f;
  if (!finite || !(perCell_ > 0.0f)) {
    // Nothing to file by (a wall's box without an end): every point tests
    // every wall.
    x0_ = y0_ = -INFINITY;
    x1_ = y1_ = INFINITY;
    columns_ = rows_ = 1;
    first_ = {0, static_cast<uint32_t>(all_.size())};
    index_ = all_;
    return;
  }
  columns_ = static_cast<int32_t>((x1_ - x0_) * perCell_) + 1;
  rows_ = static_cast<int32_t>((y1_ - y0_) * perCell_) + 1;
  const size_t cells = static_cast<size_t>(columns_) * static_cast<size_t>(rows_);
  // Each wall goes to the cells its box spans, as a point of the box finds
  // its cell (the same sums, which only grow with the point).
  std::vector<uint32_t> count(cells + 1, 0);
  auto span = [this](const WallShape& w, int32_t& c0, int32_t& c1, int32_t& r0, int32_t& r1) {
    c0 = static_cast<int32_t>((w.minX - x0_) * perCell_);
    c1 = std::min(columns_ - 1, static_cast<int32_t>((w.maxX - x0_) * perCell_));
    r0 = static_cast<int32_t>((w.minY - y0_) * perCell_);
    r1 = std::min(rows_ - 1, static_cast<int32_t>((w.maxY - y0_) * perCell_));
  };
  // A long slanting wall's box spans many cells its line passes far from:
  // a cell keeps only the walls whose line comes within a ball's radius of
  // it, and a unit more each for the rounding of a point's cell and of the
  // bounce's own sums (which are far smaller).
  const double size = 1.0 / static_cast<double>(perCell_);
  const double margin = static_cast<double>(ballRadius) + 2.0;
  auto touches = [&](const WallShape& w, int32_t c, int32_t r) {
    const double lx = static_cast<double>(x0_) + c * size - margin, hx = static_cast<double>(x0_) + (c + 1) * size + margin;
    const double ly = static_cast<double>(y0_) + r * size - margin, hy = static_cast<double>(y0_) + (r + 1) * size + margin;
    // The part of the wall's line within the cell grown by the margin
    // (Liang and Barsky's clipping), if there is one.
    const double ax = w.a.x, ay = w.a.y, dx = w.ab.x, dy = w.ab.y;
    double t0 = 0.0, t1 = 1.0;
    auto clip = [&t0, &t1](double towards, double room) {
      if (towards == 0.0) return room >= 0.0;
      const double t = room / towards;
      if (towards < 0.0) {
        if (t > t1) return false;
        t0 = std::max(t0, t);
      } else {
        if (t < t0) return false;
        t1 = std::min(t1, t);
      }
      return true;
    };
    return clip(-dx, ax - lx) && clip(dx, hx - ax) && clip(-dy, ay - ly) && clip(dy, hy - ay);
  };
  for (const WallShape& w : walls_) {
    int32_t c0, c1, r0, r1;
    span(w, c0, c1, r0, r1);
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c)
        if (touches(w, c, r)) ++count[static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c)];
  }
  first_.assign(cells + 1, 0);
  for (size_t i = 0; i < cells; ++i) first_[i + 1] = first_[i] + count[i];
  index_.assign(first_[cells], 0);
  std::vector<uint32_t> at(first_.begin(), first_.end() - 1);
  for (size_t i = 0; i < walls_.size(); ++i) {
    int32_t c0, c1, r0, r1;
    span(walls_[i], c0, c1, r0, r1);
    for (int32_t r = r0; r <= r1; ++r)
      for (int32_t c = c0; c <= c1; ++c)
        if (touches(walls_[i], c, r))
          index_[at[static_cast<size_t>(r) * static_cast<size_t>(columns_) + static_cast<size_t>(c)]++] =
            static_cast<uint32_t>(i);
  }
}



bool WallGrid::Bounce(Vec2 p, Vec2& v, float radius) const {
  const uint32_t* cell;
  size_t count;
  size_t at;
  if (CellOf(p, at)) {
    cell = index_.data() + first_[at];
    count = first_[at + 1] - first_[at];
  } else if (p.x == p.x && p.y == p.y) {
    return false;  // outside every wall's box
  } else {
    // Not a number: every wall's test runs, as it would without the grid.
    cell = all_.data();
    count = all_.size();
  }
  for (size_t k = 0; k < count; ++k)
    if (BounceOff(walls_[cell[k]], p, v, radius)) return true;
  return false;
}

const Vec2* Forecast::WorkOutPath(size_t ball, Vec2 p, Vec2 v, int steps) {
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
  if (k->nearReading != reading_ || !(k->p.x - r >= k->nearLow.x && k->p.y - r >= k->nearLow.y &&
                                      k->p.x + r <= k->nearHigh.x && k->p.y + r <= k->nearHigh.y)) {
    // Room for the next few frames' paths, which start a little further on.
    const float room = r + kNearRoom;
    k->nearLow = Vec2(k->p.x - room, k->p.y - room);
    k->nearHigh = Vec2(k->p.x + room, k->p.y + room);
    k->near.clear();
    for (const WallShape& w : shapes_)
      if (!(w.maxX < k->nearLow.x || w.minX > k->nearHigh.x || w.maxY < k->nearLow.y || w.minY > k->nearHigh.y))
        k->near.push_back(w);
    k->nearReading = reading_;
  }
  near_ = &k->near;
  for (int n = have; n < steps; ++n) {
    Advance(k->p, k->v);
    k->path.push_back(k->p);
  }
  return k->path.data();
}

float Forecast::ReachGrowing(float speed, int steps) const {
  float travel = 0.0f;
  float s = speed;
  for (int k = 0; k < steps; ++k) {
    s = s * keep_ + gain_;
    travel += kStep * s;
  }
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

namespace {

constexpr float kBladeLength = 50.0f;
// A flipper that swings pushes what it overlaps with this share of its
// angular speed times the distance from the pivot (the physics step's).
constexpr float kPush = 0.5f;
// A ball this far past the gate is beyond any blade: in a drain.
constexpr float kPastGate = 30.0f;
constexpr float kLost = -1000.0f;
// A blade's reach and a unit more, from its pivot.
constexpr float kClear = kBladeLength + kBallRadius + 1.0f;
// How many match frames of a struck ball's flight its aim is judged on
// (about half a second: beyond that the bumpers it meets first, which the
// forecast leaves out, have sent it elsewhere).
constexpr int kAimFrames = 30;
// How far beyond the blades' reach the walls a played-out ball may meet
// lie: as far as a struck ball flies in a horizon of a few frames.
constexpr float kStrikeRoom = 300.0f;

}  // namespace

namespace {

// One match frame of a blade's swing, as the flipper moves.
float Swing(const BladeView& b, float a, bool pressed) {
  const float dir = b.raisedAngle >= b.restAngle ? 1.0f : -1.0f;
  if (pressed) {
    a += kStep * b.speed * dir;
    if (dir > 0.0f ? a > b.raisedAngle : a < b.raisedAngle) a = b.raisedAngle;
  } else {
    a -= kStep * b.speed * dir;
    if (dir > 0.0f ? a < b.restAngle : a > b.restAngle) a = b.restAngle;
  }
  return a;
}

}  // namespace

float Planner::AngleAfter(const BladeView& b, int pressAt, int frames) {
  float a = b.currentAngle;
  for (int f = 0; f < frames; ++f) a = Swing(b, a, f >= pressAt);
  return a;
}

Vec2 Planner::TipAt(size_t side, const BladeView& b, float a) const {
  TipMemo& m = tips_[side];
  uint32_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const uint64_t key = (uint64_t{1} << 32) | bits;
  const size_t slot = (bits * 2654435761u) >> 26;
  if (m.key[slot] == key) return m.tip[slot];
  const Vec2 tip = b.pivot + kBladeLength * Vec2(std::cos(a), std::sin(a));
  m.key[slot] = key;
  m.tip[slot] = tip;
  return tip;
}

void Planner::PlayFrame(Played& s, const std::array<BladeView, 2>& blades, const std::array<bool, 2>& pressed) const {
  if (s.lost) return;
  for (size_t side = 0; side < 2; ++side) {
    const BladeView& b = blades[side];
    const float before = s.angle[side];
    const float target = pressed[side] ? b.raisedAngle : b.restAngle;
    // A blade at rest or up stays there (a swing would stop it at once).
    const bool moving = before != target;
    const float a = moving ? Swing(b, before, pressed[side]) : target;
    s.angle[side] = a;
    // A blade at rest or up stays where it was: its tip needs no new sine.
    if (!(s.tipAngle[side] == a)) {
      s.tip[side] = TipAt(side, b, a);
      s.tipAngle[side] = a;
    }
    // A ball a unit beyond the blade's reach is a unit clear of it.
    if (!moving || LengthSquared(s.p - b.pivot) > kClear * kClear) continue;
    // A swinging blade pushes a ball it overlaps out along its normal.
    const Vec2 d = s.tip[side] - b.pivot;
    const float dd = LengthSquared(d);
    float along = Dot(s.p - b.pivot, d) / dd;
    const float clamped = along < 0.0f ? 0.0f : (along > 1.0f ? 1.0f : along);
    const float dist = Length(s.p - (b.pivot + clamped * d));
    if (dist >= kBallRadius - 0.1f) continue;
    const Vec2 f = b.pivot + along * d;
    Vec2 u = s.p - f;
    const float length = Length(u);
    if (length <= 0.0f) continue;
    u = (1.0f / length) * u;
    s.p = s.p + u * (kBallRadius - length);
    s.v = s.v + u * (kPush * b.speed * Length(f - b.pivot));
  }
  s.v = s.p.x >= steadyLow_.x && s.p.x <= steadyHigh_.x && s.p.y >= steadyLow_.y && s.p.y <= steadyHigh_.y
            ? forecast_->AccelerateBy(steadyPull_, s.v)
            : forecast_->Accelerate(s.p, s.v);
  s.p = s.p + kStep * s.v;
  for (size_t side = 0; side < 2; ++side) {
    const Vec2 a = blades[side].pivot, ab = s.tip[side] - a;
    if (LengthSquared(s.p - a) > kClear * kClear) continue;
    float along = Dot(s.p - a, ab) / LengthSquared(ab);
    along = along < 0.0f ? 0.0f : (along > 1.0f ? 1.0f : along);
    const Vec2 n = s.p - (a + along * ab);
    const float nn = LengthSquared(n);
    if (nn >= kBallRadius * kBallRadius || nn <= 0.0f) continue;
    const float vn = Dot(s.v, n);
    if (vn >= 0.0f) continue;
    s.v = kWallBounce * (s.v - 2.0f * n * (vn / nn));
    // One contact a frame: a ball off a blade meets no wall too.
    if (Dot(s.p - gateMid_, gateIn_) < -kPastGate) s.lost = true;
    return;
  }
  gateWalls_.Bounce(s.p, s.v, forecast_->Radius());
  if (Dot(s.p - gateMid_, gateIn_) < -kPastGate) s.lost = true;
}

bool Planner::Gone(const Played& s, const std::array<BladeView, 2>& blades, float zone) const {
  // Out of both blades' reach and flying back into play: what happens to
  // it now no longer depends on them.
  return Dot(s.v, gateIn_) > 0.0f && LengthSquared(s.p - blades[0].pivot) >= zone * zone &&
         LengthSquared(s.p - blades[1].pivot) >= zone * zone;
}

float Planner::Outcome(const Played& s, bool othersBall) const {
  if (s.lost) return kLost;
  const float aim = t_[kAim];
  float value = Dot(s.v, gateIn_);
  if (aim == 0.0f || targets_.empty()) return value;
  if (!readsFlight_) {
    const float speed = Length(s.v);
    if (speed <= 0.0f) return value;
    // A ball flying straight at a target.
    const Vec2 dir = (1.0f / speed) * s.v;
    for (const Target& t : targets_) {
      const Vec2 to = t.centre - s.p;
      const float along = Dot(to, dir);
      if (along <= 0.0f) continue;
      const float off = to.x * dir.y - to.y * dir.x;
      const float r = t.radius + kBallRadius;
      if (off * off < r * r) return value + aim;
    }
    return value;
  }
  // A ball not yet flying back into play has no flight to judge.
  if (value <= 0.0f) return value;
  // Only the targets within the ball's reach in the window can be met.
  const float reach = forecast_->Reach(s.v, kAimFrames);
  std::array<const Target*, 32> near;
  size_t count = 0;
  for (const Target& t : targets_) {
    const float r = reach + t.radius + kBallRadius;
    if (LengthSquared(t.centre - s.p) < r * r && count < near.size()) near[count++] = &t;
  }
  if (count == 0) return value;
  // The struck ball's flight under the pull and drag: a ball sent across
  // the pull curves, so a straight line misses what it meets. (A flight
  // into a wall meets nothing beyond it: the pieces lie inside.)
  Vec2 p = s.p, v = s.v;
  for (int k = 0; k < kAimFrames; ++k) {
    v = forecast_->Accelerate(p, v);
    p = p + kStep * v;
    // Every other frame: is a target still within the ball's reach in the
    // frames left (it gets no further than that from here)?
    const bool ask = (k & 1) == 1;
    const float left = ask ? forecast_->Reach(v, kAimFrames - 1 - k) : 0.0f;
    bool reachable = !ask;
    for (size_t i = 0; i < count; ++i) {
      const Target& t = *near[i];
      const float r = t.radius + kBallRadius;
      const float d2 = LengthSquared(p - t.centre);
      if (d2 < r * r) return value + (othersBall ? -aim : aim) * t.worth;
      if (!reachable) {
        const float far = r + left;
        reachable = d2 < far * far;
      }
    }
    if (!reachable) return value;
  }
  return value;
}

float Planner::Value(size_t ball, const Played& s, bool othersBall) const {
  // The same ball often ends the same way under several plans (the other
  // blade's plans, presses that find it alike): what an end is worth is
  // worked out once a strike.
  Remembered key;
  key.p = s.p;
  key.v = s.v;
  key.ball = static_cast<uint32_t>(ball) * 4u + (s.lost ? 2u : 0u) + (othersBall ? 1u : 0u);
  key.strike = strikes_;
  uint32_t x, y;
  std::memcpy(&x, &s.p.x, sizeof x);
  std::memcpy(&y, &s.v.y, sizeof y);
  const uint32_t h = (x ^ (y * 0x9E3779B1u) ^ key.ball) * 0x85EBCA6Bu;
  Remembered& slot = remembered_[h >> (32 - kRememberedBits)];
  if (slot.strike == key.strike && slot.ball == key.ball && SameBits(slot.p, key.p) && SameBits(slot.v, key.v))
    return slot.value;
  key.value = Outcome(s, othersBall);
  slot = key;
  return key.value;
}

std::array<bool, 2> Planner::Strike(const std::vector<BallView>& balls, const std::array<BladeView, 2>& blades,
                                    const std::array<bool, 2>& watch) {
  std::array<bool, 2> press = watch;
  if (!blades[0].present || !blades[1].present) return press;
  const Vec2 mid = 0.5f * (blades[0].pivot + blades[1].pivot);
  Vec2 u = blades[1].pivot - blades[0].pivot;
  const float width = Length(u);
  if (width < 0.001f) return press;
  u = (1.0f / width) * u;
  Vec2 n(-u.y, u.x);
  if (n.x * -mid.x + n.y * -mid.y < 0.0f) n = -n;
  gateMid_ = mid;
  gateIn_ = n;
  // The tips kept are those of these blades.
  for (size_t side = 0; side < 2; ++side)
    if (!SameBits(tips_[side].pivot, blades[side].pivot)) {
      tips_[side].key.fill(0);
      tips_[side].pivot = blades[side].pivot;
    }
  forecast_->ReadWalls();
  int swing = 1;
  for (const BladeView& b : blades) {
    if (b.speed <= 0.0f) return press;
    const int f = static_cast<int>(std::ceil(std::fabs(b.raisedAngle - b.restAngle) / (b.speed * kStep)));
    swing = std::max(swing, f);
  }
  // At least one whole swing, so that a press can be played out to its
  // end; at most two seconds, however slowly a blade swings.
  const int window = std::min(125, std::max(swing, static_cast<int>(t_[kHorizon] / kStep + 0.5f)));
  const float zone = kBladeLength + kBallRadius + t_[kZone];
  // A played-out ball stays near the blades: it starts within reach of
  // them soon, and the horizon ends soon after a strike sends it away.
  const float room = zone + kStrikeRoom;
  if (gateForecast_ != forecast_.get() || gateReading_ != forecast_->Reading() || !SameBits(gateWallsCentre_, mid) ||
      !(gateWallsRadius_ == room)) {
    forecast_->KeepNear(mid, room, gateWalls_);
    // The largest box about the gate, of a few sizes, with one pull in it.
    steadyLow_ = {1.0f, 1.0f};
    steadyHigh_ = {-1.0f, -1.0f};
    if (pullOver_)
      for (float half : {400.0f, 300.0f, 200.0f, 150.0f, 100.0f, 70.0f}) {
        const Vec2 low(mid.x - half, mid.y - half), high(mid.x + half, mid.y + half);
        if (pullOver_(low, high, forecast_->Sides(), steadyPull_)) {
          steadyLow_ = low;
          steadyHigh_ = high;
          break;
        }
      }
    gateForecast_ = forecast_.get();
    gateReading_ = forecast_->Reading();
    gateWallsCentre_ = mid;
    gateWallsRadius_ = room;
  }
  due_.clear();
  // What Value() kept is for the strike before (and, once the count comes
  // round, for nothing).
  if (++strikes_ == 0) {
    remembered_.fill(Remembered{});
    strikes_ = 1;
  }
  // Most balls are far from the gate: none gets nearer than the fastest's
  // reach, so a ball further than that from both blades' reach is passed
  // over with one sum (and a unit more for the rounding of the sums).
  float fastest = 0.0f;
  bool numbers = true;
  for (const BallView& ball : balls)
    if (ball.alive) {
      const float speed2 = LengthSquared(ball.velocity);
      numbers = numbers && std::isfinite(speed2);
      fastest = std::max(fastest, speed2);
    }
  const float beyond = 0.5f * width + zone + forecast_->ReachAt(std::sqrt(fastest), window) + 1.0f;
  const float beyond2 = numbers && std::isfinite(beyond) ? beyond * beyond : INFINITY;
  int firstSide = -1, firstFrame = kNever;
  for (size_t i = 0; i < balls.size(); ++i) {
    const BallView& ball = balls[i];
    if (!ball.alive || LengthSquared(ball.position - mid) > beyond2) continue;
    // When its path, left alone, first comes within each blade's reach.
    std::array<int, 2> enters{-1, -1};
    std::array<float, 2> d;
    for (size_t side = 0; side < 2; ++side) {
      d[side] = Length(ball.position - blades[side].pivot);
      if (d[side] < zone) enters[side] = 0;
    }
    if (enters[0] < 0 || enters[1] < 0) {
      if (std::min(d[0], d[1]) - zone > forecast_->Reach(ball.velocity, window)) continue;
      const Vec2* path = forecast_->Path(i, ball.position, ball.velocity, window);
      for (int k = 0; k < window && (enters[0] < 0 || enters[1] < 0); ++k)
        for (size_t side = 0; side < 2; ++side)
          if (enters[side] < 0 && LengthSquared(path[k] - blades[side].pivot) < zone * zone) enters[side] = k + 1;
      if (enters[0] < 0 && enters[1] < 0) continue;
    }
    due_.push_back({ball.position, ball.velocity, ball.othersBall, enters});
    for (size_t side = 0; side < 2; ++side)
      if (enters[side] >= 0 && enters[side] < firstFrame) {
        firstFrame = enters[side];
        firstSide = static_cast<int>(side);
      }
  }
  if (due_.empty()) return press;
  // The plan each blade follows while the other's is chosen: the watch's.
  std::array<int, 2> plan{};
  for (size_t s = 0; s < 2; ++s) {
    const BladeView& b = blades[s];
    if (watch[s])
      plan[s] = b.held ? 0 : b.changeIn;
    else
      plan[s] = b.held && b.changeIn > 0 ? 0 : kNever;
  }
  std::vector<int>& candidates = candidates_;
  std::vector<float>& value = value_;
  for (int pass = 0; pass < 2; ++pass) {
    const size_t s = static_cast<size_t>(pass == 0 ? firstSide : 1 - firstSide);
    const size_t o = 1 - s;
    const BladeView& b = blades[s];
    candidates.clear();
    if (b.held) {
      candidates.push_back(0);
      if (b.changeIn > 0) continue;  // it cannot be released yet
      for (int j = std::max(1, b.leastRelease); j < window; ++j) candidates.push_back(j);
    } else {
      for (int j = b.changeIn; j < window; ++j) candidates.push_back(j);
    }
    candidates.push_back(kNever);
    // A press long before a ball comes is as good as one just in time (the
    // blade is up and still either way), and a drop and a new swing want
    // the least release on top: while no ball comes sooner, the watch
    // decides this blade.
    const int soonest = b.held ? b.leastRelease + 2 * swing + 1 : b.changeIn + swing + 1;
    bool comes = false;
    for (const Due& ball : due_) comes = comes || (ball.enters[s] >= 0 && ball.enters[s] <= soonest);
    if (!comes) continue;
    value.assign(candidates.size(), 0.0f);
    const Vec2 pivot = b.pivot;
    for (const Due& ball : due_) {
      // The frames with this blade down, which every later press starts
      // from, and the first of them that finds the ball within its reach.
      line_.resize(static_cast<size_t>(window) + 1);
      line_[0] = {ball.p, ball.v, {blades[0].currentAngle, blades[1].currentAngle}};
      int reached = LengthSquared(ball.p - pivot) < zone * zone ? 0 : -1;
      int left = window;  // the frame the ball leaves the blades, back into play
      for (int f = 1; f <= window; ++f) {
        line_[f] = line_[f - 1];
        std::array<bool, 2> pressed{};
        pressed[o] = f - 1 >= plan[o];
        PlayFrame(line_[f], blades, pressed);
        if (reached < 0 && LengthSquared(line_[f].p - pivot) < zone * zone) reached = f;
        if (reached >= 0 && Gone(line_[f], blades, zone)) {
          left = f;
          break;
        }
      }
      // Never within this blade's reach: every plan of it plays alike.
      if (reached < 0) continue;
      const size_t number = static_cast<size_t>(&ball - due_.data());
      const float lineValue = Value(number, line_[static_cast<size_t>(left)], ball.othersBall);
      // Until the frame before the ball comes within reach the blade cannot
      // touch it, whatever it does: a plan's ball is the line's till then.
      const int untouched = reached > 0 ? reached - 1 : 0;
      // Nor can it in a frame that begins and ends with the ball beyond a
      // blade's length and a radius from the pivot (the tests PlayFrame
      // makes): a plan's ball stays the line's until the frame before the
      // ball is next that close, and a plan that finds it never that close
      // again before the line ends plays as the line.
      const int none = left + 1;
      nextClose_.resize(static_cast<size_t>(left) + 2);
      nextClose_[static_cast<size_t>(none)] = none;
      for (int f = left; f >= untouched; --f)
        nextClose_[static_cast<size_t>(f)] =
            LengthSquared(line_[static_cast<size_t>(f)].p - pivot) > kClear * kClear
                ? nextClose_[static_cast<size_t>(f) + 1]
                : f;
      // Presses that leave the blade at the same angle when the ball comes
      // (all those that have it up and still by then) play alike.
      int lastFrom = -1;
      float lastAngle = 0.0f, lastValue = 0.0f;
      for (size_t c = 0; c < candidates.size(); ++c) {
        const int j = candidates[c];
        // Pressed once the ball has gone: as if never.
        if (j >= left) {
          value[c] += lineValue;
          continue;
        }
        const int close = nextClose_[static_cast<size_t>(std::max(j, untouched))];
        if (close == none) {
          value[c] += lineValue;
          continue;
        }
        const int from = std::max(std::max(j, untouched), close - 1);
        const float angle = AngleAfter(b, j, from);
        if (from == lastFrom && angle == lastAngle) {
          value[c] += lastValue;
          continue;
        }
        Played p = line_[static_cast<size_t>(from)];
        p.angle[s] = angle;
        for (int f = from + 1; f <= window && !p.lost; ++f) {
          std::array<bool, 2> pressed{};
          pressed[s] = true;
          pressed[o] = f - 1 >= plan[o];
          PlayFrame(p, blades, pressed);
          if (Gone(p, blades, zone)) break;
        }
        lastFrom = from;
        lastAngle = angle;
        lastValue = Value(number, p, ball.othersBall);
        value[c] += lastValue;
      }
    }
    // The best plan; the watch's way when that is as good.
    const bool watchNow = watch[s];
    size_t best = 0, bestWatch = candidates.size();
    for (size_t c = 0; c < candidates.size(); ++c) {
      if (value[c] > value[best]) best = c;
      const bool now = candidates[c] == 0;
      if (now == watchNow && (bestWatch == candidates.size() || value[c] > value[bestWatch])) bestWatch = c;
    }
    if (bestWatch < candidates.size() && value[bestWatch] >= value[best] - t_[kWatchSlack]) best = bestWatch;
    plan[s] = candidates[best];
    press[s] = plan[s] == 0;
  }
  return press;
}

std::array<bool, 2> Planner::Decide(const std::vector<BallView>& balls, const std::array<BladeView, 2>& blades,
                                    const std::array<bool, 2>& watch) {
  if (t_[kHorizon] <= 0.0f) return watch;
  return Strike(balls, blades, watch);
}

}  // namespace QUILO

// The physics step.
//
// How the pieces fit: once per match frame Tick() measures the time since
// the previous frame on frameClock, caps it at 16 ms and runs Step(dt).
// Tools and tests call Step(dt) themselves so that a run is the same
// sequence of steps every time. A step works on pointer lists the entity
// registry writes afresh into storage kept here (the mover list, the
// collider list = movers first and then flippers, walls and drains, and the
// train-wall list = train walls then walls) and goes, always in this order:
//   flippers swing -> moving flippers push what they overlap -> explosions
//   push -> gravity towards the nearest side, drag, integration -> the train
//   walls' own sub-step -> the main pass.
// In the main pass each mover looks for its earliest contact within the
// step (collision.h gives the contact tests and times of impact), moves up
// to it, and resolves that one contact (BounceOffStatic against flippers,
// walls and drains, ElasticCollision against another mover); the rest of its
// step is dropped. A contact found at once (below timeEpsilon) is noted in a
// partner table so that the other mover does not resolve it a second time.
// Pairs plainly apart at the end of the step are skipped before the contact
// tests (FarApart, FarFromBox); the margin keeps every result bit for bit.
// A uniform grid (pair_grid.h) on long lists, a scan of every entry's box
// in flat rows on short ones, hands each mover only the entries that can
// pass those two tests, in list order, over circles and segments kept in
// flat arrays (PassShapes): the same pairs in the same order as the search
// of every pair, which stays as the reference
// (PhysicsWorld::pairSearch) and which a test holds the grid to byte for byte. The
// kept circles are read again after every move and every contact's rules.
// Everything here is 32-bit float and the order of every loop is the order
// of the registry, so every machine of a match computes the same arena.
//
// Where the motion departs from the plain rules, on purpose. Both mend a
// fault the long runs showed; each has a test that fails without it.
// - A mover that begins a step already sunk into a segment (a flipper or
//   another body pushed it there) meets that segment at once, at its nearest
//   point, while it moves deeper, and is let go when it moves out
//   (SweepFromInside). The swept test measures its way to the segment's side
//   lines without regard to direction and let such a ball slide through the
//   wall: pinballs left four-player arenas in about one long run in four. It
//   is taken from a few to a few hundred times in a 60 s eight-player match.
//   Test: PhysicsTest.APinballSunkIntoAWallDoesNotSlideThrough.
// - The boids' steering (ai/arena_director.cpp) divides its three
//   repulsion terms by a squared distance and its speed term by the squared
//   speed; each divisor has a floor of 1 (kFloorSquared). A boid a hair off a
//   wall's line got a steering of some 2.6 million and was flung out of the
//   arena at about 40,000 units/s; normal distances and speeds are above the
//   floor and steer as before.
//   Test: ArenaDirectorTest.SteeringStaysBoundedWhereATermWouldDivideByZero.
#include "sim/physics/physics_world.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/stopwatch.h"
#include "sim/entities/entities.h"
#include "sim/entities/flipper.h"
#include "sim/entities/gremlin.h"
#include "sim/entities/pinball.h"
#include "sim/entities/walls.h"
#include "sim/match/world.h"
#include "sim/physics/collision.h"
#include "sim/physics/pair_grid.h"
#include "sim/registry/registry.h"

namespace QUILO {

namespace {

// Spin a contact hands to a body, per unit of lever arm times speed.
constexpr float kContactSpin = 0.003f;
// A moving flipper pushes with half its angular speed times the distance
// from its pivot.
constexpr float kFlipperPush = 0.5f;

struct Found {
  float time;
  int32_t index;
  Vec2 point;
};

// A mover that starts the step already sunk into a segment (pushed there by
// a flipper or another body) is in contact at once. The swept test measures
// its way to the side lines without regard to direction and would let it
// slide through, so the contact is taken at the start, at the nearest point
// of the segment, when the motion goes deeper; moving out, it is let go.
SegmentSweep SweepFromInside(Circle c, Vec2 motion, Segment seg) {
  const Vec2 p1 = seg.Start();
  const Vec2 d = seg.End() - p1;
  const float dd = LengthSquared(d);
  float along = dd > 0.0f ? Dot(c.Centre() - p1, d) / dd : 0.0f;
  if (along < 0.0f) along = 0.0f;
  if (along > 1.0f) along = 1.0f;
  const Vec2 nearest = p1 + d * along;
  SegmentSweep r;
  r.point = nearest;
  r.fraction = Dot(motion, c.Centre() - nearest) < 0.0f ? 0.0f : -1.0f;
  return r;
}

// Pairs far apart at the end of the step are apart for the contact tests
// too; the margin of one unit is far above the rounding of those tests, so
// skipping them changes no result, it only saves the arithmetic.
constexpr float kFarMargin = 1.0f;

bool FarFromBox(Circle c, const float* box) {
  const float reach = c.radius + kFarMargin;
  return c.x < box[0] - reach || c.x > box[1] + reach || c.y < box[2] - reach || c.y > box[3] + reach;
}

// Where the segment's line runs farther from the circle's centre than its
// radius and the margin, every point of the segment does too: the contact
// test would find them apart. Compared squared, over the segment's squared
// length `dd` (0 where the shapes are too large for the margin to cover the
// rounding of the products, which leaves the pair to the contact test).
constexpr float kLineTestLimit = 1.0e5f;
constexpr float kLineTestRadius = 1.0e4f;

float LineTestLength(const Segment& s) {
  const float dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  const bool modest = std::fabs(s.x1) < kLineTestLimit && std::fabs(s.y1) < kLineTestLimit &&
                      std::fabs(s.x2) < kLineTestLimit && std::fabs(s.y2) < kLineTestLimit;
  return modest ? dx * dx + dy * dy : 0.0f;
}

bool FarFromLine(Circle c, const Segment& s, float dd) {
  if (!(dd > 0.0f) || !(c.radius < kLineTestRadius)) return false;
  const float cross = (c.x - s.x1) * (s.y2 - s.y1) - (c.y - s.y1) * (s.x2 - s.x1);
  const float reach = c.radius + kFarMargin;
  return cross * cross > reach * reach * dd;
}

bool FarApart(Circle a, Circle b) {
  const float reach = a.radius + b.radius + kFarMargin;
  return std::fabs(a.x - b.x) > reach || std::fabs(a.y - b.y) > reach;
}

// std::fmin and std::fmax as the boxes need them (a NaN side gives the
// other), without a call into the maths library: the boxes are only ever
// compared, so the sign a zero comes out with does not matter.
inline float Least(float a, float b) { return b != b ? a : (a < b ? a : b); }
inline float Most(float a, float b) { return b != b ? a : (a > b ? a : b); }

// The box of the circle a flipper's blade sweeps about its pivot, from the
// blade as it stands: a hair wider than the farther end, for the rounding of
// the turned ends at other angles.
void BoundBlade(oPhysics* flipper, const Segment& s, float* bound) {
  const Vec2 pivot = flipper->GetPosition();
  const float reach = std::sqrt(std::fmax(LengthSquared(s.Start() - pivot), LengthSquared(s.End() - pivot)));
  const float r = reach * 1.001f + 0.01f;
  bound[0] = pivot.x - r;
  bound[1] = pivot.x + r;
  bound[2] = pivot.y - r;
  bound[3] = pivot.y + r;
}

// The shapes of one pass's list, read once at its start and kept current:
// which entries are static, their segments with bounding boxes (flippers
// have swung before the pass and do not move during it, walls and drains
// never do), the circles of the moving ones, and the grid over them.
//
// A mover's circle changes when it moves and when a contact's rules run
// (a drained pinball comes back elsewhere, a swallowed one leaves play);
// the owner refreshes the one after Move and all after a response. The
// moves of every class touch only the mover itself, except a generator's,
// which can bring gremlins into play.
struct PassShapes {
  std::vector<uint8_t> isStatic;
  std::vector<Segment> segment;
  std::vector<float> box;  // min x, max x, min y, max y per entry
  std::vector<float> lineLength;  // LineTestLength of each static entry
  std::vector<Circle> circle;
  std::vector<uint8_t> placed;  // whether circle[j] is in the grid already
  // The list whose moving entries the grid holds: the same list in the next
  // step keeps them in their cells, and only those that changed cells move.
  std::vector<oPhysics*> placedList;
  std::vector<int32_t> moving;  // the indices of the moving entries
  PairGrid grid;
  std::vector<int32_t> candidates;
  std::vector<int32_t> partner;
  bool useGrid = false;
  // On a list too short for the grid, every entry's box in four flat rows
  // (a mover's circle, a segment's box), scanned whole for each mover: a
  // superset of the pairs the box tests keep, with a margin twice theirs.
  // Only while every box is finite and modest (`boxesModest`), where that
  // margin is far above the rounding; otherwise every entry is tested.
  std::vector<float> lowX, highX, lowY, highY;
  std::vector<uint8_t> near;  // Near's marks, padded to whole words of 8
  bool boxesModest = true;

  // Below this many entries the scan of every entry's box (Near) is cheaper
  // than the grid: a standard four-player match (some forty entries) spends
  // a tenth fewer instructions in all, the largest match (some two hundred
  // and fifty) two and a half times more in its step.
  static constexpr size_t kGridFrom = 96;

  // The segments the grid's boxes were made from: walls and drains never
  // move, so the boxes stand from one step to the next.
  std::vector<Segment> boxedSegments;
  bool boxesValid = false;
  // The flippers swing from step to step, but each blade stays within the
  // circle its far end sweeps about the pivot: the grid holds the box of
  // that circle (four per flipper, as `box`), and the box test at the pair
  // drops the far ones. A blade found outside its bound (another match's
  // flipper, a meddled one) has the boxes made again.
  std::vector<float> flipperBound;
  size_t boxedFlippers = 0;

  // `capacity`: the most entries the list can hold in this match, so that
  // the storage is sized once; `flippers`: how many of the static entries
  // that follow the moving ones are flippers.
  void Load(const std::vector<oPhysics*>& list, size_t capacity, size_t flippers = 0) {
    const size_t n = list.size();
    useGrid = n >= kGridFrom;
    if (isStatic.capacity() < capacity) {
      isStatic.reserve(capacity);
      segment.reserve(capacity);
      box.reserve(4 * capacity);
      lineLength.reserve(capacity);
      circle.reserve(capacity);
      placed.reserve(capacity);
      placedList.reserve(capacity);
      moving.reserve(capacity);
      partner.reserve(capacity);
      candidates.reserve(capacity);
      lowX.reserve(capacity);
      highX.reserve(capacity);
      lowY.reserve(capacity);
      highY.reserve(capacity);
      near.reserve(capacity + 8);
      grid.Reserve(capacity);
    }
    isStatic.resize(n);
    segment.resize(n);
    candidates.resize(n);
    lowX.resize(n);
    highX.resize(n);
    lowY.resize(n);
    highY.resize(n);
    near.assign((n + 7) / 8 * 8, 0);
    boxesModest = true;
    box.resize(4 * n);
    lineLength.resize(n);
    circle.resize(n);
    partner.assign(n, -1);
    size_t firstStatic = n;
    bool staticTail = true;  // every static entry after every moving one
    moving.clear();
    for (size_t j = 0; j < n; ++j) {
      isStatic[j] = list[j]->IsStatic() != 0 ? 1 : 0;
      if (!isStatic[j]) moving.push_back(static_cast<int32_t>(j));
      if (isStatic[j]) {
        if (firstStatic == n) firstStatic = j;
        const Segment s = list[j]->GetSegmentAt(0.0f);
        segment[j] = s;
        box[4 * j] = Least(s.x1, s.x2);
        box[4 * j + 1] = Most(s.x1, s.x2);
        box[4 * j + 2] = Least(s.y1, s.y2);
        box[4 * j + 3] = Most(s.y1, s.y2);
        lineLength[j] = LineTestLength(s);
        if (!useGrid) SetRow(j, box[4 * j], box[4 * j + 1], box[4 * j + 2], box[4 * j + 3]);
      } else if (firstStatic != n) {
        staticTail = false;
      }
    }
    if (!useGrid) {
      boxesValid = false;
      placed.assign(n, 0);
      placedList.clear();
      for (size_t j = 0; j < n; ++j)
        if (!isStatic[j]) Refresh(list, j);
      return;
    }
    // Flippers bounded only where the list is as the main pass makes it.
    if (!staticTail || firstStatic + flippers > n) flippers = 0;
    const size_t flipTo = firstStatic + flippers;
    bool same = staticTail && boxesValid && boxedFlippers == flippers && boxedSegments.size() == n - flipTo &&
                std::equal(boxedSegments.begin(), boxedSegments.end(),
                           segment.begin() + static_cast<std::ptrdiff_t>(flipTo),
                           [](const Segment& a, const Segment& b) {
                             return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
                           });
    for (size_t k = 0; same && k < flippers; ++k) {
      const float* b = &box[4 * (firstStatic + k)];
      const float* bound = &flipperBound[4 * k];
      same = b[0] >= bound[0] && b[1] <= bound[1] && b[2] >= bound[2] && b[3] <= bound[3];
    }
    if (same && list == placedList) {
      // The circles stay where the last pass left them (circle, placed).
    } else if (same) {
      grid.ResetCircles(n, static_cast<int32_t>(firstStatic));
      placed.assign(n, 0);
    } else {
      placed.assign(n, 0);
      grid.Reset(n);
      const size_t base = staticTail ? firstStatic : 0;
      grid.ResetCircles(n, static_cast<int32_t>(base));
      flipperBound.resize(4 * flippers);
      for (size_t k = 0; k < flippers; ++k) BoundBlade(list[firstStatic + k], segment[firstStatic + k], &flipperBound[4 * k]);
      for (size_t j = 0; j < n; ++j) {
        if (!isStatic[j]) continue;
        const bool flipper = j >= firstStatic && j < flipTo;
        const float* b = flipper ? &flipperBound[4 * (j - firstStatic)] : &box[4 * j];
        grid.AddBox(static_cast<int32_t>(j), b[0], b[1], b[2], b[3]);
      }
      boxesValid = staticTail;
      boxedFlippers = flippers;
      if (staticTail)
        boxedSegments.assign(segment.begin() + static_cast<std::ptrdiff_t>(flipTo), segment.end());
    }
    placedList.assign(list.begin(), list.end());
    for (size_t j = 0; j < n; ++j)
      if (!isStatic[j]) Refresh(list, j);
  }

  static constexpr float kModest = 1.0e5f;

  void SetRow(size_t j, float x0, float x1, float y0, float y1) {
    lowX[j] = x0;
    highX[j] = x1;
    lowY[j] = y0;
    highY[j] = y1;
    // NaN fails every comparison, so it counts as not modest.
    const bool modest = x0 > -kModest && x1 < kModest && y0 > -kModest && y1 < kModest;
    boxesModest = boxesModest && modest;
  }

  void Place(size_t j, Circle c) {
    if (useGrid) {
      grid.PlaceCircle(static_cast<int32_t>(j), c);
    } else {
      SetRow(j, c.x - c.radius, c.x + c.radius, c.y - c.radius, c.y + c.radius);
    }
  }

  void Refresh(const std::vector<oPhysics*>& list, size_t j) {
    const Circle c = list[j]->GetCircleAt(0.0f);
    if (!(c == circle[j] && placed[j])) Place(j, c);
    circle[j] = c;
    placed[j] = 1;
  }

  // A moving entry placed already: placed again only when it changed.
  void RefreshOne(const std::vector<oPhysics*>& list, size_t k) {
    const Circle c = list[k]->GetCircleAt(0.0f);
    const bool same = c == circle[k];
    circle[k] = c;  // the exact bits, signed zeros included
    if (!same) Place(k, c);
  }

  // Every moving entry, all placed already: only a changed one is placed.
  void RefreshAll(const std::vector<oPhysics*>& list) {
    for (const int32_t j : moving) {
      const size_t k = static_cast<size_t>(j);
      const Circle c = list[k]->GetCircleAt(0.0f);
      const bool same = c == circle[k];
      circle[k] = c;  // the exact bits, signed zeros included
      if (!same) Place(k, c);
    }
  }

  // The entries whose rows come within `reach` of the point, in ascending
  // order, into `candidates`; returns how many.
  size_t Near(float x, float y, float reach) {
    const float x0 = x - reach, x1 = x + reach, y0 = y - reach, y1 = y + reach;
    const size_t n = lowX.size();
    // Marks first, in one pass the compiler runs four entries at a time; then
    // the marked ones, eight marks to a word.
    const float* lx = lowX.data();
    const float* hx = highX.data();
    const float* ly = lowY.data();
    const float* hy = highY.data();
    uint8_t* mark = near.data();
    for (size_t j = 0; j < n; ++j)
      mark[j] = static_cast<uint8_t>((lx[j] <= x1) & (hx[j] >= x0) & (ly[j] <= y1) & (hy[j] >= y0));
    int32_t* out = candidates.data();
    size_t count = 0;
    for (size_t w = 0; w < n; w += 8) {
      uint64_t word;
      std::memcpy(&word, mark + w, sizeof word);
      while (word != 0) {
        out[count++] = static_cast<int32_t>(w + static_cast<size_t>(std::countr_zero(word) >> 3));
        word &= word - 1;
      }
    }
    return count;
  }
};

// The earliest contact of a mover (circle `now`, `velocity`, circle `atEnd`
// at the end of the step) found so far in `best`, tested against one more
// entry. Both searches below go through here in ascending index order.
inline void ConsiderMover(Found& best, Circle now, Vec2 velocity, Circle atEnd, Circle other,
                          int32_t index, float dt, float tolerance) {
  if (FarApart(atEnd, other)) return;
  const CircleSweep s = SweepCircleCircle(now, velocity, dt, other, tolerance);
  if (s.hit && s.time < best.time) best = {s.time, index, s.point};
}

inline void ConsiderStatic(Found& best, Circle now, Vec2 velocity, Circle atEnd, Segment seg,
                           const float* box, int32_t index, float dt, float tolerance,
                           float lineLength = 0.0f) {
  if (FarFromBox(atEnd, box) || FarFromLine(atEnd, seg, lineLength)) return;
  const Contact contact = CircleSegmentContact(atEnd, seg, tolerance);
  if (contact.result == Overlapping) {
    const SegmentSweep s = CircleSegmentContact(now, seg, tolerance).result == Overlapping
                               ? SweepFromInside(now, velocity * dt, seg)
                               : SweepCircleSegment(now, velocity * dt, seg);
    if (s.fraction >= 0.0f && s.fraction * dt < best.time) best = {s.fraction * dt, index, s.point};
  } else if (contact.result == Touching) {
    // A resting contact: remembered, never answered with a bounce.
    if (best.time == dt) {
      best.index = index;
      best.point = contact.point;
    }
  }
}

// The earliest contact of `mover` (index i of `list`) within dt, by every
// pair in list order: the reference. Static entities are tested by their
// segment, moving ones by their circle. `skipStatics` says whether the skip
// of i and of the partner applies to static entities too (main pass) or
// only to movers (train-wall sub-step).
Found EarliestContactAllPairs(const std::vector<oPhysics*>& list, const PassShapes& shapes, size_t i,
                              float dt, float tolerance, bool skipStatics) {
  oPhysics* m = list[i];
  Found best{dt, -1, {}};
  const Circle now = m->GetCircleAt(0.0f);
  const Vec2 velocity = m->GetVelocity();
  const Circle atEnd = m->GetCircleAt(dt);
  const int32_t self = static_cast<int32_t>(i);
  const int32_t partner = shapes.partner[i];
  for (size_t j = 0; j < list.size(); ++j) {
    const bool isStatic = shapes.isStatic[j] != 0;
    const int32_t index = static_cast<int32_t>(j);
    if (!isStatic || skipStatics) {
      if (index == self || index == partner) continue;
    }
    if (!isStatic) {
      ConsiderMover(best, now, velocity, atEnd, list[j]->GetCircleAt(0.0f), index, dt, tolerance);
    } else {
      ConsiderStatic(best, now, velocity, atEnd, shapes.segment[j], &shapes.box[4 * j], index, dt,
                     tolerance);
    }
  }
  return best;
}

// The same search over the kept shapes: the grid's candidates on a long
// list, every entry on a short one (where the grid costs more than it saves).
Found EarliestContact(PairSearch search, const std::vector<oPhysics*>& list, PassShapes& shapes, size_t i,
                      float dt, float tolerance, bool skipStatics) {
  if (search == PairSearch::AllPairs)
    return EarliestContactAllPairs(list, shapes, i, dt, tolerance, skipStatics);
  oPhysics* m = list[i];
  const Circle atEnd = m->GetCircleAt(dt);
  const Circle now = shapes.circle[i];
  const Vec2 velocity = m->GetVelocity();
  const int32_t self = static_cast<int32_t>(i);
  const int32_t partner = shapes.partner[i];
  Found best{dt, -1, {}};
  auto consider = [&](int32_t index) {
    const size_t j = static_cast<size_t>(index);
    const bool isStatic = shapes.isStatic[j] != 0;
    if (!isStatic || skipStatics) {
      if (index == self || index == partner) return;
    }
    if (!isStatic) {
      ConsiderMover(best, now, velocity, atEnd, shapes.circle[j], index, dt, tolerance);
    } else {
      ConsiderStatic(best, now, velocity, atEnd, shapes.segment[j], &shapes.box[4 * j], index, dt,
                     tolerance, shapes.lineLength[j]);
    }
  };
  if (shapes.useGrid && !shapes.grid.SawNonFinite() &&
      shapes.grid.Query(atEnd.x, atEnd.y, atEnd.radius, kFarMargin, shapes.candidates)) {
    // The candidates come in list order.
    for (const int32_t index : shapes.candidates) consider(index);
  } else if (!shapes.useGrid && shapes.boxesModest && std::fabs(atEnd.x) < PassShapes::kModest &&
             std::fabs(atEnd.y) < PassShapes::kModest && atEnd.radius < PassShapes::kModest) {
    const size_t count = shapes.Near(atEnd.x, atEnd.y, atEnd.radius + 2.0f * kFarMargin);
    for (size_t k = 0; k < count; ++k) consider(shapes.candidates[k]);
  } else {
    for (size_t j = 0; j < list.size(); ++j) consider(static_cast<int32_t>(j));
  }
  return best;
}

// Moves the mover to its contact and answers the contact. The two bodies
// in contact are read again after the contact's rules; every body only when
// those rules placed one (BodyPlacements).
void Resolve(MatchWorld& world, const std::vector<oPhysics*>& list, PassShapes& shapes, size_t i,
             const Found& f, float dt, float timeEpsilon) {
  oPhysics* m = list[i];
  m->Move(world, f.time);
  if (m->GetType() == kGenerator) {
    shapes.RefreshAll(list);
  } else {
    shapes.Refresh(list, i);
  }
  if (f.index < 0) return;
  if (f.time < timeEpsilon) shapes.partner[static_cast<size_t>(f.index)] = static_cast<int32_t>(i);
  if (!(f.time < dt)) return;
  const size_t j = static_cast<size_t>(f.index);
  oPhysics* other = list[j];
  const uint32_t placements = BodyPlacements();
  const bool otherStatic = other->IsStatic() != 0;
  if (otherStatic) {
    PhysicsWorld::BounceOffStatic(world, m, other, f.point);
  } else {
    PhysicsWorld::ElasticCollision(world, m, other, f.point);
  }
  if (BodyPlacements() != placements) {
    shapes.RefreshAll(list);
    return;
  }
  shapes.RefreshOne(list, i);
  if (!otherStatic && shapes.isStatic[j] == 0) shapes.RefreshOne(list, j);
}

}  // namespace

// The lists and shapes of the passes, kept from step to step so that a
// running match allocates nothing.
struct PhysicsWorld::StepBuffers {
  std::vector<oPhysics*> movers;
  std::vector<oPhysics*> colliders;
  std::vector<oPhysics*> cwalls;
  PassShapes main;
  PassShapes cwall;
  std::vector<Circle> pinballCircle;
  std::vector<uint8_t> pinballAlive;
  // The alive pinballs in order of x (with their x), and those whose circle
  // is not finite and modest, which every train wall is tested against.
  std::vector<int32_t> pinballByX;
  std::vector<float> pinballX;
  std::vector<int32_t> pinballOdd;
  std::vector<int32_t> pinballNear;
  float pinballReach = 0.0f;
};

namespace {

float CappedStep(float dt) {
  // A broken clock reading moves nothing rather than everything.
  if (!(dt > 0.0f)) return 0.0f;
  return dt > PhysicsWorld::kMaxStep ? PhysicsWorld::kMaxStep : dt;
}

}  // namespace

PhysicsWorld::PhysicsWorld(MatchWorld& world)
    : world_(world), registry_(world.registry), buffers_(std::make_unique<StepBuffers>()) {}
PhysicsWorld::~PhysicsWorld() = default;


void PhysicsWorld::Initialise() { Initialise(kDefaultGravity, kDefaultDrag); }

void PhysicsWorld::Initialise(float gravityValue, float dragValue) {
  timeEpsilon = 0.001f;
  contactTolerance = 0.1f;
  gravity = gravityValue;
  drag = dragValue;
  started = 0;
}

void PhysicsWorld::Tick() {
  if (!started) {
    started = 1;
    frameClock.Restart(0);
  }
  Step();
}

void PhysicsWorld::Step() {
  const uint32_t elapsed = frameClock.Elapsed();
  frameClock.Restart();
  Step(static_cast<float>(Stopwatch::ToSeconds(elapsed)));
}

void PhysicsWorld::Step(float requested) {
  const float dt = CappedStep(requested);
  EntityRegistry& registry = registry_;
  StepBuffers& buffers = *buffers_;
  std::vector<oPhysics*>& movers = buffers.movers;
  // Everything that can ever be in the lists, so that they are sized once.
  const size_t allMovers = registry.Bumpers().size() + registry.Pinballs().size() +
                           registry.Boids().size() + registry.Gremlins().size() +
                           registry.Generators().size();
  const size_t allColliders =
      allMovers + registry.Flippers().size() + registry.Walls().size() + registry.Drains().size();
  buffers.movers.reserve(allMovers);
  buffers.colliders.reserve(allColliders);
  registry.MoverList(movers);

  for (Flipper& flipper : registry.Flippers()) flipper.Move(world_, dt);

  // Only a swinging blade pushes; a blade at rest is an ordinary static
  // collider of the main pass.
  for (Flipper& flipper : registry.Flippers()) {
    if (!flipper.IsMoving()) continue;
    const Segment blade = flipper.GetSegmentAt(0.0f);
    const float box[4] = {Least(blade.x1, blade.x2), Most(blade.x1, blade.x2), Least(blade.y1, blade.y2),
                          Most(blade.y1, blade.y2)};
    const float bladeLength = LineTestLength(blade);
    for (oPhysics* e : movers) {
      if (e->IsStatic() != 0) continue;
      const Circle now = e->GetCircleAt(0.0f);
      if (FarFromBox(now, box) || FarFromLine(now, blade, bladeLength)) continue;
      if (CircleSegmentContact(now, blade, contactTolerance).result != Overlapping) continue;
      const Vec2 p1 = blade.Start();
      const Vec2 d = blade.End() - p1;
      const Circle circle = e->GetCircle();
      const Vec2 c = circle.Centre();
      const float dd = LengthSquared(d);
      const Vec2 f = dd > 0.0f ? p1 + d * (Dot(c - p1, d) / dd) : p1;
      Vec2 u = c - f;
      const float length = Normalize(u);
      e->SetPosition(c + u * (circle.radius - length));
      const float s = kFlipperPush * std::fabs(flipper.GetSpin()) * Length(p1 - f);
      e->SetVelocity(e->GetVelocity() + u * s);
      e->OnCollision(world_, &flipper);
    }
  }

  for (Explosion& explosion : registry.Explosions()) {
    if (!(explosion.strength > 0.0f)) continue;
    for (oPhysics* e : movers) {
      if (e->GetType() == kGremlin) continue;
      Vec2 push;
      if (explosion.PushOn(e, push)) e->AddForce(push);
    }
    explosion.Fade();
  }

  std::vector<oPhysics*>& colliders = buffers.colliders;
  registry.ColliderList(colliders);
  for (oPhysics* e : movers) {
    if (e->GetType() == kPinball) e->AddForce(SideDirection(e->GetPosition(), world_.settings.arena) * gravity);
    e->AddForce(-drag * e->GetVelocity());
    e->ApplyForces(dt);
    e->ClearForces();
  }

  StepCWalls(dt);

  // The movers at the head of the collider list: the same as `movers`
  // unless a contact above brought an entity into play, which then moves too.
  const size_t moverCount =
      colliders.size() - registry.Flippers().size() - registry.Walls().size() - registry.Drains().size();
  PassShapes& shapes = buffers.main;
  shapes.Load(colliders, allColliders, registry.Flippers().size());
  for (size_t i = 0; i < moverCount; ++i) {
    if (shapes.isStatic[i] != 0) continue;
    const Found f = EarliestContact(pairSearch, colliders, shapes, i, dt, contactTolerance, true);
    Resolve(world_, colliders, shapes, i, f, dt, timeEpsilon);
  }
}

void PhysicsWorld::StepCWalls(float dt) {
  EntityRegistry& registry = registry_;
  StepBuffers& buffers = *buffers_;
  // Walls are inert in this sub-step (no force moves them, a pinball over
  // one tells it nothing): without a train wall there is nothing to do.
  const bool grid = pairSearch == PairSearch::Grid;
  if (grid && registry.CWalls().empty()) return;
  std::vector<oPhysics*>& list = buffers.cwalls;
  registry.CWallList(list);
  for (oPhysics* e : list) {
    e->AddForce(-drag * e->GetVelocity());
    e->ApplyForces(dt);
  }
  // Train walls come first; the walls behind them are only collided with.
  PassShapes& shapes = buffers.cwall;
  shapes.Load(list, list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    if (shapes.isStatic[i] != 0) break;
    const Found f = EarliestContact(pairSearch, list, shapes, i, dt, contactTolerance, false);
    Resolve(world_, list, shapes, i, f, dt, timeEpsilon);
    list[i]->ClearForces();
  }

  // Pinballs pass through train walls; only the train wall learns of it.
  std::vector<Pinball>& pinballs = registry.Pinballs();
  if (!grid) {
    for (oPhysics* x : list) {
      for (Pinball& p : pinballs) {
        if (!p.IsAlive()) continue;
        if (CircleCircleContact(x->GetCircleAt(0.0f), p.GetCircleAt(0.0f), contactTolerance).result ==
            Overlapping)
          x->OnCollision(world_, &p);
      }
    }
    return;
  }
  // The same pairs over kept circles; a train wall's rules that placed a
  // body may have changed anything, so everything is read again after
  // those. Each train wall looks only at the pinballs whose x lies within
  // reach of its own (found in the pinballs sorted by x), in ascending
  // order: a superset of the pairs that pass FarApart, so the same contacts
  // in the same order.
  std::vector<Circle>& circle = buffers.pinballCircle;
  std::vector<uint8_t>& alive = buffers.pinballAlive;
  std::vector<int32_t>& byX = buffers.pinballByX;
  std::vector<float>& xs = buffers.pinballX;
  std::vector<int32_t>& odd = buffers.pinballOdd;
  std::vector<int32_t>& near = buffers.pinballNear;
  constexpr float kModest = 1.0e5f;
  if (byX.capacity() < pinballs.size()) {
    byX.reserve(pinballs.size());
    xs.reserve(pinballs.size());
    odd.reserve(pinballs.size());
    near.reserve(pinballs.size());
  }
  auto readPinballs = [&] {
    circle.resize(pinballs.size());
    alive.resize(pinballs.size());
    byX.clear();
    odd.clear();
    float widest = 0.0f;
    for (size_t k = 0; k < pinballs.size(); ++k) {
      alive[k] = pinballs[k].IsAlive() ? 1 : 0;
      circle[k] = pinballs[k].GetCircleAt(0.0f);
      if (!alive[k]) continue;
      const Circle& c = circle[k];
      // NaN fails these comparisons, so it goes with the odd ones.
      if (std::fabs(c.x) < kModest && c.radius >= 0.0f && c.radius < kModest) {
        byX.push_back(static_cast<int32_t>(k));
        widest = std::max(widest, c.radius);
      } else {
        odd.push_back(static_cast<int32_t>(k));
      }
    }
    std::sort(byX.begin(), byX.end(), [&](int32_t a, int32_t b) {
      const float xa = circle[static_cast<size_t>(a)].x, xb = circle[static_cast<size_t>(b)].x;
      return xa < xb || (xa == xb && a < b);
    });
    xs.resize(byX.size());
    for (size_t k = 0; k < byX.size(); ++k) xs[k] = circle[static_cast<size_t>(byX[k])].x;
    // Twice FarApart's margin: far above the rounding at modest sizes.
    buffers.pinballReach = widest + 2.0f * kFarMargin;
  };
  // The alive pinballs from `from` on that train wall circle `xc` may reach.
  auto gather = [&](Circle xc, int32_t from) {
    near.clear();
    if (std::fabs(xc.x) < kModest && xc.radius >= 0.0f && xc.radius < kModest) {
      const float reach = xc.radius + buffers.pinballReach;
      const auto lo = std::lower_bound(xs.begin(), xs.end(), xc.x - reach);
      const auto hi = std::upper_bound(lo, xs.end(), xc.x + reach);
      for (auto it = lo; it != hi; ++it) {
        const int32_t k = byX[static_cast<size_t>(it - xs.begin())];
        if (k >= from) near.push_back(k);
      }
      for (const int32_t k : odd)
        if (k >= from) near.push_back(k);
      std::sort(near.begin(), near.end());
    } else {
      for (size_t k = static_cast<size_t>(from); k < pinballs.size(); ++k)
        if (alive[k]) near.push_back(static_cast<int32_t>(k));
    }
  };
  readPinballs();
  // The train walls head the list; the walls after them are inert.
  const size_t trains = std::min(registry.CWalls().size(), list.size());
  for (size_t t = 0; t < trains; ++t) {
    oPhysics* x = list[t];
    Circle xc = x->GetCircleAt(0.0f);
    gather(xc, 0);
    for (size_t n = 0; n < near.size(); ++n) {
      const size_t k = static_cast<size_t>(near[n]);
      if (!alive[k] || FarApart(xc, circle[k])) continue;
      if (CircleCircleContact(xc, circle[k], contactTolerance).result != Overlapping) continue;
      const uint32_t placements = BodyPlacements();
      x->OnCollision(world_, &pinballs[k]);
      // Only rules that placed a body (BodyPlacements) can have moved one.
      if (BodyPlacements() == placements) continue;
      readPinballs();
      xc = x->GetCircleAt(0.0f);
      gather(xc, static_cast<int32_t>(k) + 1);
      n = static_cast<size_t>(-1);  // the loop's ++ starts the new list at its head
    }
  }
}

float PhysicsWorld::RestitutionFor(Material a, Material b) {
  if (a == b) {
    switch (a) {
      case Material::kPinball: return 0.9f;
      case Material::kFlipper: return 0.5f;
      case Material::kBumper: return 0.7f;
      case Material::kSpare3: return 0.3f;
      case Material::kSpare4: return 0.2f;
      case Material::kSpare5: return 0.3f;
      case Material::kWall: return 0.1f;
      default: return 0.6f;
    }
  }
  // Pinball-like material against flipper-like or wall-like, either way.
  const auto ballAgainstFirm = [](Material ball, Material other) {
    return ball == Material::kPinball && (other == Material::kFlipper || other == Material::kWall);
  };
  if (ballAgainstFirm(a, b) || ballAgainstFirm(b, a)) return 0.8f;
  return 0.6f;
}


Vec2 PhysicsWorld::SideDirection(Vec2 point, int32_t sides) { return SideDirectionAt(point, sides); }

bool PhysicsWorld::SideDirectionOver(Vec2 low, Vec2 high, int32_t sides, Vec2& direction) {
  // Each test above is of a sum of the point's coordinates times fixed
  // numbers; rounded as it is, such a sum only grows (or only falls) as one
  // coordinate grows, so over a box it is largest and smallest at corners.
  // And each direction is reached by one path of tests alone. So when the
  // four corners get one direction, every point of the box takes their
  // path of tests and gets it too.
  if (!(low.x <= high.x && low.y <= high.y)) return false;
  const Vec2 d = SideDirection(low, sides);
  const Vec2 corners[3] = {{high.x, low.y}, {low.x, high.y}, high};
  for (const Vec2& c : corners) {
    const Vec2 e = SideDirection(c, sides);
    if (std::memcmp(&d, &e, sizeof d) != 0) return false;
  }
  direction = d;
  return true;
}

void PhysicsWorld::BounceOffStatic(MatchWorld& world, oPhysics* m, oPhysics* s, Vec2 q) {
  const Segment seg = s->GetSegmentAt(0.0f);
  const Vec2 c = m->GetCircle().Centre();
  const Vec2 v = m->GetVelocity();
  const Vec2 n = c - q;
  const float nn = LengthSquared(n);
  // A centre on the contact point gives no mirror line: send it straight back.
  const Vec2 mirrored = nn > 0.0f ? v - 2.0f * n * (Dot(v, n) / nn) : -v;
  m->SetVelocity(RestitutionFor(m->GetMaterial(), s->GetMaterial()) * mirrored);

  Vec2 along = seg.End() - seg.Start();
  Normalize(along);
  const float sp = Dot(v, along);
  const Vec2 r = m->GetPosition() - q;
  m->SetSpin(m->GetSpin() + kContactSpin * (r.x * sp * along.y - r.y * sp * along.x));

  m->OnCollision(world, s);
  s->OnCollision(world, m);
}

void PhysicsWorld::ElasticCollision(MatchWorld& world, oPhysics* a, oPhysics* b, Vec2 q) {
  const float ma = a->GetMass();
  const float mb = b->GetMass();
  const Vec2 ra = a->GetPosition() - q;
  Vec2 n = ra;
  Normalize(n);
  const Vec2 rb = b->GetPosition() - q;
  const Vec2 va = a->GetVelocity();
  const Vec2 vb = b->GetVelocity();

  // Each body's spin is driven by the other's velocity; both read first.
  const float spinA = a->GetSpin();
  const float spinB = b->GetSpin();
  a->SetSpin(spinA + kContactSpin * Cross(ra, vb));
  b->SetSpin(spinB + kContactSpin * Cross(rb, va));

  const float ua = Dot(va, n);
  const float ub = Dot(vb, n);
  const float ua2 = ((ma - mb) * ua + 2.0f * mb * ub) / (ma + mb);
  const float ub2 = (ma * (ua - ua2) + mb * ub) / mb;
  a->SetVelocity(va + n * (ua2 - ua));
  b->SetVelocity(vb + n * (ub2 - ub));

  a->OnCollision(world, b);
  b->OnCollision(world, a);
}

}  // namespace QUILO

#include "sim/physics/collision.h"

#include <gtest/gtest.h>

#include <cmath>

namespace QUILO {
namespace {

TEST(ContactTest, CircleCircleBandIsOnTheDifferenceOfSquares) {
  struct Case {
    float apart;
    ContactResult expected;
  } cases[] = {
      {22.0f, Touching},      // radii 10 + 12
      {22.049f, Apart},       // 486.16: within 0.1 in distance, not in squares
      {21.9f, Overlapping},   // 484 - 479.61 = 4.39, beyond the band
      {22.01f, Apart},        // 484 - 484.44 = -0.44
      {5.0f, Overlapping},
      {40.0f, Apart},
  };
  for (const Case& c : cases) {
    const Contact r = CircleCircleContact({10.0f, 0.0f, 0.0f}, {12.0f, c.apart, 0.0f});
    EXPECT_EQ(r.result, c.expected) << "centres " << c.apart << " apart";
    if (c.expected == Touching) {
      EXPECT_EQ(r.point, Vec2(10.0f, 0.0f)) << "on A's rim facing B";
    }
  }
}

TEST(ContactTest, CircleSegmentBandIsOnTheDistance) {
  const Segment wall{-100.0f, 0.0f, 100.0f, 0.0f};
  struct Case {
    Vec2 centre;
    ContactResult expected;
    Vec2 point;
  } cases[] = {
      {{30.0f, 11.95f}, Touching, {30.0f, 0.0f}},  // foot of the perpendicular
      {{30.0f, -11.95f}, Touching, {30.0f, 0.0f}},
      {{30.0f, 11.85f}, Overlapping, {}},
      {{30.0f, 12.05f}, Apart, {}},
      // Beyond an end the nearer endpoint counts.
      {{111.95f, 0.0f}, Touching, {100.0f, 0.0f}},
      {{-111.95f, 0.0f}, Touching, {-100.0f, 0.0f}},
      {{108.0f, 6.0f}, Overlapping, {}},  // 10 from the end
      {{109.0f, 9.0f}, Apart, {}},        // 12.7 from the end, 9 from the line
  };
  for (const Case& c : cases) {
    const Contact r = CircleSegmentContact({12.0f, c.centre.x, c.centre.y}, wall);
    EXPECT_EQ(r.result, c.expected) << c.centre.x << ", " << c.centre.y;
    if (c.expected == Touching) {
      EXPECT_NEAR(r.point.x, c.point.x, 1e-4f);
      EXPECT_NEAR(r.point.y, c.point.y, 1e-4f);
    }
  }
}

TEST(ContactTest, NormalizeLeavesTinyVectorsAlone) {
  Vec2 v{3.0f, 4.0f};
  EXPECT_FLOAT_EQ(Normalize(v), 5.0f);
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  Vec2 tiny{0.000005f, 0.0f};
  EXPECT_EQ(Normalize(tiny), 0.0f);
  EXPECT_EQ(tiny, Vec2(0.000005f, 0.0f));
}

TEST(LineTest, IntersectionsOfParallelLinesAreNotFound) {
  const Line vertical = LineThrough({5, -1}, {5, 7});
  const Line flat = LineThrough({0, 3}, {10, 3});
  const Line flat2 = LineThrough({0, -2}, {10, -2});
  const Line rising = LineThrough({0, 0}, {1, 2});
  const Line rising2 = LineThrough({0, 5}, {1, 7});  // same slope 2
  ASSERT_EQ(vertical.vertical, 1);
  EXPECT_EQ(vertical.x, 5.0f);

  LineIntersection r = IntersectLines(vertical, flat);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.point, Vec2(5.0f, 3.0f));
  r = IntersectLines(flat, vertical);
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.point, Vec2(5.0f, 3.0f));
  r = IntersectLines(rising, flat);
  EXPECT_TRUE(r.found);
  EXPECT_FLOAT_EQ(r.point.x, 1.5f);

  for (auto [a, b] : {std::pair{flat, flat2}, std::pair{vertical, vertical}, std::pair{rising, rising2}}) {
    r = IntersectLines(a, b);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.point, Vec2(0.0f, 0.0f));
  }
}

TEST(LineTest, LineCircleIntersections) {
  // A vertical tangent: found, both points the same.
  LineCircleIntersection r = IntersectLineCircle(LineThrough({10, 0}, {10, 1}), {10.0f, 0.0f, 5.0f});
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.first, Vec2(10.0f, 5.0f));
  EXPECT_EQ(r.first, r.second);
  // Vertical miss: not found, both points on the line at y 0.
  r = IntersectLineCircle(LineThrough({11, 0}, {11, 1}), {10.0f, 0.0f, 5.0f});
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.first, Vec2(11.0f, 0.0f));
  // A slanted line through the centre: first has the larger x.
  r = IntersectLineCircle(LineThrough({0, 0}, {1, 1}), {std::sqrt(2.0f), 0.0f, 0.0f});
  EXPECT_TRUE(r.found);
  EXPECT_NEAR(r.first.x, 1.0f, 1e-5f);
  EXPECT_NEAR(r.first.y, 1.0f, 1e-5f);
  EXPECT_NEAR(r.second.x, -1.0f, 1e-5f);
  r = IntersectLineCircle(LineThrough({0, 5}, {1, 6}), {1.0f, 0.0f, 0.0f});
  EXPECT_FALSE(r.found);
}

TEST(ImpactTest, NearestRootBeforeOrAfterNow) {
  struct Case {
    const char* what;
    Vec2 pA, vA, pB, vB;
    float expected;
  } cases[] = {
      {"approaching", {0, 0}, {10, 0}, {10, 0}, {0, 0}, 0.8f},
      {"both moving", {0, 0}, {5, 0}, {10, 0}, {-5, 0}, 0.8f},
      // Overlapping and still closing: they touched 0.1 s ago.
      {"overlap closing", {0, 0}, {10, 0}, {1, 0}, {0, 0}, -0.1f},
      // Overlapping and separating: touching again in 0.1 s, 0.3 s ago.
      {"overlap separating", {0, 0}, {-10, 0}, {1, 0}, {0, 0}, 0.1f},
      // Closest now: the roots tie in size and the later one is taken.
      {"tie", {0, 0}, {0, 10}, {1, 0}, {0, 0}, std::sqrt(3.0f) / 10.0f},
      {"never", {0, 0}, {10, 0}, {0, 5}, {0, 0}, -1.0f},
      {"no motion", {0, 0}, {3, 3}, {1, 0}, {3, 3}, -1.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(SolveImpactTime(c.pA, c.vA, 1.0f, c.pB, c.vB, 1.0f), c.expected, 1e-5f) << c.what;
}

TEST(SweepTest, CircleAgainstCircle) {
  const Circle other{12.0f, 40.0f, 0.0f};
  // Overlap at the end of the step: hit at the moment of touching.
  CircleSweep s = SweepCircleCircle({12.0f, 0.0f, 0.0f}, {100.0f, 0.0f}, 0.2f, other);
  EXPECT_TRUE(s.hit);
  EXPECT_NEAR(s.time, 0.16f, 1e-5f);
  EXPECT_NEAR(s.point.x, 28.0f, 1e-3f);
  // Apart at the end: no hit.
  EXPECT_FALSE(SweepCircleCircle({12.0f, 0.0f, 0.0f}, {100.0f, 0.0f}, 0.1f, other).hit);
  // Touching at the end: hit at dt.
  s = SweepCircleCircle({12.0f, 0.0f, 0.0f}, {100.0f, 0.0f}, 0.16f, other);
  EXPECT_TRUE(s.hit);
  EXPECT_EQ(s.time, 0.16f);
  // Already overlapping and moving deeper: the touching moment is in the past.
  s = SweepCircleCircle({12.0f, 20.0f, 0.0f}, {100.0f, 0.0f}, 0.016f, other);
  EXPECT_TRUE(s.hit);
  EXPECT_NEAR(s.time, -0.04f, 1e-5f);
  // Overlapping but not moving: no usable root.
  EXPECT_FALSE(SweepCircleCircle({12.0f, 30.0f, 0.0f}, {0.0f, 0.0f}, 0.016f, other).hit);
}

// The first fraction of the motion at which the circle comes within its
// radius of the segment, by fine sampling: what the sweep must not beat.
float TrueFirstContact(Circle c, Vec2 m, Segment s) {
  for (int k = 0; k <= 100000; ++k) {
    const float f = static_cast<float>(k) / 100000.0f;
    const Vec2 p = c.Centre() + f * m;
    if (CircleSegmentContact({c.radius, p.x, p.y}, s, 0.0f).result != Apart) return f;
  }
  return 2.0f;
}

TEST(SweepTest, CircleAgainstSegmentFindsTheFirstContact) {
  const Segment wall{-100.0f, 0.0f, 100.0f, 0.0f};
  struct Case {
    const char* what;
    Vec2 centre;
    Vec2 motion;
    Segment segment;
    Vec2 point;
  } cases[] = {
      {"head on", {0, 50}, {0, -100}, wall, {0, 0}},
      {"from below", {20, -50}, {0, 100}, wall, {20, 0}},
      {"slanted", {-30, 40}, {60, -80}, wall, {-9, 0}},
      {"vertical wall", {-50, 10}, {100, 0}, {0, -100, 0, 100}, {0, 10}},
      {"diagonal wall", {0, 40}, {0, -80}, {-50, -50, 50, 50}, {8.485281f, 8.485281f}},
      // One round end crossed and the near line reached first:
      {"end cap only", {105, 50}, {0, -100}, wall, {100, 0}},
      {"near line beside the end", {95, 50}, {0, -100}, wall, {95, 0}},
      {"end cap from beyond", {130, 5}, {-100, -20}, wall, {100, 0}},
      {"cap before the line", {125, 3}, {-100, -10}, wall, {100, 0}},
  };
  for (const Case& c : cases) {
    const Circle circle{12.0f, c.centre.x, c.centre.y};
    const SegmentSweep s = SweepCircleSegment(circle, c.motion, c.segment);
    const float expected = TrueFirstContact(circle, c.motion, c.segment);
    EXPECT_NEAR(s.fraction, expected, 2e-4f) << c.what;
    EXPECT_NEAR(s.point.x, c.point.x, 1e-3f) << c.what;
    EXPECT_NEAR(s.point.y, c.point.y, 1e-3f) << c.what;
  }
  // The worked numbers of the head-on case.
  const SegmentSweep s = SweepCircleSegment({12.0f, 0.0f, 50.0f}, {0.0f, -100.0f}, wall);
  EXPECT_EQ(s.point, Vec2(0.0f, 0.0f));
  EXPECT_FLOAT_EQ(s.fraction, 0.38f);
}

TEST(SweepTest, DegenerateSweepsNeverGiveAnEarlyOrNonFiniteContact) {
  struct Case {
    const char* what;
    Vec2 centre;
    Vec2 motion;
    Segment segment;
  } cases[] = {
      {"along a flat wall", {-150, 5}, {100, 0}, {-100, 0, 100, 0}},
      {"along a vertical wall", {3, -150}, {0, 100}, {0, -100, 0, 100}},
      {"along a slanted wall", {-50, -40}, {100, 100}, {0, 0, 100, 100}},
      {"no motion", {0, 5}, {0, 0}, {-100, 0, 100, 0}},
      {"point wall", {0, 50}, {0, -100}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Circle circle{12.0f, c.centre.x, c.centre.y};
    const SegmentSweep s = SweepCircleSegment(circle, c.motion, c.segment);
    EXPECT_TRUE(std::isfinite(s.fraction)) << c.what;
    EXPECT_TRUE(std::isfinite(s.point.x) && std::isfinite(s.point.y)) << c.what;
    if (s.fraction >= 0.0f) {
      EXPECT_GE(s.fraction, TrueFirstContact(circle, c.motion, c.segment) - 2e-4f) << c.what;
    }
  }
  // A wall of no length is met by its round end.
  const SegmentSweep s = SweepCircleSegment({12.0f, 0.0f, 50.0f}, {0.0f, -100.0f}, {0, 0, 0, 0});
  EXPECT_NEAR(s.fraction, 0.38f, 1e-5f);
  EXPECT_EQ(s.point, Vec2(0.0f, 0.0f));
}

}  // namespace
}  // namespace QUILO

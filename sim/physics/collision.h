#pragma once
// Geometric building blocks of the physics step: contact tests with a
// tolerance band, the meeting time of two moving circles, and swept tests of
// a moving circle against a circle and against a segment.
//
// Every function is pure and allocation-free; results come back by value.
// Arithmetic is 32-bit float so that every machine of a match, running the
// same program, computes the same bits.
#include <cstdint>

#include "core/types.h"

namespace QUILO {

// The tolerance band of the contact tests, in world units (the physics
// world's contactTolerance).
constexpr float kContactTolerance = 0.1f;
// Vectors shorter than this are left as they are by Normalize.
constexpr float kNormalizeEpsilon = 0.00001f;

// A line in slope-intercept form; a vertical line keeps its abscissa in x.
struct Line {
  uint8_t vertical = 0;
  float x = 0.0f;
  float slope = 0.0f;
  float intercept = 0.0f;
};

struct LineIntersection {
  Vec2 point;
  bool found = false;
};

struct LineCircleIntersection {
  Vec2 first;
  Vec2 second;
  bool found = false;
};

struct Contact {
  ContactResult result = Apart;
  Vec2 point;  // meaningful on Touching only
};

struct CircleSweep {
  bool hit = false;
  float time = 0.0f;
  Vec2 point;
};

struct SegmentSweep {
  Vec2 point;
  float fraction = 0.0f;  // of the motion; may be negative or non-finite
};

// Divides v by its length and returns the length; a vector shorter than
// kNormalizeEpsilon stays unchanged and reports 0.
float Normalize(Vec2& v);

Line LineThrough(Vec2 p1, Vec2 p2);
// Parallel lines (both vertical, both flat, or equal slopes) are not found
// and give the point (0, 0).
LineIntersection IntersectLines(const Line& a, const Line& b);
LineCircleIntersection IntersectLineCircle(const Line& line, Circle circle);

// The band is applied to the difference of squared distances.
Contact CircleCircleContact(Circle a, Circle b, float tolerance = kContactTolerance);
// The band is applied to the distance from the centre to the segment.
Contact CircleSegmentContact(Circle c, Segment s, float tolerance = kContactTolerance);

// The time, before or after now, nearest to now at which the two circles
// touch; -1 when they never do.
float SolveImpactTime(Vec2 pA, Vec2 vA, float rA, Vec2 pB, Vec2 vB, float rB);

// The mover (circle, velocity) against a circle that holds still over dt.
CircleSweep SweepCircleCircle(Circle mover, Vec2 velocity, float dt, Circle other,
                              float tolerance = kContactTolerance);

// The fraction of `motion` the circle travels before it first touches the
// segment's line or one of its end caps, and the contact point. The caller
// has found that the circle overlaps the segment at the end of the motion.
SegmentSweep SweepCircleSegment(Circle c, Vec2 motion, Segment s);

}  // namespace QUILO

#include "sim/physics/collision.h"

#include <cmath>
#include <limits>

namespace QUILO {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The fraction reported when the sweep finds no usable contact: negative,
// so the caller's test for a contact within the step rejects it.
constexpr float kNoFraction = -1.0f;

// Squared distance to an intersection; an intersection that does not exist
// is infinitely far, so it never wins a comparison for the nearest contact.
float DistanceSquaredTo(Vec2 from, const LineIntersection& at) {
  return at.found ? LengthSquared(from - at.point) : kInfinity;
}

}  // namespace

float Normalize(Vec2& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y);
  if (length < kNormalizeEpsilon) return 0.0f;
  v.x /= length;
  v.y /= length;
  return length;
}

Line LineThrough(Vec2 p1, Vec2 p2) {
  Line line;
  const float dx = p2.x - p1.x;
  if (dx == 0.0f) {
    line.vertical = 1;
    line.x = p1.x;
    return line;
  }
  line.slope = (p2.y - p1.y) / dx;
  line.intercept = p2.y - line.slope * p2.x;
  return line;
}

LineIntersection IntersectLines(const Line& a, const Line& b) {
  LineIntersection r;
  if (a.vertical && b.vertical) return r;
  if (a.vertical) {
    r.point = {a.x, a.x * b.slope + b.intercept};
  } else if (b.vertical) {
    r.point = {b.x, b.x * a.slope + a.intercept};
  } else {
    // Equal slopes (flat ones included) are parallel: no point, rather than
    // a division by zero.
    if (a.slope == b.slope) return r;
    const float x = (b.intercept - a.intercept) / (a.slope - b.slope);
    r.point = {x, x * a.slope + a.intercept};
  }
  // Nearly parallel steep lines can overflow; such a point is no use to anyone.
  if (!std::isfinite(r.point.x) || !std::isfinite(r.point.y)) return LineIntersection{};
  r.found = true;
  return r;
}

LineCircleIntersection IntersectLineCircle(const Line& line, Circle circle) {
  LineCircleIntersection r;
  const float R = circle.radius;
  const float X = circle.x;
  const float Y = circle.y;
  if (line.vertical) {
    const float x0 = line.x;
    const float h = R * R - (x0 - X) * (x0 - X);
    if (h < 0.0f) {
      r.first = {x0, 0.0f};
      r.second = {x0, 0.0f};
      return r;
    }
    const float root = std::sqrt(h);
    r.found = true;
    r.first = {x0, Y + root};
    r.second = {x0, Y - root};
    return r;
  }
  const float m = line.slope;
  const float c = line.intercept;
  const float a = m * m + 1.0f;
  const float b = 2.0f * (m * (c - Y) - X);
  const float k = X * X + (c - Y) * (c - Y) - R * R;
  const float disc = b * b - 4.0f * a * k;
  if (disc < 0.0f) return r;
  const float root = std::sqrt(disc);
  const float x1 = (root - b) / (2.0f * a);
  const float x2 = (-b - root) / (2.0f * a);
  r.found = true;
  r.first = {x1, m * x1 + c};
  r.second = {x2, m * x2 + c};
  return r;
}

Contact CircleCircleContact(Circle a, Circle b, float tolerance) {
  Contact r;
  const float s = a.radius + b.radius;
  Vec2 d = b.Centre() - a.Centre();
  const float D = LengthSquared(d);
  const float S = s * s;
  const float delta = S - D;
  if (-tolerance < delta && delta < tolerance) {
    Normalize(d);
    r.result = Touching;
    r.point = a.Centre() + a.radius * d;
  } else if (D < S) {
    r.result = Overlapping;
  } else {
    r.result = Apart;
  }
  return r;
}

Contact CircleSegmentContact(Circle circle, Segment s, float tolerance) {
  Contact r;
  const Vec2 c = circle.Centre();
  const Vec2 p1 = s.Start();
  const Vec2 p2 = s.End();
  Vec2 d = p2 - p1;
  const Vec2 a = c - p1;
  const Vec2 b = c - p2;
  Vec2 candidate;
  float dist;
  if (Dot(a, d) >= 0.0f && Dot(b, d) <= 0.0f) {
    Normalize(d);
    const Vec2 f = d * Dot(a, d);
    candidate = p1 + f;
    dist = Length(a - f);
  } else if (LengthSquared(b) < LengthSquared(a)) {
    candidate = p2;
    dist = Length(b);
  } else {
    candidate = p1;
    dist = Length(a);
  }
  if (dist > circle.radius) {
    r.result = Apart;
  } else if (std::fabs(circle.radius - dist) < tolerance) {
    r.result = Touching;
    r.point = candidate;
  } else {
    r.result = Overlapping;
  }
  return r;
}

namespace {

// The roots of the meeting time; false when there is none to use (circles
// that never touch, or no relative motion at all).
bool ImpactTime(Vec2 pA, Vec2 vA, float rA, Vec2 pB, Vec2 vB, float rB, float& t) {
  const Vec2 dp = pA - pB;
  const Vec2 dv = vA - vB;
  const float R = rA + rB;
  const float a = LengthSquared(dv);
  const float b = 2.0f * Dot(dp, dv);
  const float k = LengthSquared(dp) - R * R;
  const float disc = b * b - 4.0f * a * k;
  if (disc < 0.0f || a == 0.0f) return false;
  const float root = std::sqrt(disc);
  const float t1 = (-b - root) / (2.0f * a);
  const float t2 = (-b + root) / (2.0f * a);
  t = std::fabs(t1) < std::fabs(t2) ? t1 : t2;
  return std::isfinite(t);
}

}  // namespace

float SolveImpactTime(Vec2 pA, Vec2 vA, float rA, Vec2 pB, Vec2 vB, float rB) {
  float t;
  return ImpactTime(pA, vA, rA, pB, vB, rB, t) ? t : -1.0f;
}

CircleSweep SweepCircleCircle(Circle mover, Vec2 velocity, float dt, Circle other, float tolerance) {
  CircleSweep r;
  const Vec2 p = mover.Centre();
  const Vec2 end = p + dt * velocity;
  const Contact atEnd = CircleCircleContact({mover.radius, end.x, end.y}, other, tolerance);
  if (atEnd.result == Touching) {
    r.hit = true;
    r.time = dt;
    r.point = atEnd.point;
    return r;
  }
  if (atEnd.result == Apart) return r;

  // The other circle holds still over the step.
  float t;
  if (!ImpactTime(p, velocity, mover.radius, other.Centre(), {}, other.radius, t)) return r;
  const Vec2 at = p + t * velocity;
  const Contact then = CircleCircleContact({mover.radius, at.x, at.y}, other, tolerance);
  if (then.result != Touching) return r;
  r.hit = true;
  r.time = t;
  r.point = then.point;
  return r;
}

SegmentSweep SweepCircleSegment(Circle circle, Vec2 motion, Segment s) {
  SegmentSweep none;
  none.fraction = kNoFraction;

  const float r = circle.radius;
  const Vec2 c = circle.Centre();
  const Vec2 p1 = s.Start();
  const Vec2 p2 = s.End();
  const Vec2 d = p2 - p1;
  const float dd = LengthSquared(d);
  const float speed = Length(motion);
  if (!(speed > 0.0f) || !std::isfinite(speed)) return none;

  Vec2 n{d.y, -d.x};
  Normalize(n);
  const Vec2 o = r * n;

  const Line L0 = LineThrough(p1, p2);
  const Line L1 = LineThrough(p1 + o, p2 + o);
  const Line L2 = LineThrough(p1 - o, p2 - o);
  const Line L3 = LineThrough(c, c + motion);

  const LineIntersection I0 = IntersectLines(L0, L3);
  const LineIntersection I1 = IntersectLines(L1, L3);
  const LineIntersection I2 = IntersectLines(L2, L3);
  const float d1 = DistanceSquaredTo(c, I1);
  const float d2 = DistanceSquaredTo(c, I2);

  const LineCircleIntersection capA = IntersectLineCircle(L3, {r, p1.x, p1.y});
  const LineCircleIntersection capB = IntersectLineCircle(L3, {r, p2.x, p2.y});

  // A point's foot on the segment's line. A segment of no length is a point.
  auto foot = [&](Vec2 P) {
    if (dd == 0.0f) return p1;
    return I0.point - d * (Dot(I0.point - P, d) / dd);
  };

  SegmentSweep hit;
  float t;
  if (dd == 0.0f) {
    // No sides to reach, only the round end.
    if (!capA.found) return none;
    const float e = std::fmin(LengthSquared(c - capA.first), LengthSquared(c - capA.second));
    t = std::sqrt(e) / speed;
    hit.point = p1;
  } else if (capA.found == capB.found) {
    if (d1 < d2) {
      t = std::sqrt(d1) / speed;
      hit.point = foot(I1.point);
    } else {
      t = std::sqrt(d2) / speed;
      hit.point = foot(I2.point);
    }
  } else {
    const Vec2 E = capA.found ? p1 : p2;
    const LineCircleIntersection& cap = capA.found ? capA : capB;
    const float e1 = LengthSquared(c - cap.first);
    const float e2 = LengthSquared(c - cap.second);
    const float dmin = std::fmin(d1, d2);
    const float emin = std::fmin(e1, e2);
    if (e1 < e2 && e2 < dmin) {
      t = std::sqrt(e1) / speed;
      hit.point = E;
    } else if (e2 < e1 && e1 < dmin) {
      t = std::sqrt(e2) / speed;
      hit.point = E;
    } else if (d2 < d1 && d1 < emin) {
      t = std::sqrt(d2) / speed;
      hit.point = foot(I2.point);
    } else if (d1 <= d2) {
      t = std::sqrt(d1) / speed;
      hit.point = foot(I1.point);
    } else {
      // The path reaches the near side line first, and the cap no later
      // than the far one. Taking the far line would put the centre beyond
      // the segment; the near line is the contact when its crossing lies
      // beside the segment, otherwise the path meets the round end first.
      const Vec2 f = foot(I2.point);
      const float along = Dot(f - p1, d);
      if (along >= 0.0f && along <= dd) {
        t = std::sqrt(d2) / speed;
        hit.point = f;
      } else {
        t = std::sqrt(emin) / speed;
        hit.point = E;
      }
    }
  }

  if (!std::isfinite(t) || !std::isfinite(hit.point.x) || !std::isfinite(hit.point.y)) return none;
  hit.fraction = t;
  return hit;
}

}  // namespace QUILO

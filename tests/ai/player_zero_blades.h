#pragma once
// Player 0's blades as the look-ahead player sees them, for the tests that
// drive it on plain data.
#include <array>

#include "ai/planner.h"

namespace QUILO::testing {

// The gate between their pivots lies at y = -350, and each swings by
// 1.2 rad at 12 rad/s, so it is across the gate 0.05 s after it leaves its
// rest.
inline std::array<BladeView, 2> PlayerZeroBlades(bool leftRaised = false) {
  std::array<BladeView, 2> b;
  b[0].pivot = Vec2(-64.9f, -350.0f);
  b[0].restAngle = 5.68318f;
  b[0].raisedAngle = 6.88318f;
  b[0].currentAngle = leftRaised ? b[0].raisedAngle : b[0].restAngle;
  b[1].pivot = Vec2(64.9f, -350.0f);
  b[1].restAngle = 3.74159f;
  b[1].raisedAngle = 2.54159f;
  b[1].currentAngle = b[1].restAngle;
  for (BladeView& v : b) {
    v.speed = 12.0f;
    v.present = true;
  }
  return b;
}

}  // namespace QUILO::testing

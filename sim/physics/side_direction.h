#pragma once
// Gravity's direction at a point: the outward normal of the nearest side of
// a regular arena of `sides` sides (4, 6 or 8; none for any other). Kept
// here, inline, because a forecast asks it for every ball at every step.
#include <cstdint>

#include "core/types.h"

namespace QUILO {

// The arenas' side normals: cos and sin of 30, 45 and 22.5 degrees, as
// single-precision literals so that every build has the same bits.
inline constexpr float kCos30 = 0.8660254037844386f;
inline constexpr float kSin30 = 0.5f;
inline constexpr float kCos45 = 0.7071067811865476f;
inline constexpr float kCos22 = 0.9238795325112867f;
inline constexpr float kSin22 = 0.3826834323650898f;

inline Vec2 SideDirectionAt(Vec2 point, int32_t sides) {
  const float x = point.x;
  const float y = point.y;
  switch (sides) {
    case 4: {
      const float A = x + y;
      const float B = y - x;
      if (A > 0.0f) return B > 0.0f ? Vec2{0.0f, 1.0f} : Vec2{1.0f, 0.0f};
      return B > 0.0f ? Vec2{-1.0f, 0.0f} : Vec2{0.0f, -1.0f};
    }
    case 6: {
      const float c30 = kCos30;
      const float s30 = kSin30;
      const float P = c30 * x + s30 * y;
      const float Q = s30 * y - c30 * x;
      if (y <= 0.0f) {
        if (P > 0.0f) return {c30, -s30};
        if (Q <= 0.0f) return {0.0f, -1.0f};
        return {-c30, -s30};
      }
      if (P <= 0.0f) return {-c30, s30};
      if (Q <= 0.0f) return {c30, s30};
      return {0.0f, 1.0f};
    }
    case 8: {
      const float c45 = kCos45;
      const float c22 = kCos22;
      const float s22 = kSin22;
      const float A = c22 * x + s22 * y;
      const float B = c22 * y - s22 * x;
      const float C = s22 * x + c22 * y;
      const float D = s22 * y - c22 * x;
      if (A <= 0.0f) {
        if (B <= 0.0f) return D <= 0.0f ? Vec2{0.0f, -1.0f} : Vec2{-c45, -c45};
        return C <= 0.0f ? Vec2{-1.0f, 0.0f} : Vec2{-c45, c45};
      }
      if (B <= 0.0f) return C > 0.0f ? Vec2{1.0f, 0.0f} : Vec2{c45, -c45};
      return D <= 0.0f ? Vec2{c45, c45} : Vec2{0.0f, 1.0f};
    }
    default:
      return {};
  }
}

}  // namespace QUILO

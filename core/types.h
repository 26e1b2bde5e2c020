#pragma once
// Value types shared by the simulation, the renderer and the network records.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/codes.h"  // the codes that travel with these values

namespace QUILO {

constexpr float kPi = 3.14159f;
constexpr float kTwoPi = 6.28318f;

struct Vec2 {
  float x = 0.0f;
  float y = 0.0f;

  constexpr Vec2() = default;
  constexpr Vec2(float ax, float ay) : x(ax), y(ay) {}

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
  constexpr bool operator==(const Vec2&) const = default;
};

constexpr Vec2 operator*(float s, Vec2 v) { return {v.x * s, v.y * s}; }
constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
constexpr float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
constexpr float LengthSquared(Vec2 v) { return v.x * v.x + v.y * v.y; }
inline float Length(Vec2 v) { return std::sqrt(LengthSquared(v)); }

// Field order matters: radius first. A radius of 0 means no circle.
struct Circle {
  float radius = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  constexpr bool operator==(const Circle&) const = default;
  constexpr Vec2 Centre() const { return {x, y}; }
};

// All zero means no segment.
struct Segment {
  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;
  constexpr bool operator==(const Segment&) const = default;
  constexpr bool IsNone() const { return x1 == 0.0f && y1 == 0.0f && x2 == 0.0f && y2 == 0.0f; }
  constexpr Vec2 Start() const { return {x1, y1}; }
  constexpr Vec2 End() const { return {x2, y2}; }
};

using SegmentList = std::vector<Segment>;

// Compared directly by every collision handler; no class answers 8 to 12.
enum EntityType : int32_t {
  kPinball = 1,
  kFlipper = 2,
  kBumper = 3,
  kBoid = 4,
  kGremlin = 5,
  kGenerator = 6,
  kCWall = 7,
  kWall = 13,
  kDrain = 14,
};

enum ContactResult : int32_t {
  Overlapping = 0,
  Touching = 1,
  Apart = 2,
};

// Players are 0..7, -1 for nobody; records and messages carry one byte, 255 for nobody.
constexpr int32_t kNoPlayer = -1;
constexpr int32_t kMaxPlayers = 8;
constexpr uint8_t PlayerToByte(int32_t p) { return p < 0 ? 255 : static_cast<uint8_t>(p); }
constexpr int32_t ByteToPlayer(uint8_t b) { return b == 255 ? -1 : static_cast<int32_t>(b); }
constexpr int32_t FlipperNumber(int32_t player, int32_t side) { return 2 * player + side; }

// The sprite record an entity (or the menu) fills for the renderer.
struct RenderInfo {
  int32_t texture = 0;
  float x = 0.0f;
  float y = 0.0f;
  float angle = 0.0f;
  // Drawn upright on the screen whatever the view: the angle is the view's, undone.
  bool upright = false;
  float width = 0.0f;
  float height = 0.0f;
  int32_t colourFrom = -1;
  int32_t colourTo = -1;
  float blend = 0.0f;
  int32_t sheetWidth = 0;
  int32_t sheetHeight = 0;
  int32_t cellWidth = 0;
  int32_t cellHeight = 0;
  int32_t frame = 0;
};

}  // namespace QUILO

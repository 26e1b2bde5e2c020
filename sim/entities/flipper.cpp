#include "sim/entities/flipper.h"

#include <cmath>

#include "core/bytes.h"
#include "sim/match/events.h"
#include "core/codes.h"

namespace QUILO {

namespace {
constexpr int32_t kTexture = 1;
constexpr float kSprite = 100.0f;
// 1 / 2pi: radians to turns.
constexpr float kTurnsPerRadian = 0.15915507f;

struct Tables {
  float cosines[kFlipperTableSize];
  float sines[kFlipperTableSize];
};

Tables BuildTables() {
  Tables t;
  const float step = kPi / 360.0f;
  for (int32_t i = 0; i < kFlipperTableSize; ++i) {
    const float a = static_cast<float>(i) * step;
    t.cosines[i] = std::cos(a);
    t.sines[i] = std::sin(a);
  }
  return t;
}

// Built during static initialisation, long before any match, and only read
// after, by every match on every thread.
const Tables kTables = BuildTables();
}  // namespace

float FlipperCosine(int32_t index) { return kTables.cosines[index]; }
float FlipperSine(int32_t index) { return kTables.sines[index]; }

int32_t FlipperTableIndex(float angle) {
  // A blade at a non-finite angle collides as if at rest along +x rather
  // than indexing outside the tables.
  if (!std::isfinite(angle)) return 0;
  float t = angle * kTurnsPerRadian;
  if (t < 0.0f) t = 1.0f - (std::trunc(t) - t);
  // fmod keeps a huge angle's index in range without an integer overflow.
  const float scaled = std::fmod(std::trunc(t * 720.0f + 0.5f), 720.0f);
  // An angle so large that t * 720 overflows (only a hostile snapshot sends
  // one) rests along +x too.
  if (!std::isfinite(scaled)) return 0;
  const int32_t i = static_cast<int32_t>(scaled);
  return static_cast<int32_t>(i < 0 ? i + kFlipperTableSize : i);
}

Flipper::Flipper(int32_t playerIndex, float pivotX, float pivotY, float baseAngle, float halfSwing,
                 float speed, int32_t side)
    : player(playerIndex), pivot(pivotX, pivotY) {
  if (side == 1) {
    restAngle = baseAngle + halfSwing + kPi;
    raisedAngle = restAngle - 2.0f * halfSwing;
    angularSpeed = -speed;
  } else {
    restAngle = kTwoPi - halfSwing + baseAngle;
    raisedAngle = restAngle + 2.0f * halfSwing;
    angularSpeed = speed;
  }
  currentAngle = restAngle;
  blade = {pivotX, pivotY, pivotX + kBladeLength, pivotY};
}

void Flipper::Press(MatchWorld& world) {
  NoteSound(world, kSoundFlipper, pivot);
  pressed = 1;
}

float Flipper::AngleAfter(float dt) const {
  float a = currentAngle;
  if (pressed) {
    a += dt * angularSpeed;
    if (angularSpeed >= 0.0f ? a > raisedAngle : a < raisedAngle) a = raisedAngle;
  } else {
    a -= dt * angularSpeed;
    if (angularSpeed >= 0.0f ? a < restAngle : a > restAngle) a = restAngle;
  }
  return a;
}

void Flipper::Move(MatchWorld&, float dt) {
  const float target = pressed ? raisedAngle : restAngle;
  moving = currentAngle != target ? 1 : 0;
  currentAngle = AngleAfter(dt);
}

Segment Flipper::GetSegmentAt(float dt) {
  const int32_t i = FlipperTableIndex(AngleAfter(dt));
  const float c = kTables.cosines[i];
  const float s = kTables.sines[i];
  auto turn = [&](float x, float y) {
    const float u = x - pivot.x;
    const float v = y - pivot.y;
    return Vec2{u * c - v * s + pivot.x, u * s + v * c + pivot.y};
  };
  const Vec2 a = turn(blade.x1, blade.y1);
  const Vec2 b = turn(blade.x2, blade.y2);
  return {a.x, a.y, b.x, b.y};
}

RenderInfo Flipper::GetRenderInfo() {
  RenderInfo r;
  r.texture = kTexture;
  r.x = pivot.x;
  r.y = pivot.y;
  r.angle = currentAngle;
  r.width = kSprite;
  r.height = kSprite;
  r.colourFrom = player;
  r.colourTo = player;
  r.blend = 0.0f;
  r.sheetWidth = 100;
  r.sheetHeight = 100;
  r.cellWidth = 100;
  r.cellHeight = 100;
  r.frame = 0;
  return r;
}

int32_t Flipper::WriteState(uint8_t* out) {
  PutU8(out, pressed ? 1 : 0);
  PutF32(out + 1, currentAngle);
  return kRecordLength;
}

int32_t Flipper::ReadState(const uint8_t* in) {
  pressed = in[0] != 0 ? 1 : 0;
  currentAngle = GetF32(in + 1);
  return kRecordLength;
}

int32_t Flipper::RecordLength(const uint8_t* in, size_t available) {
  if (in == nullptr || available < static_cast<size_t>(kRecordLength)) return -1;
  return kRecordLength;
}

}  // namespace QUILO

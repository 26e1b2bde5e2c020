/*
 * Keeps a boid's motion as a unit heading and a speed, and runs its life from Launch until the
 * life clock reaches 0. ApplyForces turns steering and force into a new velocity, while Move
 * advances the position and both clocks. OnCollision starts the spin, whose timer limits how often
 * the owner is paid and also sets the drawn angle. Writer, reader and length check share one test
 * of life, so they agree on where a record ends.
 */
#include "sim/entities/boid.h"

#include <algorithm>
#include <cmath>

#include "core/bytes.h"
#include "sim/match/world.h"
#include "sim/match/events.h"

namespace QUILO {

namespace {
constexpr float kSpinTime = 1.0f;
// Two turns over the last second of the spin.
constexpr float kSpinRate = 12.56636f;
}  // namespace

// A vector shorter than kMinSpeed is not normalised, as that would divide by almost zero; the boid
// then keeps its default heading along +x and speed 0.
Boid::Boid(float x, float y, float dirX, float dirY, int32_t mode)
    : boidMode(mode), position(x, y) {
  const Vec2 d(dirX, dirY);
  const float len = Length(d);
  if (len >= kMinSpeed) {
    direction = d * (1.0f / len);
    speed = len;
  }
}

void Boid::Launch(int32_t newOwner, int32_t newTarget) {
  ++BodyPlacements();
  life = kLifetime;
  owner = newOwner;
  target = newTarget;
}

Circle Boid::GetCircleAt(float dt) {
  const Vec2 c = position + (dt * speed) * direction;
  return {kRadius, c.x, c.y};
}

Circle Boid::GetCircle() { return {kRadius, position.x, position.y}; }

void Boid::SetVelocity(Vec2 v) {
  direction = v;
  const float len = Length(v);
  if (len >= kMinSpeed) {
    direction = v * (1.0f / len);
    speed = len;
  } else {
    speed = 0.0f;
  }
}

Vec2 Boid::GetVelocity() {
  velocity = speed * direction;
  return velocity;
}

void Boid::ClearForces() {
  force = {};
  steering = {};
}

void Boid::ApplyForces(float dt) { SetVelocity(speed * direction + dt * (steering + force)); }

void Boid::Move(MatchWorld&, float dt) {
  position += (dt * speed) * direction;
  if (spinTimer > 0.0f) {
    spinTimer -= dt;
    if (spinTimer <= 0.0f) {
      spinTimer = 0.0f;
      steering = {};
    }
  }
  life -= dt;
  if (life <= 0.0f) life = 0.0f;
}

void Boid::OnCollision(MatchWorld& world, oPhysics* other) {
  if (other == nullptr) return;
  const int32_t type = other->GetType();
  // The spin doubles as the catch's cooldown: a spinning boid cannot pay again.
  if (world.settings.boidRule != 0 && (type == kPinball || type == kFlipper) && spinTimer <= 0.0f) {
    // The sign test keeps two negative owners from counting as a match. The spin below starts
    // whoever made the hit, so a rival's touch also holds off the owner's award for a second.
    if (owner >= 0 && owner == other->GetOwner()) {
      ReportAward(world, PlayerToByte(owner), position, GetPointValue(), 0);
    }
    spinTimer = kSpinTime;
  }
  if (type == kDrain) {
    position = other->GetPosition();
    // Uses the position just set, so the boid leaves towards the origin at a speed equal to its
    // distance: from (300, 400) the heading is (-0.6, -0.8) and the speed 500.
    SetVelocity(-position);
  }
}

RenderInfo Boid::GetRenderInfo() {
  RenderInfo r;
  r.texture = 7;
  r.x = position.x;
  r.y = position.y;
  if (spinTimer > 0.0f) {
    r.angle = spinTimer * kSpinRate;
  } else {
    // Rounding can leave a unit heading a hair outside acos's domain.
    const float a = std::acos(std::clamp(direction.y, -1.0f, 1.0f));
    // acos covers only half a turn, so the sign of x picks the side: heading (0, 1) gives 0, (-1,
    // 0) gives pi / 2 and (1, 0) gives 3 pi / 2.
    r.angle = direction.x > 0.0f ? kTwoPi - a : a;
  }
  r.width = r.height = 16.0f;
  r.colourFrom = r.colourTo = owner;
  r.blend = 0.0f;
  r.sheetWidth = 128;
  r.sheetHeight = 64;
  r.cellWidth = r.cellHeight = 64;
  r.frame = boidMode == 0 ? 1 : 0;
  return r;
}

// Record: 0 life (ends here when not above 0) | 4 position | 12 direction |
// 20 speed | 24 owner (255: nobody, ends here) | 25 blend.
namespace {
constexpr int32_t kIdleLength = 4;
constexpr int32_t kUnownedLength = 25;
constexpr int32_t kOwnedLength = 29;
// A NaN life fails this test too and counts as idle.
bool InPlay(float life) { return life > 0.0f; }
}  // namespace

int32_t Boid::WriteState(uint8_t* out) {
  ByteWriter w(out);
  w.F32(life);
  if (!InPlay(life)) return w.Size();
  w.F32(position.x);
  w.F32(position.y);
  w.F32(direction.x);
  w.F32(direction.y);
  w.F32(speed);
  w.U8(PlayerToByte(owner));
  if (owner != kNoPlayer) w.F32(blend);
  return w.Size();
}

int32_t Boid::ReadState(const uint8_t* in) {
  life = GetF32(in);
  if (!InPlay(life)) return kIdleLength;
  position = {GetF32(in + 4), GetF32(in + 8)};
  direction = {GetF32(in + 12), GetF32(in + 16)};
  speed = GetF32(in + 20);
  const uint8_t ownerByte = in[24];
  owner = ownerByte < kMaxPlayers ? ownerByte : kNoPlayer;
  if (ownerByte == 255) return kUnownedLength;
  blend = GetF32(in + 25);
  return kOwnedLength;
}

// Measures a record for ReadState, which takes no length itself. For a boid in play, 26 bytes with
// owner 3 give -1, while with owner byte 255 they give 25.
int32_t Boid::RecordLength(const uint8_t* in, size_t available) {
  if (in == nullptr) return -1;
  if (available < static_cast<size_t>(kIdleLength)) return -1;
  if (!InPlay(GetF32(in))) return kIdleLength;
  if (available < static_cast<size_t>(kUnownedLength)) return -1;
  if (in[24] == 255) return kUnownedLength;
  return available < static_cast<size_t>(kOwnedLength) ? -1 : kOwnedLength;
}

}  // namespace QUILO

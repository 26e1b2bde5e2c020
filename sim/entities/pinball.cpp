#include "sim/entities/pinball.h"

#include <cmath>

#include "core/bytes.h"
#include "core/codes.h"
#include "sim/match/world.h"
#include "sim/match/events.h"
#include "sim/registry/registry.h"

namespace QUILO {

namespace {
// Spin bends the path by this many radians per unit of spin and second.
constexpr float kCurve = 0.003f;
// Spin decays linearly towards 0 at this rate per second.
constexpr float kSpinDecay = 0.1f;
// A pinball sent back from a drain leaves with a spin of 0 .. 12 in steps
// of 0.001, drawn from the match's generator.
constexpr int32_t kReturnSpinSteps = 12001;
constexpr float kReturnSpinStep = 0.001f;
}  // namespace

Pinball::Pinball() = default;

Pinball::Pinball(float x, float y, bool isAlive) : position(x, y), alive(isAlive ? 1 : 0) {}

void Pinball::Revive(int32_t player) {
  ++BodyPlacements();
  owner = player;
  alive = 1;
  velocity = {};
}

void Pinball::Kill(MatchWorld& world) {
  ++BodyPlacements();
  alive = 0;
  if (world.registry.CountAlivePinballs() == 0) EndMatchAll(world, kEndNoPinball);
}

Circle Pinball::GetCircleAt(float dt) {
  const Vec2 p = position + dt * velocity;
  return {radius, p.x, p.y};
}

Circle Pinball::GetCircle() { return {radius, position.x, position.y}; }

void Pinball::Move(MatchWorld&, float dt) {
  position += dt * velocity;

  if (spin > kMaxSpin) spin = kMaxSpin;
  if (spin < -kMaxSpin) spin = -kMaxSpin;

  // Both rows subtract: not a pure rotation, so a spinning pinball moving
  // diagonally slowly gains or loses speed. Every machine must do the same.
  const float a = dt * spin * kCurve;
  const float c = std::cos(a);
  const float s = std::sin(a);
  const Vec2 v = velocity;
  velocity = {c * v.x - s * v.y, c * v.y - s * v.x};

  const float d = dt * kSpinDecay;
  if (spin > 0.0f) {
    spin -= d;
    if (spin < 0.0f) spin = 0.0f;
  } else {
    spin += d;
    if (spin > 0.0f) spin = 0.0f;
  }

  angle += dt * spin;
  if (angle > 360.0f) angle -= 360.0f;
}

void Pinball::TakeOwnerOf(oPhysics* other) {
  previousOwner = owner;
  owner = other->GetOwner();
  claimed = 1.0f;
}

void Pinball::OnCollision(MatchWorld& world, oPhysics* other) {
  if (other == nullptr) return;
  const MatchSettings& m = world.settings;
  const int32_t type = other->GetType();

  if (type == kFlipper && m.ownershipRule != 2) {
    if (m.ownershipRule == 0) {
      TakeOwnerOf(other);
    } else if (m.ownershipRule == 1 && owner == kNoPlayer) {
      TakeOwnerOf(other);
    }
  } else if (type == kPinball) {
    if (owner == kNoPlayer && other->GetOwner() != kNoPlayer) TakeOwnerOf(other);
  } else if (type == kDrain) {
    if (m.drainRule == 0) {
      Kill(world);
    } else {
      if (m.ownershipRule != 2) {
        owner = kNoPlayer;
        previousOwner = kNoPlayer;
        blend = 0.0f;
      }
      position = other->GetPosition();
      spin = kReturnSpinStep * static_cast<float>(world.random.Next() % kReturnSpinSteps);
      velocity = -position;
    }
  } else if (type == kGremlin) {
    if (m.drainRule == 0) Kill(world);
  }

  // An owned pinball shows its owner's colour at once, without a fade.
  if (owner != kNoPlayer) blend = 1.0f;
}

RenderInfo Pinball::GetRenderInfo() {
  RenderInfo r;
  r.texture = texture;
  r.x = position.x;
  r.y = position.y;
  r.angle = angle;
  r.width = 2.0f * radius;
  r.height = 2.0f * radius;
  r.colourFrom = previousOwner;
  r.colourTo = owner;
  r.blend = AdvanceBlend();
  r.sheetWidth = 512;
  r.sheetHeight = 512;
  r.cellWidth = 256;
  r.cellHeight = 256;
  r.frame = 0;
  return r;
}

int32_t Pinball::WriteState(uint8_t* out) {
  ByteWriter w(out);
  w.U8(alive ? 1 : 0);
  if (!alive) return w.Size();
  w.F32(position.x);
  w.F32(position.y);
  w.F32(angle);
  w.F32(velocity.x);
  w.F32(velocity.y);
  w.F32(spin);
  w.U8(PlayerToByte(owner));
  if (owner != kNoPlayer) w.F32(claimed);
  return w.Size();
}

int32_t Pinball::ReadState(const uint8_t* in) {
  alive = in[0] != 0 ? 1 : 0;
  if (!alive) return kDeadRecord;
  position = {GetF32(in + 1), GetF32(in + 5)};
  angle = GetF32(in + 9);
  velocity = {GetF32(in + 13), GetF32(in + 17)};
  spin = GetF32(in + 21);
  owner = static_cast<int8_t>(in[25]);
  if (owner == kNoPlayer) return kUnownedRecord;
  claimed = GetF32(in + 26);
  return kOwnedRecord;
}

int32_t Pinball::RecordLength(const uint8_t* in, size_t available) {
  if (in == nullptr || available < 1) return -1;
  if (in[0] == 0) return kDeadRecord;
  if (available < static_cast<size_t>(kUnownedRecord)) return -1;
  const int32_t length = in[25] == 255 ? kUnownedRecord : kOwnedRecord;
  return available < static_cast<size_t>(length) ? -1 : length;
}

}  // namespace QUILO

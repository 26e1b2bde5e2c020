/*
 * Runs the life of a bomb gremlin and of the blast it sets off. Pursue turns a wanted direction
 * into steering limited by the pace, ApplyForces adds that to the velocity, and Move advances the
 * position and either burns the fuse down or lets the pace grow. A pinball touching a gremlin with
 * no fuse running starts the fuse and detonates the Explosion that the gremlin names by its index
 * in the match registry. From then on the blast stands alone: PushOn works out its push on one
 * body and Fade weakens it.
 */
#include "sim/entities/gremlin.h"

#include <algorithm>

#include "core/bytes.h"
#include "sim/entities/pinball.h"
#include "sim/match/world.h"
#include "sim/match/events.h"
#include "sim/registry/registry.h"
#include "core/codes.h"

namespace QUILO {

namespace {
// The game mode in which gremlins wait for a generator or bumper to release them.
constexpr int32_t kReleasedGremlinsMode = 9;
constexpr float kMinLength = 0.00001f;

// Match rules under which a gremlin is spent by its first blast.
bool GremlinsAreSingleUse(const MatchSettings& m) {
  return m.gameModeRule == 4 || m.gameModeRule == kReleasedGremlinsMode || m.ringBumperRule == 4 ||
         m.ringBumperRule == 8;
}

}  // namespace

// ---------------------------------------------------------------- Gremlin

bool Gremlin::StartsInPlay(const MatchSettings& m) { return m.gameModeRule != kReleasedGremlinsMode; }

Gremlin::Gremlin(float x, float y, int8_t targetIndex, uint8_t explosionIndex, float fuseSetting, bool inPlay)
    : position(x, y),
      active(inPlay ? 1 : 0),
      target(targetIndex),
      fuseTime(fuseSetting),
      explosion(explosionIndex) {
  blendDuration = kBlendMs;
}

// Clearing the fuse makes the gremlin ready to blow up at once; pace and position stay as they
// were.
void Gremlin::Activate() {
  ++BodyPlacements();
  active = 1;
  fuse = 0.0f;
}

// Fits the length of v to the pace. With a pace of 100, a length of 300 is cut to 100, one of 20
// is stretched to 50 and one of 70 passes unchanged. A blast sets the pace to 0, which holds
// steering at zero until the fuse has run out.
void Gremlin::Pursue(Vec2 v) {
  const float len = Length(v);
  const float p = pace;
  if (len > p) {
    steering = len < kMinLength ? v : v * (p / len);
  } else if (len < p * 0.5f) {
    // A zero v stays zero here instead of being divided by its length.
    const Vec2 unit = len < kMinLength ? v : v * (1.0f / len);
    steering = unit * (p * 0.5f);
  } else {
    steering = v;
  }
}

Circle Gremlin::GetCircleAt(float dt) {
  const Vec2 c = position + dt * velocity;
  return {kRadius, c.x, c.y};
}

Circle Gremlin::GetCircle() { return {kRadius, position.x, position.y}; }

// Wipes steering too, so Pursue must run after this and before ApplyForces to have any effect.
void Gremlin::ClearForces() {
  force = {};
  steering = {};
}

// Nothing divides by mass here, so both terms act as accelerations; the push from
// Explosion::PushOn is already divided by it.
void Gremlin::ApplyForces(float dt) { velocity += dt * (force + steering); }

void Gremlin::Move(MatchWorld&, float dt) {
  // A 2 second fuse in steps of 0.5 ends on the fourth step with a pace of 10; growth starts one
  // step later and gives 60.
  if (fuse > 0.0f) {
    fuse -= dt;
    if (fuse <= 0.0f) {
      fuse = 0.0f;
      pace = kArmedPace;
    }
  } else {
    pace += kPaceGrowth * dt;
  }
  position += dt * velocity;
}

void Gremlin::OnCollision(MatchWorld& world, oPhysics* other) {
  if (other == nullptr) return;
  const int32_t type = other->GetType();
  if (type == kPinball && fuse <= 0.0f) {
    // The blast, sound and penalty below still follow for this contact.
    if (GremlinsAreSingleUse(world.settings)) active = 0;
    steering = {};
    velocity *= 0.5f;
    fuse = fuseTime;
    pace = 0.0f;
    target = -1;
    std::vector<Explosion>& blasts = world.registry.Explosions();
    // An index past the end skips the blast, while the fuse and the penalty go ahead.
    if (explosion < blasts.size()) blasts[explosion].Detonate(world, position.x, position.y);
    NoteSound(world, kSoundBlast, position);
    const int32_t culprit = other->GetOwner();
    if (culprit >= 0) ReportPenalty(world, PlayerToByte(culprit), other->GetPosition(), kPenalty);
  }
  if (type == kDrain) {
    position = other->GetPosition();
    // Heads for the origin at a speed equal to its distance: from (30, -40) it leaves at (-30,
    // 40).
    velocity = -position;
  }
}

RenderInfo Gremlin::GetRenderInfo() {
  RenderInfo r;
  r.texture = 6;
  r.x = position.x;
  r.y = position.y;
  r.upright = true;
  r.width = r.height = 20.0f;
  r.colourFrom = r.colourTo = kNoPlayer;
  r.blend = AdvanceBlend();
  r.sheetWidth = r.sheetHeight = 128;
  r.cellWidth = r.cellHeight = 64;
  r.frame = fuse > 0.0f ? 1 : 0;
  return r;
}

// Record: 0 active (ends here when 0) | 1 position | 9 velocity | 17 target | 18 fuse.
namespace {
constexpr int32_t kGremlinShort = 1;
constexpr int32_t kGremlinLong = 22;
}  // namespace

int32_t Gremlin::WriteState(uint8_t* out) {
  ByteWriter w(out);
  w.U8(active ? 1 : 0);
  if (!active) return w.Size();
  w.F32(position.x);
  w.F32(position.y);
  w.F32(velocity.x);
  w.F32(velocity.y);
  w.U8(static_cast<uint8_t>(target));
  w.F32(fuse);
  return w.Size();
}

int32_t Gremlin::ReadState(const uint8_t* in) {
  active = in[0] != 0 ? 1 : 0;
  // The other fields keep their old values when the record says out of play.
  if (!active) return kGremlinShort;
  position = {GetF32(in + 1), GetF32(in + 5)};
  velocity = {GetF32(in + 9), GetF32(in + 13)};
  // An index the pinball vector does not hold is dropped by the director.
  target = static_cast<int8_t>(in[17]);
  fuse = GetF32(in + 18);
  return kGremlinLong;
}

// ReadState is given no length, so the caller needs this answer before it reads a record from a
// buffer.
int32_t Gremlin::RecordLength(const uint8_t* in, size_t available) {
  if (in == nullptr) return -1;
  if (available < 1) return -1;
  if (in[0] == 0) return kGremlinShort;
  return available < static_cast<size_t>(kGremlinLong) ? -1 : kGremlinLong;
}

// -------------------------------------------------------------- Explosion

Explosion::Explosion(float x, float y) : centre(x, y) {}

void Explosion::Detonate(MatchWorld& world, float x, float y) {
  centre = {x, y};
  strength = kStrength;
  NoteEffect(world, EntityBurst(centre));
}

// Leaves push untouched when it returns false. For a pinball of mass 10 at distance 98 and full
// strength, k is 0.5 and the push is 0.5 * 50000 / 10 = 2500, directed away from the centre.
bool Explosion::PushOn(oPhysics* e, Vec2& push) {
  if (e == nullptr) return false;
  const int32_t type = e->GetType();
  if (type == kFlipper || type == kWall || type == kDrain || type == kCWall || type == kGremlin)
    return false;
  const Vec2 d = e->GetCircle().Centre() - centre;
  if (LengthSquared(d) > kReach * kReach) return false;
  const float len = Length(d);
  // A body at the very centre has no direction to be pushed in, so its push stays close to zero.
  const Vec2 u = len < kMinLength ? d : d * (1.0f / len);
  // Falls linearly from full strength at the centre to nothing at the reach.
  const float k = 1.0f - 0.0051020407f * len;
  // A side effect of asking for the push: the owner goes whatever strength is left, so call this
  // on live blasts.
  if (type == kPinball && len < kStripReach) static_cast<Pinball*>(e)->SetOwner(kNoPlayer);
  push = u * (k * strength / e->GetMass());
  return true;
}

void Explosion::Fade() {
  if (strength != 0.0f) strength = std::max(0.0f, strength - kFadePerFrame);
}

RenderInfo Explosion::GetRenderInfo() {
  RenderInfo r;
  r.texture = 3;
  r.x = centre.x;
  r.y = centre.y;
  r.angle = 0.0f;
  // No area of its own: the blast is seen through its particle burst.
  r.width = r.height = 0.0f;
  r.colourFrom = 0;
  r.colourTo = kNoPlayer;
  // Runs from 0 at the full 50000 through 0.5 at 25000 to 1 when spent.
  r.blend = 1.0f - strength * 0.00002f;
  r.sheetWidth = r.sheetHeight = 128;
  r.cellWidth = r.cellHeight = 64;
  r.frame = 0;
  return r;
}

// Record: 0 strength (ends here when not above 0) | 4 centre.
namespace {
constexpr int32_t kExplosionShort = 4;
constexpr int32_t kExplosionLong = 12;
}  // namespace

int32_t Explosion::WriteState(uint8_t* out) {
  ByteWriter w(out);
  w.F32(strength);
  // Written as a negation so that NaN also takes the short form; ReadState and RecordLength must
  // keep the same test or the lengths disagree.
  if (!(strength > 0.0f)) return w.Size();
  w.F32(centre.x);
  w.F32(centre.y);
  return w.Size();
}

int32_t Explosion::ReadState(const uint8_t* in) {
  strength = GetF32(in);
  if (!(strength > 0.0f)) return kExplosionShort;
  centre = {GetF32(in + 4), GetF32(in + 8)};
  return kExplosionLong;
}

int32_t Explosion::RecordLength(const uint8_t* in, size_t available) {
  if (in == nullptr) return -1;
  if (available < static_cast<size_t>(kExplosionShort)) return -1;
  if (!(GetF32(in) > 0.0f)) return kExplosionShort;
  return available < static_cast<size_t>(kExplosionLong) ? -1 : kExplosionLong;
}

}  // namespace QUILO

/*
 * Turns hits by pinballs and flippers into awards, releases and changes of owner, according to the
 * bumper's mode. OnCollision applies the cooldown and handles modes 5 and 6 itself, passing modes
 * 1 to 4 to OwnedHit. What charge means depends on the mode: the size of a payout, the hits by one
 * player, or the pinballs held. GetPointValue reads it, so awards have to be made before it is
 * cleared. Move runs the cooldown, the turning home and the timed payout.
 */
#include "sim/entities/bumper.h"

#include <algorithm>
#include <cmath>

#include "core/bytes.h"
#include "sim/entities/pinball.h"
#include "sim/match/world.h"
#include "sim/match/events.h"
#include "sim/registry/registry.h"
#include "core/codes.h"

namespace QUILO {

namespace {
constexpr int32_t kMaxPayoutCharge = 10;
// A swallowing bumper spits its pinballs out once it holds more than this.
constexpr int32_t kSwallowCapacity = 6;
constexpr float kBigCooldown = 0.05f;
constexpr float kSmallCooldown = 0.1f;
constexpr float kFlipperCooldown = 0.05f;
constexpr float kReleaseCooldown = 0.5f;

}  // namespace

// A swallowing bumper starts as if it already held three: its fourth pinball brings the charge to
// 7 and sets off a release, while later rounds start at 0 and need seven.
Bumper::Bumper(float x, float y, bool isBig, int32_t initialMode, bool isActive)
    : position(x, y),
      home(x, y),
      charge(initialMode == 6 ? 3 : 0),
      radius(isBig ? kBigRadius : kSmallRadius),
      big(isBig ? 1 : 0),
      mode(initialMode),
      active(isActive ? 1 : 0) {}

void Bumper::Activate(MatchWorld& world, int32_t newMode) {
  ++BodyPlacements();
  mode = newMode;
  active = 1;
  NoteEffect(world, EntityBurst(position));
  NoteSound(world, kSoundRelease, position);
}

Circle Bumper::GetCircleAt(float dt) {
  const Vec2 c = position + dt * velocity;
  return {radius, c.x, c.y};
}

Circle Bumper::GetCircle() { return {radius, position.x, position.y}; }

void Bumper::ClearForces() {
  force = {};
  steering = {};
}

void Bumper::ApplyForces(float dt) { velocity += dt * (force + steering); }

int32_t Bumper::GetPointValue() {
  const int32_t base = big ? 2000 : 1000;
  switch (mode) {
    case 1:
      return big ? 5000 : 1000;
    case 2:
      // A small bumper at charge 3 pays 3 * 1000 / 10 = 300 each time, and reaches its full base
      // value at charge 10.
      return (charge * base) / 10;
    case 3:
    case 4:
      return charge * base;
    default:
      return base;
  }
}

void Bumper::AwardTo(MatchWorld& world, int32_t player) {
  ReportAward(world, PlayerToByte(player), position, GetPointValue(), big);
}

void Bumper::TakeOverWithFlash(int32_t player) {
  owner = player;
  StartBlend();
}

void Bumper::Move(MatchWorld& world, float dt) {
  position += dt * velocity;
  if (cooldown > 0.0f) cooldown = std::max(0.0f, cooldown - dt);
  if (!big) {
    const float a = dt * kHomeTurnRate;
    const float c = std::cos(a);
    const float s = std::sin(a);
    // Both components are worked out from the old home before the assignment, which keeps this a
    // true rotation about the origin. The position is not turned with it; SteerHome pulls the
    // bumper after its home.
    home = {c * home.x - s * home.y, c * home.y + s * home.x};
  }
  if (mode == 2 && owner != kNoPlayer) {
    // The timer runs only while somebody owns the bumper and restarts from 0, so one Move pays at
    // most once, however long dt is. A takeover leaves it running, so a new owner's first payout
    // can come sooner than a full interval.
    payoutTimer += dt;
    if (payoutTimer >= kPayoutInterval) {
      NoteChime(world, kSoundChime, charge, position);
      AwardTo(world, owner);
      payoutTimer = 0.0f;
    }
  }
}

void Bumper::OwnedHit(MatchWorld& world, int32_t o, bool boidRuleMayWithhold) {
  if (o == kNoPlayer) return;
  EntityRegistry& reg = world.registry;
  switch (mode) {
    case 1:
      TakeOverWithFlash(o);
      NoteSound(world, kSoundHit, position);
      AwardTo(world, owner);
      break;
    case 2:
      if (owner == o) {
        charge = std::min(charge + 1, kMaxPayoutCharge);
      } else {
        owner = o;
        charge = 1;
      }
      NoteSound(world, kSoundHit, position);
      break;
    case 3:
    case 4:
      // The first hit only marks the bumper for the player; the second
      // consecutive one releases.
      if (owner == o) {
        charge += 1;
      } else {
        owner = o;
        charge = 1;
      }
      NoteSound(world, kSoundHit, position);
      // The awards below must come before the charge is cleared, as GetPointValue multiplies by
      // it: the second hit pays 2 * 1000 on a small bumper and 2 * 2000 on a big one.
      if (charge >= 2) {
        if (mode == 3) {
          reg.SpawnBoids(position, radius + 10.0f, big ? 10 : 5, owner);
          // Where boids pay their releaser, the release itself does not.
          if (!(boidRuleMayWithhold && world.settings.boidRule == 1)) AwardTo(world, owner);
        } else {
          reg.SpawnGremlins(position, radius + 10.0f, big ? 2 : 1, owner);
          AwardTo(world, owner);
        }
        charge = 0;
      }
      break;
    default:
      break;
  }
}

void Bumper::OnCollision(MatchWorld& world, oPhysics* other) {
  if (other == nullptr) return;
  const int32_t type = other->GetType();
  if (type == kPinball) {
    // Pinballs and flippers share this one cooldown, so a touch by either shuts out both until
    // Move has run it down.
    if (cooldown > 0.0f) return;
    cooldown = big ? kBigCooldown : kSmallCooldown;
    const int32_t o = other->GetOwner();
    EntityRegistry& reg = world.registry;
    if (mode == 5) {
      TakeOverWithFlash(o);
      if (o != kNoPlayer) AwardTo(world, o);
      NoteSound(world, kSoundHit, position);
      if (!big) {
        cooldown = kReleaseCooldown;
        // The award and the sound have already happened when the cap stops a release. With 20
        // pinballs set, none comes out once 14 are alive; with fewer than six set, the signed
        // limit is below zero and none ever does.
        const MatchSettings& m = world.settings;
        // This game mode caps the multiball six short of the match's count.
        if (m.gameModeRule == 6 && reg.CountAlivePinballs() >= static_cast<int32_t>(m.pinballs) - 6)
          return;
      }
      reg.SpawnPinballs(position, radius + 12.0f, 1, o);
    } else if (mode == 6) {
      // The arriving pinball is counted first, so the one that makes seven tips the bumper over.
      // The charge is also the number to release, so it is cleared only after SpawnPinballs has
      // been given it.
      charge += 1;
      if (o != kNoPlayer) TakeOverWithFlash(o);
      if (charge <= kSwallowCapacity) {
        if (o != kNoPlayer) AwardTo(world, o);
        static_cast<Pinball*>(other)->Kill(world);
      } else {
        if (o != kNoPlayer) AwardTo(world, o);
        // The pinball that fills the bumper stays in play beside the released ones.
        reg.SpawnPinballs(position, radius + 12.0f, charge, o);
        NoteSound(world, kSoundRelease, position);
        cooldown = kReleaseCooldown;
        charge = 0;
      }
    } else if (mode >= 1 && mode <= 4) {
      OwnedHit(world, o, true);
    }
    return;
  }
  if (type == kFlipper && cooldown <= 0.0f) {
    cooldown = kFlipperCooldown;
    // In modes 5 and 6 a flipper does nothing beyond starting the cooldown above.
    if (mode >= 1 && mode <= 4) OwnedHit(world, other->GetOwner(), false);
  }
}

RenderInfo Bumper::GetRenderInfo() {
  RenderInfo r;
  r.x = position.x;
  r.y = position.y;
  r.upright = true;
  r.width = r.height = 2.0f * radius;
  r.colourFrom = owner;
  r.colourTo = kNoPlayer;
  r.cellWidth = r.cellHeight = 64;
  r.sheetWidth = 64;
  r.sheetHeight = 128;
  r.frame = 0;
  switch (mode) {
    case 2:
      r.texture = 12;
      r.blend = 0.0f;
      break;
    case 3:
      r.texture = 4;
      r.sheetWidth = 128;
      // Charge 0 gives blend 1 and charge 1 gives blend 0, so a first hit changes the picture;
      // OwnedHit clears charge 2 within the same hit that reaches it.
      r.blend = 1.0f - static_cast<float>(charge);
      r.frame = boidRulePicture;
      break;
    case 4:
      r.texture = 8;
      r.blend = 1.0f - static_cast<float>(charge);
      break;
    case 5:
      r.texture = 23;
      r.blend = AdvanceBlend();
      break;
    case 6:
      r.texture = 25;
      r.sheetWidth = 512;
      r.blend = AdvanceBlend();
      r.frame = charge;
      break;
    default:
      r.texture = 3;
      r.blend = AdvanceBlend();
      break;
  }
  return r;
}

// Record: 0 active (ends here when 0) | 1 position | 9 velocity | 17 home |
// 25 owner (255: nobody, ends here) | 26 blend.
namespace {
constexpr int32_t kShortLength = 1;
constexpr int32_t kUnownedLength = 26;
constexpr int32_t kOwnedLength = 30;
}  // namespace

// Mode, size, charge and timers are not in the record, so the reading bumper keeps its own.
int32_t Bumper::WriteState(uint8_t* out) {
  ByteWriter w(out);
  w.U8(active ? 1 : 0);
  if (!active) return w.Size();
  w.F32(position.x);
  w.F32(position.y);
  w.F32(velocity.x);
  w.F32(velocity.y);
  w.F32(home.x);
  w.F32(home.y);
  w.U8(PlayerToByte(owner));
  if (owner != kNoPlayer) w.F32(blend);
  return w.Size();
}

int32_t Bumper::ReadState(const uint8_t* in) {
  active = in[0] != 0 ? 1 : 0;
  if (!active) return kShortLength;
  position = {GetF32(in + 1), GetF32(in + 5)};
  velocity = {GetF32(in + 9), GetF32(in + 13)};
  home = {GetF32(in + 17), GetF32(in + 21)};
  const uint8_t ownerByte = in[25];
  // Only a real player may own the bumper; anything else reads as nobody.
  owner = ownerByte < kMaxPlayers ? ownerByte : kNoPlayer;
  // A byte from kMaxPlayers to 254 reads as nobody yet still has a blend behind it, so the length
  // returned here matches RecordLength.
  if (ownerByte == 255) return kUnownedLength;
  blend = GetF32(in + 26);
  return kOwnedLength;
}

int32_t Bumper::RecordLength(const uint8_t* in, size_t available) {
  if (in == nullptr) return -1;
  if (available < 1) return -1;
  if (in[0] == 0) return kShortLength;
  if (available < static_cast<size_t>(kUnownedLength)) return -1;
  if (in[25] == 255) return kUnownedLength;
  return available < static_cast<size_t>(kOwnedLength) ? -1 : kOwnedLength;
}

}  // namespace QUILO

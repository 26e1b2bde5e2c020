/*
 * Feeds the arena through three stages driven by pinball hits. Stage 0 releases pinballs and
 * raises a quota that KeepPinballsComing tops up to; once the match's full count is alive it
 * brings in four bumpers and gives way to stage 1. That stage releases a pinball per hit until
 * kStage1Hits is reached, and stage 2 releases gremlins, both on hits and on a timer in Move. The
 * last pinball to score a hit decides the owner, who receives the award and the later timed
 * gremlins.
 */
#include "sim/entities/generator.h"

#include <algorithm>
#include <cstdint>

#include "core/bytes.h"
#include "sim/match/world.h"
#include "sim/match/events.h"
#include "sim/registry/registry.h"
#include "core/codes.h"

namespace QUILO {

namespace {
constexpr float kHitCooldown = 0.05f;
constexpr float kFeedingCooldown = 0.5f;
constexpr float kReleaseRing = 44.0f;
constexpr float kTimedGremlinRing = 42.0f;
constexpr float kTopUpRing = 45.0f;
constexpr float kBumperRing = 57.0f;
// The bumpers a generator brings in when every pinball is in play.
constexpr int32_t kBumperModes[4] = {1, 3, 1, 3};
}  // namespace

Generator::Generator(float x, float y) : position(x, y) {}

Circle Generator::GetCircleAt(float dt) {
  const Vec2 c = position + dt * velocity;
  return {kRadius, c.x, c.y};
}

Circle Generator::GetCircle() { return {kRadius, position.x, position.y}; }

void Generator::ClearForces() {
  force = {};
  steering = {};
}

void Generator::ApplyForces(float dt) { velocity += dt * (force + steering); }

void Generator::FlashFor(int32_t o) {
  owner = o;
  StartBlend();
}

void Generator::OnCollision(MatchWorld& world, oPhysics* other) {
  if (other == nullptr || other->GetType() != kPinball || cooldown > 0.0f) return;
  cooldown = kHitCooldown;
  const int32_t o = other->GetOwner();
  EntityRegistry& reg = world.registry;
  // Reads owner at the moment it is called, so each stage runs FlashFor first and the hit pays the
  // player who made it, not the previous one. A pinball nobody owns clears the owner and pays
  // nothing.
  auto award = [&] {
    if (owner != kNoPlayer) ReportAward(world, PlayerToByte(owner), position, kHitPoints, 1);
  };
  switch (stage) {
    case 0:
      // A long feeding stage must not wrap the hit count into a negative quota.
      if (hits < INT8_MAX) hits += 1;
      FlashFor(o);
      cooldown = kFeedingCooldown;
      reg.SpawnPinballs(position, kReleaseRing, 1, o);
      award();
      NoteSound(world, kSoundHit, position);
      // Counted after the release above, so the new pinball can be the one that completes the set.
      // The hits go back to 0 because stage 1 uses the same field to count towards kStage1Hits.
      if (reg.CountAlivePinballs() == static_cast<int32_t>(world.settings.pinballs)) {
        stage = 1;
        hits = 0;
        for (int32_t m : kBumperModes) reg.SpawnBumper(position, kBumperRing, m, 0);
      }
      break;
    case 1:
      FlashFor(o);
      reg.SpawnPinballs(position, kReleaseRing, 1, o);
      award();
      NoteSound(world, kSoundHit, position);
      hits += 1;
      if (hits >= kStage1Hits) stage = 2;
      break;
    case 2:
      FlashFor(o);
      reg.SpawnGremlins(position, kReleaseRing, 1, o);
      award();
      NoteSound(world, kSoundHit, position);
      break;
    default:
      break;
  }
}

void Generator::Move(MatchWorld& world, float dt) {
  position += dt * velocity;
  if (cooldown > 0.0f) cooldown = std::max(0.0f, cooldown - dt);
  if (stage == 2) {
    gremlinTimer += dt;
    // Restarting from 0 drops any time left over, so one Move releases at most one timed gremlin.
    if (gremlinTimer >= kGremlinInterval) {
      world.registry.SpawnGremlins(position, kTimedGremlinRing, 1, owner);
      gremlinTimer = 0.0f;
    }
  }
}

void Generator::KeepPinballsComing(MatchWorld& world) {
  if (stage != 0) return;
  const MatchSettings& m = world.settings;
  // Every second feeding hit raises the quota by one, up to the match's count: arena 2 with 5 hits
  // gives 2 + 5 / 2 = 4, or 3 if the match has only 3 pinballs.
  const int32_t quota = std::min<int32_t>(m.pinballs, m.arena + hits / 2);
  EntityRegistry& reg = world.registry;
  int32_t alive = reg.CountAlivePinballs();
  // Each pass must raise the count or the loop ends; without that check, a spawn that adds nothing
  // would be repeated forever.
  while (alive < quota) {
    reg.SpawnPinballs(position, kTopUpRing, 1, kNoPlayer);
    const int32_t now = reg.CountAlivePinballs();
    // The registry may hold fewer idle pinballs than the quota asks for.
    if (now <= alive) break;
    alive = now;
  }
}

RenderInfo Generator::GetRenderInfo() {
  RenderInfo r;
  r.texture = (stage == 0 || stage == 1) ? 23 : (stage == 2 ? 8 : 3);
  r.x = position.x;
  r.y = position.y;
  r.upright = true;
  r.width = r.height = 64.0f;
  r.colourFrom = owner;
  r.colourTo = kNoPlayer;
  r.blend = AdvanceBlend();
  r.sheetWidth = 64;
  r.sheetHeight = 128;
  r.cellWidth = r.cellHeight = 64;
  r.frame = 0;
  return r;
}

// Record: 0 stage | 1 hits | 2 position | 10 position again (the one read) |
// 18 velocity | 26 owner (255: nobody, ends here) | 27 blend.
namespace {
constexpr int32_t kUnownedLength = 27;
constexpr int32_t kOwnedLength = 31;
}  // namespace

int32_t Generator::WriteState(uint8_t* out) {
  ByteWriter w(out);
  w.U8(static_cast<uint8_t>(stage));
  w.U8(static_cast<uint8_t>(hits));
  w.F32(position.x);
  w.F32(position.y);
  w.F32(position.x);
  w.F32(position.y);
  w.F32(velocity.x);
  w.F32(velocity.y);
  w.U8(PlayerToByte(owner));
  if (owner != kNoPlayer) w.F32(blend);
  return w.Size();
}

int32_t Generator::ReadState(const uint8_t* in) {
  // A stage outside 0 to 2 is stored as it comes: OnCollision then only starts its cooldown, and
  // KeepPinballsComing returns at once.
  stage = static_cast<int8_t>(in[0]);
  hits = static_cast<int8_t>(in[1]);
  position = {GetF32(in + 10), GetF32(in + 14)};
  velocity = {GetF32(in + 18), GetF32(in + 22)};
  const uint8_t ownerByte = in[26];
  owner = ownerByte < kMaxPlayers ? ownerByte : kNoPlayer;
  if (ownerByte == 255) return kUnownedLength;
  blend = GetF32(in + 27);
  return kOwnedLength;
}

// Has to succeed before ReadState, which reads up to 31 bytes without checking. 30 bytes with a
// player as owner give -1, while with owner byte 255 they give 27.
int32_t Generator::RecordLength(const uint8_t* in, size_t available) {
  if (in == nullptr) return -1;
  if (available < static_cast<size_t>(kUnownedLength)) return -1;
  if (in[26] == 255) return kUnownedLength;
  return available < static_cast<size_t>(kOwnedLength) ? -1 : kOwnedLength;
}

}  // namespace QUILO

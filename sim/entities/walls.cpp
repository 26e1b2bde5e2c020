/*
 * Gives the arena's walls, drains and train walls their contact rules, sprites and, for train
 * walls, their network records. Walls and drains stand still and share one way of drawing a
 * segment. When a pinball meets a drain, the drain charges its player and sets the spin, while the
 * pinball itself handles its return or removal. A train wall moves like any other body, and its
 * cooldown decides whether a pinball contact counts: a hit that counts sets the owner, restarts
 * the colour fade and may pay an award.
 */
#include "sim/entities/walls.h"

#include <cmath>

#include "core/bytes.h"
#include "sim/match/world.h"
#include "sim/match/scores.h"
#include "sim/match/events.h"
#include "core/codes.h"

namespace QUILO {

namespace {
constexpr int32_t kSegmentTexture = 2;
constexpr int32_t kCWallTexture = 9;
constexpr int32_t kDrainColour = 4;  // the palette's dark grey
constexpr int32_t kWhite = 8;
// Equal to Pinball::kMaxSpin, so the clamp in Pinball::Move lets it through whole.
constexpr float kDrainSpin = 24.0f;
constexpr float kTiny = 0.00001f;

Vec2 MidpointOf(const Segment& s) { return {(s.x1 + s.x2) * 0.5f, (s.y1 + s.y2) * 0.5f}; }

float LengthOf(const Segment& s) {
  const float dx = s.x2 - s.x1;
  const float dy = s.y2 - s.y1;
  const float l = std::sqrt(dx * dx + dy * dy);
  return l >= kTiny ? l : 0.0f;
}

// Angle 0 points along +y, so the height runs along the segment and the fixed 5 units are its
// thickness. A segment from (0, 0) to (0, 100) is centred on (0, 50) with angle 0.
RenderInfo SegmentSprite(const Segment& s, float height, int32_t colour) {
  RenderInfo r;
  r.texture = kSegmentTexture;
  const Vec2 mid = MidpointOf(s);
  r.x = mid.x;
  r.y = mid.y;
  r.angle = DirectionAngle(s.x2 - s.x1, s.y2 - s.y1);
  r.width = 5.0f;
  r.height = height;
  r.colourFrom = colour;
  r.colourTo = colour;
  r.blend = 0.0f;
  r.sheetWidth = 128;
  r.sheetHeight = 128;
  r.cellWidth = 128;
  r.cellHeight = 128;
  r.frame = 0;
  return r;
}
}  // namespace

// The arc cosine of dy covers half a turn, and the sign of dx picks the half: (-3, 4) gives
// acos(0.8), about 0.64, and (3, 4) gives 2pi minus that, about 5.64. A zero vector comes out as
// pi/2.
float DirectionAngle(float dx, float dy) {
  const float l = std::sqrt(dx * dx + dy * dy);
  if (l >= kTiny) {
    dx /= l;
    dy /= l;
  }
  // acos is only defined on [-1, 1]; rounding may step just outside.
  if (dy > 1.0f) dy = 1.0f;
  if (dy < -1.0f) dy = -1.0f;
  float a = std::acos(dy);
  if (dx > 0.0f) a = kTwoPi - a;
  return a;
}

// --- Wall -------------------------------------------------------------

Wall::Wall(float x1, float y1, float x2, float y2) : segment{x1, y1, x2, y2} {}

// Worked out afresh on each call, so a changed segment needs no other update.
Vec2 Wall::GetPosition() {
  midpoint = MidpointOf(segment);
  return midpoint;
}

RenderInfo Wall::GetRenderInfo() { return SegmentSprite(segment, LengthOf(segment) + 1.0f, kNoPlayer); }

// --- Drain ------------------------------------------------------------

Drain::Drain(float x1, float y1, float x2, float y2, float returnX, float returnY, int32_t playerIndex)
    : segment{x1, y1, x2, y2}, returnPoint(returnX, returnY), player(playerIndex) {}

// Rules 3 and 4 cut the charge to a multiple of 5: a score of 1234 costs 615 under rule 3 (617
// less 2) and 120 under rule 4 (123 less 3).
int32_t Drain::PenaltyFor(int32_t rule, int32_t score) {
  switch (rule) {
    case 1:
      return 5000;
    case 2:
      return 500;
    case 3: {
      // Integer division and remainder truncate towards zero, so a negative
      // score gives a negative charge: the points come back.
      const int32_t h = score / 2;
      return h - h % 5;
    }
    case 4: {
      const int32_t t = score / 10;
      return t - t % 5;
    }
    case 5:
      return score;
    default:
      return 0;
  }
}

// Each pinball contact takes one draw from the match's generator, whatever the penalty rule, so
// adding or skipping a draw here shifts the later ones.
void Drain::OnCollision(MatchWorld& world, oPhysics* other) {
  if (other == nullptr || other->GetType() != kPinball) return;
  NoteSound(world, kSoundDrain, other->GetPosition());

  const int32_t rule = world.settings.drainPenaltyRule;
  const uint8_t drained = PlayerToByte(player);
  if (rule >= 1 && rule <= 5) {
    // A player index with no score slot counts as a score of 0; the flat charges of rules 1 and 2
    // do not depend on it.
    const int32_t loss = PenaltyFor(rule, drained < kMaxPlayers ? world.scores[drained] : 0);
    ReportPenalty(world, PlayerToByte(player), returnPoint, loss);
  }

  // Replaces whatever spin the pinball gave itself on its way back.
  other->SetSpin(world.random.Next() % 2 == 0 ? -kDrainSpin : kDrainSpin);
}

RenderInfo Drain::GetRenderInfo() { return SegmentSprite(segment, LengthOf(segment), kDrainColour); }

// --- CWall ------------------------------------------------------------

CWall::CWall(float x, float y, float vx, float vy, float cooldownTimeValue)
    : position(x, y), velocity(vx, vy), cooldownTime(cooldownTimeValue) {}

Circle CWall::GetCircleAt(float dt) {
  const Vec2 p = position + dt * velocity;
  return {kRadius, p.x, p.y};
}

Circle CWall::GetCircle() { return {kRadius, position.x, position.y}; }

// Steering has to be set again after this call, or ApplyForces adds none.
void CWall::ClearForces() {
  force = {};
  steering = {};
}

void CWall::ApplyForces(float dt) { velocity += dt * (force + steering); }

void CWall::Move(MatchWorld&, float dt) {
  if (cooldown > 0.0f) {
    cooldown -= dt;
    // Stopping at exactly 0 ends the cooldown; the wall keeps moving throughout.
    if (cooldown < 0.0f) cooldown = 0.0f;
  }
  position += dt * velocity;
}

void CWall::OnCollision(MatchWorld& world, oPhysics* other) {
  if (other == nullptr || other->GetType() != kPinball) return;
  // A train wall that is cooling down keeps its first hitter and pays once.
  if (cooldown > 0.0f) return;
  // An unowned pinball starts the cooldown as well, so its hit blocks paid ones until the time is
  // up.
  cooldown = cooldownTime;
  owner = other->GetOwner();
  // Shows the hitter's colour first; drawing then carries it to white over blendDuration.
  blend = 0.0f;
  NoteSound(world, kSoundTrainWall, position);
  if (owner >= 0) ReportAward(world, PlayerToByte(owner), position, kAward, 0);
}

RenderInfo CWall::GetRenderInfo() {
  RenderInfo r;
  r.texture = kCWallTexture;
  r.x = position.x;
  r.y = position.y;
  r.angle = DirectionAngle(velocity.x, velocity.y);
  r.width = 16.0f;
  r.height = 16.0f;
  r.colourFrom = owner;
  r.colourTo = kWhite;
  r.blend = AdvanceBlend();
  r.sheetWidth = 128;
  r.sheetHeight = 128;
  r.cellWidth = 64;
  r.cellHeight = 64;
  r.frame = cooldown > 0.0f ? 1 : 0;
  return r;
}

// Record: 0 position | 8 velocity | 16 cooldown | 20 leader | 21 follower | 22 owner | 23 blend,
// present when owned.
int32_t CWall::WriteState(uint8_t* out) {
  ByteWriter w(out);
  w.F32(position.x);
  w.F32(position.y);
  w.F32(velocity.x);
  w.F32(velocity.y);
  w.F32(cooldown);
  w.U8(static_cast<uint8_t>(leader));
  w.U8(static_cast<uint8_t>(follower));
  w.U8(PlayerToByte(owner));
  if (owner != kNoPlayer) w.F32(blend);
  return w.Size();
}

int32_t CWall::ReadState(const uint8_t* in) {
  position = {GetF32(in), GetF32(in + 4)};
  velocity = {GetF32(in + 8), GetF32(in + 12)};
  cooldown = GetF32(in + 16);
  leader = static_cast<int8_t>(in[20]);
  follower = static_cast<int8_t>(in[21]);
  // The signed cast turns byte 255 into -1, which is kNoPlayer, matching the 255 test in
  // RecordLength.
  owner = static_cast<int8_t>(in[22]);
  if (owner == kNoPlayer) return kUnownedRecord;
  blend = GetF32(in + 23);
  return kOwnedRecord;
}

// The first check makes byte 22 readable. With 25 bytes available, an unowned record gives 23, but
// an owned one needs 27 and gives -1.
int32_t CWall::RecordLength(const uint8_t* in, size_t available) {
  if (in == nullptr || available < static_cast<size_t>(kUnownedRecord)) return -1;
  const int32_t length = in[22] == 255 ? kUnownedRecord : kOwnedRecord;
  return available < static_cast<size_t>(length) ? -1 : length;
}

}  // namespace QUILO

#pragma once
// What shapes the arena: fixed walls that balls bounce off, drains that
// cost their player points, and train walls, small light blocks that drift
// about, link into trains and pay the player whose pinball touches them.
#include <cstddef>
#include <cstdint>

#include "sim/entities/interfaces.h"

namespace QUILO {

// The direction of (dx, dy) as a sprite angle: 0 along +y, growing
// clockwise through 2pi - pi/2 along +x. A vector shorter than the
// normalising threshold is used as it is.
float DirectionAngle(float dx, float dy);

class Wall : public oGame, public oPhysics, public oGraphics {
 public:
  Wall(float x1, float y1, float x2, float y2);

  // oPhysics
  Circle GetCircleAt(float) override { return {}; }
  Circle GetCircle() override { return {}; }
  SegmentList GetSegmentsAt(float) override { return {segment}; }
  SegmentList GetSegments() override { return {segment}; }
  Segment GetSegmentAt(float) override { return segment; }
  void OnCollision(MatchWorld&, oPhysics*) override {}
  void Move(MatchWorld&, float) override {}
  void SetVelocity(Vec2 v) override { velocity = v; }
  float GetMass() override { return mass; }
  int32_t IsStatic() override { return 1; }
  Material GetMaterial() override { return material; }
  Vec2 GetVelocity() override { return velocity; }
  Vec2 GetPosition() override;
  void AddForce(Vec2) override {}
  Vec2 GetForce() override { return {}; }
  void ClearForces() override {}
  void ApplyForces(float) override {}
  int32_t GetOwner() override { return kNoPlayer; }
  int32_t GetType() override { return kWall; }

  // oGraphics
  RenderInfo GetRenderInfo() override;

  Segment segment;
  Vec2 velocity;
  float mass = 1000000.0f;
  Material material = Material::kWall;
  Vec2 midpoint;
};

class Drain : public oGame, public oPhysics, public oGraphics {
 public:
  Drain(float x1, float y1, float x2, float y2, float returnX, float returnY, int32_t player);

  // oPhysics
  Circle GetCircleAt(float) override { return {}; }
  Circle GetCircle() override { return {}; }
  SegmentList GetSegmentsAt(float) override { return {segment}; }
  SegmentList GetSegments() override { return {segment}; }
  Segment GetSegmentAt(float) override { return segment; }
  void OnCollision(MatchWorld& world, oPhysics* other) override;
  void Move(MatchWorld&, float) override {}
  void SetVelocity(Vec2 v) override { velocity = v; }
  float GetMass() override { return mass; }
  int32_t IsStatic() override { return 1; }
  Material GetMaterial() override { return material; }
  Vec2 GetVelocity() override { return velocity; }
  Vec2 GetPosition() override { return returnPoint; }
  void AddForce(Vec2) override {}
  Vec2 GetForce() override { return {}; }
  void ClearForces() override {}
  void ApplyForces(float) override {}
  int32_t GetOwner() override { return kNoPlayer; }
  int32_t GetType() override { return kDrain; }

  // oGraphics
  RenderInfo GetRenderInfo() override;

  // The points the drain's player loses under a drain-penalty rule at a
  // score; negative for a negative score under the proportional rules.
  static int32_t PenaltyFor(int32_t rule, int32_t score);

  Segment segment;
  Vec2 velocity;
  float mass = 1000000.0f;
  Material material = Material::kPinball;
  Vec2 returnPoint;
  int32_t player = 0;
};

class CWall : public oGame, public oPhysics, public oGraphics, public oNetwork {
 public:
  static constexpr float kRadius = 8.0f;
  static constexpr float kMass = 5.0f;
  static constexpr Material kMaterial = Material::kFlipper;
  static constexpr float kDefaultCooldownTime = 3.0f;
  static constexpr int32_t kAward = 500;
  // Replication record lengths: unowned, owned.
  static constexpr int32_t kUnownedRecord = 23;
  static constexpr int32_t kOwnedRecord = 27;
  static constexpr int32_t kMaxRecord = kOwnedRecord;

  // The cooldown after a hit is a settings-file value; until that file is
  // read it is the file's default.
  CWall(float x, float y, float vx, float vy, float cooldownTimeValue = kDefaultCooldownTime);

  int8_t GetFollower() const { return follower; }
  void SetFollower(int8_t index) { follower = index; }
  int8_t GetLeader() const { return leader; }
  void SetLeader(int8_t index) { leader = index; }
  bool IsCoolingDown() const { return cooldown > 0.0f; }
  void SetSteering(Vec2 s) { steering = s; }

  // oPhysics
  Circle GetCircleAt(float dt) override;
  Circle GetCircle() override;
  SegmentList GetSegmentsAt(float) override { return {}; }
  SegmentList GetSegments() override { return {}; }
  Segment GetSegmentAt(float) override { return {}; }
  void OnCollision(MatchWorld& world, oPhysics* other) override;
  void Move(MatchWorld& world, float dt) override;
  void SetVelocity(Vec2 v) override { velocity = v; }
  float GetMass() override { return kMass; }
  int32_t IsStatic() override { return 0; }
  Material GetMaterial() override { return kMaterial; }
  Vec2 GetVelocity() override { return velocity; }
  Vec2 GetPosition() override { return position; }
  void SetPosition(Vec2 p) override {
    position = p;
    ++BodyPlacements();
  }
  void AddForce(Vec2 f) override { force += f; }
  Vec2 GetForce() override { return force; }
  void ClearForces() override;
  void ApplyForces(float dt) override;
  int32_t GetOwner() override { return owner; }
  int32_t GetType() override { return kCWall; }

  // oGraphics
  RenderInfo GetRenderInfo() override;

  // oNetwork: 23 bytes unowned, 27 owned.
  int32_t WriteState(uint8_t* out) override;
  int32_t ReadState(const uint8_t* in) override;
  // The length of the record at `in`, or -1 when `available` bytes do not
  // hold all of it.
  static int32_t RecordLength(const uint8_t* in, size_t available);

  Vec2 position;
  Vec2 velocity;
  Vec2 force;
  Vec2 steering;
  int8_t follower = -1;
  int8_t leader = -1;
  float cooldown = 0.0f;
  float cooldownTime = kDefaultCooldownTime;
  int32_t owner = kNoPlayer;
};

}  // namespace QUILO

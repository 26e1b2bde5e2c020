#pragma once
// The machine at the arena centre that feeds the match: stage 0 keeps
// pinballs coming and pays for every hit; once all of the match's pinballs are
// in play it brings four bumpers in (stage 1) and pays twelve more hits with a
// pinball each; then it is a gremlin factory for the rest of the match
// (stage 2), releasing a bomb gremlin on every hit and every 30 seconds.
#include <cstddef>
#include <cstdint>

#include "sim/entities/interfaces.h"

namespace QUILO {

class Generator : public oGame, public oPhysics, public oGraphics, public oNetwork {
 public:
  static constexpr float kRadius = 32.0f;
  static constexpr float kMass = 75.0f;
  static constexpr Material kMaterial = Material::kBumper;
  // Collisions see the generator as a player of its own, never a real one.
  static constexpr int32_t kOwnerCode = 5;
  static constexpr int32_t kHitPoints = 2000;
  static constexpr int8_t kStage1Hits = 12;
  static constexpr float kGremlinInterval = 30.0f;

  Generator(float x, float y);

  void KeepPinballsComing(MatchWorld& world);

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
  int32_t GetOwner() override { return kOwnerCode; }
  int32_t GetType() override { return kGenerator; }
  void SetSteering(Vec2 s) { steering = s; }

  // oGraphics
  RenderInfo GetRenderInfo() override;

  // oNetwork: 27 bytes unowned, 31 owned (no presence byte).
  int32_t WriteState(uint8_t* out) override;
  int32_t ReadState(const uint8_t* in) override;
  static int32_t RecordLength(const uint8_t* in, size_t available);

  Vec2 position;
  Vec2 velocity;
  Vec2 force;
  Vec2 steering;
  int32_t owner = kNoPlayer;
  float gremlinTimer = 0.0f;
  int8_t hits = 0;
  int8_t stage = 0;
  float cooldown = 0.0f;

 private:
  void FlashFor(int32_t o);
};

}  // namespace QUILO

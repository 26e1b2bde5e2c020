#pragma once
// A small flying token released in groups by bumpers. It lives 10 seconds,
// flocks under the arena director's steering and pays its owner when the
// owner's own pinball or flipper catches it. Unlike the other round
// entities it keeps its velocity as a unit heading and a speed.
#include <cstddef>
#include <cstdint>

#include "sim/entities/interfaces.h"

namespace QUILO {

class Boid : public oGame, public oPhysics, public oGraphics, public oNetwork, public oBotAI {
 public:
  static constexpr float kRadius = 8.0f;
  static constexpr float kMass = 5.0f;
  static constexpr Material kMaterial = Material::kFlipper;
  static constexpr float kLifetime = 10.0f;
  static constexpr int32_t kPoints = 500;
  // Below this a heading cannot be normalised; the boid counts as at rest.
  static constexpr float kMinSpeed = 0.00001f;

  // Created idle: only Launch brings a boid into play.
  Boid(float x, float y, float dirX, float dirY, int32_t boidMode);

  bool IsActive() const { return life > 0.0f; }
  void Launch(int32_t newOwner, int32_t newTarget);
  int32_t GetTarget() const { return target; }
  void AddSteering(Vec2 s) { steering += s; }
  Vec2 GetDirection() const { return direction; }

  // oPhysics
  Circle GetCircleAt(float dt) override;
  Circle GetCircle() override;
  SegmentList GetSegmentsAt(float) override { return {}; }
  SegmentList GetSegments() override { return {}; }
  Segment GetSegmentAt(float) override { return {}; }
  void OnCollision(MatchWorld& world, oPhysics* other) override;
  void Move(MatchWorld& world, float dt) override;
  void SetVelocity(Vec2 v) override;
  float GetMass() override { return kMass; }
  int32_t IsStatic() override { return 0; }
  Material GetMaterial() override { return kMaterial; }
  // Serves oPhysics and oBotAI alike.
  Vec2 GetVelocity() override;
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
  int32_t GetType() override { return kBoid; }

  // oBotAI
  int32_t GetPointValue() override { return kPoints; }

  // oGraphics
  RenderInfo GetRenderInfo() override;

  // oNetwork: 4 bytes while idle, 25 unowned, 29 owned.
  int32_t WriteState(uint8_t* out) override;
  int32_t ReadState(const uint8_t* in) override;
  static int32_t RecordLength(const uint8_t* in, size_t available);

  Vec2 velocity;
  Vec2 force;
  Vec2 direction{1.0f, 0.0f};
  float speed = 0.0f;
  float spinTimer = 0.0f;
  float life = 0.0f;
  int32_t boidMode = 0;
  Vec2 steering;
  Vec2 position;
  int32_t owner = kNoPlayer;
  int32_t target = kNoPlayer;
};

}  // namespace QUILO

#pragma once
// A heavy circular block that floats about a home point and reacts to
// pinballs and flippers by its bumper mode:
//   1 pays on every owned hit,  2 builds a payout that pays every 0.5 s,
//   3 releases boids and 4 bomb gremlins on the second hit by the same player,
//   5 releases an extra pinball, 6 swallows pinballs and spits them out again.
#include <cstddef>
#include <cstdint>

#include "sim/entities/interfaces.h"

namespace QUILO {

class Bumper : public oGame, public oPhysics, public oGraphics, public oNetwork, public oBotAI {
 public:
  static constexpr float kSmallRadius = 24.0f;
  static constexpr float kBigRadius = 32.0f;
  static constexpr float kMass = 75.0f;
  static constexpr Material kMaterial = Material::kBumper;
  // Small bumpers' homes turn about the arena centre once per 50 seconds.
  static constexpr float kHomeTurnRate = 0.12566361f;
  static constexpr float kPayoutInterval = 0.5f;

  Bumper(float x, float y, bool big, int32_t mode, bool active);

  bool IsActive() const { return active != 0; }
  // Brings a generator's bumper into play with a particle burst and a sound.
  void Activate(MatchWorld& world, int32_t newMode);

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
  int32_t GetType() override { return kBumper; }

  // oBotAI
  int32_t GetPointValue() override;

  // oGraphics
  RenderInfo GetRenderInfo() override;

  // oNetwork: 1 byte while out of play, 26 unowned, 30 owned.
  int32_t WriteState(uint8_t* out) override;
  int32_t ReadState(const uint8_t* in) override;
  static int32_t RecordLength(const uint8_t* in, size_t available);

  // Arena steering: a damped spring towards home.
  void SteerHome() { steering = (home - position) - velocity; }
  Vec2 GetHome() const { return home; }

  Vec2 position;
  Vec2 velocity;
  Vec2 force;
  Vec2 steering;
  int32_t owner = kNoPlayer;
  Vec2 home;
  int32_t charge = 0;
  float radius = kSmallRadius;
  float payoutTimer = 0.0f;
  float cooldown = 0.0f;
  uint8_t big = 0;
  int32_t mode = 1;
  uint8_t active = 0;
  // The boid mode's picture shows whether its award is withheld: the
  // match's boid rule, taken as the bumper joins its arena. Only drawn, never
  // sent or hashed.
  uint8_t boidRulePicture = 1;

 private:
  void AwardTo(MatchWorld& world, int32_t player);
  void TakeOverWithFlash(int32_t player);
  // Modes 1 to 4 react the same way to an owned pinball and to a flipper;
  // only the boid rule's say over the mode-3 award differs.
  void OwnedHit(MatchWorld& world, int32_t o, bool boidRuleMayWithhold);
};

}  // namespace QUILO

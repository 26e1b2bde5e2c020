#pragma once
// A bomb on legs that the arena director sends after pinballs, and the blast
// it leaves behind. An armed gremlin blows up on a pinball: its Explosion
// pushes the nearby movers away and strips pinballs close to the blast of
// their owner, and the player whose pinball set it off loses 500 points.
// The gremlin then needs its fuse time to re-arm.
#include <cstddef>
#include <cstdint>

#include "config/match_settings.h"
#include "sim/entities/interfaces.h"

namespace QUILO {

class Gremlin : public oGame, public oPhysics, public oGraphics, public oNetwork {
 public:
  static constexpr float kRadius = 10.0f;
  static constexpr float kMass = 30.0f;
  static constexpr Material kMaterial = Material::kPinball;
  static constexpr uint32_t kBlendMs = 500;
  static constexpr float kDefaultFuseTime = 2.0f;
  static constexpr int32_t kPenalty = 500;
  // Pace a gremlin starts with when it re-arms, and how fast it grows.
  static constexpr float kArmedPace = 10.0f;
  static constexpr float kPaceGrowth = 100.0f;

  // fuseTime is the settings file's gremlin fuse, read when the arena is
  // built; a gremlin made out of play waits for a release.
  Gremlin(float x, float y, int8_t target, uint8_t explosion, float fuseTime = kDefaultFuseTime,
          bool inPlay = true);
  // Whether the arena's gremlins start in play in a match of these settings.
  static bool StartsInPlay(const MatchSettings& m);

  bool IsActive() const { return active != 0; }
  int8_t GetTargetIndex() const { return target; }
  void SetTargetIndex(int8_t t) { target = t; }
  uint8_t GetExplosionIndex() const { return explosion; }
  bool IsFuseRunning() const { return fuse > 0.0f; }
  void Activate();
  // Steers along v with a length kept between pace/2 and pace.
  void Pursue(Vec2 v);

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
  int32_t GetType() override { return kGremlin; }

  // oGraphics
  RenderInfo GetRenderInfo() override;

  // oNetwork: 1 byte while out of play, else 22.
  int32_t WriteState(uint8_t* out) override;
  int32_t ReadState(const uint8_t* in) override;
  static int32_t RecordLength(const uint8_t* in, size_t available);

  Vec2 position;
  Vec2 velocity;
  Vec2 force;
  Vec2 steering;
  float pace = 1.0f;
  uint8_t active = 1;
  int8_t target = -1;
  float fuse = 0.0f;
  float fuseTime = kDefaultFuseTime;
  int32_t owner = kNoPlayer;
  uint8_t explosion = 0;
};

// Not a physics object: the physics step asks a live explosion for its push
// on each mover once per frame and then lets it fade.
class Explosion : public oGame, public oGraphics, public oNetwork {
 public:
  static constexpr float kStrength = 50000.0f;
  // Loss per physics frame, whatever the frame's length: 8 frames of blast.
  static constexpr float kFadePerFrame = 6250.0f;
  static constexpr float kReach = 196.0f;
  // Pinballs this close to the blast lose their owner.
  static constexpr float kStripReach = 98.0f;

  Explosion(float x, float y);

  bool IsLive() const { return strength > 0.0f; }
  void Detonate(MatchWorld& world, float x, float y);
  // False when e is not pushed; otherwise force receives the push.
  bool PushOn(oPhysics* e, Vec2& force);
  void Fade();

  // oGraphics
  RenderInfo GetRenderInfo() override;

  // oNetwork: 4 bytes while idle, else 12.
  int32_t WriteState(uint8_t* out) override;
  int32_t ReadState(const uint8_t* in) override;
  static int32_t RecordLength(const uint8_t* in, size_t available);

  float strength = 0.0f;
  Vec2 centre;
};

}  // namespace QUILO

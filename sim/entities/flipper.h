#pragma once
// A player's flipper: a blade of length 50 turning about a fixed pivot
// between its rest and raised angles at a constant angular speed. For the
// physics step it is a static segment whose place depends on the time
// within the step, and its angular speed is handed to the balls it pushes.
#include <cstddef>
#include <cstdint>

#include "sim/entities/interfaces.h"

namespace QUILO {

// The blade collides at the nearest half degree: the tables hold cos and
// sin of i * pi / 360 for i = 0..719, built during static initialisation,
// before any match, and never written after.
constexpr int32_t kFlipperTableSize = 720;
float FlipperCosine(int32_t index);
float FlipperSine(int32_t index);
// The table entry nearest to an angle in radians (any angle, any sign).
int32_t FlipperTableIndex(float angle);

class Flipper : public oGame, public oPhysics, public oGraphics, public oNetwork {
 public:
  static constexpr float kBladeLength = 50.0f;
  static constexpr float kMass = 1000000.0f;
  static constexpr Material kMaterial = Material::kFlipper;
  static constexpr int32_t kRecordLength = 5;

  Flipper(int32_t player, float pivotX, float pivotY, float baseAngle, float halfSwing, float speed,
          int32_t side);

  // Also on every repeated press: the sound plays again.
  void Press(MatchWorld& world);
  void Release() { pressed = 0; }
  bool IsMoving() const { return moving != 0; }
  // The angle the blade will stand at after dt, without moving it.
  float AngleAfter(float dt) const;

  // oPhysics
  Circle GetCircleAt(float) override { return {}; }
  Circle GetCircle() override { return {}; }
  SegmentList GetSegmentsAt(float) override { return {}; }
  SegmentList GetSegments() override { return {}; }
  Segment GetSegmentAt(float dt) override;
  void OnCollision(MatchWorld&, oPhysics*) override {}
  void Move(MatchWorld& world, float dt) override;
  void SetVelocity(Vec2) override {}
  float GetMass() override { return kMass; }
  int32_t IsStatic() override { return 1; }
  Material GetMaterial() override { return kMaterial; }
  float GetSpin() override { return angularSpeed; }
  Vec2 GetVelocity() override { return {}; }
  Vec2 GetPosition() override { return pivot; }
  void AddForce(Vec2) override {}
  Vec2 GetForce() override { return {}; }
  void ClearForces() override {}
  void ApplyForces(float) override {}
  int32_t GetOwner() override { return player; }
  int32_t GetType() override { return kFlipper; }

  // oGraphics
  RenderInfo GetRenderInfo() override;

  // oNetwork: always 5 bytes.
  int32_t WriteState(uint8_t* out) override;
  int32_t ReadState(const uint8_t* in) override;
  static int32_t RecordLength(const uint8_t* in, size_t available);

  int32_t player = 0;
  Vec2 pivot;
  float restAngle = 0.0f;
  float raisedAngle = 0.0f;
  float currentAngle = 0.0f;
  uint8_t pressed = 0;
  float angularSpeed = 0.0f;
  Segment blade;
  uint8_t moving = 0;
};

}  // namespace QUILO

#pragma once
// A stand-in for any physics entity that only answers its type, owner,
// position and circle: enough for the rules that look at the other side of
// a contact (a flipper's owner, a drain's return point).
#include "sim/entities/interfaces.h"

namespace QUILO::testing {

class FakeBody : public oPhysics {
 public:
  FakeBody(int32_t type, int32_t owner, Vec2 position = {}, float radius = 0.0f)
      : type_(type), owner_(owner), position_(position), radius_(radius) {}
  Circle GetCircleAt(float) override { return GetCircle(); }
  Circle GetCircle() override { return {radius_, position_.x, position_.y}; }
  SegmentList GetSegmentsAt(float) override { return {}; }
  SegmentList GetSegments() override { return {}; }
  Segment GetSegmentAt(float) override { return {}; }
  void OnCollision(MatchWorld&, oPhysics*) override {}
  void Move(MatchWorld&, float) override {}
  void SetVelocity(Vec2) override {}
  float GetMass() override { return mass; }
  int32_t IsStatic() override { return 0; }
  Material GetMaterial() override { return Material::kPinball; }
  Vec2 GetVelocity() override { return {}; }
  Vec2 GetPosition() override { return position_; }
  void AddForce(Vec2) override {}
  Vec2 GetForce() override { return {}; }
  void ClearForces() override {}
  void ApplyForces(float) override {}
  int32_t GetOwner() override { return owner_; }
  int32_t GetType() override { return type_; }

  float mass = 10.0f;

 private:
  int32_t type_;
  int32_t owner_;
  Vec2 position_;
  float radius_;
};

}  // namespace QUILO::testing

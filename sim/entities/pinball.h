#pragma once
// The ball the players knock into each other's drains. It carries a spin
// that curves its path, remembers who touched it last (shown in that
// player's colour, credited for what it does) and leaves play through a
// drain or a bomb gremlin when the match rules say so.
#include <cstddef>
#include <cstdint>

#include "sim/entities/interfaces.h"

namespace QUILO {

class Pinball : public oGame, public oPhysics, public oGraphics, public oNetwork {
 public:
  static constexpr float kMaxSpin = 24.0f;
  // Replication record lengths: out of play, in play unowned, in play owned.
  static constexpr int32_t kDeadRecord = 1;
  static constexpr int32_t kUnownedRecord = 26;
  static constexpr int32_t kOwnedRecord = 30;
  static constexpr int32_t kMaxRecord = kOwnedRecord;

  // Scratch copies only (the arena AI's look-ahead).
  Pinball();
  Pinball(float x, float y, bool alive);

  bool IsAlive() const { return alive != 0; }
  void Revive(int32_t player);
  void SetOwner(int32_t player) { owner = player; }
  // Leaves play; the last pinball to leave ends the match.
  // Out of play; the match's last pinball ends it.
  void Kill(MatchWorld& world);

  // oPhysics
  Circle GetCircleAt(float dt) override;
  Circle GetCircle() override;
  SegmentList GetSegmentsAt(float) override { return {}; }
  SegmentList GetSegments() override { return {}; }
  Segment GetSegmentAt(float) override { return {}; }
  void OnCollision(MatchWorld& world, oPhysics* other) override;
  void Move(MatchWorld& world, float dt) override;
  void SetVelocity(Vec2 v) override { velocity = v; }
  float GetMass() override { return mass; }
  int32_t IsStatic() override { return 0; }
  Material GetMaterial() override { return material; }
  float GetSpin() override { return spin; }
  void SetSpin(float s) override { spin = s; }
  Vec2 GetVelocity() override { return velocity; }
  Vec2 GetPosition() override { return position; }
  void SetPosition(Vec2 p) override {
    position = p;
    ++BodyPlacements();
  }
  void AddForce(Vec2 f) override { force += f; }
  Vec2 GetForce() override { return force; }
  void ClearForces() override { force = {}; }
  void ApplyForces(float dt) override { velocity += dt * force; }
  int32_t GetOwner() override { return owner; }
  int32_t GetType() override { return kPinball; }

  // oGraphics
  RenderInfo GetRenderInfo() override;

  // oNetwork: 1 byte out of play, 26 in play unowned, 30 owned.
  int32_t WriteState(uint8_t* out) override;
  int32_t ReadState(const uint8_t* in) override;
  // The length of the record at `in`, or -1 when `available` bytes do not
  // hold all of it.
  static int32_t RecordLength(const uint8_t* in, size_t available);

  float spin = 0.01f;
  float mass = 10.0f;
  Vec2 velocity;
  Vec2 force;
  Material material = Material::kPinball;
  int32_t texture = 0;
  float radius = 12.0f;
  Vec2 position;
  int32_t owner = kNoPlayer;
  int32_t previousOwner = kNoPlayer;
  float angle = 0.0f;
  uint8_t alive = 0;
  float claimed = 0.0f;

 private:
  void TakeOwnerOf(oPhysics* other);
};

}  // namespace QUILO

#pragma once
// The five small bases every arena entity is built from. Each gives one
// subsystem a uniform view of all entities: the physics step (oPhysics), the
// scene renderer (oGraphics), state replication (oNetwork), the points an
// entity is worth (oBotAI), and a data-less marker (oGame).
#include <cstdint>

#include "core/codes.h"
#include "core/stopwatch.h"
#include "core/types.h"

namespace QUILO {

// Counts, on this thread, the times the game's rules placed a body (put it
// somewhere, brought it into or out of play) rather than the physics step
// moving it: after a contact the step reads again only the two bodies in
// it, unless the contact's rules placed one. Only ever compared for change,
// so a placement in another match on the thread costs a re-read, nothing
// more.
inline uint32_t& BodyPlacements() {
  static thread_local uint32_t placements = 0;
  return placements;
}

struct MatchWorld;

class oGame {};

class oPhysics {
 public:
  virtual ~oPhysics() = default;
  // Table order matters to nobody at run time, but it is the order in which
  // a reader of the design finds them.
  virtual Circle GetCircleAt(float dt) = 0;
  virtual Circle GetCircle() = 0;
  virtual SegmentList GetSegmentsAt(float dt) = 0;
  virtual SegmentList GetSegments() = 0;
  virtual Segment GetSegmentAt(float dt) = 0;
  // A contact's rules, in the match `world` the two bodies are in.
  virtual void OnCollision(MatchWorld& world, oPhysics* other) = 0;
  // Moves the body by dt seconds; what its rules bring into play goes into `world`.
  virtual void Move(MatchWorld& world, float dt) = 0;
  virtual void SetVelocity(Vec2 v) = 0;
  virtual float GetMass() = 0;
  virtual int32_t IsStatic() = 0;
  virtual Material GetMaterial() = 0;
  virtual float GetSpin() { return 0.0f; }
  virtual void SetSpin(float) {}
  virtual Vec2 GetVelocity() = 0;
  virtual Vec2 GetPosition() = 0;
  virtual void SetPosition(Vec2) {}
  virtual void AddForce(Vec2 f) = 0;
  virtual Vec2 GetForce() = 0;
  virtual void ClearForces() = 0;
  virtual void ApplyForces(float dt) = 0;
  virtual int32_t GetOwner() = 0;
  virtual int32_t GetType() = 0;
};

class oGraphics {
 public:
  virtual ~oGraphics() = default;
  virtual RenderInfo GetRenderInfo() = 0;

  float blend = 0.0f;
  Stopwatch blendClock{0u};
  uint32_t blendDuration = 1000;

 protected:
  // Colour transitions advance with real time while the entity is drawn.
  float AdvanceBlend() {
    const uint32_t elapsed = blendClock.Elapsed();
    blendClock.Restart();
    blend += static_cast<float>(elapsed) / static_cast<float>(blendDuration);
    if (blend >= 1.0f) blend = 1.0f;
    return blend;
  }
  void StartBlend() {
    blend = 0.0f;
    blendClock.Restart();
  }
};

class oNetwork {
 public:
  virtual ~oNetwork() = default;
  // Packed little-endian record; returns the bytes written.
  virtual int32_t WriteState(uint8_t* out) = 0;
  // Returns the bytes consumed: always what WriteState wrote for that state.
  virtual int32_t ReadState(const uint8_t* in) = 0;
};

class oBotAI {
 public:
  virtual ~oBotAI() = default;
  virtual Vec2 GetPosition() = 0;
  virtual Vec2 GetVelocity() = 0;
  virtual int32_t GetPointValue() = 0;
};

}  // namespace QUILO

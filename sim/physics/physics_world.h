#pragma once
// The physics step of the arena: one call per match frame moves every
// entity in play by the time since the previous frame (at most 16 ms).
// See physics_world.cpp for how the pieces fit together.
#include <cstdint>
#include <memory>

#include "core/codes.h"
#include "core/stopwatch.h"
#include "core/types.h"
#include "sim/entities/interfaces.h"
#include "sim/physics/pair_grid.h"
#include "sim/physics/side_direction.h"

namespace QUILO {

class EntityRegistry;
struct MatchWorld;

class PhysicsWorld {
 public:
  // No step is longer than this many seconds of simulated time.
  static constexpr float kMaxStep = 0.016f;
  static constexpr float kDefaultGravity = 100.0f;
  static constexpr float kDefaultDrag = 0.1f;

  // One per match world (sim/match/world.h), stepping that world's entities.
  explicit PhysicsWorld(MatchWorld& world);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Resets the constants and clears the started flag, so the next Tick
  // starts measuring afresh. Gravity and drag come from the settings file.
  void Initialise();
  void Initialise(float gravityValue, float dragValue);

  // The match frame's entry: the first Tick of a match restarts the frame
  // clock, so the first step covers only the time since then.
  void Tick();
  // One step over the time measured on the frame clock since the last one.
  void Step();
  // One step of an explicit length (capped like a measured one): for tools
  // and tests that must run exactly the same steps every time.
  void Step(float dt);
  // The train walls' own sub-step; called from Step.
  void StepCWalls(float dt);

  // Coefficient of restitution of a moving material against a static one.
  static float RestitutionFor(Material moving, Material still);
  // Gravity's direction at a point: the outward normal of the nearest side
  // of the current arena (a regular polygon of `sides` sides);
  // SideDirectionAt, for a caller that keeps a pointer to it.
  static Vec2 SideDirection(Vec2 point, int32_t sides);
  // Whether SideDirection gives every point of the box from `low` to
  // `high` the same direction (then set in `direction`): for a forecast
  // that asks about many points near one place.
  static bool SideDirectionOver(Vec2 low, Vec2 high, int32_t sides, Vec2& direction);

  // Responses to the one contact a mover resolves in a step.
  // The contact's rules run in `world`.
  static void BounceOffStatic(MatchWorld& world, oPhysics* mover, oPhysics* still, Vec2 contact);
  static void ElasticCollision(MatchWorld& world, oPhysics* a, oPhysics* b, Vec2 contact);

  bool Started() const { return started != 0; }

  float timeEpsilon = 0.001f;
  float contactTolerance = 0.1f;
  float gravity = kDefaultGravity;
  float drag = kDefaultDrag;
  Stopwatch frameClock;
  // Clear until the first step of a match.
  uint8_t started = 0;
  // Which search this world's steps and its arena AI use for their pairs:
  // the grid, or every pair, the reference a test holds the grid to.
  PairSearch pairSearch = PairSearch::Grid;

 private:
  // The lists and shapes of the passes, kept from step to step.
  struct StepBuffers;
  MatchWorld& world_;
  EntityRegistry& registry_;
  std::unique_ptr<StepBuffers> buffers_;
};

}  // namespace QUILO

#include "sim/physics/physics_world.h"

namespace QUILO {

PhysicsWorld& PhysicsWorld::Instance() {
  static PhysicsWorld* world = new PhysicsWorld();
  return *world;
}

void PhysicsWorld::Initialise() { Initialise(kDefaultGravity, kDefaultDrag); }

void PhysicsWorld::Initialise(float gravityValue, float dragValue) {
  timeEpsilon = 0.001f;
  contactTolerance = 0.1f;
  gravity = gravityValue;
  drag = dragValue;
  started = 0;
}

void PhysicsWorld::Tick() {}
void PhysicsWorld::Step() {}
void PhysicsWorld::Step(float) {}
void PhysicsWorld::StepCWalls(float) {}
float PhysicsWorld::RestitutionFor(int32_t, int32_t) { return 0.6f; }
Vec2 PhysicsWorld::SideDirection(Vec2) { return {}; }
Vec2 PhysicsWorld::SideDirection(Vec2, int32_t) { return {}; }
void PhysicsWorld::BounceOffStatic(oPhysics*, oPhysics*, Vec2) {}
void PhysicsWorld::ElasticCollision(oPhysics*, oPhysics*, Vec2) {}

}  // namespace QUILO

#pragma once
// One match's simulation as a value: its entities, its physics, its
// settings, its scores and its share of the random generator. Two worlds can
// live in one process and be stepped in turn, each giving exactly what it
// gives alone.
//
// The simulation's code finds the world it works on as the active world
// (EntityRegistry::Instance, GetPhysicsWorld, CurrentMatch, the score table
// and the shared generator all read it). A process starts with one default
// world active; ActiveWorldScope makes another the active one for a stretch
// of work and puts the previous one back, the generator's state with it.
#include <cstdint>

#include "config/match_settings.h"
#include "core/types.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"

namespace QUILO {

struct MatchWorld {
  MatchWorld();
  ~MatchWorld();
  MatchWorld(const MatchWorld&) = delete;
  MatchWorld& operator=(const MatchWorld&) = delete;

  EntityRegistry registry;
  PhysicsWorld physics;
  // The settings of the coming or running match, as every machine of the
  // match holds them: all zero until first set.
  MatchSettings settings{};
  int32_t scores[kMaxPlayers] = {};
  // The shared generator's state while another world is active.
  uint32_t random = 1;
};

MatchWorld& ActiveWorld();

class ActiveWorldScope {
 public:
  explicit ActiveWorldScope(MatchWorld& world);
  ~ActiveWorldScope();
  ActiveWorldScope(const ActiveWorldScope&) = delete;
  ActiveWorldScope& operator=(const ActiveWorldScope&) = delete;

 private:
  MatchWorld* previous_;
};

}  // namespace QUILO

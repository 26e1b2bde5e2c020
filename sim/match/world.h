#pragma once
// One match's simulation as a value: its entities, its physics, its arena
// AI, its settings, its scores and its share of the random generator. Two worlds can
// live in one process and be stepped in turn, each giving exactly what it
// gives alone.
//
// The simulation's code finds the world it works on as the active world
// (EntityRegistry::Instance, GetPhysicsWorld, CurrentMatch, the score table
// and the shared generator all read it). A process starts with one default
// world active; ActiveWorldScope makes another the active one for a stretch
// of work and puts the previous one back, the generator's state with it.
#include <cstdint>
#include <memory>

#include "config/match_settings.h"
#include "core/types.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"

namespace QUILO {

// The arena AI as the world holds it: the AI layer makes it (ArenaDirector)
// and the world owns it beside the entities it steers, so the simulation
// names no folder above it.
class ArenaAI {
 public:
  virtual ~ArenaAI() = default;
  virtual void Step() = 0;
};

struct MatchWorld {
  MatchWorld();
  ~MatchWorld();
  MatchWorld(const MatchWorld&) = delete;
  MatchWorld& operator=(const MatchWorld&) = delete;

  EntityRegistry registry;
  PhysicsWorld physics;
  // Empty until the match's first running frame, which makes it with the
  // settings' tuning (WorldDirector, ai/arena_director.h).
  std::unique_ptr<ArenaAI> director;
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

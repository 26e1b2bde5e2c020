#pragma once
// One match's simulation as a value: its entities, its physics, its arena
// AI, its settings, its scores, its random generator and what happened in
// it that others must hear of. Two worlds can live in one process and be
// stepped in turn, or on two threads at once, each giving exactly what it
// gives alone. The physics step hands its world
// to every contact's and every body's rules; the registry, the arena
// director, the computer players and the match manager work on the world
// they belong to. There is no world but the ones their owners make: the
// shell's, a tool's, a test's.
#include <cstdint>
#include <memory>
#include <vector>

#include "config/match_settings.h"
#include "core/random.h"
#include "core/types.h"
#include "sim/match/events.h"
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
  // The simulation's generator, seeded with the match seed as the arena is
  // built; nothing that only looks or sounds draws from it.
  RandomStream random;
  // Who counts the awards the entities report: the one who plays the world
  // sets it before the step (sim/match/events.h).
  Referee referee = Referee::None;
  // What happened since the list was last taken, in order: the one who
  // plays the world hands it on and clears it.
  std::vector<MatchEvent> events;
};

}  // namespace QUILO

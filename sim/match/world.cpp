#include "sim/match/world.h"

#include "core/random.h"
#include "sim/entities/entities.h"

namespace QUILO {
namespace {

MatchWorld& DefaultWorld() {
  static MatchWorld world;
  return world;
}

MatchWorld* g_active = nullptr;

}  // namespace

MatchWorld::MatchWorld() : physics(registry) {}
MatchWorld::~MatchWorld() = default;

MatchWorld& ActiveWorld() { return g_active ? *g_active : DefaultWorld(); }

ActiveWorldScope::ActiveWorldScope(MatchWorld& world) : previous_(&ActiveWorld()) {
  previous_->random = GameRandomState();
  g_active = &world;
  SeedGameRandom(world.random);
}

ActiveWorldScope::~ActiveWorldScope() {
  ActiveWorld().random = GameRandomState();
  g_active = previous_;
  SeedGameRandom(previous_->random);
}

}  // namespace QUILO

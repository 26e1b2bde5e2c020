#include "sim/match/world.h"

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

ActiveWorldScope::ActiveWorldScope(MatchWorld& world) : previous_(&ActiveWorld()) { g_active = &world; }

ActiveWorldScope::~ActiveWorldScope() { g_active = previous_; }

void SeedGameRandom(uint32_t seed) { ActiveWorld().random.Seed(seed); }
int32_t GameRandom() { return ActiveWorld().random.Next(); }
uint32_t GameRandomState() { return ActiveWorld().random.State(); }

}  // namespace QUILO

#include "sim/match/world.h"

#include "sim/entities/entities.h"

namespace QUILO {
namespace {

// Each thread has its own: two matches stepped on two threads at once
// never meet, and each plays as it does alone.
MatchWorld& DefaultWorld() {
  thread_local MatchWorld world;
  return world;
}

thread_local MatchWorld* g_active = nullptr;

}  // namespace

MatchWorld::MatchWorld() : registry(*this), physics(*this) {}
MatchWorld::~MatchWorld() = default;

MatchWorld& ActiveWorld() { return g_active ? *g_active : DefaultWorld(); }

ActiveWorldScope::ActiveWorldScope(MatchWorld& world) : previous_(&ActiveWorld()) { g_active = &world; }

ActiveWorldScope::~ActiveWorldScope() { g_active = previous_; }

void SeedGameRandom(uint32_t seed) { ActiveWorld().random.Seed(seed); }
int32_t GameRandom() { return ActiveWorld().random.Next(); }
uint32_t GameRandomState() { return ActiveWorld().random.State(); }

}  // namespace QUILO

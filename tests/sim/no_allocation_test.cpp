// Once a match runs, a frame of the simulation allocates nothing: the
// lists and search structures are kept from frame to frame. Counted with a
// global operator new that only counts while a test asks it to.
#include <cstdlib>
#include <new>

#include "ai/arena_director.h"
#include "config/match_types.h"
#include "platform/clock.h"
#include "sim/entities/entities.h"
#include "sim/match/arena.h"
#include "sim/match/world.h"
#include "sim/physics/physics_world.h"
#include "tests/sim/shipped_matches.h"
#include "tests/sim/sim_fixture.h"

namespace {
bool g_counting = false;
long g_allocations = 0;
}  // namespace

void* operator new(std::size_t n) {
  if (g_counting) ++g_allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace QUILO {
namespace {

using NoAllocationTest = testing::SimTest;

TEST_F(NoAllocationTest, ARunningFrameAllocatesNothing) {
  // The largest match with spawners of every kind: multiball, boid and
  // gremlin bumpers and the generator bring entities into play mid-frame.
  for (int32_t centre : {5, 9}) {
    MatchSettings m = testing::PlainMatch(8, 4242u + static_cast<uint32_t>(centre));
    m.gameModeRule = centre;
    m.ringBumperRule = 8;
    m.drainRule = 1;
    testing::WithTheMostOfEverything(m);
    world().settings = m;
    ASSERT_TRUE(BuildArena(world(), m, ArenaTuning{}));
    EntityRegistry& reg = world().registry;
    PhysicsWorld& world = this->world().physics;
    world.Initialise();
    for (Pinball& p : reg.Pinballs())
      if (!p.IsAlive()) p.Revive(kNoPlayer);
    for (Gremlin& g : reg.Gremlins()) g.Activate();
    ArenaDirector director(reg, kDefaultDirectorTuning);
    // What the frame noted is handed on and the list cleared, as a match does.
    auto frame = [&] {
      director.Step();
      platform::AdvanceVirtualClock(16);
      world.Step(0.016f);
      this->world().events.clear();
    };
    // The first frames size the kept storage.
    for (int i = 0; i < 60; ++i) frame();
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 300; ++i) frame();
    g_counting = false;
    EXPECT_EQ(g_allocations, 0) << "centre piece " << centre;
    reg.Clear();
  }
}

}  // namespace
}  // namespace QUILO

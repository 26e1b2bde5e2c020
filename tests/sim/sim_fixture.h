#pragma once
// A clean simulation for each test: a fresh world of its own (an empty
// registry, a known match, the scores at zero, the generator at 1), the
// virtual clock.
#include <gtest/gtest.h>

#include "config/match_settings.h"
#include "sim/match/world.h"
#include "platform/clock.h"
#include "sim/registry/registry.h"

namespace QUILO::testing {

// A plain match: no centre piece, no ring, pinballs = players, nothing else.
inline MatchSettings PlainMatch(uint8_t players, uint32_t seed = 1) {
  MatchSettings m;
  m.arena = players;
  m.seed = seed;
  m.pinballs = players;
  m.timeLimit = 300;
  return m;
}

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseVirtualClock(0);
    world_.settings = PlainMatch(4);
  }
  EntityRegistry& registry() { return world_.registry; }
  MatchWorld& world() { return world_; }

 private:
  MatchWorld world_;
};

}  // namespace QUILO::testing

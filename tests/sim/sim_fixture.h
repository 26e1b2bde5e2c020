#pragma once
// A clean simulation for each test: an empty registry, a known current
// match, the virtual clock, no outward observers, the scores at zero.
#include <gtest/gtest.h>

#include "config/match_settings.h"
#include "sim/match/world.h"
#include "platform/clock.h"
#include "sim/match/current_match.h"
#include "sim/match/scores.h"
#include "sim/outward.h"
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
    Outward() = SimOutward{};
    EntityRegistry::Instance().Clear();
    SetCurrentMatch(PlainMatch(4));
    ResetMatchScores();
    SeedGameRandom(1);
  }
  void TearDown() override {
    EntityRegistry::Instance().Clear();
    Outward() = SimOutward{};
  }
  EntityRegistry& registry() { return EntityRegistry::Instance(); }
};

}  // namespace QUILO::testing

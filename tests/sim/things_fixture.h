#pragma once
// A match with an empty arena: the registry holds only what a test puts in,
// what it notes is recorded, and the rule values are set per test.
#include <gtest/gtest.h>

#include "sim/match/world.h"
#include "sim/entities/entities.h"
#include "sim/registry/registry.h"
#include "tests/sim/fake_body.h"
#include "tests/sim/events_recorder.h"

namespace QUILO::testing {

class ThingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordEvents(world());
    settings.arena = 4;
    settings.pinballs = 10;
    world_.settings = settings;
    world_.random.Seed(7);
  }
  void TearDown() override { StopRecordingEvents(); }

  MatchWorld& world() { return world_; }
  EntityRegistry& Reg() { return world_.registry; }
  void Rules(void (*edit)(MatchSettings&)) {
    edit(settings);
    world_.settings = settings;
  }

  // Pinballs in a row along the top of the arena, well away from anything a
  // test puts near the centre; the first `alive` of them are in play.
  void AddPinballs(int alive, int idle) {
    for (int i = 0; i < alive + idle; ++i) {
      ASSERT_TRUE(
          Reg().AddPinball(Pinball(-300.0f + 30.0f * static_cast<float>(i), 330.0f, i < alive)));
    }
  }
  Pinball& Ball(size_t i) { return Reg().Pinballs()[i]; }

  MatchSettings settings;

 private:
  MatchWorld world_;
};

}  // namespace QUILO::testing

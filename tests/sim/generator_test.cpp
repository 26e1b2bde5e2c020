/*
 * Checks how a generator, hit by pinballs, moves through three stages: it first feeds pinballs
 * into play, then pays out with more of them, then wakes gremlins. What it brings in is taken from
 * idle entities already in the registry, so each test stocks these first and counts the active
 * ones afterwards. OnCollision drives the stages and awards, while Move runs the cooldown and the
 * gremlin timer. A hit during the cooldown is ignored.
 */
#include "sim/entities/generator.h"
#include "sim/match/world.h"

#include "tests/sim/things_fixture.h"

namespace QUILO::testing {
namespace {

class GeneratorTest : public ThingsTest {
 protected:
  // Clearing the cooldown makes each call a hit that counts, without running Move and so without
  // advancing the gremlin timer.
  void HitBy(Generator& g, oPhysics& other) {
    g.cooldown = 0.0f;
    g.OnCollision(world(), &other);
  }
  int ActiveGremlins() {
    int n = 0;
    for (Gremlin& g : Reg().Gremlins()) n += g.IsActive() ? 1 : 0;
    return n;
  }
  void AddIdleGremlins(int n) {
    for (int i = 0; i < n; ++i) {
      // A failed add leaves this helper at once, before back() is used. Every gremlin is added
      // along with an explosion, since its blast needs one.
      ASSERT_TRUE(
          Reg().AddGremlin(Gremlin(-300.0f + 30.0f * i, -330.0f, -1, static_cast<uint8_t>(i))));
      Reg().Gremlins().back().active = 0;
      Reg().AddExplosion(Explosion(0, 0));
    }
  }
  void AddIdleBumpers(int n) {
    for (int i = 0; i < n; ++i)
      ASSERT_TRUE(Reg().AddBumper(Bumper(330.0f, -300.0f + 70.0f * i, false, 1, false)));
  }
};

// The target is the four players plus hits / 2 in whole numbers, with ten as the most: 3 hits give
// 4 + 1 = 5, 12 give 4 + 6 = 10, and 40 would give 24 but stay at 10.
TEST_F(GeneratorTest, KeepsPlayersPlusHalfItsHitsInPlayUpToTheMatchCount) {
  struct Case {
    int8_t hits;
    int alive;
  } cases[] = {{0, 4}, {3, 5}, {12, 10}, {40, 10}};
  for (const Case& c : cases) {
    Reg().Clear();
    AddPinballs(0, 10);
    Generator g(0, 0);
    g.hits = c.hits;
    g.KeepPinballsComing(world());
    EXPECT_EQ(Reg().CountAlivePinballs(), c.alive) << "hits " << int{c.hits};
    for (Pinball& p : Reg().Pinballs()) {
      if (p.IsAlive()) {
        // Pinballs brought in belong to nobody until a player earns them.
        EXPECT_EQ(p.GetOwner(), -1);
      }
    }
  }
}

TEST_F(GeneratorTest, TopUpStopsWhenTheRegistryHasNoIdlePinballLeft) {
  AddPinballs(1, 1);
  Generator g(0, 0);
  g.KeepPinballsComing(world());  // asks for 4, the registry holds 2
  EXPECT_EQ(Reg().CountAlivePinballs(), 2);
}

TEST_F(GeneratorTest, StagesFeedThenPayWithPinballsThenMakeGremlins) {
  // Nine in play and five idle: one idle pinball completes the ten of the settings, and the other
  // four are left for the second stage to pay out.
  AddPinballs(9, 5);
  settings.pinballs = 10;
  world().settings = settings;
  AddIdleBumpers(5);
  AddIdleGremlins(3);
  Ball(0).SetOwner(2);
  Generator g(0, 0);

  // The hit that brings the tenth pinball in finds them all alive.
  HitBy(g, Ball(0));
  EXPECT_EQ(g.stage, 1);
  // The hit count starts again with the new stage.
  EXPECT_EQ(g.hits, 0);
  int modes[4] = {};
  int n = 0;
  for (Bumper& b : Reg().Bumpers()) {
    if (b.IsActive() && n < 4) modes[n++] = b.mode;
  }
  EXPECT_EQ(n, 4);
  EXPECT_EQ(modes[0], 1);
  EXPECT_EQ(modes[1], 3);
  EXPECT_EQ(modes[2], 1);
  EXPECT_EQ(modes[3], 3);
  EXPECT_EQ(Recorded().AwardedTo(2), 2000);
  EXPECT_EQ(Recorded().awards[0].force, 1);

  // The second stage lasts twelve hits: eleven leave it in place and the twelfth ends it. By then
  // the four remaining idle pinballs are in play, which makes 14.
  for (int i = 0; i < 11; ++i) HitBy(g, Ball(0));
  EXPECT_EQ(g.stage, 1);
  HitBy(g, Ball(0));
  EXPECT_EQ(g.stage, 2);
  EXPECT_EQ(Reg().CountAlivePinballs(), 14);

  HitBy(g, Ball(0));
  EXPECT_EQ(ActiveGremlins(), 1);
  EXPECT_EQ(g.stage, 2);
  // One feeding hit, twelve paying hits and one gremlin hit make 14 awards of 2000.
  EXPECT_EQ(Recorded().AwardedTo(2), 14 * 2000);

  // A timed gremlin every 30 seconds, hits or not.
  for (int i = 0; i < 29; ++i) g.Move(world(), 1.0f);
  EXPECT_EQ(ActiveGremlins(), 1);
  g.Move(world(), 1.0f);
  EXPECT_EQ(ActiveGremlins(), 2);
}

// The hit counts and adds one pinball to the one in play, but without an owner there is nobody to
// award.
TEST_F(GeneratorTest, UnownedHitFeedsAndCountsButPaysNobody) {
  AddPinballs(1, 3);
  Generator g(0, 0);
  g.OnCollision(world(), &Ball(0));
  EXPECT_EQ(g.hits, 1);
  EXPECT_EQ(g.owner, -1);
  EXPECT_EQ(Reg().CountAlivePinballs(), 2);
  EXPECT_TRUE(Recorded().awards.empty());
  EXPECT_EQ(Recorded().CountSounds(9), 1);
  EXPECT_EQ(g.GetOwner(), Generator::kOwnerCode);
}

TEST_F(GeneratorTest, CooldownIsHalfASecondWhileFeedingAndShortLater) {
  struct Case {
    int8_t stage;
    float cooldown;
  } cases[] = {{0, 0.5f}, {1, 0.05f}, {2, 0.05f}};
  for (const Case& c : cases) {
    Reg().Clear();
    AddPinballs(1, 3);
    AddIdleGremlins(1);
    Generator g(0, 0);
    g.stage = c.stage;
    g.OnCollision(world(), &Ball(0));
    EXPECT_FLOAT_EQ(g.cooldown, c.cooldown);
    // A tenth of the cooldown is left, 0.05 s in the feeding stage, so the second hit must change
    // nothing. The hit count is read just before it because the first hit may have altered it.
    g.Move(world(), c.cooldown * 0.9f);
    const int8_t hits = g.hits;
    g.OnCollision(world(), &Ball(0));
    EXPECT_EQ(g.hits, hits) << "stage " << int{c.stage};
  }
}

}  // namespace
}  // namespace QUILO::testing

/*
 * Checks what a bumper does when hit, over time and on activation, for modes 1 to 6 and both
 * sizes. Hits go straight to OnCollision and time passes only through Move, so a test decides
 * whether a hit falls inside the cooldown. Results are read from the bumper's charge, owner and
 * cooldown, from the registry's pinballs, boids and gremlins, and from the awards, sounds and
 * match ends the fixture records. Loops that reuse the registry or the records clear them first,
 * and rule changes must be copied into the world before the hit.
 */
#include "sim/entities/bumper.h"
#include "sim/match/world.h"

#include <cmath>

#include "tests/sim/things_fixture.h"

namespace QUILO::testing {
namespace {

class BumperTest : public ThingsTest {
 protected:
  // A hit after the bumper's cooldown has run out.
  void HitBy(Bumper& b, oPhysics& other) {
    // Move would also clear the cooldown but would advance the payout and the orbit, so it is
    // reset by hand.
    b.cooldown = 0.0f;
    b.OnCollision(world(), &other);
  }
  int ActiveBoids() {
    int n = 0;
    for (Boid& b : Reg().Boids()) n += b.IsActive() ? 1 : 0;
    return n;
  }
  int ActiveGremlins() {
    int n = 0;
    for (Gremlin& g : Reg().Gremlins()) n += g.IsActive() ? 1 : 0;
    return n;
  }
};

// The boid mode's picture tells whether its award may be withheld: it
// follows the boid rule of the match the bumper joins, whatever the rule
// of another match in the same process.
TEST_F(BumperTest, BoidModePictureFollowsItsOwnMatchsBoidRule) {
  for (const int rule : {0, 1}) {
    SCOPED_TRACE(rule);
    settings.boidRule = rule;
    world().settings = settings;
    MatchWorld other;
    other.settings.boidRule = 1 - rule;
    ASSERT_TRUE(other.registry.AddBumper(Bumper(0, 0, false, 3, true)));
    // Removes the bumper of the previous pass. Otherwise index 0 below would still be that one,
    // with the picture of the other rule.
    Reg().Clear();
    ASSERT_TRUE(Reg().AddBumper(Bumper(0, 0, false, 3, true)));
    EXPECT_EQ(Reg().Bumpers()[0].GetRenderInfo().frame, rule == 0 ? 1 : 0);
    EXPECT_EQ(other.registry.Bumpers()[0].GetRenderInfo().frame, rule == 0 ? 0 : 1);
  }
}

TEST_F(BumperTest, DoubleHitWithinTheCooldownCountsOnce) {
  struct Case {
    bool big;
    float cooldown;
  } cases[] = {{false, 0.1f}, {true, 0.05f}};
  AddPinballs(1, 0);
  Ball(0).SetOwner(2);
  for (const Case& c : cases) {
    Recorded().awards.clear();
    Bumper b(0, 0, c.big, 1, true);
    b.OnCollision(world(), &Ball(0));
    // 0.9 of the cooldown and then 0.2 more: for a small bumper 0.09 s, where the hit is ignored,
    // and 0.11 s, where it counts.
    b.Move(world(), c.cooldown * 0.9f);
    b.OnCollision(world(), &Ball(0));
    EXPECT_EQ(Recorded().awards.size(), 1u) << "big " << c.big;
    b.Move(world(), c.cooldown * 0.2f);
    b.OnCollision(world(), &Ball(0));
    ASSERT_EQ(Recorded().awards.size(), 2u) << "big " << c.big;
    EXPECT_EQ(Recorded().awards[0].points, c.big ? 5000 : 1000);
    EXPECT_EQ(Recorded().awards[0].force, c.big ? 1 : 0);
  }
}

TEST_F(BumperTest, UnownedPinballOnlySetsTheCooldownInModesOneToFour) {
  AddPinballs(1, 5);
  for (int mode = 1; mode <= 4; ++mode) {
    Bumper b(0, 0, false, mode, true);
    b.OnCollision(world(), &Ball(0));
    b.cooldown = 0.0f;
    b.OnCollision(world(), &Ball(0));
    EXPECT_EQ(b.owner, -1) << "mode " << mode;
    EXPECT_EQ(b.charge, 0) << "mode " << mode;
    b.OnCollision(world(), &Ball(0));
    // No Move runs between the hits, so the full 0.1 s set by the second hit is still there after
    // the third.
    EXPECT_FLOAT_EQ(b.cooldown, 0.1f) << "mode " << mode;
  }
  EXPECT_TRUE(Recorded().awards.empty());
  EXPECT_TRUE(Recorded().sounds.empty());
  EXPECT_EQ(Reg().CountAlivePinballs(), 1);
}

TEST_F(BumperTest, PayoutChargeCapsAtTenAndChangesHandsWithChargeOne) {
  AddPinballs(2, 0);
  Ball(0).SetOwner(0);
  Ball(1).SetOwner(1);
  Bumper b(0, 0, false, 2, true);
  // Twelve hits are two more than the cap, and no time passes during them, so no payout can fall
  // due yet.
  for (int i = 0; i < 12; ++i) HitBy(b, Ball(0));
  EXPECT_EQ(b.charge, 10);
  EXPECT_TRUE(Recorded().awards.empty()) << "hits only charge the payout";

  b.Move(world(), 0.25f);
  EXPECT_TRUE(Recorded().awards.empty());
  // The two quarter seconds add up to the half-second payout period. At charge 10 it pays 10 * 100
  // = 1000, and the chime's level is the charge.
  b.Move(world(), 0.25f);
  ASSERT_EQ(Recorded().awards.size(), 1u);
  EXPECT_EQ(Recorded().awards[0].player, 0);
  EXPECT_EQ(Recorded().awards[0].points, 1000);
  ASSERT_EQ(Recorded().chimes.size(), 1u);
  EXPECT_EQ(Recorded().chimes[0].code, 11);
  EXPECT_EQ(Recorded().chimes[0].level, 10);

  // The new owner does not inherit the ten charges: he starts at 1, so his first payout is 100.
  HitBy(b, Ball(1));
  EXPECT_EQ(b.owner, 1);
  EXPECT_EQ(b.charge, 1);
  b.Move(world(), 0.5f);
  ASSERT_EQ(Recorded().awards.size(), 2u);
  EXPECT_EQ(Recorded().awards[1].player, 1);
  EXPECT_EQ(Recorded().awards[1].points, 100);
}

TEST_F(BumperTest, ReleasesOnTheSecondConsecutiveHitBySamePlayer) {
  struct Case {
    const char* name;
    int mode;
    int boidRule;
    bool byFlipper;
    int boids;
    int gremlins;
    int points;  // paid on the releasing hit
  } cases[] = {
      {"boids", 3, 0, false, 5, 0, 2000},
      {"boids paying their releaser", 3, 1, false, 5, 0, 0},
      {"boids by flipper", 3, 1, true, 5, 0, 2000},
      {"gremlins", 4, 1, false, 0, 1, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reg().Clear();
    Recorded().awards.clear();
    settings.boidRule = c.boidRule;
    world().settings = settings;
    AddPinballs(2, 0);
    // Eight boids are on hand, so the five released are the bumper's own number and not simply all
    // there were.
    for (int i = 0; i < 8; ++i) {
      ASSERT_TRUE(Reg().AddBoid(Boid(-300.0f + 20.0f * i, -330.0f, 1, 0, 0)));
    }
    ASSERT_TRUE(Reg().AddGremlin(Gremlin(300, -300, -1, 0)));
    // Made idle by hand so that the bumper has a gremlin to release and the count starts at zero.
    Reg().Gremlins()[0].active = 0;
    Reg().AddExplosion(Explosion(300, -300));
    Ball(0).SetOwner(0);
    Ball(1).SetOwner(1);
    FakeBody flipper0(kFlipper, 0);
    oPhysics& hitter0 = c.byFlipper ? static_cast<oPhysics&>(flipper0) : Ball(0);

    Bumper b(0, 0, false, c.mode, true);
    HitBy(b, hitter0);
    HitBy(b, Ball(1));  // another player in between starts over
    // Player 0's first hit no longer counts after player 1's: this one leaves the charge at 1
    // again, and only the next, his second in a row, releases and empties the charge.
    HitBy(b, hitter0);
    EXPECT_EQ(ActiveBoids() + ActiveGremlins(), 0);
    EXPECT_EQ(b.owner, 0);
    EXPECT_EQ(b.charge, 1);
    HitBy(b, hitter0);
    EXPECT_EQ(ActiveBoids(), c.boids);
    EXPECT_EQ(ActiveGremlins(), c.gremlins);
    EXPECT_EQ(b.charge, 0);
    // The sum covers all of player 0's hits, so the ones that only charge the bumper must pay
    // nothing.
    EXPECT_EQ(Recorded().AwardedTo(0), c.points);
    EXPECT_EQ(Recorded().AwardedTo(1), 0);
    for (Boid& boid : Reg().Boids()) {
      if (boid.IsActive()) {
        EXPECT_EQ(boid.GetOwner(), 0);
      }
    }
  }
}

TEST_F(BumperTest, SwallowsThreeThenReleasesSevenKeepingTheFourth) {
  AddPinballs(4, 6);
  for (int i = 0; i < 4; ++i) Ball(i).SetOwner(3);
  Bumper b(0, 0, false, 6, true);
  // A mode 6 bumper starts at charge 3, so three swallowed pinballs bring it to 6.
  EXPECT_EQ(b.charge, 3);
  for (int i = 0; i < 3; ++i) {
    HitBy(b, Ball(i));
    EXPECT_FALSE(Ball(i).IsAlive());
    EXPECT_EQ(b.charge, 4 + i);
  }
  EXPECT_EQ(Reg().CountAlivePinballs(), 1);
  HitBy(b, Ball(3));
  EXPECT_TRUE(Ball(3).IsAlive());
  // The seven released join the fourth pinball, which stays in play: 1 + 7 = 8.
  EXPECT_EQ(Reg().CountAlivePinballs(), 8);
  EXPECT_EQ(b.charge, 0);
  EXPECT_FLOAT_EQ(b.cooldown, 0.5f);
  EXPECT_EQ(Recorded().CountSounds(14), 1);
  EXPECT_EQ(Recorded().awards.size(), 4u);
  for (Pinball& p : Reg().Pinballs()) {
    if (p.IsAlive()) {
      // Only three pinballs were swallowed, so at least four of the seven come from the idle ones,
      // which were given no owner here. They must take the owner of the releasing hit.
      EXPECT_EQ(p.GetOwner(), 3);
    }
  }
  EXPECT_TRUE(Recorded().ends.empty());
}

TEST_F(BumperTest, SwallowingTheLastPinballEndsTheMatch) {
  // The pinball has no owner, yet mode 6 swallows it, unlike modes 1 to 4, which ignore such a
  // hit. The three idle ones do not keep the match going.
  AddPinballs(1, 3);
  Bumper b(0, 0, true, 6, true);
  HitBy(b, Ball(0));
  EXPECT_EQ(Reg().CountAlivePinballs(), 0);
  ASSERT_EQ(Recorded().ends.size(), 1u);
  EXPECT_EQ(Recorded().ends[0], kEndNoPinball);
}

TEST_F(BumperTest, MultiballReleasesOnePinballUnlessTheModeCapsIt) {
  struct Case {
    bool big;
    int gameModeRule;
    int released;
    // With two pinballs alive the cap of game mode rule 6 is already reached: the small bumper
    // then releases none, while the big one still releases one. The hit sets the owner and the
    // cooldown either way.
    float cooldown;
  } cases[] = {{false, 0, 1, 0.5f}, {true, 0, 1, 0.05f}, {false, 6, 0, 0.5f}, {true, 6, 1, 0.05f}};
  for (const Case& c : cases) {
    Reg().Clear();
    settings.gameModeRule = c.gameModeRule;
    settings.pinballs = 8;  // cap at 2 alive
    world().settings = settings;
    AddPinballs(2, 4);
    Ball(0).SetOwner(1);
    Bumper b(0, 0, c.big, 5, true);
    b.OnCollision(world(), &Ball(0));
    EXPECT_EQ(Reg().CountAlivePinballs(), 2 + c.released) << c.big << " " << c.gameModeRule;
    EXPECT_FLOAT_EQ(b.cooldown, c.cooldown);
    EXPECT_EQ(b.owner, 1);
  }
}

TEST_F(BumperTest, SmallBumpersHomeOrbitsTheCentre) {
  // The time for a quarter turn at the home's turn rate: it carries (1, 0) to (0, 1), while a big
  // bumper's home stays put.
  const float quarterTurn = (kPi / 2.0f) / Bumper::kHomeTurnRate;
  Bumper small(1, 0, false, 1, true);
  small.Move(world(), quarterTurn);
  EXPECT_NEAR(small.GetHome().x, 0.0f, 1e-5f);
  EXPECT_NEAR(small.GetHome().y, 1.0f, 1e-5f);
  Bumper big(1, 0, true, 1, true);
  big.Move(world(), quarterTurn);
  EXPECT_EQ(big.GetHome(), Vec2(1, 0));
}

TEST_F(BumperTest, ActivateBurstsAndSounds) {
  Bumper b(0, 0, false, 1, false);
  // Moved away from where it was built, so the effect's coordinates show that the burst uses the
  // current position.
  b.SetPosition({10, -20});
  b.Activate(world(), 4);
  EXPECT_TRUE(b.IsActive());
  EXPECT_EQ(b.mode, 4);
  ASSERT_EQ(Recorded().effects.size(), 1u);
  const EffectDesc& e = Recorded().effects[0];
  EXPECT_EQ(e.x, 10.0f);
  EXPECT_EQ(e.y, -20.0f);
  EXPECT_EQ(e.durationMs, 1500.0f);
  EXPECT_EQ(e.particleCount, 100);
  EXPECT_EQ(e.kind, 1);
  ASSERT_EQ(Recorded().sounds.size(), 1u);
  EXPECT_EQ(Recorded().sounds[0].code, 14);
}

TEST_F(BumperTest, PointValueByModeAndSize) {
  struct Case {
    int mode;
    int charge;
    int small;
    // Mode 2 pays 100 per charge, so 7 gives 700. Modes 3 and 4 fit 1000 per charge, while 5 and 6
    // give 1000 at charges 0 and 5. A big bumper doubles the small one's value, except in mode 1,
    // where it is five times as much.
    int big;
  } cases[] = {{1, 0, 1000, 5000}, {2, 7, 700, 1400},  {3, 2, 2000, 4000},
               {4, 1, 1000, 2000}, {5, 0, 1000, 2000}, {6, 5, 1000, 2000}};
  for (const Case& c : cases) {
    Bumper s(0, 0, false, c.mode, true), b(0, 0, true, c.mode, true);
    s.charge = b.charge = c.charge;
    EXPECT_EQ(s.GetPointValue(), c.small) << "mode " << c.mode;
    EXPECT_EQ(b.GetPointValue(), c.big) << "mode " << c.mode;
  }
}

}  // namespace
}  // namespace QUILO::testing

/*
 * Checks a gremlin's pursuit, its blast on touching a pinball, and the explosion that carries the
 * blast. The gremlin detonates an explosion held in the registry, so a test that sets one off must
 * add both. The blast charges the pinball's owner, then a fuse keeps the gremlin harmless until
 * Move has run it down. The explosion is also tested alone, for its push over distance and its
 * fading. Penalties, sounds and effects are read from the shared event record.
 */
#include "sim/entities/gremlin.h"
#include "sim/match/world.h"

#include <cmath>

#include "tests/sim/things_fixture.h"

namespace QUILO::testing {
namespace {

class GremlinTest : public ThingsTest {
 protected:
  // One gremlin at (50, 0) with its explosion, and one owned pinball.
  Gremlin& ArmedGremlinWithPrey() {
    // Pinball 0 is given owner 4 so that a penalty has somebody to go to. The reference returned
    // points into the registry, so a test that clears the registry has to call this again.
    AddPinballs(1, 0);
    Ball(0).SetOwner(4);
    EXPECT_TRUE(Reg().AddGremlin(Gremlin(50, 0, 0, 0, 1.5f)));
    Reg().AddExplosion(Explosion(0, 0));
    return Reg().Gremlins()[0];
  }
};

// The steering follows the given vector with its length held between pace / 2 and pace. At a pace
// of 10, a length of 3 is raised to 5, 7 is kept and 40 is cut to 10.
TEST_F(GremlinTest, PursuitKeepsItsLengthBetweenHalfThePaceAndThePace) {
  struct Case {
    float length;
    float steered;
  } cases[] = {{3, 5}, {5, 5}, {7, 7}, {10, 10}, {40, 10}};
  for (const Case& c : cases) {
    Gremlin g(0, 0, -1, 0);
    g.pace = 10.0f;
    // (0.6, -0.8) has length 1, so the product is exactly as long as the row says.
    const Vec2 v = Vec2(0.6f, -0.8f) * c.length;
    g.Pursue(v);
    EXPECT_NEAR(Length(g.steering), c.steered, 1e-4f) << "length " << c.length;
    EXPECT_NEAR(Cross(g.steering, v), 0.0f, 1e-3f) << "along the vector";
  }
  Gremlin g(0, 0, -1, 0);
  g.pace = 10.0f;
  // A zero vector has no direction, and scaling it up to half the pace would divide by its zero
  // length. The result just has to be finite.
  g.Pursue({0, 0});
  EXPECT_TRUE(std::isfinite(g.steering.x) && std::isfinite(g.steering.y));
}

TEST_F(GremlinTest, ArmedGremlinBlowsUpOnAPinballAndChargesItsOwner) {
  Gremlin& g = ArmedGremlinWithPrey();
  g.velocity = {8, -6};
  g.steering = {1, 1};
  g.OnCollision(world(), &Ball(0));
  const Explosion& e = Reg().Explosions()[0];
  EXPECT_EQ(e.strength, 50000.0f);
  EXPECT_EQ(e.centre, Vec2(50, 0));
  // The blast halves the velocity, clears steering, pace and target, and starts the fuse at the
  // 1.5 s given on construction. The gremlin stays active throughout.
  EXPECT_EQ(g.velocity, Vec2(4, -3));
  EXPECT_EQ(g.steering, Vec2(0, 0));
  EXPECT_EQ(g.fuse, 1.5f);
  EXPECT_EQ(g.pace, 0.0f);
  EXPECT_EQ(g.GetTargetIndex(), -1);
  EXPECT_TRUE(g.IsActive());
  ASSERT_EQ(Recorded().penalties.size(), 1u);
  EXPECT_EQ(Recorded().penalties[0].player, 4);
  EXPECT_EQ(Recorded().penalties[0].points, 500);
  EXPECT_EQ(Recorded().penalties[0].place, Ball(0).GetPosition());
  EXPECT_EQ(Recorded().CountSounds(13), 1);
  EXPECT_EQ(Recorded().effects.size(), 1u);

  // While the fuse runs another pinball is not affected.
  Reg().Explosions()[0].strength = 0.0f;
  g.OnCollision(world(), &Ball(0));
  EXPECT_EQ(Reg().Explosions()[0].strength, 0.0f);
  EXPECT_EQ(Recorded().penalties.size(), 1u);

  // Re-armed after the fuse time, slow at first and then faster.
  g.Move(world(), 1.0f);
  EXPECT_EQ(g.pace, 0.0f);
  g.Move(world(), 0.6f);
  EXPECT_EQ(g.fuse, 0.0f);
  EXPECT_EQ(g.pace, 10.0f);
  g.Move(world(), 0.1f);
  EXPECT_FLOAT_EQ(g.pace, 20.0f);
}

// Game modes 4 and 9 and ring bumper rules 4 and 8 each take the gremlin out of play with its
// first blast. The last row guards against reading these as a range: 6 and 3 leave it in play.
TEST_F(GremlinTest, SomeRulesSpendAGremlinOnItsFirstBlast) {
  struct Case {
    int gameModeRule;
    int ringBumperRule;
    bool spent;
  } cases[] = {{0, 0, false}, {4, 0, true}, {9, 0, true},
               {0, 4, true},  {0, 8, true}, {6, 3, false}};
  for (const Case& c : cases) {
    // Without this, index 0 would still be the gremlin and pinball of the row before.
    Reg().Clear();
    settings.gameModeRule = c.gameModeRule;
    settings.ringBumperRule = c.ringBumperRule;
    world().settings = settings;
    Gremlin& g = ArmedGremlinWithPrey();
    g.Activate();
    g.OnCollision(world(), &Ball(0));
    EXPECT_EQ(g.IsActive(), !c.spent) << c.gameModeRule << "/" << c.ringBumperRule;
  }
}

// The blast itself does not depend on ownership; only the penalty does.
TEST_F(GremlinTest, UnownedPinballSetsItOffWithoutAPenalty) {
  Gremlin& g = ArmedGremlinWithPrey();
  Ball(0).SetOwner(-1);
  g.OnCollision(world(), &Ball(0));
  EXPECT_TRUE(Reg().Explosions()[0].IsLive());
  EXPECT_TRUE(Recorded().penalties.empty());
}

// The push falls linearly as 1 - distance / 196, so at 98 it is half and at 196 it is zero. The
// reach includes its edge: 196 still answers true with no push, 197 answers false. Ownership is
// lost strictly inside 98, so 97 strips the pinball and 98 does not.
TEST_F(GremlinTest, ExplosionPushFallsOffToNothingAtItsReachAndStripsNearPinballs) {
  struct Case {
    float distance;
    bool pushed;
    float fraction;  // of the push at the centre
    bool keepsOwner;
  } cases[] = {{1, true, 1.0f - 1.0f / 196.0f, false},
               {97, true, 1.0f - 97.0f / 196.0f, false},
               {98, true, 0.5f, true},
               {99, true, 1.0f - 99.0f / 196.0f, true},
               {196, true, 0.0f, true},
               {197, false, 0.0f, true}};
  AddPinballs(1, 0);
  for (const Case& c : cases) {
    Explosion e(0, 0);
    e.Detonate(world(), 10, 20);
    Ball(0).SetOwner(1);
    Ball(0).SetPosition({10 + c.distance, 20});
    // Starting from a non-zero value shows that PushOn overwrites its output instead of adding to
    // it; at 196 the length must come out as 0.
    Vec2 push(-1, -1);
    EXPECT_EQ(e.PushOn(&Ball(0), push), c.pushed) << c.distance;
    EXPECT_EQ(Ball(0).GetOwner() == 1, c.keepsOwner) << c.distance;
    if (!c.pushed) continue;
    // The push is the strength divided by the mass, so a heavier body gets less of it.
    const float full = 50000.0f / Ball(0).GetMass();
    EXPECT_NEAR(Length(push), full * c.fraction, full * 1e-5f) << c.distance;
    EXPECT_EQ(push.y, 0.0f) << "straight away from the centre";
  }

  Explosion e(0, 0);
  e.Detonate(world(), 0, 0);
  for (int type : {kFlipper, kWall, kDrain, kCWall, kGremlin}) {
    // At distance 10 the body is well within reach, so a refusal can only come from its type.
    FakeBody body(type, -1, {10, 0});
    Vec2 push;
    EXPECT_FALSE(e.PushOn(&body, push)) << "type " << type;
  }
  // Distance runs from centre to centre and the radius of 24 is not subtracted: at 98 the factor
  // is 0.5, giving 0.5 * 50000 / 75, about 333.3.
  FakeBody heavy(kBumper, -1, {98, 0}, 24);
  heavy.mass = 75.0f;
  Vec2 push;
  ASSERT_TRUE(e.PushOn(&heavy, push));
  EXPECT_NEAR(push.x, 0.5f * 50000.0f / 75.0f, 1e-2f);
}

// It must be live before each of the eight fades, so the eighth and no earlier one brings the
// strength to exactly 0.
TEST_F(GremlinTest, ExplosionFadesToIdleInEightFrames) {
  Explosion e(0, 0);
  e.Detonate(world(), 0, 0);
  for (int frame = 1; frame <= 8; ++frame) {
    EXPECT_TRUE(e.IsLive()) << frame;
    e.Fade();
  }
  EXPECT_FALSE(e.IsLive());
  EXPECT_EQ(e.strength, 0.0f);
  EXPECT_FLOAT_EQ(e.GetRenderInfo().blend, 1.0f);
}

// The gremlin is moved to the drain's own position, and its velocity becomes that position
// negated, which points at the centre (0, 0).
TEST_F(GremlinTest, DrainReturnsItTowardsTheCentre) {
  Gremlin g(0, -300, -1, 0);
  FakeBody drain(kDrain, -1, {0, -380});
  g.OnCollision(world(), &drain);
  EXPECT_EQ(g.GetPosition(), Vec2(0, -380));
  EXPECT_EQ(g.GetVelocity(), Vec2(0, 380));
}

// Game mode 9 keeps new gremlins idle until something activates them.
TEST_F(GremlinTest, WaitsForReleaseInTheGeneratorMode) {
  EXPECT_TRUE(Gremlin::StartsInPlay(settings));
  settings.gameModeRule = 9;
  EXPECT_FALSE(Gremlin::StartsInPlay(settings));
  Gremlin g(0, 0, -1, 0, Gremlin::kDefaultFuseTime, Gremlin::StartsInPlay(settings));
  EXPECT_FALSE(g.IsActive());
  // A fuse left over from before must not keep a newly released gremlin harmless, so Activate
  // clears it.
  g.fuse = 1.0f;
  g.Activate();
  EXPECT_TRUE(g.IsActive());
  EXPECT_EQ(g.fuse, 0.0f);
}

}  // namespace
}  // namespace QUILO::testing

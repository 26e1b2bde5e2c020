/*
 * Checks a boid on its own, outside any registry. Tests build one directly, drive it with calls
 * such as Launch, Move and OnCollision, and read back its fields or the awards the fixture
 * recorded. Where the boid rule matters, it is written to the fixture's settings and copied into
 * the world before the collision.
 */
#include "sim/entities/boid.h"
#include "sim/match/world.h"

#include <cmath>

#include "tests/sim/things_fixture.h"

namespace QUILO::testing {
namespace {

using BoidTest = ThingsTest;

TEST_F(BoidTest, KeepsItsVelocityAsHeadingAndSpeed) {
  struct Case {
    Vec2 given;
    Vec2 direction;
    float speed;
  } cases[] = {{{3, 4}, {0.6f, 0.8f}, 5.0f}, {{0, 0}, {1, 0}, 0.0f}, {{0, -2}, {0, -1}, 2.0f}};
  for (const Case& c : cases) {
    Boid b(0, 0, c.given.x, c.given.y, 0);
    EXPECT_NEAR(b.direction.x, c.direction.x, 1e-6f);
    EXPECT_NEAR(b.direction.y, c.direction.y, 1e-6f);
    EXPECT_FLOAT_EQ(b.speed, c.speed);
  }

  // A zero velocity given to the constructor falls back to the heading (1, 0), but SetVelocity
  // stores a zero heading, which is drawn at pi/2.
  Boid b(0, 0, 3, 4, 0);
  b.SetVelocity({0, 0});
  EXPECT_EQ(b.direction, Vec2(0, 0));
  EXPECT_EQ(b.speed, 0.0f);
  EXPECT_EQ(b.GetVelocity(), Vec2(0, 0));
  EXPECT_NEAR(b.GetRenderInfo().angle, kPi / 2.0f, 1e-5f);

  // Steering turns the heading and changes the speed in one.
  b.SetVelocity({10, 0});
  b.AddSteering({0, 100});
  // 100 for 0.1 s adds 10 in y, so (10, 0) becomes (10, 10), whose length is sqrt(200).
  b.ApplyForces(0.1f);
  EXPECT_NEAR(b.speed, std::sqrt(200.0f), 1e-4f);
  EXPECT_NEAR(b.GetVelocity().x, 10.0f, 1e-4f);
  EXPECT_NEAR(b.GetVelocity().y, 10.0f, 1e-4f);
}

TEST_F(BoidTest, LivesTenSeconds) {
  Boid b(0, 0, 1, 0, 0);
  EXPECT_FALSE(b.IsActive());
  b.Launch(1, 2);
  EXPECT_TRUE(b.IsActive());
  EXPECT_EQ(b.GetOwner(), 1);
  EXPECT_EQ(b.GetTarget(), 2);
  // 99 steps make 9.9 s. The last step of 0.2 s overshoots the limit, so float rounding cannot
  // matter and life must stop at exactly 0.
  for (int i = 0; i < 99; ++i) b.Move(world(), 0.1f);
  EXPECT_TRUE(b.IsActive());
  b.Move(world(), 0.2f);
  EXPECT_FALSE(b.IsActive());
  EXPECT_EQ(b.life, 0.0f);
}

TEST_F(BoidTest, CatchPaysTheOwnerOnceAndSpins) {
  struct Case {
    const char* name;
    int boidRule;
    int catcherType;
    int catcherOwner;
    int points;
    bool spins;
  } cases[] = {
      {"own pinball", 1, kPinball, 3, 500, true},
      {"own flipper", 2, kFlipper, 3, 500, true},
      {"another player's pinball", 1, kPinball, 2, 0, true},
      {"boids never pay under rule 0", 0, kFlipper, 3, 0, false},
      {"a wall does not catch", 1, kWall, 3, 0, false},
  };
  AddPinballs(1, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorded().awards.clear();
    settings.boidRule = c.boidRule;
    world().settings = settings;
    Boid b(0, 0, 1, 0, c.boidRule);
    b.Launch(3, 0);
    FakeBody fake(c.catcherType, c.catcherOwner);
    Ball(0).SetOwner(c.catcherOwner);
    oPhysics* catcher = c.catcherType == kPinball ? static_cast<oPhysics*>(&Ball(0)) : &fake;
    b.OnCollision(world(), catcher);
    b.Move(world(), 0.5f);
    b.OnCollision(world(), catcher);  // caught again within the second
    EXPECT_EQ(Recorded().AwardedTo(3), c.points);
    // Counts awards to any player, so a payment to the catcher instead of the owner would also
    // count.
    EXPECT_LE(Recorded().awards.size(), 1u);
    EXPECT_EQ(b.spinTimer > 0.0f, c.spins);
  }
}

TEST_F(BoidTest, SpinEndsAfterASecondAndDropsTheSteering) {
  settings.boidRule = 1;
  world().settings = settings;
  Boid b(0, 0, 1, 0, 1);
  b.Launch(0, 0);
  FakeBody flipper(kFlipper, 0);
  b.OnCollision(world(), &flipper);
  b.AddSteering({5, 5});
  b.Move(world(), 0.6f);
  EXPECT_EQ(b.steering, Vec2(5, 5));
  // 0.6 s of the one-second spin has passed, so the angle comes from the 0.4 s left. Steering set
  // during the spin lasts until the spin ends.
  EXPECT_NEAR(b.GetRenderInfo().angle, 0.4f * 12.56636f, 1e-4f);
  b.Move(world(), 0.6f);
  EXPECT_EQ(b.spinTimer, 0.0f);
  EXPECT_EQ(b.steering, Vec2(0, 0));
  b.OnCollision(world(), &flipper);
  EXPECT_EQ(Recorded().awards.size(), 2u);
}

TEST_F(BoidTest, DrainSendsItBackFromTheReturnPointTowardsTheCentre) {
  Boid b(100, -300, 0, -50, 0);
  b.Launch(0, 0);
  FakeBody drain(kDrain, -1, {30, -380});
  b.OnCollision(world(), &drain);
  EXPECT_EQ(b.GetPosition(), Vec2(30, -380));
  // The new velocity is the return point negated: it aims at the centre with a speed equal to the
  // distance, about 381, whatever the speed before.
  EXPECT_NEAR(b.GetVelocity().x, -30.0f, 1e-3f);
  EXPECT_NEAR(b.GetVelocity().y, 380.0f, 1e-3f);
}

TEST_F(BoidTest, SpriteHeadingFollowsTheDirection) {
  struct Case {
    Vec2 dir;
    // The angle is 0 along +y and grows towards -x, so +x comes out as three quarters of a turn,
    // not as a negative angle.
    float angle;
  } cases[] = {{{0, 1}, 0.0f}, {{-1, 0}, kPi / 2}, {{0, -1}, kPi}, {{1, 0}, kTwoPi - kPi / 2}};
  for (const Case& c : cases) {
    Boid b(0, 0, c.dir.x, c.dir.y, 1);
    const RenderInfo r = b.GetRenderInfo();
    EXPECT_NEAR(r.angle, c.angle, 1e-4f) << c.dir.x << "," << c.dir.y;
    EXPECT_EQ(r.frame, 0);
    EXPECT_EQ(r.texture, 7);
  }
}

}  // namespace
}  // namespace QUILO::testing

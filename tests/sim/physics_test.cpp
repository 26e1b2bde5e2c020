#include "sim/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

#include "platform/clock.h"
#include "sim/entities/entities.h"
#include "sim/physics/collision.h"
#include "tests/sim/events_recorder.h"
#include "tests/sim/sim_fixture.h"
#include "sim/match/world.h"

namespace QUILO::testing {
namespace {

constexpr float kC30 = 0.8660254037844386f;
constexpr float kC45 = 0.7071067811865476f;
constexpr float kS22 = 0.3826834323650898f;
constexpr float kC22 = 0.9238795325112867f;

// An empty arena without gravity or drag, so a test sees only the contact
// it sets up.
class PhysicsTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    RecordEvents(world());
    World().Initialise(0.0f, 0.0f);
  }
  void TearDown() override {
    World().Initialise();
    SimTest::TearDown();
  }
  PhysicsWorld& World() { return world().physics; }
  // Pinballs are placed after the free-space test, so a test can put them
  // touching a wall or each other. Take references only once all are added.
  void AddBalls(std::initializer_list<std::pair<Vec2, Vec2>> placesAndVelocities) {
    float parking = 1000.0f;
    for (const auto& pv : placesAndVelocities) {
      Pinball p(parking, 1000.0f, true);
      parking += 100.0f;
      ASSERT_TRUE(registry().AddPinball(p));
      Pinball& added = registry().Pinballs().back();
      added.position = pv.first;
      added.velocity = pv.second;
      added.spin = 0.0f;
    }
  }
  Pinball& Ball(size_t i) { return registry().Pinballs()[i]; }
};

void ExpectDirection(Vec2 got, Vec2 want, const char* what, Vec2 at) {
  EXPECT_NEAR(got.x, want.x, 1e-6f) << what << " at " << at.x << ", " << at.y;
  EXPECT_NEAR(got.y, want.y, 1e-6f) << what << " at " << at.x << ", " << at.y;
}

TEST_F(PhysicsTest, SideDirectionPointsAtTheNearestSide) {
  // Points straight out from each side's centre get that side's normal.
  struct Arena {
    int32_t sides;
    double firstDegrees;
  } arenas[] = {{4, 0.0}, {6, 30.0}, {8, 0.0}};
  for (const Arena& a : arenas) {
    for (int k = 0; k < a.sides; ++k) {
      const double rad = (a.firstDegrees + 360.0 * k / a.sides) * 3.14159265358979 / 180.0;
      const Vec2 normal{static_cast<float>(std::cos(rad)), static_cast<float>(std::sin(rad))};
      for (float reach : {1.0f, 300.0f}) {
        const Vec2 at = normal * reach;
        ExpectDirection(PhysicsWorld::SideDirection(at, a.sides), normal, "side centre", at);
      }
    }
  }
  // Boundaries and the origin, as the inequalities settle them.
  struct Case {
    int32_t sides;
    Vec2 at;
    Vec2 want;
  } cases[] = {
      {4, {0, 0}, {0, -1}},       {6, {0, 0}, {0, -1}},          {8, {0, 0}, {0, -1}},
      {4, {1, 1}, {1, 0}},        {4, {-1, 1}, {-1, 0}},         {4, {1, -1}, {0, -1}},
      {4, {-1, -1}, {0, -1}},     {6, {100, 0}, {kC30, -0.5f}},  {6, {-100, 0}, {-kC30, -0.5f}},
      {6, {0, 100}, {0, 1}},      {8, {-kS22, kC22}, {-kC45, kC45}},
      {8, {kS22, -kC22}, {0, -1}}, {8, {kC22, kS22}, {1, 0}},
      {5, {10, 10}, {0, 0}},      {0, {10, 10}, {0, 0}},
  };
  for (const Case& c : cases) {
    ExpectDirection(PhysicsWorld::SideDirection(c.at, c.sides), c.want, "boundary", c.at);
  }
  // The step pulls by its world's arena size.
  MatchSettings m = PlainMatch(4);
  world().settings = m;
  ExpectDirection(PhysicsWorld::SideDirection({1, 1}, world().settings.arena), {1, 0}, "current match",
                  {1, 1});
}

// A forecast takes one pull for a whole box when this says so: every point
// of such a box must get that pull, and a box across a side's boundary
// must be refused.
TEST_F(PhysicsTest, SideDirectionOverABoxIsEveryPointsDirection) {
  for (int32_t sides : {4, 6, 8}) {
    int steady = 0, refused = 0;
    for (float size : {7.0f, 40.0f, 150.0f})
      for (float x = -450.0f; x < 450.0f; x += 37.0f)
        for (float y = -450.0f; y < 450.0f; y += 41.0f) {
          const Vec2 low(x, y), high(x + size, y + size);
          Vec2 pull;
          if (!PhysicsWorld::SideDirectionOver(low, high, sides, pull)) {
            ++refused;
            continue;
          }
          ++steady;
          for (int i = 0; i <= 8; ++i)
            for (int j = 0; j <= 8; ++j) {
              const Vec2 at(x + size * static_cast<float>(i) / 8.0f, y + size * static_cast<float>(j) / 8.0f);
              const Vec2 got = PhysicsWorld::SideDirection(at, sides);
              ASSERT_TRUE(got == pull) << sides << " sides, box at " << x << ", " << y << " size " << size;
            }
        }
    EXPECT_GT(steady, 100) << sides;
    EXPECT_GT(refused, 10) << sides;
    Vec2 pull;
    EXPECT_FALSE(PhysicsWorld::SideDirectionOver({-1, -1}, {1, 1}, sides, pull)) << "about the centre";
    EXPECT_FALSE(PhysicsWorld::SideDirectionOver({5, 5}, {1, 1}, sides, pull)) << "upside down";
  }
}

TEST_F(PhysicsTest, RestitutionTable) {
  using M = Material;
  const M unworn = static_cast<M>(7), negative = static_cast<M>(-1);
  struct Case {
    M a, b;
    float e;
  } cases[] = {
      {M::kPinball, M::kPinball, 0.9f}, {M::kPinball, M::kFlipper, 0.8f}, {M::kFlipper, M::kPinball, 0.8f},
      {M::kPinball, M::kWall, 0.8f},    {M::kWall, M::kPinball, 0.8f},    {M::kFlipper, M::kWall, 0.6f},
      {M::kWall, M::kFlipper, 0.6f},    {M::kFlipper, M::kFlipper, 0.5f}, {M::kBumper, M::kBumper, 0.7f},
      {M::kSpare3, M::kSpare3, 0.3f},   {M::kSpare4, M::kSpare4, 0.2f},   {M::kSpare5, M::kSpare5, 0.3f},
      {M::kWall, M::kWall, 0.1f},       {M::kPinball, M::kBumper, 0.6f},  {M::kBumper, M::kPinball, 0.6f},
      {unworn, unworn, 0.6f},           {negative, M::kPinball, 0.6f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PhysicsWorld::RestitutionFor(c.a, c.b), c.e)
        << static_cast<int32_t>(c.a) << ", " << static_cast<int32_t>(c.b);
  }
}

TEST_F(PhysicsTest, AStepIsNeverLongerThan16Ms) {
  AddBalls({{{0, 0}, {100, 0}}});
  Pinball& p = Ball(0);
  World().Tick();  // the first tick of a match only starts the clock
  EXPECT_EQ(p.position.x, 0.0f);
  struct Frame {
    int64_t ms;
    float moved;
  } frames[] = {{40, 1.6f}, {10, 1.0f}, {16, 1.6f}, {17, 1.6f}, {0, 0.0f}};
  for (const Frame& f : frames) {
    const float before = p.position.x;
    platform::AdvanceVirtualClock(f.ms);
    World().Tick();
    EXPECT_NEAR(p.position.x - before, f.moved, 1e-4f) << f.ms << " ms";
  }
  // An explicit step is capped the same way; a broken one moves nothing.
  float before = p.position.x;
  World().Step(0.5f);
  EXPECT_NEAR(p.position.x - before, 1.6f, 1e-4f);
  before = p.position.x;
  World().Step(-1.0f);
  World().Step(NAN);
  EXPECT_EQ(p.position.x, before);
  // Initialise clears the started flag: the next tick starts the clock again.
  World().Initialise(0.0f, 0.0f);
  platform::AdvanceVirtualClock(1000);
  before = p.position.x;
  World().Tick();
  EXPECT_EQ(p.position.x, before);
  EXPECT_TRUE(World().Started());
}

TEST_F(PhysicsTest, EqualMassesExchangeTheirNormalVelocities) {
  Pinball a(0, 0, true), b(24, 0, true);
  a.spin = b.spin = 0.0f;
  a.velocity = {100, 20};
  b.velocity = {-50, 20};
  PhysicsWorld::ElasticCollision(world(), &a, &b, {12, 0});
  EXPECT_FLOAT_EQ(a.velocity.x, -50.0f);
  EXPECT_FLOAT_EQ(a.velocity.y, 20.0f);
  EXPECT_FLOAT_EQ(b.velocity.x, 100.0f);
  EXPECT_FLOAT_EQ(b.velocity.y, 20.0f);
  // Each spin is driven by the other's velocity, from before the exchange.
  EXPECT_FLOAT_EQ(a.spin, 0.003f * (-12.0f * 20.0f));
  EXPECT_FLOAT_EQ(b.spin, 0.003f * (12.0f * 20.0f));

  // The same through a step: head on, meeting within the step.
  AddBalls({{{-12.025f, 0}, {100, 0}}, {{12.025f, 0}, {-100, 0}}});
  Pinball& p = Ball(0);
  Pinball& q = Ball(1);
  World().Step(0.016f);
  EXPECT_FLOAT_EQ(p.velocity.x, -100.0f);
  EXPECT_FLOAT_EQ(q.velocity.x, 100.0f);
  EXPECT_NEAR(p.position.x, -11.975f, 1e-3f);  // moved up to the contact only
  EXPECT_NEAR(q.position.x, 12.025f + 1.6f, 1e-3f);
}

TEST_F(PhysicsTest, BounceOffAWallButNotOffATouchingOne) {
  registry().AddWall(Wall(-100, 0, 100, 0));
  AddBalls({{{-50, 20}, {0, -1000}}, {{50, 12}, {5, 0}}});
  Pinball& falling = Ball(0);
  Pinball& resting = Ball(1);
  World().Step(0.016f);
  // Met at half the step, mirrored, scaled by pinball against wall (0.8).
  EXPECT_NEAR(falling.position.y, 12.0f, 1e-3f);
  EXPECT_FLOAT_EQ(falling.velocity.x, 0.0f);
  EXPECT_FLOAT_EQ(falling.velocity.y, 800.0f);
  EXPECT_EQ(falling.spin, 0.0f);
  // Touching at the end of the step: no bounce, a full step's move.
  EXPECT_EQ(resting.velocity, Vec2(5, 0));
  EXPECT_FLOAT_EQ(resting.position.x, 50.08f);
  EXPECT_EQ(resting.position.y, 12.0f);
}

TEST_F(PhysicsTest, APinballSunkIntoAWallDoesNotSlideThrough) {
  // Sunk 3 units deep (a flipper or another body put it there) and moving
  // on slowly: met at once and sent back; moving out: let go.
  registry().AddWall(Wall(-100, 0, 100, 0));
  AddBalls({{{-50, 9}, {0, -100}}, {{50, 9}, {0, 100}}});
  World().Step(0.016f);
  EXPECT_FLOAT_EQ(Ball(0).velocity.y, 80.0f);
  EXPECT_EQ(Ball(0).position.y, 9.0f);
  EXPECT_EQ(Ball(1).velocity, Vec2(0, 100));
  EXPECT_FLOAT_EQ(Ball(1).position.y, 10.6f);
  // Pressed back in step after step, it never gets to the far side.
  for (int i = 0; i < 200; ++i) {
    Ball(0).velocity.y -= 30.0f;
    World().Step(0.016f);
    ASSERT_GT(Ball(0).position.y, 0.0f) << "step " << i;
  }
}

TEST_F(PhysicsTest, PinballsPassThroughTrainWallsWhichLearnOfThem) {
  registry().AddCWall(CWall(0, 0, 0, 0));
  AddBalls({{{5, 0}, {100, 0}}});
  Pinball& p = Ball(0);
  p.owner = 2;
  World().Step(0.016f);
  EXPECT_EQ(p.velocity, Vec2(100, 0));
  EXPECT_FLOAT_EQ(p.position.x, 6.6f);
  EXPECT_EQ(registry().CWalls()[0].owner, 2);
  ASSERT_EQ(Recorded().awards.size(), 1u);
  EXPECT_EQ(Recorded().awards[0].player, 2);
}

TEST_F(PhysicsTest, TrainWallsBounceOffWalls) {
  registry().AddWall(Wall(-100, 0, 100, 0));
  registry().AddCWall(CWall(0, 20, 0, -1000));
  World().Step(0.016f);
  const CWall& w = registry().CWalls()[0];
  EXPECT_NEAR(w.position.y, 8.0f, 1e-3f);
  EXPECT_FLOAT_EQ(w.velocity.y, 1000.0f * 0.6f);  // a flipper-like material against a wall
}

TEST_F(PhysicsTest, ExplosionsPushEverythingButGremlins) {
  registry().AddExplosion(Explosion(0, 0));
  Gremlin g(-40, 0, -1, 0);
  ASSERT_TRUE(registry().AddGremlin(g));
  registry().Gremlins()[0].Activate();
  AddBalls({{{40, 0}, {0, 0}}});
  Pinball& p = Ball(0);
  registry().Explosions()[0].Detonate(world(), 0, 0);
  const float strength = registry().Explosions()[0].strength;
  World().Step(0.016f);
  EXPECT_GT(p.velocity.x, 0.0f);
  EXPECT_EQ(registry().Gremlins()[0].GetVelocity(), Vec2(0, 0));
  EXPECT_LT(registry().Explosions()[0].strength, strength);  // faded once
}

TEST_F(PhysicsTest, ASwingingFlipperPushesOutAndSpeedsUp) {
  MatchSettings m = PlainMatch(4);
  m.ownershipRule = 0;
  world().settings = m;
  // Blade along +x from the origin once it has swung; it swings by 0.16.
  registry().AddFlipper(Flipper(1, 0, 0, 0.5f - 0.16f, 0.5f, 10.0f, 0));
  Flipper& f = registry().Flippers()[0];
  f.currentAngle = kTwoPi - 0.16f;
  f.restAngle = f.currentAngle;
  f.raisedAngle = f.currentAngle + 1.0f;
  f.Press(world());
  AddBalls({{{30, 5}, {0, 0}}});
  Pinball& p = Ball(0);
  World().Step(0.016f);
  EXPECT_TRUE(f.IsMoving());
  const Segment blade = f.GetSegmentAt(0.0f);
  // Out along the normal until the rim meets the line, then 0.5 x 10 x 30.
  const Vec2 d = blade.End() - blade.Start();
  Vec2 normal{-d.y, d.x};
  Normalize(normal);
  EXPECT_NEAR(Dot(p.velocity, normal), 150.0f, 1.0f);
  EXPECT_EQ(p.owner, 1);
  const float fromLine = Dot(p.position - blade.Start(), normal);
  EXPECT_NEAR(fromLine, 12.0f + 150.0f * 0.016f, 0.5f);
}

}  // namespace
}  // namespace QUILO::testing

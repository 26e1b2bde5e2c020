#include "ai/planner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ai/bot_controller.h"
#include "config/match_types.h"
#include "sim/entities/flipper.h"
#include "sim/entities/pinball.h"
#include "sim/entities/walls.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"
#include "sim/match/world.h"
#include "tests/ai/player_zero_blades.h"

namespace QUILO {
namespace {

Vec2 Pull(Vec2 p, int32_t sides) { return PhysicsWorld::SideDirection(p, sides); }

// The planner's forecast is only worth what its model of the physics step
// is: a ball in free flight lands where the step puts it, across a change
// of the side that pulls it.
TEST(PlannerTest, AheadFollowsThePhysicsStepOfAFreeBall) {
  MatchSettings s{};
  s.arena = 4;
  MatchWorld world;
  world.settings = s;
  EntityRegistry& reg = world.registry;
  reg.Clear();
  const Vec2 start(-40.0f, -60.0f), velocity(90.0f, 35.0f);
  ASSERT_TRUE(reg.AddPinball(Pinball(start.x, start.y, true)));
  reg.Pinballs()[0].SetVelocity(velocity);
  world.physics.Initialise(100.0f, 0.1f);
  for (int k = 0; k < 30; ++k) world.physics.Step(0.016f);
  const Vec2 stepped = reg.Pinballs()[0].GetPosition();
  reg.Clear();

  const Planner planner(DefaultPlannerTuning(), 4, 100.0f, 0.1f, Pull, &reg);
  const Vec2 ahead = planner.Ahead(start, velocity, 30 * 0.016f);
  EXPECT_NEAR(ahead.x, stepped.x, 0.01f);
  EXPECT_NEAR(ahead.y, stepped.y, 0.01f);
  EXPECT_GT(Length(stepped - start), 40.0f);  // it did fly
}

// A ball that meets a wall on its way: the forecast bounces it where the
// physics step does, and a forecast that left the wall out would be far off.
TEST(PlannerTest, AheadBouncesOffAWallAsThePhysicsStepDoes) {
  MatchSettings s{};
  s.arena = 4;
  MatchWorld world;
  world.settings = s;
  EntityRegistry& reg = world.registry;
  reg.Clear();
  const Segment wall{100.0f, -200.0f, 100.0f, 100.0f};
  reg.AddWall(Wall(wall.x1, wall.y1, wall.x2, wall.y2));
  const Vec2 start(20.0f, -50.0f), velocity(250.0f, 20.0f);
  ASSERT_TRUE(reg.AddPinball(Pinball(start.x, start.y, true)));
  reg.Pinballs()[0].SetVelocity(velocity);
  world.physics.Initialise(100.0f, 0.1f);
  for (int k = 0; k < 30; ++k) world.physics.Step(0.016f);
  const Vec2 stepped = reg.Pinballs()[0].GetPosition();

  // The arena's walls as the registry holds them, and the same wall given.
  const Planner fromArena(DefaultPlannerTuning(), 4, 100.0f, 0.1f, Pull, &reg);
  Planner given(DefaultPlannerTuning(), 4, 100.0f, 0.1f, Pull, nullptr);
  given.SetWalls({wall});
  const Planner wallless(DefaultPlannerTuning(), 4, 100.0f, 0.1f, Pull, nullptr);
  const Vec2 ahead = given.Ahead(start, velocity, 30 * 0.016f);
  EXPECT_NEAR(ahead.x, stepped.x, 4.0f);
  EXPECT_NEAR(ahead.y, stepped.y, 4.0f);
  EXPECT_LT(stepped.x, 100.0f - 11.0f);  // it came back off the wall
  EXPECT_EQ(fromArena.Ahead(start, velocity, 30 * 0.016f), ahead);
  EXPECT_GT(Length(wallless.Ahead(start, velocity, 30 * 0.016f) - stepped), 50.0f);
  reg.Clear();
}

std::array<BladeView, 2> Blades(bool leftRaised) { return testing::PlayerZeroBlades(leftRaised); }

// What a strike is for, under the real physics step: a ball that falls
// across the gate towards its middle drains past blades left alone, and
// is sent back into play by the strike, with the shipped swing speed and
// with slower and faster blades (the strike is timed by the blades' own
// speed). A ball straight down the middle, which no blade can touch, draws no press at all.
TEST(PlannerTest, AStrikeSendsBackABallThatWouldDrain) {
  const struct {
    float x, vx, speed;
    bool saved;
  } cases[] = {
      {-80.0f, 100.0f, 12.0f, true}, {40.0f, -50.0f, 12.0f, true}, {-120.0f, 150.0f, 8.0f, true},
      {80.0f, -100.0f, 18.0f, true}, {-40.0f, 50.0f, 18.0f, true}, {0.0f, 0.0f, 12.0f, false},
  };
  PlannerTuning t = DefaultPlannerTuning();
  t[kHorizon] = 0.3f;
  for (const auto& c : cases) {
    for (const bool play : {false, true}) {
      MatchWorld world;
      world.settings.arena = 4;
      EntityRegistry& reg = world.registry;
      reg.Clear();
      reg.AddFlipper(Flipper(0, -64.87f, -350.0f, 0.0f, 0.6f, c.speed, 0));
      reg.AddFlipper(Flipper(0, 64.87f, -350.0f, 0.0f, 0.6f, c.speed, 1));
      // The rim from each pivot to its corner, as a square arena has it.
      reg.AddWall(Wall(-64.87f, -350.0f, -187.38f, -187.38f));
      reg.AddWall(Wall(64.87f, -350.0f, 187.38f, -187.38f));
      ASSERT_TRUE(reg.AddPinball(Pinball(c.x, -150.0f, true)));
      reg.Pinballs()[0].SetVelocity({c.vx, -250.0f});
      world.physics.Initialise(100.0f, 0.1f);
      Planner planner(t, 4, 100.0f, 0.1f, Pull, &reg);
      float lowest = 0.0f;
      int presses = 0;
      for (int frame = 0; frame < 200; ++frame) {
        world.physics.Step(0.016f);
        Pinball& ball = reg.Pinballs()[0];
        lowest = std::min(lowest, ball.GetPosition().y);
        if (!play) continue;
        std::array<BladeView, 2> blades;
        for (size_t side = 0; side < 2; ++side) {
          const Flipper& f = reg.Flippers()[side];
          blades[side] = {f.pivot, f.restAngle, f.raisedAngle, f.currentAngle, std::fabs(f.angularSpeed), true};
          blades[side].held = f.pressed != 0;
        }
        const std::array<bool, 2> press =
            planner.Decide({{ball.GetPosition(), ball.GetVelocity(), true}}, blades, {false, false});
        for (size_t side = 0; side < 2; ++side) {
          Flipper& f = reg.Flippers()[side];
          if (press[side] && !f.pressed) {
            f.Press(world);
            ++presses;
          }
          if (!press[side]) f.Release();
        }
      }
      const bool drained = lowest < -385.0f;
      EXPECT_EQ(drained, !(play && c.saved)) << c.x << " at " << c.speed << (play ? " played" : " left alone");
      if (play && !c.saved) {
        EXPECT_EQ(presses, 0) << c.x;
      }
      reg.Clear();
    }
  }
}

// Where a struck ball flies, under the real physics step, with the
// strike's targets as given: its positions for a second after its first
// frame back above the blades.
std::vector<Vec2> StruckFlight(const std::vector<Planner::Target>& targets, bool othersBall, int& presses) {
  MatchWorld world;
  world.settings.arena = 4;
  EntityRegistry& reg = world.registry;
  reg.Clear();
  reg.AddFlipper(Flipper(0, -64.87f, -350.0f, 0.0f, 0.6f, 12.0f, 0));
  reg.AddFlipper(Flipper(0, 64.87f, -350.0f, 0.0f, 0.6f, 12.0f, 1));
  reg.AddWall(Wall(-64.87f, -350.0f, -187.38f, -187.38f));
  reg.AddWall(Wall(64.87f, -350.0f, 187.38f, -187.38f));
  EXPECT_TRUE(reg.AddPinball(Pinball(-80.0f, -150.0f, true)));
  reg.Pinballs()[0].SetVelocity({100.0f, -250.0f});
  world.physics.Initialise(100.0f, 0.1f);
  PlannerTuning t = DefaultPlannerTuning();
  t[kHorizon] = 0.3f;
  t[kAim] = 250.0f;
  Planner planner(t, 4, 100.0f, 0.1f, Pull, &reg);
  planner.Targets() = targets;
  std::vector<Vec2> flight;
  bool down = false;
  presses = 0;
  for (int frame = 0; frame < 200 && flight.size() < 62; ++frame) {
    world.physics.Step(0.016f);
    Pinball& ball = reg.Pinballs()[0];
    if (ball.GetVelocity().y < 0.0f) down = true;
    if (down && ball.GetVelocity().y > 0.0f && ball.GetPosition().y > -300.0f) flight.push_back(ball.GetPosition());
    std::array<BladeView, 2> blades;
    for (size_t side = 0; side < 2; ++side) {
      const Flipper& f = reg.Flippers()[side];
      blades[side] = {f.pivot, f.restAngle, f.raisedAngle, f.currentAngle, std::fabs(f.angularSpeed), true};
      blades[side].held = f.pressed != 0;
    }
    BallView seen{ball.GetPosition(), ball.GetVelocity(), true};
    seen.othersBall = othersBall;
    const std::array<bool, 2> press = planner.Decide({seen}, blades, {false, false});
    for (size_t side = 0; side < 2; ++side) {
      Flipper& f = reg.Flippers()[side];
      if (press[side] && !f.pressed) {
        f.Press(world);
        ++presses;
      }
      if (!press[side]) f.Release();
    }
  }
  reg.Clear();
  return flight;
}

bool Meets(const std::vector<Vec2>& flight, const Planner::Target& t) {
  for (const Vec2& p : flight)
    if (Length(p - t.centre) < t.radius + kBallRadius) return true;
  return false;
}

// A strike aims: a piece that scores, put where the struck ball flies
// anyway, is still met when the hit would pay this player, and is missed
// (by another press, the ball still sent back) when it would pay another.
TEST(PlannerTest, AStrikeAimsAtWhatPaysThisPlayerAndAwayFromWhatPaysAnother) {
  int presses = 0;
  const std::vector<Vec2> plain = StruckFlight({}, false, presses);
  ASSERT_GT(plain.size(), 20u);
  ASSERT_GT(presses, 0);
  // A small bumper on the flight, a quarter second after it left the blades.
  const Planner::Target piece{plain[15], 24.0f, 1.0f};
  EXPECT_TRUE(Meets(StruckFlight({piece}, false, presses), piece));
  const std::vector<Vec2> away = StruckFlight({piece}, true, presses);
  EXPECT_GT(away.size(), 20u);  // sent back into play all the same
  EXPECT_FALSE(Meets(away, piece));
}

// Seats that share one forecast answer and strike as each would alone,
// whatever was asked of the forecast before them (another seat's look, a
// shorter one, a ball that moved under the same number), and the reach
// that rules a ball out is never less than the distance a forecast ball
// covers.
TEST(PlannerTest, ASharedForecastAnswersAsAPlannerAlone) {
  MatchSettings s{};
  s.arena = 4;
  MatchWorld world;
  world.settings = s;
  EntityRegistry& reg = world.registry;
  reg.Clear();
  reg.AddWall(Wall(-200.0f, -300.0f, -60.0f, -345.0f));
  reg.AddWall(Wall(200.0f, -300.0f, 60.0f, -345.0f));
  PlannerTuning t = DefaultPlannerTuning();
  t[kHorizon] = 0.8f;
  const std::array<BladeView, 2> blades = Blades(false);
  Planner first(t, 4, 100.0f, 0.1f, Pull, &reg), second(t, 4, 100.0f, 0.1f, Pull, &reg);
  ASSERT_TRUE(second.ShareForecast(first));
  Planner other(t, 6, 100.0f, 0.1f, Pull, &reg);
  EXPECT_FALSE(other.ShareForecast(first));  // another arena's pull
  uint32_t seed = 7;
  auto next = [&seed](float range) {
    seed = seed * 1664525u + 1013904223u;
    return range * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  };
  int strikes = 0;
  for (int frame = 0; frame < 400; ++frame) {
    const size_t ball = static_cast<size_t>(frame % 3);
    // Most of them near the gate, where strikes are played out.
    const Vec2 p(next(150.0f), next(120.0f) - 260.0f), v(next(500.0f), next(500.0f));
    first.Ahead(p, v, 0.1f, ball);  // a shorter path kept first
    Planner alone(t, 4, 100.0f, 0.1f, Pull, &reg);
    // The ball under its number, after balls that are out of play.
    std::vector<BallView> balls(ball + 1);
    balls[ball] = {p, v, true};
    const std::array<bool, 2> watch{frame % 2 == 0, frame % 4 == 0};
    const std::array<bool, 2> press = second.Decide(balls, blades, watch);
    ASSERT_EQ(press, alone.Decide({{p, v, true}}, blades, watch));
    if (press != watch) ++strikes;
    EXPECT_EQ(first.Ahead(p, v, 0.5f, ball), alone.Ahead(p, v, 0.5f));
    EXPECT_EQ(second.Closest(p, v, 0.3f, {0, -360}, ball), alone.Closest(p, v, 0.3f, {0, -360}));
    Forecast f(4, 100.0f, 0.1f, Pull, &reg);
    const int steps = 50;
    const Vec2* path = f.Path(Forecast::kNoBall, p, v, steps);
    float farthest = 0.0f;
    for (int k = 0; k < steps; ++k) farthest = std::max(farthest, Length(path[k] - p));
    EXPECT_LE(farthest, f.Reach(v, steps));
  }
  EXPECT_GT(strikes, 8);
  reg.Clear();
}

// With the rule set's numbers, no look ahead and no strikes, kind 4 is the
// rule set frame for frame: the watch is the Part's rule set and nothing
// else.
TEST(PlannerTest, WithTheRuleSetsNumbersKindFourPlaysTheRuleSet) {
  const PlannerTuning t = DefaultPlannerTuning();
  const std::vector<float> numbers(t.begin(), t.end());
  MatchWorld world;
  BotController rules, planned;
  rules.Setup(world, 0.0f, -360.0f, 0, 0);
  planned.Setup(world, 0.0f, -360.0f, 0, 4, &numbers);
  ASSERT_TRUE(planned.planner.has_value());
  // Balls that wander through both flippers' watch at different speeds.
  for (int frame = 0; frame < 200; ++frame) {
    std::vector<BallView> balls;
    for (int i = 0; i < 3; ++i) {
      const float phase = 0.03f * frame * (i + 1);
      balls.push_back({{150.0f * std::sin(phase), -360.0f + 200.0f * std::fabs(std::cos(phase))}, {}, true});
    }
    rules.UpdateRules(balls);
    planned.UpdatePlanner(balls, {});
  }
  EXPECT_GT(rules.sent.size(), 10u);
  EXPECT_EQ(rules.sent, planned.sent);
}

// The walls near a gate are filed by cells; a ball must meet the very wall
// it would meet testing every wall in turn, beside long slanting walls, a
// wall of no length, on a cell's edge and at a point that is not a number.
TEST(PlannerTest, AWallGridBouncesOffTheWallThatTestingEveryWallFinds) {
  const float radius = kBallRadius;
  const std::vector<Segment> segments = {{63.3f, -341.7f, 114.8f, -277.2f}, {114.8f, -277.2f, 196.8f, -286.4f},
                                         {-400.0f, -100.0f, 300.0f, -390.0f}, {-20.0f, -300.0f, -20.0f, -300.0f},
                                         {-150.0f, -420.0f, -150.0f, -200.0f}, {0.0f, -250.0f, 64.0f, -250.0f}};
  std::vector<WallShape> shapes;
  for (const Segment& s : segments) {
    WallShape w;
    w.a = s.Start();
    w.ab = s.End() - w.a;
    w.len2 = LengthSquared(w.ab);
    w.minX = std::min(s.x1, s.x2) - (radius + 1.0f);
    w.maxX = std::max(s.x1, s.x2) + (radius + 1.0f);
    w.minY = std::min(s.y1, s.y2) - (radius + 1.0f);
    w.maxY = std::max(s.y1, s.y2) + (radius + 1.0f);
    shapes.push_back(w);
  }
  // Every wall in turn, as a forecast step without cells tests them.
  auto everyWall = [&](Vec2 p, Vec2& v) {
    for (const WallShape& w : shapes) {
      if (p.x < w.minX || p.x > w.maxX || p.y < w.minY || p.y > w.maxY) continue;
      float along = w.len2 > 0.0f ? Dot(p - w.a, w.ab) / w.len2 : 0.0f;
      along = along < 0.0f ? 0.0f : (along > 1.0f ? 1.0f : along);
      const Vec2 n = p - (w.a + along * w.ab);
      const float nn = LengthSquared(n);
      if (nn >= radius * radius || nn <= 0.0f) continue;
      const float vn = Dot(v, n);
      if (vn >= 0.0f) continue;
      v = kWallBounce * (v - 2.0f * n * (vn / nn));
      return true;
    }
    return false;
  };
  WallGrid grid;
  grid.Build(shapes, {0.0f, -300.0f}, 1000.0f, radius);
  ASSERT_EQ(grid.Walls().size(), shapes.size());
  uint32_t seed = 12345;
  auto next = [&seed](float low, float high) {
    seed = seed * 1664525u + 1013904223u;
    return low + (high - low) * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  int bounced = 0;
  for (int k = 0; k < 200000; ++k) {
    Vec2 p(next(-450.0f, 350.0f), next(-450.0f, -150.0f));
    if (k % 1000 == 0) p.x = std::round(p.x / 32.0f) * 32.0f;  // on cells' edges
    const Vec2 v(next(-800.0f, 800.0f), next(-800.0f, 800.0f));
    Vec2 want = v, got = v;
    const bool hit = everyWall(p, want);
    ASSERT_EQ(grid.Bounce(p, got, radius), hit) << p.x << ", " << p.y;
    ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << p.x << ", " << p.y;
    bounced += hit ? 1 : 0;
  }
  EXPECT_GT(bounced, 1000);
  Vec2 want(100.0f, 100.0f), got = want;
  const Vec2 nan(std::nanf(""), -300.0f);
  EXPECT_EQ(grid.Bounce(nan, got, radius), everyWall(nan, want));
  EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0);
}

}  // namespace
}  // namespace QUILO

#include "ai/planner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/bot_controller.h"
#include "config/match_types.h"
#include "sim/entities/pinball.h"
#include "sim/match/current_match.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"

namespace QUILO {
namespace {

Vec2 Pull(Vec2 p, int32_t sides) { return PhysicsWorld::SideDirection(p, sides); }

// The planner's forecast is only worth what its model of the physics step
// is: a ball in free flight lands where the step puts it, across a change
// of the side that pulls it.
TEST(PlannerTest, AheadFollowsThePhysicsStepOfAFreeBall) {
  MatchSettings s{};
  s.arena = 4;
  SetCurrentMatch(s);
  EntityRegistry& reg = EntityRegistry::Instance();
  reg.Clear();
  const Vec2 start(-40.0f, -60.0f), velocity(90.0f, 35.0f);
  ASSERT_TRUE(reg.AddPinball(Pinball(start.x, start.y, true)));
  reg.Pinballs()[0].SetVelocity(velocity);
  GetPhysicsWorld().Initialise(100.0f, 0.1f);
  for (int k = 0; k < 30; ++k) GetPhysicsWorld().Step(0.016f);
  const Vec2 stepped = reg.Pinballs()[0].GetPosition();
  reg.Clear();

  const Planner planner(DefaultPlannerTuning(), 4, 100.0f, 0.1f, Pull);
  const Vec2 ahead = planner.Ahead(start, velocity, 30 * 0.016f);
  EXPECT_NEAR(ahead.x, stepped.x, 0.01f);
  EXPECT_NEAR(ahead.y, stepped.y, 0.01f);
  EXPECT_GT(Length(stepped - start), 40.0f);  // it did fly
}

// Player 0's left blade: pivot right of a resting tip below it, swinging
// counter-clockwise by 1.2 rad at 12 rad/s.
BladeView LeftBlade(float current) {
  BladeView b;
  b.pivot = Vec2(-64.9f, -350.0f);
  b.restAngle = 5.68318f;
  b.raisedAngle = 6.88318f;
  b.currentAngle = current;
  b.speed = 12.0f;
  b.present = true;
  return b;
}

TEST(PlannerTest, StrikesWhenTheBallIsDueWithinTheSwingAndNotAfterItPassed) {
  PlannerTuning t = DefaultPlannerTuning();
  t[kReach] = 62.0f;
  t[kLead] = 0.02f;
  t[kMargin] = 0.0f;
  const std::array<bool, 2> watch{false, false};
  const std::array<BladeView, 2> resting{LeftBlade(5.68318f), BladeView{}};
  const struct {
    Vec2 position, velocity;
    bool press;
  } cases[] = {
      // Level with the pivot, 40 in: the blade needs 0.05 s to get there.
      {{-24.9f, -350.0f}, {0, 0}, true},
      // 100 above, falling at 300: due at the raised end in about 0.22 s,
      // too early for a swing of 0.1 s.
      {{-14.9f, -250.0f}, {0, -300}, false},
      // Falling at 1000: due within the swing.
      {{-14.9f, -250.0f}, {0, -1000}, true},
      // Beyond the blade's reach, flying away.
      {{-24.9f, -250.0f}, {0, 200}, false},
  };
  for (const auto& c : cases) {
    Planner planner(t, 4, 100.0f, 0.1f, Pull);
    const std::array<bool, 2> press = planner.Decide({{c.position, c.velocity, true}}, resting, watch);
    EXPECT_EQ(press[0], c.press) << c.position.x << "," << c.position.y << " v " << c.velocity.y;
    EXPECT_FALSE(press[1]);
  }
  // Raised above the ball: the blade is past it and leaves it.
  Planner planner(t, 4, 100.0f, 0.1f, Pull);
  const std::array<BladeView, 2> raised{LeftBlade(6.88318f), BladeView{}};
  EXPECT_FALSE(planner.Decide({{{-24.9f, -365.0f}, {0, -50}, true}}, raised, watch)[0]);
  // With nothing to strike the watch decides.
  EXPECT_TRUE(planner.Decide({}, resting, {true, false})[0]);
}

// With the rule set's numbers, no look ahead and no strikes, kind 4 is the
// rule set frame for frame: the watch is the Part's rule set and nothing
// else.
TEST(PlannerTest, WithTheRuleSetsNumbersKindFourPlaysTheRuleSet) {
  std::vector<uint8_t> sent[2];
  static std::vector<uint8_t>* into = nullptr;
  SetBotFlipperSink([](uint8_t code, uint8_t) { into->push_back(code); });
  const PlannerTuning t = DefaultPlannerTuning();
  const std::vector<float> numbers(t.begin(), t.end());
  BotController rules, planned;
  rules.Setup(0.0f, -360.0f, 0, 0);
  planned.Setup(0.0f, -360.0f, 0, 4, &numbers);
  ASSERT_TRUE(planned.planner.has_value());
  // Balls that wander through both flippers' watch at different speeds.
  for (int frame = 0; frame < 200; ++frame) {
    std::vector<BallView> balls;
    for (int i = 0; i < 3; ++i) {
      const float phase = 0.03f * frame * (i + 1);
      balls.push_back({{150.0f * std::sin(phase), -360.0f + 200.0f * std::fabs(std::cos(phase))}, {}, true});
    }
    into = &sent[0];
    rules.UpdateRules(balls);
    into = &sent[1];
    planned.UpdatePlanner(balls, {});
  }
  SetBotFlipperSink(nullptr);
  EXPECT_GT(sent[0].size(), 10u);
  EXPECT_EQ(sent[0], sent[1]);
}

}  // namespace
}  // namespace QUILO

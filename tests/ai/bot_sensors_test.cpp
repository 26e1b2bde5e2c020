#include <gtest/gtest.h>

#include "ai/bot_controller.h"

namespace QUILO {
namespace {

// Player 0's side: home below the centre, the centre straight up.
const Vec2 kHome(0.0f, -360.0f);
const Vec2 kUp(0.0f, 1.0f);
constexpr float kCentreDistance = 360.0f;  // R = 180

std::array<float, 6> Sense(const std::vector<BallView>& balls) {
  return ComputeSensors(balls, kHome, kUp, kCentreDistance);
}

const std::array<float, 6> kFar = {-1, -1, 0, -1, -1, 0};

TEST(BotSensorsTest, NothingAliveWithinReachReadsFar) {
  const struct {
    const char* what;
    std::vector<BallView> balls;
  } cases[] = {
      {"no pinballs", {}},
      {"none alive, one sitting on home", {{kHome, {}, false}, {kHome + Vec2(5, 5), {}, false}}},
      {"alive but beyond half the centre distance", {{Vec2(0, 0), {10, 0}, true}}},
      {"dead pinball 0 near, alive one far",
       {{kHome + Vec2(1, 1), {}, false}, {Vec2(0, 200), {0, -300}, true}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Sense(c.balls), kFar) << c.what;
}

TEST(BotSensorsTest, RestingPinballWithinReachHasNoApproachAndNoSpeed) {
  // 90 units from home: closeness (180 - 90) / 180.
  const struct {
    Vec2 offset;
    float B, A;
  } cases[] = {
      {{0, 90}, 1, 1},       // straight towards the centre
      {{90, 0}, -1, 0},      // to the right: A is how far along the centre line, 0
      {{-90, 0}, 0, -1},     // to the left: B takes it
      {{-54, 72}, 0.8f, -1}, // left and up
  };
  for (const auto& c : cases) {
    const std::array<float, 6> s = Sense({{kHome + c.offset, {0.000001f, 0}, true}});
    EXPECT_NEAR(s[0], c.B, 1e-5) << c.offset.x;
    EXPECT_NEAR(s[1], c.A, 1e-5) << c.offset.x;
    EXPECT_NEAR(s[2], 0.5f, 1e-5);
    EXPECT_EQ(s[3], -1.0f);
    EXPECT_EQ(s[4], -1.0f);
    EXPECT_EQ(s[5], 0.0f);
  }
}

TEST(BotSensorsTest, NearestAlivePinballIsWatchedAndItsFlightEncoded) {
  // Pinball 2 is nearest; 0 is dead, 1 is alive but farther.
  std::vector<BallView> balls = {{kHome + Vec2(0, 10), {}, false},
                                 {kHome + Vec2(0, 150), {0, -500}, true},
                                 {kHome + Vec2(0, 60), {}, true}};
  const struct {
    Vec2 velocity;
    float P, Q, f;
  } cases[] = {
      {{0, -500}, 1, 1, 1},      // fast, straight at home
      {{0, 50}, 0, 0, 0.5f},     // away from home at half the speed scale
      {{40, 0}, -1, 0.5f, 0.4f}, // across, to the right
      {{-40, 0}, 0.5f, -1, 0.4f},
  };
  for (const auto& c : cases) {
    balls[2].velocity = c.velocity;
    const std::array<float, 6> s = Sense(balls);
    EXPECT_NEAR(s[2], 120.0f / 180.0f, 1e-5);
    EXPECT_NEAR(s[3], c.P, 1e-5) << c.velocity.x << "," << c.velocity.y;
    EXPECT_NEAR(s[4], c.Q, 1e-5) << c.velocity.x << "," << c.velocity.y;
    EXPECT_NEAR(s[5], c.f, 1e-5);
  }
}

TEST(FlipperLiftTest, EndsAndBothCountingDirections) {
  const struct {
    float current, rest, raised, lift;
  } cases[] = {
      {1.0f, 0.5f, 1.0f, 1},         // at the raised end
      {1.0005f, 0.5f, 1.0f, 1},      // within a thousandth
      {0.5f, 0.5f, 1.0f, 0},         // at rest
      {0.6f, 0.5f, 1.0f, 0.2f},      // rest has the smaller magnitude: from rest
      {5.5f, 6.0f, 5.0f, 0.5f},      // rest has the larger magnitude: from raised
      {5.2f, 6.0f, 5.0f, 0.2f},
      {-0.6f, -0.5f, -1.0f, 0.2f},   // negative angles by magnitude, too
      {0.7f, 0.5f, 0.5f, 0},         // no swing at all
  };
  for (const auto& c : cases)
    EXPECT_NEAR(FlipperLift(c.current, c.rest, c.raised), c.lift, 1e-5)
        << c.current << " " << c.rest << " " << c.raised;
}

}  // namespace
}  // namespace QUILO

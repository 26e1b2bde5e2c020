// The levels of the look-ahead player: the same player with a person's
// limits, each of which shows in what it does with the same balls.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ai/bot_controller.h"
#include "sim/match/world.h"
#include "tests/ai/player_zero_blades.h"

namespace QUILO {
namespace {

std::array<BladeView, 2> Blades() { return testing::PlayerZeroBlades(); }

// The strike alone: a watch that never raises a blade.
std::vector<float> StrikeOnly() {
  PlannerTuning t = DefaultPlannerTuning();
  t[kHorizon] = 0.3f;
  t[kNear] = 0.0f;
  t[kFar] = 0.0f;
  return std::vector<float>(t.begin(), t.end());
}

struct Sent {
  int frame;
  uint8_t code;
};

// Plays `frames` frames of balls made by `balls(frame)` and returns the
// codes the player sent, with their frames.
template <typename Balls>
std::vector<Sent> Play(uint8_t level, const std::vector<float>& numbers, int frames, Balls balls) {
  std::vector<Sent> sent;
  MatchWorld world;
  BotController bot;
  bot.Setup(world, 0.0f, -360.0f, 0, 4, &numbers, level);
  EXPECT_TRUE(bot.planner.has_value());
  for (int frame = 0; frame < frames; ++frame) {
    bot.UpdatePlanner(balls(frame), Blades());
    for (const uint8_t code : bot.sent) sent.push_back({frame, code});
    bot.sent.clear();
  }
  return sent;
}

int FirstPress(const std::vector<Sent>& sent, uint8_t code) {
  for (const Sent& s : sent)
    if (s.code == code) return s.frame;
  return -1;
}

// A ball falls at 300 towards the left half of the gate from 250 above it:
// every level strikes at it, each later than the one above by its reaction
// delay (give or take the frame its misjudged speed moves the strike).
TEST(LevelsTest, EachLevelStrikesLaterByItsReaction) {
  const std::vector<float> numbers = StrikeOnly();
  const auto falling = [](int frame) {
    return std::vector<BallView>{{{-30.0f, -100.0f - 300.0f * 0.016f * static_cast<float>(frame)}, {0, -300}, true}};
  };
  const int expert = FirstPress(Play(kExpert, numbers, 60, falling), kPressLeft);
  ASSERT_GT(expert, 30);  // 0.07 s or so before the ball gets there
  for (uint8_t level : {kHard, kNormal, kEasy}) {
    const int pressed = FirstPress(Play(level, numbers, 80, falling), kPressLeft);
    const int late = LimitsOfLevel(level).reactionFrames;
    EXPECT_GE(pressed - expert, late - 2) << ComputerLevelName(level);
    EXPECT_LE(pressed - expert, late + 2) << ComputerLevelName(level);
  }
  for (uint8_t level = 0; level + 1 < kComputerLevels; ++level)
    EXPECT_GT(LimitsOfLevel(level).reactionFrames, LimitsOfLevel(level + 1).reactionFrames);
}

// Two balls that have gone past the gate lie nearer to the player's side
// than a third that falls towards it: a level that attends to fewer than
// three balls never sees the third and does not strike.
TEST(LevelsTest, ALevelWatchesOnlyItsNearestBalls) {
  const std::vector<float> numbers = StrikeOnly();
  const auto balls = [](int frame) {
    return std::vector<BallView>{{{-10.0f, -385.0f}, {0, -50}, true},
                                 {{10.0f, -385.0f}, {0, -50}, true},
                                 {{-30.0f, -100.0f - 300.0f * 0.016f * static_cast<float>(frame)}, {0, -300}, true}};
  };
  const struct {
    uint8_t level;
    bool strikes;
  } cases[] = {{kEasy, false}, {kNormal, false}, {kHard, true}, {kExpert, true}};
  for (const auto& c : cases) {
    const size_t attended = LimitsOfLevel(c.level).attended;
    EXPECT_EQ(attended == 0 || attended >= 3, c.strikes) << ComputerLevelName(c.level);
    EXPECT_EQ(FirstPress(Play(c.level, numbers, 80, balls), kPressLeft) >= 0, c.strikes)
        << ComputerLevelName(c.level);
  }
}

// A watch that would flap both blades every frame (a ball resting on the
// player's side, a hold of one frame): no level presses and releases on
// consecutive frames; each keeps a blade up and down for its least press
// and release, and flaps as fast as that allows.
TEST(LevelsTest, NoLevelChangesABladeFasterThanItsLeastPressAndRelease) {
  PlannerTuning t = DefaultPlannerTuning();
  t[kHoldFrames] = 1.0f;
  const std::vector<float> numbers(t.begin(), t.end());
  // Off the middle, so that both blades' watch has it.
  const auto resting = [](int) { return std::vector<BallView>{{{-25.0f, -345.0f}, {}, true}}; };
  for (uint8_t level = 0; level < kComputerLevels; ++level) {
    const LevelLimits limits = LimitsOfLevel(level);
    EXPECT_GE(limits.minPress, 2);
    EXPECT_GE(limits.minRelease, 2);
    const std::vector<Sent> sent = Play(level, numbers, 300, resting);
    for (uint8_t right : {0, 1}) {
      const uint8_t press = right ? kPressRight : kPressLeft;
      const uint8_t release = right ? kReleaseRight : kReleaseLeft;
      int last = -1;
      bool pressed = false;
      int changes = 0;
      for (const Sent& s : sent) {
        if (s.code != press && s.code != release) continue;
        EXPECT_EQ(s.code == press, !pressed) << "a blade changed to what it was";
        if (last >= 0) {
          EXPECT_GE(s.frame - last, pressed ? limits.minPress : limits.minRelease) << ComputerLevelName(level);
        }
        pressed = s.code == press;
        last = s.frame;
        ++changes;
      }
      // It does flap, about once per least press or release (the watch
      // changes on every second frame).
      EXPECT_GE(changes, 300 / (limits.minPress + limits.minRelease + 2) * 2 - 2) << ComputerLevelName(level);
    }
  }
}

TEST(LevelsTest, NamesReadInAnyCaseAndStepRound) {
  uint8_t level = 99;
  for (uint8_t l = 0; l < kComputerLevels; ++l) {
    EXPECT_TRUE(ParseComputerLevel(ComputerLevelName(l), level));
    EXPECT_EQ(level, l);
  }
  EXPECT_TRUE(ParseComputerLevel("eXpErT", level));
  EXPECT_EQ(level, kExpert);
  for (const char* bad : {"", "expert ", "genius", "4"}) EXPECT_FALSE(ParseComputerLevel(bad, level)) << bad;
  EXPECT_EQ(StepComputerLevel(kExpert, true), kEasy);
  EXPECT_EQ(StepComputerLevel(kEasy, false), kExpert);
  EXPECT_EQ(StepComputerLevel(kNormal, true), kHard);
  EXPECT_STREQ(ComputerLevelName(200), "Normal");
}

}  // namespace
}  // namespace QUILO

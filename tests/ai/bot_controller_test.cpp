#include "ai/bot_controller.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/match/world.h"
#include "sim/entities/flipper.h"
#include "sim/entities/pinball.h"
#include "sim/registry/registry.h"
#include "tests/temp_folder.h"

namespace QUILO {
namespace {

namespace fs = std::filesystem;

struct Sent {
  int update;
  uint8_t code;
  uint8_t player;
  bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sent& s) {
  return os << "{" << s.update << ", 0x" << std::hex << int(s.code) << std::dec << ", p"
            << int(s.player) << "}";
}

std::vector<Sent> g_sent;
int g_update = 0;

// What a call of the controller sent, with the update it came in.
void Collect(BotController& bot) {
  for (const uint8_t code : bot.sent) g_sent.push_back({g_update, code, bot.player});
  bot.sent.clear();
}
void Rules(BotController& bot, const std::vector<BallView>& balls) {
  bot.UpdateRules(balls);
  Collect(bot);
}
void Net(BotController& bot, const std::vector<BallView>& balls, float leftLift, float rightLift) {
  bot.UpdateNetwork(balls, leftLift, rightLift);
  Collect(bot);
}
void Update(BotController& bot, EntityRegistry& reg) {
  bot.Update(reg);
  Collect(bot);
}

class BotControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sent.clear();
    g_update = 0;
  }
  MatchWorld world_;
};

const Vec2 kHome(0.0f, -360.0f);

BallView Ball(Vec2 offsetFromHome, bool alive = true) { return {kHome + offsetFromHome, {}, alive}; }

TEST_F(BotControllerTest, SetupFacesTheCentreAndOnlyNetworkKindsGetANet) {
  BotController bot;
  world_.random.Seed(77);
  bot.Setup(world_, 0.0f, -360.0f, 5, 0);
  EXPECT_EQ(bot.state, 1);
  EXPECT_EQ(bot.player, 5);
  EXPECT_EQ(bot.toCentre, Vec2(0.0f, 1.0f));
  EXPECT_FLOAT_EQ(bot.centreDistance, 360.0f);
  EXPECT_FALSE(bot.net.has_value());
  EXPECT_EQ(world_.random.State(), 77u);  // the rule set draws nothing

  BotController centred;
  centred.Setup(world_, 0.0f, 0.0f, 0, 2);
  EXPECT_EQ(centred.centreDistance, 0.0f);
  EXPECT_EQ(centred.toCentre, Vec2());
  ASSERT_TRUE(centred.net.has_value());
}

TEST_F(BotControllerTest, RuleSetHoldsBetween75And180AndFlapsCloser) {
  BotController bot;
  bot.Setup(world_, kHome.x, kHome.y, 2, 0);
  // Resting straight ahead at 120, then pushed in to 40, then gone to the
  // centre: the right flipper rises and stays up, then both flap every nine
  // frames, then each comes down once its hold has run out.
  for (g_update = 0; g_update < 60; ++g_update) {
    const BallView ball = g_update <= 20   ? Ball({0, 120})
                          : g_update < 45 ? Ball({0, 40})
                                          : Ball({0, 360});
    Rules(bot, {ball});
  }
  const std::vector<Sent> expected = {
      {1, kPressRight, 2},                          // update 0 only took the snapshot
      {21, kReleaseRight, 2}, {21, kPressLeft, 2},  // flapping, right first
      {30, kPressRight, 2},   {30, kReleaseLeft, 2},
      {39, kReleaseRight, 2}, {39, kPressLeft, 2},
      {48, kReleaseLeft, 2},                        // far: the raised one comes down
  };
  EXPECT_EQ(g_sent, expected);
}

TEST_F(BotControllerTest, RuleSetPicksTheFlipperOnTheBallsSide) {
  const struct {
    const char* what;
    BallView before, now;
    std::vector<uint8_t> codes;
  } cases[] = {
      {"came in on the right", {Vec2(0, 0), {}, true}, Ball({100, 50}), {kPressRight}},
      {"came in on the left", {Vec2(0, 0), {}, true}, Ball({-100, 50}), {kPressLeft}},
      {"sits still in front", Ball({0, 100}), Ball({0, 100}), {kPressRight}},
      {"out of play still counts", Ball({0, 100}, false), Ball({0, 100}, false), {kPressRight}},
      {"far away", Ball({0, 300}), Ball({0, 300}), {}},
  };
  for (const auto& c : cases) {
    g_sent.clear();
    BotController bot;
    bot.Setup(world_, kHome.x, kHome.y, 0, 0);
    Rules(bot, {c.before});
    Rules(bot, {c.now});
    std::vector<uint8_t> codes;
    for (const Sent& s : g_sent) codes.push_back(s.code);
    EXPECT_EQ(codes, c.codes) << c.what;
  }
}

TEST_F(BotControllerTest, NotSetUpDoesNothing) {
  BotController bot;
  for (int i = 0; i < 20; ++i) {
    Rules(bot, {Ball({0, 10})});
    Net(bot, {Ball({0, 10})}, 0, 0);
  }
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(bot.state, 0);
}

// Both outputs follow closeness: up when a ball is near, down when none is.
void MakeClosenessNet(NeuralNet& net) {
  std::vector<float> w(net.WeightCount(), 0.0f);
  w[2] = 10.0f;  // hidden 0, closeness input
  w[8] = 5.0f;   // hidden 0, threshold
  for (int out = 0; out < 2; ++out) {
    w[63 + out * 8 + 0] = 10.0f;  // from hidden 0
    w[63 + out * 8 + 7] = 5.0f;   // threshold
  }
  net.SetAllWeights(w);
}

// Properties every network controller keeps, whatever its weights.
void ExpectEveryFifthUpdateAndAlternating(const std::vector<Sent>& sent) {
  uint8_t last[2] = {0xFF, 0xFF};
  for (const Sent& s : sent) {
    EXPECT_EQ(s.update % 5, 4) << s;
    const int flipper = (s.code & 0x20) ? 1 : 0;
    const bool press = (s.code & 0x10) != 0;
    if (last[flipper] == 0xFF) {
      EXPECT_TRUE(press) << "first event of a flipper is a press " << s;
    } else {
      EXPECT_NE(press, (last[flipper] & 0x10) != 0) << "same event twice " << s;
    }
    last[flipper] = s.code;
  }
}

TEST_F(BotControllerTest, NetworkDecidesOnEveryFifthUpdateAndNeverRepeatsAnEvent) {
  BotController bot;
  bot.Setup(world_, kHome.x, kHome.y, 4, 1);
  ASSERT_TRUE(bot.net.has_value());
  MakeClosenessNet(*bot.net);
  for (g_update = 0; g_update < 40; ++g_update) {
    const bool near = g_update < 12 || (g_update >= 24 && g_update < 27);
    Net(bot, {Ball({0, 20}, near)}, 0.0f, 0.0f);
  }
  const std::vector<Sent> expected = {
      {4, kPressLeft, 4},    {4, kPressRight, 4},    // near; still near at 9: nothing
      {14, kReleaseLeft, 4}, {14, kReleaseRight, 4},  // gone
      {24, kPressLeft, 4},   {24, kPressRight, 4},    // back for three updates
      {29, kReleaseLeft, 4}, {29, kReleaseRight, 4},
  };
  EXPECT_EQ(g_sent, expected);

  // Random weights, steepened so that the outputs swing across both
  // thresholds, and a ball wandering about: the same guarantees hold.
  for (uint32_t seed : {1u, 2u, 3u, 4u}) {
    g_sent.clear();
    world_.random.Seed(seed);
    BotController wild;
    wild.Setup(world_, kHome.x, kHome.y, 1, 2);
    std::vector<float> w = wild.net->GetAllWeights();
    for (float& x : w) x *= 8.0f;
    wild.net->SetAllWeights(w);
    for (g_update = 0; g_update < 400; ++g_update) {
      const float x = static_cast<float>(world_.random.Next() % 300 - 150);
      const float y = static_cast<float>(world_.random.Next() % 250);
      const Vec2 v(static_cast<float>(world_.random.Next() % 600 - 300), static_cast<float>(world_.random.Next() % 600 - 300));
      const float lift = static_cast<float>(world_.random.Next() % 3) * 0.5f;
      Net(wild, {{kHome + Vec2(x, y), v, true}}, lift, 1.0f - lift);
    }
    EXPECT_GT(g_sent.size(), 4u) << "seed " << seed << " never acted";
    ExpectEveryFifthUpdateAndAlternating(g_sent);
  }
}

TEST(BotHomeTest, HomesLie360OutTowardsEachSide) {
  const struct {
    uint8_t player;
    int32_t arena;
    bool found;
    Vec2 home;
  } cases[] = {
      {0, 4, true, {0, -360}},          {3, 4, true, {360, 0}},
      {5, 4, true, {254.5584f, 254.5584f}},  // 4-player arenas share the 8-player rows
      {7, 8, true, {254.5584f, -254.5584f}}, {2, 6, true, {311.7692f, -180.0f}},
      {5, 6, true, {-311.7692f, 180.0f}},    {6, 6, false, {}},
      {8, 8, false, {}},                     {0, 5, false, {}},
  };
  for (const auto& c : cases) {
    Vec2 home(-1, -1);
    ASSERT_EQ(BotHome(c.player, c.arena, home), c.found) << int(c.player) << "/" << c.arena;
    if (!c.found) continue;
    EXPECT_NEAR(home.x, c.home.x, 1e-3) << int(c.player) << "/" << c.arena;
    EXPECT_NEAR(home.y, c.home.y, 1e-3) << int(c.player) << "/" << c.arena;
    EXPECT_NEAR(Length(home), 360.0f, 1e-3);
  }
}

// Update() reads the arena itself: the pinballs for the rule set, and the
// player's own two flippers (2p left, 2p + 1 right) for the network.
class ArenaBotTest : public BotControllerTest {};

TEST_F(ArenaBotTest, RuleSetWatchesTheRegistrysPinballs) {
  EntityRegistry& reg = world_.registry;
  ASSERT_TRUE(reg.AddPinball(Pinball(0.0f, -240.0f, true)));
  BotController bot;
  bot.Setup(world_, kHome.x, kHome.y, 0, 0);
  for (g_update = 0; g_update < 3; ++g_update) Update(bot, reg);
  EXPECT_EQ(g_sent, (std::vector<Sent>{{1, kPressRight, 0}}));
}

TEST_F(ArenaBotTest, NetworkSeesItsOwnFlippersLift) {
  EntityRegistry& reg = world_.registry;
  for (int p = 0; p < 2; ++p)
    for (int side = 0; side < 2; ++side)
      reg.AddFlipper(Flipper(p, 100.0f * side, 0.0f, 0.0f, 0.6f, 12.0f, side));
  BotController bot;
  bot.Setup(world_, 0.0f, 360.0f, 1, 1);
  // Output 0 follows the left lift (input 6), output 1 the right (input 7).
  std::vector<float> w(79, 0.0f);
  w[0 * 9 + 6] = 10.0f, w[0 * 9 + 8] = 5.0f;
  w[1 * 9 + 7] = 10.0f, w[1 * 9 + 8] = 5.0f;
  w[63 + 0] = 10.0f, w[63 + 7] = 5.0f;
  w[71 + 1] = 10.0f, w[71 + 7] = 5.0f;
  bot.net->SetAllWeights(w);

  std::vector<Flipper>& f = reg.Flippers();
  f[2].currentAngle = f[2].raisedAngle;  // player 1's left raised
  f[0].currentAngle = f[0].raisedAngle;  // player 0's: not ours
  for (g_update = 0; g_update < 5; ++g_update) Update(bot, reg);
  f[2].currentAngle = f[2].restAngle;
  f[3].currentAngle = f[3].raisedAngle;
  for (; g_update < 10; ++g_update) Update(bot, reg);
  EXPECT_EQ(g_sent, (std::vector<Sent>{{4, kPressLeft, 1}, {9, kReleaseLeft, 1}, {9, kPressRight, 1}}));
}

class WeightFileDirTest : public BotControllerTest {
 protected:
  void SetUp() override {
    BotControllerTest::SetUp();
    old_ = fs::current_path();
    dir_ = folder_.Path();
    fs::create_directories(dir_ / "Bin");
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    BotControllerTest::TearDown();
  }
  static std::string ReadWeights() {
    std::ifstream in("Bin/simpleBP7.nnw");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  quilo_test::TempFolder folder_;
  fs::path old_, dir_;
};

TEST_F(WeightFileDirTest, NetworkKindsLoadAtSetupAndKindThreeWritesBackInOrder) {
  std::vector<float> w(79);
  for (size_t i = 0; i < w.size(); ++i) w[i] = 0.01f * static_cast<float>(i) - 0.3f;
  std::ofstream("Bin/simpleBP7.nnw") << FormatWeights(w);

  BotController first, second, plain;
  first.Setup(world_, 0, -360, 0, 3);
  second.Setup(world_, 0, 360, 1, 3);
  plain.Setup(world_, -360, 0, 2, 1);
  EXPECT_EQ(FormatWeights(first.net->GetAllWeights()), FormatWeights(w));
  EXPECT_EQ(FormatWeights(plain.net->GetAllWeights()), FormatWeights(w));

  // Give the two writers different weights to see whose end up in the file.
  std::vector<float> mine(79, 0.25f);
  second.net->SetAllWeights(mine);
  first.Finish();
  EXPECT_EQ(ReadWeights(), FormatWeights(w));
  second.Finish();
  EXPECT_EQ(ReadWeights(), FormatWeights(mine));
  plain.net->SetAllWeights(std::vector<float>(79, -0.5f));
  plain.Finish();  // kind 1 only reads
  EXPECT_EQ(ReadWeights(), FormatWeights(mine));
  EXPECT_FALSE(first.net.has_value());
  EXPECT_FALSE(plain.net.has_value());
}

// The look-ahead player's tuning is held to the ranges it plays with: a
// horizon of 100000 s froze the match, 3e38 frames was no integer. Each such
// number gives way to its default, named once on stderr; the others stay.
TEST_F(WeightFileDirTest, PlannerNumbersOutsideTheirRangeGiveWayToTheirDefaults) {
  std::ofstream("Bin/planner.txt") << "100000 6 120 30 100000 70 170 3e38 0\n";
  ::testing::internal::CaptureStderr();
  BotController bot;
  bot.Setup(world_, 0, -360, 0, 4);
  BotController again;
  again.Setup(world_, 0, 360, 1, 4);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(bot.kind, 4);
  ASSERT_TRUE(bot.planner);
  const PlannerTuning d = DefaultPlannerTuning();
  const PlannerTuning& t = bot.planner->Tuning();
  EXPECT_EQ(t[kHorizon], d[kHorizon]);
  EXPECT_EQ(t[kLookahead], d[kLookahead]);
  EXPECT_EQ(t[kHoldFrames], d[kHoldFrames]);
  EXPECT_FLOAT_EQ(t[kZone], 6.0f);
  EXPECT_FLOAT_EQ(t[kAim], 120.0f);
  EXPECT_EQ(said,
            "Bin/planner.txt: value 1 (horizon) \"100000\" is outside 0..1; 0 used\n"
            "Bin/planner.txt: value 5 (lookahead) \"100000\" is outside 0..5; 0 used\n"
            "Bin/planner.txt: value 8 (holdFrames) \"3e38\" is outside 0..600; 9 used\n");
}

TEST_F(WeightFileDirTest, MissingFileLeavesTheNetworksOwnRandomWeights) {
  RandomStream seeded(31);
  const NeuralNet fresh(8, 2, 7, seeded);
  world_.random.Seed(31);
  BotController bot;
  bot.Setup(world_, 0, -360, 0, 3);
  EXPECT_EQ(bot.net->GetAllWeights(), fresh.GetAllWeights());
  bot.Finish();
  EXPECT_EQ(ReadWeights(), FormatWeights(fresh.GetAllWeights()));
}

}  // namespace
}  // namespace QUILO

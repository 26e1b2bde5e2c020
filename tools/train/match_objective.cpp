// A bots-only match on a fixed time step, without the network or a
// display: the candidate network plays the even slots, the rule set the odd
// ones, and awards go straight into the score table as the host's would.
#include <cstdint>
#include <vector>

#include "ai/arena_director.h"
#include "ai/bot_controller.h"
#include "config/match_settings.h"
#include "platform/clock.h"
#include "sim/match/arena.h"
#include "sim/match/current_match.h"
#include "sim/match/scores.h"
#include "sim/outward.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"
#include "tools/train/objective.h"

namespace train {

namespace {

using namespace QUILO;

constexpr float kStepSeconds = 0.016f;
constexpr uint64_t kStepMs = 16;

bool g_ended = false;

void FlipperToArena(uint8_t bits, uint8_t player) {
  EntityRegistry::Instance().FlipperCommand(player, (bits & 0x20) ? 1 : 0, (bits & 0x10) != 0);
}

// The host's award rule: with a scoring rule set, only penalties and forced
// awards count.
void Award(uint8_t player, Vec2, int32_t points, uint8_t force) {
  if (points >= 0 && CurrentMatch().scoringRule != 0 && force == 0) return;
  AddScore(player, points);
}
void Penalty(uint8_t player, Vec2 place, int32_t points) { Award(player, place, -points, 0); }
void EndAll(uint8_t) { g_ended = true; }

// Bumpers, a big centre bumper and returning pinballs: a match type where
// flipper play decides the score.
MatchSettings TrainingMatch(uint32_t seed, const Options& o) {
  MatchSettings s;
  s.arena = static_cast<uint8_t>(o.players);
  s.matchType = CustomMatchType;
  s.seed = seed;
  s.gameModeRule = 1;
  s.ringBumperRule = 1;
  s.drainPenaltyRule = 2;
  s.drainRule = 1;
  s.timeLimit = static_cast<uint32_t>(o.matchSeconds);
  s.pinballs = 8;
  s.bumpers = 8;
  return s;
}

}  // namespace

double MatchObjective(const std::vector<float>& weights, uint32_t matchSeed, const Options& o) {
  platform::UseVirtualClock(1000);
  SimOutward& out = Outward();
  out = SimOutward{};
  out.reportAward = Award;
  out.reportPenalty = Penalty;
  out.endMatchAll = EndAll;
  SetBotFlipperSink(FlipperToArena);
  g_ended = false;

  const MatchSettings settings = TrainingMatch(matchSeed, o);
  EntityRegistry::Instance().Clear();
  ResetMatchScores();
  SetCurrentMatch(settings);
  if (!BuildArena(settings, ArenaTuning{})) return 0.0;
  GetPhysicsWorld().Initialise();

  std::vector<BotController> bots(static_cast<size_t>(o.players));
  for (int p = 0; p < o.players; ++p) {
    Vec2 home;
    BotHome(static_cast<uint8_t>(p), o.players, home);
    const bool candidate = p % 2 == 0;
    bots[static_cast<size_t>(p)].Setup(home.x, home.y, static_cast<uint8_t>(p), candidate ? 1 : 0);
    if (candidate) bots[static_cast<size_t>(p)].net->SetAllWeights(weights);
  }

  const uint64_t frames = static_cast<uint64_t>(o.matchSeconds) * 1000 / kStepMs;
  for (uint64_t f = 0; f < frames && !g_ended; ++f) {
    GetArenaDirector().Step();
    GetPhysicsWorld().Step(kStepSeconds);
    for (BotController& b : bots) b.Update();
    platform::AdvanceVirtualClock(kStepMs);
  }
  for (BotController& b : bots) b.Finish();

  double mine = 0.0, theirs = 0.0;
  for (int p = 0; p < o.players; ++p)
    (p % 2 == 0 ? mine : theirs) += GetScore(static_cast<uint8_t>(p));
  const double half = o.players / 2.0;
  EntityRegistry::Instance().Clear();
  return (mine - theirs) / half;
}

}  // namespace train

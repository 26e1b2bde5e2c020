// Bots-only matches on a fixed time step, without the network or a display:
// arena director, physics step and controllers in a match frame's order,
// with awards going straight into the score table as the host's would.
#include <cstdint>
#include <vector>

#include "ai/arena_director.h"
#include "ai/bot_controller.h"
#include "config/game_config.h"
#include "config/match_settings.h"
#include "config/match_types.h"
#include "platform/clock.h"
#include "sim/match/arena.h"
#include "sim/entities/walls.h"
#include "sim/match/world.h"
#include "sim/outward.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"
#include "tools/train/objective.h"

namespace train {

namespace {

using namespace QUILO;

constexpr float kStepSeconds = 0.016f;
constexpr uint64_t kStepMs = 16;

// The match being played: the calls-out table the step reports through has
// room for no more than plain functions. A worker plays one match at a time.
MatchWorld* g_world = nullptr;
bool g_ended = false;
double g_penalties[kMaxPlayers] = {};
double g_drains[kMaxPlayers] = {};

void FlipperToArena(uint8_t bits, uint8_t player) {
  g_world->registry.FlipperCommand(player, (bits & 0x20) ? 1 : 0, (bits & 0x10) != 0);
}

// The host's award rule: with a scoring rule set, only penalties and forced
// awards count.
void Award(uint8_t player, Vec2, int32_t points, uint8_t force) {
  if (points >= 0 && g_world->settings.scoringRule != 0 && force == 0) return;
  if (player < kMaxPlayers) g_world->scores[player] += points;
}
void Penalty(uint8_t player, Vec2 place, int32_t points) {
  if (player < kMaxPlayers) {
    g_penalties[player] += points;
    // A drain charges at its return point; a gremlin at the pinball that
    // set it off, which never stands exactly there.
    for (const Drain& d : g_world->registry.Drains())
      if (d.player == player && d.returnPoint.x == place.x && d.returnPoint.y == place.y) {
        g_drains[player] += points;
        break;
      }
  }
  Award(player, place, -points, 0);
}
void EndAll(uint8_t) { g_ended = true; }

}  // namespace

MatchResult PlayMatch(const std::vector<Seat>& seats, uint32_t matchSeed, const Options& o) {
  MatchResult result;
  platform::UseVirtualClock(1000);
  SimOutward& out = Outward();
  out = SimOutward{};
  out.reportAward = Award;
  out.reportPenalty = Penalty;
  out.endMatchAll = EndAll;
  out.sendFlipperInput = FlipperToArena;
  g_ended = false;
  for (double& p : g_penalties) p = 0.0;
  for (double& p : g_drains) p = 0.0;

  const int n = o.players;
  MatchSettings settings = GetMatchSettings(static_cast<uint8_t>(o.matchType), static_cast<uint8_t>(n),
                                            static_cast<uint32_t>(o.matchSeconds), matchSeed);
  if (o.flatDrains) settings.drainPenaltyRule = 2;
  MatchWorld world;
  world.settings = settings;
  // A network seat without weights starts from the seed's random net, as
  // the tool's own starting mean does.
  world.random.Seed(static_cast<uint32_t>(o.seed));
  g_world = &world;

  // As a host does: the computer players (and their networks' draws from
  // the game's generator) come before the arena is seeded and built. A seat
  // that never moves its flippers gets no controller at all.
  std::vector<BotController> bots;
  bots.reserve(static_cast<size_t>(n));
  for (int p = 0; p < n && p < static_cast<int>(seats.size()); ++p) {
    const Seat& seat = seats[static_cast<size_t>(p)];
    if (seat.kind == SeatKind::Still) continue;
    Vec2 home;
    BotHome(static_cast<uint8_t>(p), n, home);
    const int32_t kind = seat.kind == SeatKind::Net ? 1 : seat.kind == SeatKind::Planner ? 4 : 0;
    bots.emplace_back();
    bots.back().Setup(world, home.x, home.y, static_cast<uint8_t>(p), kind, seat.weights, seat.level);
  }
  ShareForecasts(bots);
  if (!BuildArena(world, settings, ArenaTuningFromSettings())) {
    g_world = nullptr;
    return result;
  }
  const FloatPair gd = GetGravityAndDrag();
  world.physics.Initialise(gd.first, gd.second);

  const uint64_t frames = static_cast<uint64_t>(o.matchSeconds) * 1000 / kStepMs;
  for (uint64_t f = 0; f < frames && !g_ended; ++f) {
    WorldDirector(world).Step();
    world.physics.Step(kStepSeconds);
    for (BotController& b : bots) b.Update(world.registry);
    platform::AdvanceVirtualClock(kStepMs);
  }
  for (BotController& b : bots) b.Finish();

  for (int p = 0; p < n && p < kMaxPlayers; ++p) {
    result.score[static_cast<size_t>(p)] = world.scores[p];
    result.penalties[static_cast<size_t>(p)] = g_penalties[p];
    result.drains[static_cast<size_t>(p)] = g_drains[p];
  }
  g_world = nullptr;
  return result;
}

double MatchObjective(const std::vector<float>& weights, uint32_t matchSeed, const Options& o) {
  std::vector<Seat> seats;
  for (int p = 0; p < o.players; ++p)
    seats.push_back(p % 2 == 0 ? Seat{SeatKind::Net, &weights} : Seat{SeatKind::Rules, nullptr});
  const MatchResult r = PlayMatch(seats, matchSeed, o);
  double mine = 0.0, theirs = 0.0, drained = 0.0;
  for (int p = 0; p < o.players; ++p) {
    (p % 2 == 0 ? mine : theirs) += r.score[static_cast<size_t>(p)];
    if (p % 2 == 0) drained += r.penalties[static_cast<size_t>(p)];
  }
  const double half = o.players / 2.0;
  return (mine - theirs - o.drainWeight * drained) / half;
}

double DrainsObjective(const std::vector<float>& weights, uint32_t matchSeed, const Options& o) {
  const std::vector<Seat> seats(static_cast<size_t>(o.players), Seat{SeatKind::Net, &weights});
  return -MeanPenalty(PlayMatch(seats, matchSeed, o), o.players);
}

double SelfPlayObjective(const std::vector<float>& weights, uint32_t matchSeed, const Options& o) {
  const std::vector<Seat> seats(static_cast<size_t>(o.players), Seat{SeatKind::Net, &weights});
  const MatchResult r = PlayMatch(seats, matchSeed, o);
  double score = 0.0;
  for (int p = 0; p < o.players; ++p) score += r.score[static_cast<size_t>(p)];
  return score / o.players - o.drainWeight * MeanPenalty(r, o.players);
}

double MeanPenalty(const MatchResult& r, int players) {
  double sum = 0.0;
  for (int p = 0; p < players; ++p) sum += r.penalties[static_cast<size_t>(p)];
  return sum / players;
}

}  // namespace train

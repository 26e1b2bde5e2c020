// Bots-only matches on a fixed time step, without the network or a display:
// arena director, physics step and controllers in a match frame's order,
// with awards going straight into the score table as the host's would.
// A match owns all it plays with, so matches run on threads side by side;
// nothing in it reads the clock but the colour blends, which only show.
#include <cstdint>
#include <vector>

#include "ai/arena_director.h"
#include "ai/bot_controller.h"
#include "config/game_config.h"
#include "config/match_settings.h"
#include "config/match_types.h"
#include "sim/match/arena.h"
#include "sim/entities/walls.h"
#include "sim/match/world.h"
#include "sim/match/events.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"
#include "tools/train/objective.h"

namespace train {

namespace {

using namespace QUILO;

constexpr float kStepSeconds = 0.016f;
constexpr uint64_t kStepMs = 16;

// What one match's step reported: the penalties, those of them charged at
// a drain, and whether the match ended.
struct Tally {
  double penalties[kMaxPlayers] = {};
  double drains[kMaxPlayers] = {};
  bool ended = false;
};

// The world's awards went into its scores as the step reported them (under
// the host's scoring rule: only penalties and forced awards count when one
// is set); the penalties and the end are counted here, and the list cleared.
void TakeEvents(MatchWorld& world, Tally& tally) {
  for (const MatchEvent& e : world.events) {
    if (e.kind == MatchEvent::Kind::End) tally.ended = true;
    if (e.kind != MatchEvent::Kind::Award || !e.penalty || e.player >= kMaxPlayers) continue;
    const double points = -e.points;
    tally.penalties[e.player] += points;
    // A drain charges at its return point; a gremlin at the pinball that
    // set it off, which never stands exactly there.
    for (const Drain& d : world.registry.Drains())
      if (d.player == e.player && d.returnPoint.x == e.place.x && d.returnPoint.y == e.place.y) {
        tally.drains[e.player] += points;
        break;
      }
  }
  world.events.clear();
}

}  // namespace

MatchResult PlayMatch(const std::vector<Seat>& seats, uint32_t matchSeed, const Options& o) {
  MatchResult result;
  Tally tally;

  const int n = o.players;
  MatchSettings settings = GetMatchSettings(static_cast<uint8_t>(o.matchType), static_cast<uint8_t>(n),
                                            static_cast<uint32_t>(o.matchSeconds), matchSeed);
  if (o.flatDrains) settings.drainPenaltyRule = 2;
  MatchWorld world;
  world.settings = settings;
  world.referee = Referee::Tally;
  // A network seat without weights starts from the seed's random net, as
  // the tool's own starting mean does.
  world.random.Seed(static_cast<uint32_t>(o.seed));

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
  if (!BuildArena(world, settings, ArenaTuningFromSettings())) return result;
  world.events.clear();
  const FloatPair gd = GetGravityAndDrag();
  world.physics.Initialise(gd.first, gd.second);

  const uint64_t frames = static_cast<uint64_t>(o.matchSeconds) * 1000 / kStepMs;
  for (uint64_t f = 0; f < frames && !tally.ended; ++f) {
    WorldDirector(world).Step();
    world.physics.Step(kStepSeconds);
    TakeEvents(world, tally);
    for (BotController& b : bots) {
      b.Update(world.registry);
      for (const uint8_t code : b.sent)
        world.registry.FlipperCommand(b.player, (code & 0x20) ? 1 : 0, (code & 0x10) != 0);
    }
  }
  for (BotController& b : bots) b.Finish();

  for (int p = 0; p < n && p < kMaxPlayers; ++p) {
    result.score[static_cast<size_t>(p)] = world.scores[p];
    result.penalties[static_cast<size_t>(p)] = tally.penalties[p];
    result.drains[static_cast<size_t>(p)] = tally.drains[p];
  }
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

/*
 * Appends each report to the world's event list and, for awards, updates the scores in the same
 * call. Awards and penalties share one path, which notes the event first and then decides by
 * referee, scoring rule and player index whether it counts.
 */
#include "sim/match/events.h"

#include "sim/match/world.h"

namespace QUILO {
namespace {

// The reference points into the events vector, so it holds only until the next Note.
MatchEvent& Note(MatchWorld& world, MatchEvent::Kind kind) {
  world.events.emplace_back();
  MatchEvent& e = world.events.back();
  e.kind = kind;
  return e;
}

void End(MatchWorld& world, uint8_t code) {
  MatchEvent& e = Note(world, MatchEvent::Kind::End);
  e.code = code;
  // Read before the referee is cleared below, so a host's first end counts and a second does not.
  e.counted = world.referee != Referee::None;
  // The host's network ends the match at once: nothing after it counts.
  if (world.referee == Referee::Host) world.referee = Referee::None;
}

void Award(MatchWorld& world, uint8_t player, Vec2 place, int32_t points, uint8_t force, bool penalty) {
  MatchEvent& e = Note(world, MatchEvent::Kind::Award);
  e.player = player;
  e.place = place;
  e.points = points;
  e.force = force;
  e.penalty = penalty;
  if (world.referee == Referee::None) return;
  // Under a scoring rule only penalties count unless the entity insists.
  if (points >= 0 && world.settings.scoringRule != 0 && force == 0) return;
  if (player >= world.settings.arena || player >= kMaxPlayers) return;
  e.counted = true;
  world.scores[player] += points;
  const int32_t limit = world.settings.pointLimit;
  // End appends to the same vector and may move it, so e must not be used afterwards. With a limit
  // of 50, a score of 45 plus 10 ends the match.
  if (world.referee == Referee::Host && limit != 0 && world.scores[player] >= limit) End(world, player);
}

}  // namespace

void NoteSound(MatchWorld& world, int32_t code, Vec2 place) {
  MatchEvent& e = Note(world, MatchEvent::Kind::Sound);
  e.code = code;
  e.place = place;
}

void NoteChime(MatchWorld& world, int32_t code, int32_t level, Vec2 place) {
  MatchEvent& e = Note(world, MatchEvent::Kind::Chime);
  e.code = code;
  e.level = level;
  e.place = place;
}

void NoteEffect(MatchWorld& world, const EffectDesc& effect) { Note(world, MatchEvent::Kind::Effect).effect = effect; }

void ReportAward(MatchWorld& world, uint8_t player, Vec2 place, int32_t points, uint8_t force) {
  Award(world, player, place, points, force, false);
}

void ReportPenalty(MatchWorld& world, uint8_t player, Vec2 place, int32_t points) {
  // The negated points get a penalty past the scoring rule's test without force.
  Award(world, player, place, -points, 0, true);
}

void EndMatchAll(MatchWorld& world, uint8_t code) { End(world, code); }

}  // namespace QUILO

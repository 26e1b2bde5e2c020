/*
 * Packs a match record into its fixed bytes and back field by field, so struct padding never
 * enters them. Writer and reader must keep the same order and widths, since a change in one alone
 * shifts every later field. The other two functions check the five counts against their limits or
 * lower them to fit.
 */
#include "config/match_settings.h"

#include "core/bytes.h"

namespace QUILO {

void SerialiseMatchSettings(const MatchSettings& s, uint8_t out[kMatchSettingsSize]) {
  ByteWriter w(out);
  w.U8(s.arena);
  w.U8(s.matchType);
  w.U16(0);
  w.U32(s.seed);
  w.I32(s.gameModeRule);
  w.I32(s.ringBumperRule);
  w.I32(s.ownershipRule);
  w.I32(s.scoringRule);
  w.I32(s.drainPenaltyRule);
  w.I32(s.drainRule);
  w.I32(s.boidRule);
  w.I32(s.stageRule);
  w.U32(s.timeLimit);
  w.I32(s.pointLimit);
  w.U8(s.pinballs);
  w.U8(s.bumpers);
  w.U8(s.boids);
  w.U8(s.trainWalls);
  w.U8(s.bombs);
  // Fills the record up: 53 bytes so far, then 1 and 2 make 56.
  w.U8(0);
  w.U16(0);
}

MatchSettings ParseMatchSettings(const uint8_t in[kMatchSettingsSize]) {
  ByteReader r(in, kMatchSettingsSize);
  MatchSettings s;
  s.arena = r.U8();
  s.matchType = r.U8();
  r.Skip(2);
  s.seed = r.U32();
  s.gameModeRule = r.I32();
  s.ringBumperRule = r.I32();
  s.ownershipRule = r.I32();
  s.scoringRule = r.I32();
  s.drainPenaltyRule = r.I32();
  s.drainRule = r.I32();
  s.boidRule = r.I32();
  s.stageRule = r.I32();
  s.timeLimit = r.U32();
  s.pointLimit = r.I32();
  s.pinballs = r.U8();
  s.bumpers = r.U8();
  s.boids = r.U8();
  s.trainWalls = r.U8();
  s.bombs = r.U8();
  return s;
}

bool CountsWithinBounds(const MatchSettings& s) {
  return s.pinballs <= kMostPinballs && s.bumpers <= kMostBumpers && s.boids <= kMostBoids &&
         s.trainWalls <= kMostTrainWalls && s.bombs <= kMostBombs;
}

MatchSettings WithCountsHeld(MatchSettings s) {
  auto hold = [](uint8_t& count, int most) {
    // Every limit fits in a byte, so the cast loses nothing: 30 pinballs become 25, 3 stay 3.
    if (count > most) count = static_cast<uint8_t>(most);
  };
  hold(s.pinballs, kMostPinballs);
  hold(s.bumpers, kMostBumpers);
  hold(s.boids, kMostBoids);
  hold(s.trainWalls, kMostTrainWalls);
  hold(s.bombs, kMostBombs);
  return s;
}

}  // namespace QUILO

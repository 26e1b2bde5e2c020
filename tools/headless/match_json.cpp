#include "tools/headless/match_json.h"

#include <cstdio>

namespace headless {

void PrintMatchSettings(const QUILO::MatchSettings& s) {
  std::printf(
      "{\"arena\": %u, \"matchType\": %u, \"seed\": %u, \"gameModeRule\": %d, \"ringBumperRule\": %d, "
      "\"ownershipRule\": %d, \"scoringRule\": %d, \"drainPenaltyRule\": %d, \"drainRule\": %d, "
      "\"boidRule\": %d, \"stageRule\": %d, \"timeLimit\": %u, \"pointLimit\": %d, \"pinballs\": %u, "
      "\"bumpers\": %u, \"boids\": %u, \"trainWalls\": %u, \"bombs\": %u}",
      s.arena, s.matchType, s.seed, s.gameModeRule, s.ringBumperRule, s.ownershipRule, s.scoringRule,
      s.drainPenaltyRule, s.drainRule, s.boidRule, s.stageRule, s.timeLimit, s.pointLimit, s.pinballs,
      s.bumpers, s.boids, s.trainWalls, s.bombs);
}

}  // namespace headless

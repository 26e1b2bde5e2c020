/*
 * Both functions go straight to the active world's settings and keep no copy.
 */
#include "sim/match/current_match.h"

#include "sim/match/world.h"

namespace QUILO {

const MatchSettings& CurrentMatch() { return ActiveWorld().settings; }

void SetCurrentMatch(const MatchSettings& settings) { ActiveWorld().settings = settings; }

}  // namespace QUILO

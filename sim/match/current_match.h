#pragma once
// The settings of the coming or running match, as every machine of the match
// holds them. The arena construction and the entities read their rule values
// and counts here; the match set-up stores the record before it builds.
#include "config/match_settings.h"

namespace QUILO {

const MatchSettings& CurrentMatch();
void SetCurrentMatch(const MatchSettings& settings);

}  // namespace QUILO

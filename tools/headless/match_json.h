#pragma once
// The JSON the match-playing commands print about a match.
#include "config/match_settings.h"

namespace headless {

// The settings record as one JSON object, on stdout.
void PrintMatchSettings(const QUILO::MatchSettings& s);

}  // namespace headless

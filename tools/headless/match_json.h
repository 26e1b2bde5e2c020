#pragma once
// The JSON the match-playing commands print about a match.
#include "config/match_settings.h"
#include "tools/headless/command.h"
#include "tools/json.h"

namespace headless {

// The settings record as one JSON object.
void WriteMatchSettings(QUILO::tools::Json& j, const QUILO::MatchSettings& s);

// The rule and count options of an advanced match (--game-mode, --pinballs,
// ...): any value may be given on its own; giving any makes the match custom.
void ApplyMatchOptions(const Args& args, QUILO::MatchSettings& s);
// Their declarations, for the commands that take them: a rule is any int32,
// a count any byte (the record holds one byte per count).
Options MatchRuleOptions();

}  // namespace headless

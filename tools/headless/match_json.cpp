/*
 * Writes match settings as JSON and lets a command line override them. MatchRuleOptions declares
 * the options and their ranges, which are checked when Args is built; ApplyMatchOptions then
 * copies the given values into the settings. The option names must match in both functions.
 */
#include "tools/headless/match_json.h"

#include <cstdint>

#include "config/match_types.h"

namespace headless {

// Writes a whole object, so in an enclosing object the caller writes the key first.
void WriteMatchSettings(QUILO::tools::Json& j, const QUILO::MatchSettings& s) {
  j.Object().Field("arena", s.arena).Field("matchType", s.matchType).Field("seed", s.seed);
  j.Field("gameModeRule", s.gameModeRule).Field("ringBumperRule", s.ringBumperRule);
  j.Field("ownershipRule", s.ownershipRule).Field("scoringRule", s.scoringRule);
  j.Field("drainPenaltyRule", s.drainPenaltyRule).Field("drainRule", s.drainRule);
  j.Field("boidRule", s.boidRule).Field("stageRule", s.stageRule).Field("timeLimit", s.timeLimit);
  j.Field("pointLimit", s.pointLimit).Field("pinballs", s.pinballs).Field("bumpers", s.bumpers);
  j.Field("boids", s.boids).Field("trainWalls", s.trainWalls).Field("bombs", s.bombs).End();
}

void ApplyMatchOptions(const Args& args, QUILO::MatchSettings& s) {
  // The table pairs an option with a pointer into s, so an override lands directly in the caller's
  // settings.
  struct Override { const char* key; int32_t* field; };
  const Override ints[] = {{"--game-mode", &s.gameModeRule},       {"--ring-bumper", &s.ringBumperRule},
                           {"--ownership", &s.ownershipRule},      {"--scoring", &s.scoringRule},
                           {"--drain-penalty", &s.drainPenaltyRule}, {"--drain-rule", &s.drainRule},
                           {"--boid-rule", &s.boidRule},           {"--stage-rule", &s.stageRule},
                           {"--point-limit", &s.pointLimit}};
  // Set when an option is present, not when a value changes: --bombs 3 on settings that already
  // have 3 bombs still makes the match custom.
  bool custom = false;
  for (const auto& o : ints)
    if (args.Has(o.key)) {
      *o.field = static_cast<int32_t>(args.GetInt(o.key, 0));
      custom = true;
    }
  struct ByteOverride { const char* key; uint8_t* field; };
  const ByteOverride bytes[] = {{"--pinballs", &s.pinballs}, {"--bumpers", &s.bumpers}, {"--boids", &s.boids},
                                {"--train-walls", &s.trainWalls}, {"--bombs", &s.bombs}};
  // The cast to uint8_t relies on the limits declared in MatchRuleOptions; an unbounded 300 would
  // be stored as 44.
  for (const auto& o : bytes)
    if (args.Has(o.key)) {
      *o.field = static_cast<uint8_t>(args.GetInt(o.key, 0));
      custom = true;
    }
  if (custom) s.matchType = QUILO::CustomMatchType;
}

Options MatchRuleOptions() {
  Options out;
  for (const char* rule : {"--game-mode", "--ring-bumper", "--ownership", "--scoring", "--drain-penalty",
                           "--drain-rule", "--boid-rule", "--stage-rule", "--point-limit"})
    out.push_back(Int(rule, INT32_MIN, INT32_MAX));
  // The counts start at 0, while the rules above accept the full int32_t range.
  out.push_back(Int("--pinballs", 0, QUILO::kMostPinballs));
  out.push_back(Int("--bumpers", 0, QUILO::kMostBumpers));
  out.push_back(Int("--boids", 0, QUILO::kMostBoids));
  out.push_back(Int("--train-walls", 0, QUILO::kMostTrainWalls));
  out.push_back(Int("--bombs", 0, QUILO::kMostBombs));
  return out;
}

}  // namespace headless

// settings: what this machine's Bin/ sets up, as JSON: every value of the
// settings file (defaults where the file gives none) and every match type.
#include <cmath>
#include <cstdio>
#include <string>

#include "config/game_config.h"
#include "config/match_types.h"
#include "tools/headless/command.h"

namespace {

std::string Float(float f) {
  if (!std::isfinite(f)) return "null";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
  return buf;
}

void PrintRecord(const QUILO::MatchSettings& s) {
  std::printf(
      "{\"arena\": %u, \"matchType\": %u, \"seed\": %u, \"gameModeRule\": %d, "
      "\"ringBumperRule\": %d, \"ownershipRule\": %d, \"scoringRule\": %d, "
      "\"drainPenaltyRule\": %d, \"drainRule\": %d, \"boidRule\": %d, \"stageRule\": %d, "
      "\"timeLimit\": %u, \"pointLimit\": %d, \"pinballs\": %u, \"bumpers\": %u, "
      "\"boids\": %u, \"trainWalls\": %u, \"bombs\": %u}",
      s.arena, s.matchType, s.seed, s.gameModeRule, s.ringBumperRule, s.ownershipRule,
      s.scoringRule, s.drainPenaltyRule, s.drainRule, s.boidRule, s.stageRule, s.timeLimit,
      s.pointLimit, s.pinballs, s.bumpers, s.boids, s.trainWalls, s.bombs);
}

int Settings(const headless::Args&) {
  headless::EnterHeadless();
  QUILO::LoadSettings();
  QUILO::LoadMatchTypes();
  const QUILO::GameConfig& config = QUILO::GetGameConfig();
  const QUILO::Settings& s = config.settings;

  std::printf("{\n  \"settings\": {\n");
  std::printf("    \"port\": %d,\n    \"keepAliveMs\": %d,\n    \"ackTimeoutMs\": %d,\n", s.port,
              s.keepAliveMs, s.ackTimeoutMs);
  std::printf("    \"snapshotIntervalMs\": %d,\n    \"startDelayMs\": %d,\n", s.snapshotIntervalMs,
              s.startDelayMs);
  std::printf("    \"fullScreen\": %u,\n    \"directorTuning\": [", s.fullScreen);
  for (size_t i = 0; i < s.directorTuning.size(); ++i) {
    std::printf("%s%s", i ? ", " : "", Float(s.directorTuning[i]).c_str());
  }
  std::printf("],\n    \"gremlinFuse\": %s,\n", Float(s.gremlinFuse).c_str());
  std::printf("    \"controllerKind\": %d,\n    \"spareInt25\": %d,\n", s.controllerKind,
              s.spareInt25);
  std::printf("    \"flipperHalfSwing\": %s,\n    \"flipperSpeed\": %s,\n",
              Float(s.flipperHalfSwing).c_str(), Float(s.flipperSpeed).c_str());
  std::printf("    \"spareInt28\": %d,\n    \"flipperPivotAngle\": %s,\n", s.spareInt28,
              Float(s.flipperPivotAngle).c_str());
  std::printf("    \"gravity\": %s,\n    \"drag\": %s,\n    \"hostAddresses\": [", Float(s.gravity).c_str(),
              Float(s.drag).c_str());
  for (size_t i = 0; i < s.hostAddresses.size(); ++i)
    std::printf("%s%s", i ? ", " : "", headless::JsonString(s.hostAddresses[i]).c_str());
  std::printf("]\n  },\n");

  std::printf("  \"matchTypes\": [");
  for (size_t i = 0; i < config.matchTypes.size(); ++i) {
    const QUILO::MatchType& t = config.matchTypes[i];
    std::printf("%s\n    {\"name\": %s,\n     \"description\": [", i ? "," : "",
                headless::JsonString(t.name).c_str());
    for (size_t k = 0; k < t.description.size(); ++k) {
      std::printf("%s%s", k ? ", " : "", headless::JsonString(t.description[k]).c_str());
    }
    std::printf("],\n     \"settings4\": ");
    PrintRecord(t.settings4);
    std::printf(",\n     \"settings6\": ");
    PrintRecord(t.settings6);
    std::printf(",\n     \"settings8\": ");
    PrintRecord(t.settings8);
    std::printf("}");
  }
  std::printf("%s]\n}\n", config.matchTypes.empty() ? "" : "\n  ");
  return 0;
}

}  // namespace

QUILO_HEADLESS_COMMAND("settings", "the settings and match types read from Bin/, as JSON",
                       Settings, headless::Options{});

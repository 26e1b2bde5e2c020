// settings: what this machine's Bin/ sets up, as JSON: every value of the
// settings file (defaults where the file gives none) and every match type.
#include <string>

#include "config/game_config.h"
#include "config/match_types.h"
#include "tools/headless/command.h"
#include "tools/headless/match_json.h"
#include "tools/json.h"

namespace {

using QUILO::tools::Json;

// Loads the settings and the match types, then streams both into a single JSON object that is
// printed in one go by the closing Print. The status is 0 whatever the loads found.
int Settings(const headless::Args&) {
  headless::EnterHeadless();
  QUILO::LoadSettings();
  QUILO::LoadMatchTypes();
  // Both loads come before this point because s is a reference into config, not a copy.
  const QUILO::GameConfig& config = QUILO::GetGameConfig();
  const QUILO::Settings& s = config.settings;

  Json j;
  // The text passed to NewLine is the indent of the next line: two spaces for the top-level keys,
  // four for the fields of settings.
  j.Object().NewLine("  ").Key("settings").Object().NewLine("    ");
  j.Field("port", s.port).NewLine("    ").Field("keepAliveMs", s.keepAliveMs);
  j.NewLine("    ").Field("ackTimeoutMs", s.ackTimeoutMs);
  j.NewLine("    ").Field("snapshotIntervalMs", s.snapshotIntervalMs);
  j.NewLine("    ").Field("startDelayMs", s.startDelayMs).NewLine("    ").Field("fullScreen", s.fullScreen);
  j.NewLine("    ").Key("directorTuning").Array();
  for (float v : s.directorTuning) j.Value(v);
  j.End().NewLine("    ").Field("gremlinFuse", s.gremlinFuse);
  j.NewLine("    ").Field("controllerKind", s.controllerKind).NewLine("    ").Field("spareInt25", s.spareInt25);
  j.NewLine("    ").Field("flipperHalfSwing", s.flipperHalfSwing).NewLine("    ").Field("flipperSpeed", s.flipperSpeed);
  j.NewLine("    ").Field("spareInt28", s.spareInt28);
  j.NewLine("    ").Field("flipperPivotAngle", s.flipperPivotAngle);
  j.NewLine("    ").Field("gravity", s.gravity).NewLine("    ").Field("drag", s.drag);
  j.NewLine("    ").Key("hostAddresses").Array();
  for (const std::string& a : s.hostAddresses) j.Value(a);
  // The first End closes hostAddresses and the second closes settings; the outermost object stays
  // open for matchTypes.
  j.End().NewLine("  ").End();

  j.NewLine("  ").Key("matchTypes").Array();
  // A match type holds three complete sets of settings, written one after another under their own
  // keys.
  for (const QUILO::MatchType& t : config.matchTypes) {
    j.NewLine("    ").Object().Field("name", t.name).NewLine("     ").Key("description").Array();
    for (const std::string& line : t.description) j.Value(line);
    j.End();
    j.NewLine("     ").Key("settings4");
    headless::WriteMatchSettings(j, t.settings4);
    j.NewLine("     ").Key("settings6");
    headless::WriteMatchSettings(j, t.settings6);
    j.NewLine("     ").Key("settings8");
    headless::WriteMatchSettings(j, t.settings8);
    j.End();
  }
  // With no match types the break is skipped, so the empty array closes on the line where it
  // opened.
  if (!config.matchTypes.empty()) j.NewLine("  ");
  j.End().NewLine().End().Print();
  return 0;
}

}  // namespace

QUILO_HEADLESS_COMMAND("settings", "the settings and match types read from Bin/, as JSON",
                       Settings, headless::Options{});

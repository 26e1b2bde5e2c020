// libFuzzer target: any bytes as the settings file and as the match-type file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/game_config.h"
#include "config/match_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  QUILO::Settings settings;
  QUILO::ParseSettingsText(text, settings);
  if (settings.fullScreen > 1) std::abort();
  for (float f : settings.directorTuning)
    if (!std::isfinite(f)) std::abort();
  for (float f : {settings.gremlinFuse, settings.flipperHalfSwing, settings.flipperSpeed,
                  settings.flipperPivotAngle, settings.gravity, settings.drag})
    if (!std::isfinite(f)) std::abort();

  std::vector<QUILO::MatchType> types;
  QUILO::ParseMatchTypesText(text, types);
  if (types.size() > size) std::abort();
  for (size_t i = 0; i < types.size(); ++i) {
    const QUILO::MatchType& t = types[i];
    if (t.settings4.arena != 4 || t.settings6.arena != 6 || t.settings8.arena != 8) std::abort();
    if (t.settings8.matchType != i || t.settings8.timeLimit != 0 || t.settings8.seed != 0) std::abort();
  }
  return 0;
}

#pragma once
// The arena of a match: the rim of flippers, walls and drains of a regular
// 4-, 6- or 8-sided arena, then every other entity the match will ever use,
// placed from the match seed so that every machine builds the same layout.
#include <cstdint>

#include "config/match_settings.h"

namespace QUILO {

// The values of the settings file the construction passes to the entities.
struct ArenaTuning {
  float halfSwing = 0.6f;
  float speed = 12.0f;
  // Angle between the middle of a side and each of its flipper pivots, seen
  // from the centre.
  float pivotAngle = 0.183259f;
  // Fuse time of every bomb gremlin.
  float gremlinFuse = 2.0f;
  // Time a train wall needs after a hit before it reacts again.
  float trainWallCooldown = 3.0f;
};

// The tuning the settings file gives (its flipper, gremlin and train wall
// groups).
ArenaTuning ArenaTuningFromSettings();

struct MatchWorld;

// Makes settings the world's match, seeds its generator with settings.seed
// and appends every entity to its (emptied) registry. An arena size other
// than 4, 6 or 8 builds nothing and returns false.
bool BuildArena(MatchWorld& world, const MatchSettings& settings, const ArenaTuning& tuning);

// How many of `settings.pinballs` start in play.
int32_t StartingPinballs(const MatchSettings& settings);

}  // namespace QUILO

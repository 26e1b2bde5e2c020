#pragma once
// What the match manager uses of the rest of the game: it is the top of the
// simulation and calls every subsystem in the frame's order.
#include "ai/arena_director.h"
#include "ai/bot_controller.h"
#include "config/game_config.h"
#include "config/match_types.h"
#include "gfx/graphics.h"
#include "gfx/scene.h"
#include "gfx/text.h"
#include "input/input_manager.h"
#include "menu/menu_manager.h"
#include "net/network.h"
#include "sim/match/arena.h"
#include "sim/match/scores.h"
#include "sim/physics/physics_world.h"
#include "sim/registry/registry.h"
#include "sound/sound_manager.h"

namespace QUILO {

// The settings file's values the arena construction hands to its entities.
inline ArenaTuning CurrentArenaTuning() {
  const FlipperSettings f = GetFlipperSettings();
  ArenaTuning t;
  t.halfSwing = f.halfSwing;
  t.speed = f.speed;
  t.pivotAngle = f.pivotAngle;
  t.gremlinFuse = GetGremlinFuse();
  t.trainWallCooldown = GetTrainWallSettings().second;
  return t;
}

inline int32_t GetControllerKind() { return GetControllerSettings().first; }

}  // namespace QUILO

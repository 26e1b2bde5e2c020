#pragma once
// The one place where the game's calls outward are connected. Two kinds of
// table carry them, both filled only here: the simulation's (sim/outward.h:
// event sounds, effects, awards, the end of a match, the view angle, flipper
// commands from the keys and the computer players) and each network
// object's (net/hooks.h: the configuration, the menu, the match manager,
// the registry). Tests and tools install their own observers in the same
// tables.
#include "match/match_manager.h"
#include "menu/menu_manager.h"
#include "net/hooks.h"
#include "sim/outward.h"

namespace QUILO {

// Fills every entry of the simulation's table with the game's own calls.
void WireSimulationOutward(SimOutward& out);
// Fills every entry of a network object's table with the game's own calls,
// the menu's going to `menu` and the match manager's to `match`.
void WireNetwork(NetworkHooks& hooks, MenuManager& menu, MatchManager& match);

// Both, for the game's own table and network object. Filling them again
// puts back the game's own calls over any observer.
void WireSubsystems(MenuManager& menu, MatchManager& match);

}  // namespace QUILO

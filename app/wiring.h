#pragma once
// The one place where the network layer is connected to what it serves.
// The network sits below the configuration's reader, the menu and the match
// manager, and what it receives (a join's answer, a Begin, an award the host
// told, a snapshot) must reach them: each network object's table of calls
// (net/hooks.h) is filled here. Tests and tools install their own observers
// in the same table.
#include "match/match_manager.h"
#include "menu/menu_manager.h"
#include "net/hooks.h"

namespace QUILO {

// Fills every entry of a network object's table with the game's own calls,
// the menu's going to `menu` and the match manager's to `match`.
void WireNetwork(NetworkHooks& hooks, MenuManager& menu, MatchManager& match);

// The game's own network object. Filling it again puts back the game's own
// calls over any observer.
void WireSubsystems(MenuManager& menu, MatchManager& match);

}  // namespace QUILO

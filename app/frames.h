#pragma once
// One pass of each mode of the loop. The shell owns the frame: the network's
// receive first, then the mode's own work (the menu's screens, or the
// match's simulation), then the network update and the render. The end of a
// match is the shell's too: the match hands its result back and the shell
// shows it through the menu.
#include <cstdint>

#include "match/match_manager.h"
#include "menu/menu_manager.h"

namespace QUILO {

// Mode 0: a menu frame. Answers the next mode; 1 once the match is set up.
int32_t MenuPass(MenuManager& menu, MatchManager& match);

// Mode 1: a match frame. Answers the next mode; 0 once the match has ended
// and its result is on the winner screen (or the main menu).
int32_t MatchPass(MenuManager& menu, MatchManager& match);

// The result of a finished match on the menu's screens, with the background
// in the winner's colour.
void ShowMatchEnd(MenuManager& menu, const MatchEnd& end);

}  // namespace QUILO

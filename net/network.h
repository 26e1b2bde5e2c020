#pragma once
// What the rest of the game uses of the network layer: the network object
// (net/network_manager.h) its owner hands it, the game's made by the shell.
// Once per frame the owner calls Receive (received messages first), then,
// after its own work, Update (time-outs and the flush); the match manager
// calls OnMatchSetUp at the end of SetUpMatch.
#include "net/network_manager.h"

#pragma once
// Connects the subsystems that reach each other through tables of calls
// (the network layer's calls into the game, the input's and the computer
// players' flipper commands, the texture table's configuration loader).
namespace QUILO {

void WireSubsystems();

}  // namespace QUILO

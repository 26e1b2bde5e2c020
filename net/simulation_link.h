#pragma once
// The network layer's view of the simulation: the replicated entities with
// each class's record length, the flippers, the current match settings.
#include "net/hooks.h"

namespace QUILO {

// The registry's replication list (flippers, pinballs, bumpers, boids,
// generators, train walls, explosions, gremlins), each entry with the
// record-length rule of its class.
ReplicatedList RegistryReplicatedEntities();

// Points the registry and match-settings entries of `h` at the simulation.
void UseSimulation(NetworkHooks& h);

}  // namespace QUILO

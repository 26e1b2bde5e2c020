#pragma once
// The network layer's view of a match's simulation: the replicated entities
// with each class's record length, the flippers, the match settings, all of
// the world it is given.
#include "net/hooks.h"

namespace QUILO {

class EntityRegistry;
struct MatchWorld;

// The registry's replication list (flippers, pinballs, bumpers, boids,
// generators, train walls, explosions, gremlins), each entry with the
// record-length rule of its class.
ReplicatedList RegistryReplicatedEntities(EntityRegistry& registry);

// Points the registry and match-settings entries of `h` at `world`, which
// must outlive the network object.
void UseSimulation(NetworkHooks& h, MatchWorld& world);

}  // namespace QUILO

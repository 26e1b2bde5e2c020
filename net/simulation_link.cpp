#include "net/simulation_link.h"

#include "sim/entities/entities.h"
#include "sim/match/world.h"
#include "sim/registry/registry.h"

namespace QUILO {
namespace {

template <typename T>
void AppendClass(std::vector<T>& entities, ReplicatedList& out) {
  for (T& e : entities) out.push_back({static_cast<oNetwork*>(&e), &T::RecordLength});
}

}  // namespace

ReplicatedList RegistryReplicatedEntities(EntityRegistry& r) {
  // The same order as the registry's own replication list, so that index k
  // names the same entity on every machine.
  ReplicatedList list;
  AppendClass(r.Flippers(), list);
  AppendClass(r.Pinballs(), list);
  AppendClass(r.Bumpers(), list);
  AppendClass(r.Boids(), list);
  AppendClass(r.Generators(), list);
  AppendClass(r.CWalls(), list);
  AppendClass(r.Explosions(), list);
  AppendClass(r.Gremlins(), list);
  return list;
}

void UseSimulation(NetworkHooks& h, MatchWorld& world) {
  EntityRegistry& registry = world.registry;
  h.replicatedEntities = [&registry] { return RegistryReplicatedEntities(registry); };
  h.flipperCount = [&registry] { return registry.Flippers().size(); };
  h.flipperCommand = [&registry](uint8_t player, uint8_t side, bool pressed) {
    registry.FlipperCommand(player, side, pressed);
  };
  // The match's settings are held once, by the simulation's world.
  h.setCurrentMatchSettings = [&world](const MatchSettings& s) { world.settings = s; };
}

}  // namespace QUILO

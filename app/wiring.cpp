#include "app/wiring.h"

#include "ai/bot_controller.h"
#include "config/game_config.h"
#include "config/match_types.h"
#include "gfx/textures.h"
#include "input/input_manager.h"
#include "menu/menu_manager.h"
#include "net/network.h"
#include "net/network_manager.h"
#include "sim/entities/entities.h"
#include "sim/match/current_match.h"
#include "sim/match/match_manager.h"
#include "sim/registry/registry.h"

namespace QUILO {
namespace {

void LoadConfiguration() {
  LoadSettings();
  LoadMatchTypes();
}

// Every replicated entity in the registry's replication order, each with
// the rule that tells its record's length from its first bytes.
ReplicatedList BuildReplicatedList() {
  EntityRegistry& r = EntityRegistry::Instance();
  ReplicatedList list;
  auto add = [&list](auto& vec, RecordLengthFn fn) {
    for (auto& e : vec) list.push_back({&e, fn});
  };
  add(r.Flippers(), &Flipper::RecordLength);
  add(r.Pinballs(), &Pinball::RecordLength);
  add(r.Bumpers(), &Bumper::RecordLength);
  add(r.Boids(), &Boid::RecordLength);
  add(r.Generators(), &Generator::RecordLength);
  add(r.CWalls(), &CWall::RecordLength);
  add(r.Explosions(), &Explosion::RecordLength);
  add(r.Gremlins(), &Gremlin::RecordLength);
  return list;
}

void SetMatchSettingsEverywhere(const MatchSettings& s) {
  SetCurrentMatchSettings(s);
  SetCurrentMatch(s);
}

}  // namespace

void WireSubsystems() {
  static bool wired = false;
  if (wired) return;
  wired = true;

  SetTextureTableConfigLoader(&LoadConfiguration);
  SetFlipperInputSink(&SendFlipperInput);
  SetBotFlipperSink(&SendFlipperInput);
  SetControlsObserver([](bool l, bool r, bool changed) { MatchManager::Get().ObserveControls(l, r, changed); });

  NetworkHooks& h = Network().Hooks();
  h.getNetworkSettings = [] {
    const NetworkSettings s = GetNetworkSettings();
    NetTimings t;
    t.port = static_cast<uint16_t>(s.port);
    t.keepAliveMs = static_cast<uint32_t>(s.keepAliveMs);
    t.ackTimeoutMs = static_cast<uint32_t>(s.ackTimeoutMs);
    t.snapshotIntervalMs = static_cast<uint32_t>(s.snapshotIntervalMs);
    t.startDelayMs = static_cast<uint32_t>(s.startDelayMs);
    return t;
  };
  h.getMatchSettings = [](uint8_t type, uint8_t arena, uint32_t timeLimit, uint32_t seed) {
    return GetMatchSettings(type, arena, timeLimit, seed);
  };
  h.setCurrentMatchSettings = &SetMatchSettingsEverywhere;
  h.onJoinResult = [](uint8_t slot) { OnJoinResult(slot); };
  h.onMatchStarting = [] { OnMatchStarting(); };
  h.beginMatch = [] { MatchManager::Get().BeginMatch(); };
  h.addController = [](uint8_t slot) { MatchManager::Get().AddController(slot); };
  h.endMatch = [](uint8_t code) { MatchManager::Get().EndMatch(code); };
  h.awardPoints = [](uint8_t player, Vec2 place, int32_t points) {
    return MatchManager::Get().AwardPoints(player, place, points);
  };
  h.flipperCommand = [](uint8_t player, uint8_t side, bool pressed) {
    EntityRegistry::Instance().FlipperCommand(player, side, pressed);
  };
  h.flipperCount = [] { return EntityRegistry::Instance().Flippers().size(); };
  h.replicatedEntities = &BuildReplicatedList;
}

}  // namespace QUILO

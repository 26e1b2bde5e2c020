#include "app/wiring.h"

#include "ai/bot_controller.h"
#include "config/game_config.h"
#include "config/match_types.h"
#include "gfx/textures.h"
#include "input/input_manager.h"
#include "menu/menu_manager.h"
#include "net/network.h"
#include "net/network_manager.h"
#include "sim/match/current_match.h"
#include "match/match_manager.h"

namespace QUILO {
namespace {

void LoadConfiguration() {
  LoadSettings();
  LoadMatchTypes();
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
  // The registry's entries (replicated entities, flippers) are the network
  // layer's own link to the simulation.
}

}  // namespace QUILO

/*
 * Joins the network's table of calls to the rest of the game with small forwarding lambdas. The
 * join's answer and the start notice go to the menu, the match's events and scores to the match
 * manager, and settings are fetched from the configuration when asked for. WireSubsystems applies
 * this to the network object the match manager holds, and the shell's startUp hook runs it before
 * match.StartUp.
 */
#include "app/wiring.h"

#include "config/game_config.h"
#include "config/match_types.h"
#include "menu/menu_manager.h"
#include "net/network.h"
#include "net/network_manager.h"
#include "net/simulation_link.h"
#include "match/match_manager.h"
#include "sim/match/world.h"

namespace QUILO {

// The lambdas keep references, so menu and match must outlive every call made through the table.
void WireNetwork(NetworkHooks& h, MenuManager& menu, MatchManager& match) {
  // The registry's entries (replicated entities, flippers) are the network
  // layer's own link to the simulation: the match manager's world.
  UseSimulation(h, match.World());
  // Every command that reaches the arena goes into the match's recording.
  const auto toArena = h.flipperCommand;
  // Wraps the entry found after UseSimulation, so that call must come first. The old function is
  // captured by value because this assignment replaces it; the arena gets the command before the
  // recording does.
  h.flipperCommand = [&match, toArena](uint8_t player, uint8_t side, bool pressed) {
    if (toArena) toArena(player, side, pressed);
    match.NoteFlipperCommand(player, side, pressed);
  };
  // Reads the settings at each call rather than at wiring time.
  h.getNetworkSettings = [] {
    const NetworkSettings s = GetNetworkSettings();
    NetTimings t;
    // The cast checks no range: the port must already lie within 0 to 65535, as 65536 would turn
    // into 0.
    t.port = static_cast<uint16_t>(s.port);
    t.keepAliveMs = static_cast<uint32_t>(s.keepAliveMs);
    t.ackTimeoutMs = static_cast<uint32_t>(s.ackTimeoutMs);
    t.snapshotIntervalMs = static_cast<uint32_t>(s.snapshotIntervalMs);
    t.startDelayMs = static_cast<uint32_t>(s.startDelayMs);
    return t;
  };
  h.getHostAddresses = &GetHostAddresses;
  h.getMatchSettings = [](uint8_t type, uint8_t arena, uint32_t timeLimit, uint32_t seed) {
    return GetMatchSettings(type, arena, timeLimit, seed);
  };
  h.onJoinResult = [&menu](uint8_t slot) { menu.OnJoinResult(slot); };
  h.onMatchStarting = [&menu] { menu.OnMatchStarting(); };
  h.beginMatch = [&match] { match.BeginMatch(); };
  h.addController = [&match](uint8_t slot) { match.AddController(slot); };
  h.removeController = [&match](uint8_t slot) { match.RemoveController(slot); };
  h.getScore = [&match](uint8_t player) { return match.GetScore(player); };
  h.setScore = [&match](uint8_t player, int32_t points) { match.SetScore(player, points); };
  h.endMatch = [&match](uint8_t code) { match.EndMatch(code); };
  h.awardPoints = [&match](uint8_t player, Vec2 place, int32_t points) { match.AwardPoints(player, place, points); };
}

void WireSubsystems(MenuManager& menu, MatchManager& match) {
  WireNetwork(match.Net().Hooks(), menu, match);
}

}  // namespace QUILO

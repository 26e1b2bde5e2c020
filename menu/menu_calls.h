#pragma once
// What the menu uses of the rest of the game.
#include "config/game_config.h"
#include "config/match_types.h"
#include "gfx/graphics.h"
#include "gfx/particles.h"
#include "gfx/scene.h"
#include "gfx/text.h"
#include "input/input_manager.h"
#include "net/network.h"
#include "platform/input.h"
#include "platform/udp.h"

namespace QUILO {

inline uint32_t MenuStartDelayMs() {
  const int32_t d = GetNetworkSettings().startDelayMs;
  return d > 0 ? static_cast<uint32_t>(d) : 0u;
}
// Every IPv4 interface of this machine, for the join screen to name.
inline std::vector<platform::NetInterface> MenuInterfaces() { return platform::ListInterfaces(); }
inline uint32_t GameHost(const GameListEntry& g) { return g.hostAddress; }
inline const MatchSettings& GameSettings(const GameListEntry& g) { return g.settings; }
inline bool GameRunning(const GameListEntry& g) { return g.running; }
inline uint32_t GameTimeLeftMs(const GameListEntry& g) { return g.timeLeftMs; }
inline bool GameJoinable(const NetworkManager& net, const GameListEntry& g) {
  return GameSpeaksWire(g, net.WireVersion());
}
inline std::string GameNeedsText(const GameListEntry& g) {
  return "This game " + NeedsVersionText(g.wireVersion, g.gameVersion) + ".";
}
// W on the join screen watches the running game on show.
inline bool WatchKeyPressed(const InputManager& in) { return in.KeyPressed(platform::key::kW); }

}  // namespace QUILO

// Wires the shell to the game's subsystems.
#include <cstdio>

#include "app/frames.h"
#include "app/shell.h"
#include "app/wiring.h"
#include "menu/menu_manager.h"
#include "net/network.h"
#include "match/match_manager.h"

namespace QUILO {

ShellHooks DefaultShellHooks(MenuManager& menu, MatchManager& match) {
  ShellHooks h;
  h.startUp = [&menu, &match] {
    WireSubsystems(menu, match);
    match.StartUp();
    // The game plays on alone; without this line nothing would say why no
    // game is ever heard (a second copy on one machine is the usual cause).
    if (const uint16_t port = match.Net().UnboundPort())
      std::fprintf(stderr, "quilo: cannot bind UDP port %u (another program holds it): no network play\n", port);
  };
  h.menuInit = [&menu] { menu.Init(); };
  h.menuFrame = [&menu, &match] { return MenuPass(menu, match); };
  h.matchFrame = [&menu, &match] { return MatchPass(menu, match); };
  h.networkShutdown = [&match] { match.Net().Shutdown(); };
  h.takeFullScreenRequest = [&menu] { return menu.Input().TakeFullScreenRequest(); };
  return h;
}

}  // namespace QUILO

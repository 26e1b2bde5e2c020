// Wires the shell to the game's subsystems.
#include "app/shell.h"
#include "app/wiring.h"
#include "menu/menu_manager.h"
#include "net/network.h"
#include "sim/match/match_manager.h"

namespace QUILO {

ShellHooks DefaultShellHooks() {
  ShellHooks h;
  h.startUp = [] {
    WireSubsystems();
    MatchManager::Get().StartUp();
  };
  h.menuInit = [] { MenuInit(); };
  h.menuFrame = [] { return MenuFrame(); };
  h.matchFrame = [] { return MatchManager::Get().Frame(); };
  h.networkShutdown = [] { NetworkShutdown(); };
  return h;
}

}  // namespace QUILO

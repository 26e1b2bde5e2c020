// Wires the shell to the game's subsystems.
#include "app/frames.h"
#include "app/shell.h"
#include "app/wiring.h"
#include "menu/menu_manager.h"
#include "net/network.h"
#include "match/match_manager.h"

namespace QUILO {

ShellHooks DefaultShellHooks() {
  ShellHooks h;
  h.startUp = [] {
    WireSubsystems();
    MatchManager::Get().StartUp();
  };
  h.menuInit = [] { MenuInit(); };
  h.menuFrame = &MenuPass;
  h.matchFrame = &MatchPass;
  h.networkShutdown = [] { NetworkShutdown(); };
  return h;
}

}  // namespace QUILO

// Wires the shell to the game's subsystems.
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
  };
  h.menuInit = [&menu] { menu.Init(); };
  h.menuFrame = [&menu, &match] { return MenuPass(menu, match); };
  h.matchFrame = [&menu, &match] { return MatchPass(menu, match); };
  h.networkShutdown = [] { NetworkShutdown(); };
  return h;
}

}  // namespace QUILO

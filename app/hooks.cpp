// Wires the shell to the game's subsystems.
#include "app/frames.h"
#include "app/shell.h"
#include "app/wiring.h"
#include "menu/menu_manager.h"
#include "net/network.h"
#include "match/match_manager.h"

namespace QUILO {

ShellHooks DefaultShellHooks(MatchManager& match) {
  ShellHooks h;
  h.startUp = [&match] {
    WireSubsystems(match);
    match.StartUp();
  };
  h.menuInit = [] { MenuInit(); };
  h.menuFrame = [&match] { return MenuPass(match); };
  h.matchFrame = [&match] { return MatchPass(match); };
  h.networkShutdown = [] { NetworkShutdown(); };
  return h;
}

}  // namespace QUILO

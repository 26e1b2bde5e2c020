#include "app/shell.h"
#include "match/match_manager.h"
#include "menu/menu_manager.h"

int main() {
  // The game's menu and match manager, for the whole run.
  QUILO::MenuManager menu{};
  QUILO::MatchManager match{};
  return QUILO::GameMain(QUILO::DefaultShellHooks(menu, match));
}

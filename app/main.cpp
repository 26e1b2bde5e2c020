#include "app/shell.h"
#include "match/match_manager.h"

int main() {
  // The game's match manager, for the whole run.
  QUILO::MatchManager match;
  return QUILO::GameMain(QUILO::DefaultShellHooks(match));
}

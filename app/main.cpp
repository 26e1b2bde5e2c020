#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/shell.h"
#include "config/game_config.h"
#include "config/options.h"
#include "config/recording.h"
#include "input/input_manager.h"
#include "match/match_manager.h"
#include "net/network_manager.h"
#include "menu/menu_manager.h"
#include "sim/match/world.h"

int main(int argc, char** argv) {
  std::string error;
  const QUILO::CommandLine line = QUILO::ParseCommandLine(argc, argv, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "quilo: %s\n%s\n", error.c_str(), QUILO::kCommandLineUsage);
    return 2;
  }
  if (line.help) {
    std::fputs(QUILO::kCommandLineHelp, stdout);
    std::fputs("\n", stdout);
    return 0;
  }
  QUILO::GetGameConfig().commandLineHostAddresses = line.hostAddresses;
  // The player's own choices, from their own folder.
  QUILO::UseOptionsFile(QUILO::OptionsFilePath());
  // The game's one match world, one network object and one input manager,
  // with the menu that shows them and the match manager that plays them.
  QUILO::MatchWorld world;
  QUILO::NetworkManager network;
  QUILO::InputManager input;
  QUILO::MenuManager menu{world, network, input};
  QUILO::MatchManager match{world, network, input};
  // Recordings go to the user's data folder, never into the game's own.
  menu.recordingsFolder = QUILO::RecordingsFolder();
  if (!line.noRecordings) match.recordingsFolder = menu.recordingsFolder;
  return QUILO::GameMain(QUILO::DefaultShellHooks(menu, match));
}

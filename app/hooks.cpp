// Wires the shell to the game's subsystems.
#include "app/shell.h"
#include "platform/clock.h"

namespace QUILO {
namespace {

// Until the menu and the match land, the menu mode only waits out a frame,
// standing in for a presentation that waits for the retrace.
int32_t PlaceholderMenuFrame() {
  platform::SleepMs(16);
  return kModeMenu;
}

}  // namespace

ShellHooks DefaultShellHooks() {
  ShellHooks h;
  h.menuFrame = PlaceholderMenuFrame;
  return h;
}

}  // namespace QUILO

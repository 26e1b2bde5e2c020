#include "app/shell.h"

#include "platform/window.h"

namespace QUILO {

uint32_t RunModeLoop(const ShellHooks& hooks, uint64_t* passes) {
  int32_t mode = kModeMenu;
  bool finished = false;
  uint32_t exitCode = 0;
  while (!finished) {
    switch (mode) {
      case kModeMenu:
        if (hooks.menuFrame) mode = hooks.menuFrame();
        break;
      case kModeMatch:
        if (hooks.matchFrame) mode = hooks.matchFrame();
        break;
      case kModeQuit:
        finished = true;
        break;
      default:
        break;  // no frame; the loop keeps running
    }
    // The full-screen keys work on every screen and in the match: the window
    // is the shell's, whichever mode read the keyboard.
    if (hooks.takeFullScreenRequest && hooks.takeFullScreenRequest())
      platform::SetFullScreen(!platform::IsFullScreen());
    platform::Message msg;
    if (platform::PeekMessage(msg) && msg.kind == platform::MessageKind::Quit) {
      exitCode = msg.wParam;
      finished = true;
    }
    if (passes) ++*passes;
    if (hooks.afterPass) hooks.afterPass();
  }
  return exitCode;
}

int GameMain(const ShellHooks& hooks) {
  // Without a window there is no game to play: a failure, not a quiet end.
  if (!platform::CreateMainWindow("QUILO", 800, 600)) return 1;
  if (hooks.startUp) hooks.startUp();
  if (hooks.menuInit) hooks.menuInit();
  const uint32_t code = RunModeLoop(hooks);
  if (hooks.networkShutdown) hooks.networkShutdown();
  return static_cast<int>(code);
}

}  // namespace QUILO

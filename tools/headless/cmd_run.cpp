// run: the game's own mode loop for a number of frames, 16 ms of virtual
// time each, then a quit message as the window's close would send. With
// --input, a script of timed key and mouse events (platform/input.h) plays
// at the controls.
#include <cstdio>
#include <string>

#include "app/shell.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/window.h"
#include "tools/headless/command.h"

namespace {

uint64_t g_framesLeft = 0;

void AfterPass() {
  platform::AdvanceVirtualClock(16);
  if (g_framesLeft > 0 && --g_framesLeft == 0) platform::PostQuitMessage(0);
}

int Run(const headless::Args& args) {
  headless::EnterHeadless();
  const int64_t frames = args.GetInt("--frames", 60);
  g_framesLeft = frames > 0 ? static_cast<uint64_t>(frames) : 1;
  if (args.Has("--input")) {
    std::string error;
    if (!platform::LoadInputScriptFile(args.Get("--input"), &error)) {
      std::fprintf(stderr, "quilo-headless: input script: %s\n", error.c_str());
      return 2;
    }
  }
  QUILO::ShellHooks hooks = QUILO::DefaultShellHooks();
  hooks.afterPass = AfterPass;
  if (!platform::CreateMainWindow("QUILO", 800, 600)) return 1;
  if (hooks.startUp) hooks.startUp();
  if (hooks.menuInit) hooks.menuInit();
  uint64_t passes = 0;
  const uint32_t code = QUILO::RunModeLoop(hooks, &passes);
  if (hooks.networkShutdown) hooks.networkShutdown();
  std::printf("{\"passes\": %llu, \"exit\": %u}\n", static_cast<unsigned long long>(passes), code);
  return 0;
}

}  // namespace

QUILO_HEADLESS_COMMAND("run", "--frames N [--input script]: the game's mode loop for N frames", Run);

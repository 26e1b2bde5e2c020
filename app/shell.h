#pragma once
// The process entry and the mode loop: the top of the game.
//
// Who owns what. The shell owns the frame and the order of the subsystems;
// nothing below calls up into it. main makes the game's MatchWorld, its
// NetworkManager and its InputManager, the MenuManager and the MatchManager
// that play them; the passes and the wiring are handed them.
//   - platform/ owns the devices, the sockets and the clock (process-wide);
//   - the simulation's state is a MatchWorld (sim/match/world.h): registry,
//     physics, arena AI (the director, made at the first running frame),
//     settings, scores, its generator;
//   - match/ (MatchManager) runs one match's part of a frame over it: the
//     world's director, the physics tick, the computer players, the countdown;
//     it hands a finished match back as a MatchEnd;
//   - menu/ (MenuManager) runs the screens and shows a MatchEnd;
//   - net/ (NetworkManager, the shell's) owns the lobby and the match's
//     messages;
//   - app/wiring.cpp connects the network layer's table of calls (what it
//     receives, for the menu and the match manager), in one place.
//
// One pass of each mode (app/frames.cpp):
//
//   menu:   net.Receive -> MenuFrame -> [answers 1: SetUpMatch]
//           -> net.Update -> RenderFrame
//   match:  net.Receive -> MatchManager::Update
//           -> over:    Finish -> ShowMatchEnd (menu) -> back to the menu
//           -> else:    net.Update -> RenderFrame -> AfterFrame
//
// One loop on the main thread: each pass runs one frame of the current mode
// and then takes at most one window message without waiting. There is no
// frame limiter; presentation waits for the retrace (or, where the swap
// does not, the render device sleeps to the next frame's deadline).
#include <cstdint>
#include <functional>

namespace QUILO {

class MatchManager;
class MenuManager;

enum AppMode : int32_t { kModeMenu = 0, kModeMatch = 1, kModeQuit = 2 };

// What the shell calls, in the order it calls them. The game wires the real
// subsystems (DefaultShellHooks); tests and the headless runner their own.
struct ShellHooks {
  std::function<void()> startUp;          // the match manager's one-time StartUp
  std::function<void()> menuInit;         // input, menu description, first screen
  std::function<int32_t()> menuFrame;     // mode 0
  std::function<int32_t()> matchFrame;    // mode 1
  std::function<void()> networkShutdown;  // after the loop, the only shutdown
  std::function<void()> afterPass;        // drivers only: called after each pass
  // After each pass: whether a full-screen key was pressed since the last
  // (the input manager's TakeFullScreenRequest); none switches nothing.
  std::function<bool()> takeFullScreenRequest;
};

// The game's passes, over `menu` and `match`, which must outlive the loop.
ShellHooks DefaultShellHooks(MenuManager& menu, MatchManager& match);

// Runs passes until the loop is finished; returns the quit message's code.
// Counts the passes in `passes` when given.
uint32_t RunModeLoop(const ShellHooks& hooks, uint64_t* passes = nullptr);

// The whole entry: window, start-up, loop, network shutdown. 0 when the
// window cannot be created (nothing else runs then).
int GameMain(const ShellHooks& hooks);

}  // namespace QUILO
